import { print } from "../print.mjs";
import bcrypt from "bcryptjs";
const hash = bcrypt.hashSync("secret", 4);
print(bcrypt.compareSync("secret", hash), bcrypt.compareSync("nope", hash), bcrypt.compareSync("secret", "$2a$04$UuTkLRZZ6QofpDOlMz32MuuxEHA43WOemOYHPz6.SjsVsyO1tDU96"));
