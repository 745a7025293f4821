// Prints as Node's console.log does (util.format), so that qv and node print
// the same text for the same values.
import { format } from "node:util";

export const print = (...args) => process.stdout.write(format(...args) + "\n");
