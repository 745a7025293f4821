import { print } from "../print.mjs";
import * as yaml from "js-yaml";
const doc = yaml.load("a: 1\nlist:\n  - x\n  - y\nnested: { k: v }\n");
print(doc, yaml.dump({ b: [1, 2], c: "text" }));
