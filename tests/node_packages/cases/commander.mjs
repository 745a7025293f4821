import { print } from "../print.mjs";
import { Command } from "commander";
const program = new Command();
program.name("tool").option("-d, --debug", "debug").option("-n, --name <name>", "name", "anon").argument("<file>");
program.exitOverride();
program.parse(["node", "tool", "-d", "--name", "qv", "input.txt"]);
print(program.opts(), program.args, program.helpInformation().split("\n")[0]);
