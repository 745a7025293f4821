import { print } from "../print.mjs";
import { parse } from "csv-parse/sync";
import { parse as parseStream } from "csv-parse";
print(parse("a,b\n1,2\n3,\"x,y\"\n", { columns: true }));
const rows = [];
const parser = parseStream({ delimiter: ";" });
parser.on("readable", () => {
  let row;
  while ((row = parser.read()) !== null) rows.push(row);
});
parser.on("end", () => print(rows));
parser.write("p;q\nr;s\n");
parser.end();
