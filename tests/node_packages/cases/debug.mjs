import { print } from "../print.mjs";
import createDebug from "debug";
const log = createDebug("corpus:test");
print(log.enabled, createDebug.enabled("corpus:test"), typeof log.extend("sub"));
