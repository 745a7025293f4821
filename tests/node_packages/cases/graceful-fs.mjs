import { print } from "../print.mjs";
import gfs from "graceful-fs";
import os from "node:os";
import path from "node:path";
const file = path.join(os.tmpdir(), `gfs-${process.pid}.txt`);
gfs.writeFileSync(file, "graceful");
gfs.readFile(file, "utf8", (err, text) => {
  print(err, text);
  gfs.unlinkSync(file);
  gfs.stat(file, (error) => print(error.code, error.syscall));
});
