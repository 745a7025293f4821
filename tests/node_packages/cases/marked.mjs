import { print } from "../print.mjs";
import { marked } from "marked";
print(marked.parse("# Title\n\n- a\n- **b**\n"));
