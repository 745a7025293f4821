import { print } from "../print.mjs";
import stripAnsi from "strip-ansi";
print(stripAnsi("\u001b[31mred\u001b[39m plain"));
