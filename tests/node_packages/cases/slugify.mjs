import { print } from "../print.mjs";
import slugify from "slugify";
print(slugify("Héllo Wörld & Friends!", { lower: true, strict: true }));
