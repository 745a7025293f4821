import { print } from "../print.mjs";
import mime from "mime-types";
print(mime.lookup("file.json"), mime.contentType("html"), mime.extension("image/png"), mime.lookup("x.unknownext"));
