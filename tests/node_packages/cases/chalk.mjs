import { print } from "../print.mjs";
import chalk from "chalk";
const forced = new chalk.Instance({ level: 1 });
print(chalk.red("plain when not a terminal"), JSON.stringify(forced.bold.green("ok")), chalk.supportsColor);
