import { print } from "../print.mjs";
import iconv from "iconv-lite";
const encoded = iconv.encode("héllo wörld", "win1252");
print(encoded, iconv.decode(encoded, "win1252"), iconv.decode(Buffer.from([0xff, 0xfe, 0x41, 0x00]), "utf16"));
