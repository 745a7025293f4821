import { print } from "../print.mjs";
import { v4, v5, validate } from "uuid";
print(validate(v4()), v5("hello", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
