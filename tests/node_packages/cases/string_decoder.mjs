import { print } from "../print.mjs";
import { StringDecoder } from "string_decoder";
const decoder = new StringDecoder("utf8");
const euro = Buffer.from("€");
print(JSON.stringify(decoder.write(euro.subarray(0, 1))), decoder.write(euro.subarray(1)), decoder.end());
