// path: posix and win32 on a table of inputs.
import { print } from "../node_packages/print.mjs";
import path from "node:path";
const inputs = ["", ".", "..", "/", "//", "a", "a/", "/a/b/../c", "a//b/./c/", "../../x", "/a/b/c.txt", ".bashrc", "file.tar.gz", "dir/", "C:\\", "C:", "C:\\a\\b", "\\\\server\\share\\x", "a\\b/c", "C:foo", "/foo/bar/", "..."];
const pairs = [["/a/b", "/a/c"], ["/a", "/a/b/c"], ["a", "b"], ["/", "/x"], ["C:\\a\\b", "C:\\a\\c"], ["C:\\a", "D:\\b"], ["/x/y", "/x/y"], ["a/b", "../c"]];
for (const flavour of ["posix", "win32"]) {
  const p = path[flavour];
  for (const input of inputs) {
    const row = {};
    for (const fn of ["normalize", "dirname", "basename", "extname", "isAbsolute", "parse"]) row[fn] = p[fn](input);
    row.format = p.format(p.parse(input));
    row.basenameExt = p.basename(input, ".gz");
    print(flavour, JSON.stringify(input), JSON.stringify(row));
  }
  for (const [a, b] of pairs) {
    print(flavour, JSON.stringify([a, b]), JSON.stringify({ join: p.join(a, b), resolve: p.resolve("/base", a, b), relative: p.relative(a, b) }));
  }
  print(flavour, p.sep, p.delimiter, p.join(), p.format({ root: "/", name: "n", ext: "e" }), p.format({ dir: "d", base: "b" }));
}
try {
  path.join("a", 1);
} catch (error) {
  print(error.code, error.message);
}
