import { print } from "../print.mjs";
import { nanoid, customAlphabet } from "nanoid";
print(nanoid().length, /^[a-f]{8}$/.test(customAlphabet("abcdef", 8)()));
