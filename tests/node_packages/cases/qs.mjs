import { print } from "../print.mjs";
import qs from "qs";
print(qs.parse("a[b][c]=d&list[]=1&list[]=2"), qs.stringify({ a: { b: [1, 2] } }, { encode: false }));
