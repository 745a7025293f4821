import { print } from "../print.mjs";
import ini from "ini";
const parsed = ini.parse("top=1\n[section]\nkey = value\nflag = true\n");
print(parsed, ini.stringify({ s: { a: "b" } }));
