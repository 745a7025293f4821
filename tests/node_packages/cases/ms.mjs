import { print } from "../print.mjs";
import ms from "ms";
print(ms("2 days"), ms("1h"), ms(60000), ms(2 * 60000, { long: true }));
