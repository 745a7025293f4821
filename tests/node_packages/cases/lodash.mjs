import { print } from "../print.mjs";
import _ from "lodash";
print(_.chunk([1, 2, 3, 4, 5], 2), _.merge({ a: { b: 1 } }, { a: { c: 2 } }), _.kebabCase("Hello World"), _.isEqual(Buffer.from("a"), Buffer.from("a")));
