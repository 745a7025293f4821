import { print } from "../print.mjs";
import JSZip from "jszip";
const zip = new JSZip();
zip.file("a.txt", "alpha");
zip.folder("dir").file("b.txt", "beta");
const data = await zip.generateAsync({ type: "nodebuffer", compression: "DEFLATE" });
const back = await JSZip.loadAsync(data);
print(Buffer.isBuffer(data), Object.keys(back.files).sort(), await back.file("dir/b.txt").async("string"));
