import { print } from "../print.mjs";
import minimist from "minimist";
print(minimist(["-x", "3", "--name=qv", "rest", "--no-color"]));
