import { print } from "../print.mjs";
import Table from "cli-table3";
const table = new Table({ head: ["name", "n"], style: { head: [], border: [] } });
table.push(["a", 1], ["bb", 22]);
print(table.toString());
