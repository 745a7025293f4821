import { print } from "../print.mjs";
import Mustache from "mustache";
print(Mustache.render("{{#people}}{{name}} is {{age}}; {{/people}}", { people: [{ name: "a", age: 1 }, { name: "b", age: 2 }] }));
