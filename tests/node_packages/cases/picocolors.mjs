import { print } from "../print.mjs";
import pc from "picocolors";
print(pc.isColorSupported, JSON.stringify(pc.createColors(true).red("x")), pc.green("y"));
