import { print } from "../print.mjs";
import ejs from "ejs";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ejs-"));
fs.writeFileSync(path.join(dir, "page.ejs"), "<h1><%= title %></h1><% for (const i of items) { %><%- include('item', { i }) %><% } %>");
fs.writeFileSync(path.join(dir, "item.ejs"), "<li><%= i %></li>");
ejs.renderFile(path.join(dir, "page.ejs"), { title: "a<b", items: [1, 2] }, (err, html) => {
  print(err, html);
  fs.rmSync(dir, { recursive: true });
});
