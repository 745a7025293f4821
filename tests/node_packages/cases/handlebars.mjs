import { print } from "../print.mjs";
import Handlebars from "handlebars";
const template = Handlebars.compile("Hello {{name}}! {{#each items}}[{{this}}]{{/each}}");
print(template({ name: "qv", items: [1, 2] }));
