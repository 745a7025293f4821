"""qv fmt and qv check: arguments, source selection, formatting, rewriting and type checking."""
import ctypes
import os
import select
import stat
import subprocess

import pytest

from conftest import QV_BIN, run_qv, write

UNFORMATTED = "const  a=1\n"
FORMATTED = "const a = 1\n"


def fails_with(result, message):
    assert (result.returncode, result.stdout, result.stderr) == (1, "", f"qv: {message}\n")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def leftovers(directory):
    return [name for name in os.listdir(directory) if name.startswith(".qv-fmt-")]


# --- arguments and source selection ---

@pytest.mark.parametrize("args,message", [
    (["check", "-p"], "usage: qv check --project <tsconfig.json or directory>"),
    (["check", "--project", "a", "-p", "b"], "usage: qv check --project <tsconfig.json or directory>"),
    (["check", "-p", "tsconfig.json", "a.ts"], "choose a project or source files for qv check"),
    (["check", "a.ts", "--project", "x"], "choose a project or source files for qv check"),
    (["fmt", "--write"], "unknown fmt option --write"),
    (["fmt", "-p", "x"], "unknown fmt option -p"),
    (["fmt", "-"], "unknown fmt option -"),
    (["check", "--check"], "unknown check option --check"),
])
def test_argument_errors_come_before_any_file_is_looked_at(tmp_path, args, message):
    fails_with(run_qv(*args, cwd=tmp_path), message)


def test_path_errors(tmp_path):
    write(tmp_path, {"README.md": "# hi\n", "empty/notes.txt": "x\n"})
    fails_with(run_qv("fmt", "README.md", cwd=tmp_path), "unsupported source file README.md")
    fails_with(run_qv("fmt", "empty", cwd=tmp_path), "no JavaScript or TypeScript files found")
    result = run_qv("fmt", "missing.ts", cwd=tmp_path)
    assert result.returncode == 1
    assert result.stderr.endswith("missing.ts: No such file or directory\n")


def test_walk_selects_sources_and_skips_hidden_and_output_directories(tmp_path):
    sources = ["a.TS", "b.Tsx", "c.d.ts", "d.cjs", ".hidden.ts", "Dist/e.mjs", "src/f.jsx",
               "src/deep/g.mts", "src/deep/h.cts", "src/i.js"]
    others = ["x.json", "y.ts.bak", "noext", "dist/j.ts", "src/dist/k.ts", ".git/l.ts",
              "node_modules/m.ts", "build/n.ts", "coverage/o.ts", "src/.cache/p.ts"]
    write(tmp_path, {name: UNFORMATTED for name in sources + others})
    os.symlink(tmp_path / "a.TS", tmp_path / "link.ts")
    os.symlink(tmp_path / "src", tmp_path / "linkdir")
    result = run_qv("fmt", "--check", cwd=tmp_path)
    expected = sorted(str(tmp_path / name) for name in sources)
    listed = [str(tmp_path / line) for line in result.stderr.splitlines()[:-1]]
    assert listed == expected
    assert result.stderr.splitlines()[-1] == f"qv: {len(sources)} file(s) need formatting"
    assert result.stdout == ""


def test_named_paths_are_examined_resolved_and_listed_once(tmp_path):
    write(tmp_path, {"dist/a.ts": UNFORMATTED, ".config/b.ts": UNFORMATTED, "c.ts": UNFORMATTED,
                     "-odd.ts": UNFORMATTED})
    os.symlink(tmp_path / "c.ts", tmp_path / "alias.ts")
    result = run_qv("fmt", "--check", "dist", ".config", "alias.ts", ".", "c.ts", "--", "-odd.ts",
                    cwd=tmp_path)
    assert result.stderr == "-odd.ts\n.config/b.ts\nc.ts\ndist/a.ts\nqv: 4 file(s) need formatting\n"


# --- formatting ---

def test_fmt_rewrites_in_sorted_order_then_reports_the_count(tmp_path):
    write(tmp_path, {"src/b.ts": UNFORMATTED, "a.ts": UNFORMATTED, "ok.ts": FORMATTED})
    os.chmod(tmp_path / "a.ts", 0o640)
    result = run_qv("fmt", cwd=tmp_path)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == "Formatted a.ts\nFormatted src/b.ts\nChecked 3 source file(s)\n"
    assert read_bytes(tmp_path / "a.ts") == FORMATTED.encode()
    assert stat.S_IMODE(os.stat(tmp_path / "a.ts").st_mode) == 0o640
    assert leftovers(tmp_path) == [] and leftovers(tmp_path / "src") == []
    again = run_qv("fmt", cwd=tmp_path)
    assert (again.returncode, again.stdout, again.stderr) == (0, "Checked 3 source file(s)\n", "")


def test_fmt_check_reports_without_writing(tmp_path):
    write(tmp_path, {"a.ts": UNFORMATTED, "b.ts": UNFORMATTED, "c.ts": FORMATTED})
    result = run_qv("fmt", "--check", "--check", cwd=tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == "a.ts\nb.ts\nqv: 2 file(s) need formatting\n"
    assert read_bytes(tmp_path / "a.ts") == UNFORMATTED.encode()
    clean = run_qv("fmt", "--check", "c.ts", cwd=tmp_path)
    assert (clean.returncode, clean.stdout, clean.stderr) == (0, "Checked 1 source file(s)\n", "")


@pytest.mark.parametrize("before,after", [
    (b"", b""),
    (b"let x=1", b"let x = 1\n"),
    (b"let x = 1\n\n\n   \n", b"let x = 1\n"),
    (b"\xef\xbb\xbflet x=1\n", b"\xef\xbb\xbflet x = 1\n"),
    (b"if (a) {\r\nb()}\n", b"if (a) {\r\n  b()\r\n}\r\n"),
    (b"if (a) {\rb()}", b"if (a) {\r  b()\r}\r"),
    (b"function f(){\nreturn 1}", b"function f() {\n  return 1\n}\n"),
    (b"const s = `a  \n  b`;  \n", b"const s = `a  \n  b`;\n"),
])
def test_fmt_texts(tmp_path, before, after):
    (tmp_path / "a.ts").write_bytes(before)
    result = run_qv("fmt", "a.ts", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert read_bytes(tmp_path / "a.ts") == after
    expected = ("Formatted a.ts\n" if before != after else "") + "Checked 1 source file(s)\n"
    assert result.stdout == expected


def test_fmt_syntax_error_stops_every_file(tmp_path):
    write(tmp_path, {"a.ts": UNFORMATTED, "b.ts": "let = ;\n", "c.ts": UNFORMATTED})
    result = run_qv("fmt", cwd=tmp_path)
    fails_with(result, "b.ts(1,7): error TS1109: Expression expected.")
    assert read_bytes(tmp_path / "a.ts") == UNFORMATTED.encode()


def test_fmt_of_many_sources_reports_in_file_order_as_for_a_few(tmp_path):
    # Enough source for formatting to be split over several compilers on a
    # machine with more than one core; what it reports must not show that.
    names = [f"m{i}.ts" for i in range(6)]
    comment = "".join(f" * line {i} of a long comment\n" for i in range(2000))
    body = f"/*\n{comment} */\nconst  a=1\n"
    write(tmp_path, {name: body for name in names})
    listed = run_qv("fmt", "--check", cwd=tmp_path)
    assert (listed.returncode, listed.stdout) == (1, "")
    assert listed.stderr == "".join(f"{n}\n" for n in names) + "qv: 6 file(s) need formatting\n"

    (tmp_path / "m5.ts").write_text(body + "let = ;\n")
    broken = run_qv("fmt", cwd=tmp_path)
    fails_with(broken, "m5.ts(2004,7): error TS1109: Expression expected.")
    assert read_bytes(tmp_path / "m0.ts") == body.encode()

    (tmp_path / "m5.ts").write_text(body)
    result = run_qv("fmt", cwd=tmp_path)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == "".join(f"Formatted {n}\n" for n in names) + "Checked 6 source file(s)\n"
    assert read_bytes(tmp_path / "m3.ts") == body.replace("const  a=1", "const a = 1").encode()


def test_failed_rewrite_keeps_earlier_files_formatted_and_later_ones_untouched(tmp_path):
    write(tmp_path, {"a.ts": UNFORMATTED, "b.ts": UNFORMATTED, "c.ts": UNFORMATTED})
    os.chmod(tmp_path / "b.ts", 0o444)
    result = run_qv("fmt", cwd=tmp_path)
    assert result.returncode == 1
    assert result.stdout == "Formatted a.ts\n"
    assert result.stderr == f"qv: {tmp_path / 'b.ts'} is not a writable regular file\n"
    assert read_bytes(tmp_path / "a.ts") == FORMATTED.encode()
    assert read_bytes(tmp_path / "b.ts") == UNFORMATTED.encode()
    assert read_bytes(tmp_path / "c.ts") == UNFORMATTED.encode()
    assert leftovers(tmp_path) == []


class FileEvents:
    """Reports when another process has read a file and closed it, or has
    created a file in a directory (inotify)."""
    CLOSE_NOWRITE = 0x10
    CREATE = 0x100

    def __init__(self, path, events):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        assert self.fd >= 0, os.strerror(ctypes.get_errno())
        watch = self.libc.inotify_add_watch(self.fd, os.fsencode(path), events)
        assert watch >= 0, os.strerror(ctypes.get_errno())

    def wait(self, timeout):
        readable, _, _ = select.select([self.fd], [], [], timeout)
        return bool(readable)

    def close(self):
        os.close(self.fd)


def test_a_file_edited_while_formatting_keeps_the_other_programs_text(tmp_path):
    # qv reads the files in sorted order and rewrites a.ts only after it has
    # formatted the long b.ts, which takes it a second or more: an edit made as
    # soon as qv has read a.ts lands in that window.
    slow = "".join(f"function f{i}(a,b){{if(a){{return  b}}else{{return [a,b].map(x=>x+{i})}}}}\n"
                   for i in range(800))
    write(tmp_path, {"a.ts": UNFORMATTED, "b.ts": slow})
    watch = FileEvents(tmp_path / "a.ts", FileEvents.CLOSE_NOWRITE)
    try:
        qv = subprocess.Popen([os.path.abspath(QV_BIN), "fmt"], cwd=tmp_path,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            read = watch.wait(timeout=60)
            (tmp_path / "a.ts").write_text("let edited = true\n")
            out, err = qv.communicate(timeout=120)
        finally:
            qv.kill()
    finally:
        watch.close()
    assert read, "qv never read a.ts"
    assert (qv.returncode, out, err) == (1, "", f"qv: {tmp_path / 'a.ts'} changed during formatting\n")
    assert read_bytes(tmp_path / "a.ts") == b"let edited = true\n"
    assert read_bytes(tmp_path / "b.ts") == slow.encode()
    assert leftovers(tmp_path) == []


# --- type checking ---

def test_check_reports_diagnostics_or_the_count(tmp_path):
    write(tmp_path, {"ok.ts": "export const a: number = 1;\n", "types.d.ts": "declare const g: string;\n",
                     "bad.ts": 'let x: number = "s";\nexport {};\n'})
    good = run_qv("check", "ok.ts", "types.d.ts", "ok.ts", cwd=tmp_path)
    assert (good.returncode, good.stdout, good.stderr) == (0, "Checked 1 source file(s)\n", "")
    bad = run_qv("check", cwd=tmp_path)
    fails_with(bad, "bad.ts(1,5): error TS2322: Type 'string' is not assignable to type 'number'.")


def test_check_without_sources_or_configuration(tmp_path):
    write(tmp_path, {".hidden.ts": "export {};\n", "dist/a.ts": "export {};\n"})
    fails_with(run_qv("check", cwd=tmp_path), "No JavaScript or TypeScript source files found.")


def test_check_finds_the_configuration_upwards_and_through_p(tmp_path):
    write(tmp_path, {
        "proj/tsconfig.json": '{"compilerOptions": {"strict": false}, "include": ["src"]}',
        "proj/src/a.ts": "function f(x) { return x; }\nexport default f;\n",
        "proj/other.ts": 'let y: number = "no";\n',
    })
    inside = run_qv("check", cwd=tmp_path / "proj" / "src")
    assert (inside.returncode, inside.stdout, inside.stderr) == (0, "Checked 1 source file(s)\n", "")
    via_dir = run_qv("check", "-p", "proj", cwd=tmp_path)
    assert (via_dir.returncode, via_dir.stdout) == (0, "Checked 1 source file(s)\n")
    via_file = run_qv("check", "--project", "proj/tsconfig.json", cwd=tmp_path)
    assert (via_file.returncode, via_file.stdout) == (0, "Checked 1 source file(s)\n")
    missing = run_qv("check", "-p", "-x", cwd=tmp_path)
    fails_with(missing, f"error TS5083: Cannot read file '{tmp_path}/-x'.")


def test_check_with_files_and_a_configuration(tmp_path):
    write(tmp_path, {
        "tsconfig.json": '{"include": ["nothing/**/*", "types/*.d.ts"]}',
        "types/globals.d.ts": "declare const fromConfig: number;\n",
        "a.ts": "export const n: number = fromConfig;\n",
    })
    result = run_qv("check", "a.ts", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Checked 1 source file(s)\n", "")
    empty = {"tsconfig.json": '{"include": ["nothing/**/*"]}'}
    write(tmp_path, empty)
    result = run_qv("check", "a.ts", cwd=tmp_path)
    fails_with(result, "a.ts(1,26): error TS2304: Cannot find name 'fromConfig'.")


def test_check_uses_the_runtime_declarations_unless_the_project_has_its_own(tmp_path):
    write(tmp_path, {"app.ts": 'import { createApp } from "qv:web";\nQV.listen; createApp; setTimeout(() => {}, 1);\n'})
    result = run_qv("check", "app.ts", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Checked 1 source file(s)\n", "")
    write(tmp_path, {"qv.d.ts": "declare const OWN: number;\n", "app.ts": "OWN; QV;\n"})
    result = run_qv("check", "app.ts", "qv.d.ts", cwd=tmp_path)
    fails_with(result, "app.ts(1,6): error TS2304: Cannot find name 'QV'.")


NODE_PROGRAM = """import { readFileSync } from "node:fs";
import path from "path";
import { createApp } from "qv:web";
const home: string | undefined = process.env.HOME;
const bytes: Buffer = Buffer.from("hi", "utf8");
console.log(readFileSync, path.join("a", "b"), home, bytes.length, createApp, QV.version);
setTimeout(() => {}, 1);
"""

# Expected texts from tsc 5.9.3 with @types/node 20.19.43 (the versions in package.json):
#   node node_modules/typescript/bin/tsc --noEmit --strict --target es2022 --module esnext \
#     --moduleResolution bundler --lib es2022 --types node --typeRoots node_modules/@types \
#     --skipDefaultLibCheck bad.ts <qv.d.ts up to its Node globals>
NODE_MISUSE = """import * as fs from "node:fs";
import path from "path";
fs.readFileSync(1, 2, 3);
path.join("a", 1);
const n: number = process.env.HOME;
"""
NODE_MISUSE_REPORT = """bad.ts(3,23): error TS2554: Expected 1-2 arguments, but got 3.
bad.ts(4,16): error TS2345: Argument of type 'number' is not assignable to parameter of type 'string'.
bad.ts(5,7): error TS2322: Type 'string | undefined' is not assignable to type 'number'.
  Type 'undefined' is not assignable to type 'number'."""


NODE_CHECK_TIMEOUT = 180


def test_check_knows_node_builtins_without_installing_their_declarations(tmp_path):
    write(tmp_path, {"ok.ts": NODE_PROGRAM, "bad.ts": NODE_MISUSE})
    # Node's declarations make these the longest single checks of the file.
    result = run_qv("check", "ok.ts", cwd=tmp_path, timeout=NODE_CHECK_TIMEOUT)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Checked 1 source file(s)\n", "")
    fails_with(run_qv("check", "bad.ts", cwd=tmp_path, timeout=NODE_CHECK_TIMEOUT), NODE_MISUSE_REPORT)


def test_check_uses_the_projects_own_node_declarations(tmp_path):
    write(tmp_path, {
        "node_modules/@types/node/package.json": '{"name": "@types/node", "types": "index.d.ts"}',
        # A stand-in, far smaller than the real one: what qv's own declarations
        # take from Node's, and a process of its own.
        "node_modules/@types/node/index.d.ts": "declare class Request {}\ndeclare class Response {}\n"
                                               "declare var process: { env: { ONLY_HERE: string } };\n",
        "app.ts": "const a: string = process.env.ONLY_HERE;\nconst b = process.env.HOME;\nexport { a, b };\n",
    })
    fails_with(run_qv("check", "app.ts", cwd=tmp_path),
               "app.ts(2,23): error TS2339: Property 'HOME' does not exist on type '{ ONLY_HERE: string; }'.")


def test_init_project_checks_and_is_formatted(tmp_path):
    assert run_qv("init", "demo", cwd=tmp_path).returncode == 0
    result = run_qv("check", cwd=tmp_path / "demo")
    assert (result.returncode, result.stdout, result.stderr) == (0, "Checked 3 source file(s)\n", "")
    result = run_qv("fmt", "--check", cwd=tmp_path / "demo")
    assert (result.returncode, result.stdout, result.stderr) == (0, "Checked 4 source file(s)\n", "")


def test_manifest_maps_pinned_modules_to_the_project_cache(tmp_path):
    good = "a" * 64
    write(tmp_path, {
        "qv.json": '{"dependencies": {"good": {"url": "https://x/g.mjs", "sha256": "%s"},'
                   ' "upper": {"url": "https://x/u.mjs", "sha256": "%s"},'
                   ' "short": {"url": "https://x/s.mjs", "sha256": "abc"}}}' % (good, "A" * 64),
        f".qv/modules/{good}.mjs": "export const value = 1;\n",
        "app.ts": 'import { value } from "good";\nimport { u } from "upper";\nimport { s } from "short";\n'
                  "export const v: number = value;\nexport { u, s };\n",
    })
    result = run_qv("check", "app.ts", cwd=tmp_path)
    fails_with(result, "app.ts(2,19): error TS2307: Cannot find module 'upper' or its corresponding"
                       " type declarations.\napp.ts(3,19): error TS2307: Cannot find module 'short'"
                       " or its corresponding type declarations.")


def test_deep_nesting_is_an_error_not_a_crash(tmp_path):
    (tmp_path / "deep.ts").write_text("{" * 100000 + "}" * 100000 + "\n")
    result = run_qv("fmt", "deep.ts", cwd=tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr.startswith("qv: RangeError: Maximum call stack size exceeded\n")
    assert result.stderr.endswith(")\n") and not result.stderr.endswith("\n\n")


# --- names, texts and files that are out of the ordinary ---

def run_qv_bytes(*args, cwd):
    """Runs qv with output kept as bytes, for file names that are not UTF-8."""
    return subprocess.run([os.path.abspath(QV_BIN), *args], cwd=cwd, capture_output=True,
                          timeout=120)


def test_names_with_backslashes_or_other_bytes_are_formatted_and_checked_like_any(tmp_path):
    names = [b"caf\xe9.ts", b"plain.ts", b"x\\y.ts"]  # sorted, as qv lists them
    root = os.fsencode(tmp_path)
    for name in names:
        with open(os.path.join(root, name), "wb") as f:
            f.write(b'let n: number = "s"\nconst  a=1\nexport {}\n')
    listed = run_qv_bytes("fmt", "--check", cwd=tmp_path)
    assert (listed.returncode, listed.stdout) == (1, b"")
    assert listed.stderr == b"".join(n + b"\n" for n in names) + b"qv: 3 file(s) need formatting\n"

    formatted = run_qv_bytes("fmt", cwd=tmp_path)
    assert (formatted.returncode, formatted.stderr) == (0, b"")
    assert formatted.stdout == (b"".join(b"Formatted " + n + b"\n" for n in names)
                                + b"Checked 3 source file(s)\n")
    for name in names:
        assert read_bytes(os.path.join(root, name)) == b'let n: number = "s"\nconst a = 1\nexport { }\n'

    message = b": error TS2322: Type 'string' is not assignable to type 'number'."
    expected = b"qv: " + b"\n".join(n + b"(1,5)" + message for n in names) + b"\n"
    for args in [["check"], ["check", *names]]:  # found by the service's walk, or named
        checked = run_qv_bytes(*args, cwd=tmp_path)
        assert (checked.returncode, checked.stdout, checked.stderr) == (1, b"", expected)


@pytest.mark.parametrize("text", [
    b"let s = 'caf\xe9'\nconst  a=1\n",        # Latin-1
    b"let s = '\xed\xa0\x80'\nconst  a=1\n",   # an encoded surrogate
])
def test_fmt_refuses_to_rewrite_text_that_is_not_utf8(tmp_path, text):
    (tmp_path / "a.ts").write_bytes(text)
    (tmp_path / "b.ts").write_bytes(text.replace(b"const  a=1", b"const a = 1"))
    result = run_qv("fmt", cwd=tmp_path)
    fails_with(result, f"{tmp_path / 'a.ts'} is not UTF-8 text")
    assert read_bytes(tmp_path / "a.ts") == text
    assert leftovers(tmp_path) == []
    listed = run_qv("fmt", "--check", cwd=tmp_path)
    assert listed.stderr == "a.ts\nqv: 1 file(s) need formatting\n"


@pytest.mark.parametrize("signal_number", [2, 15])  # SIGINT, SIGTERM
def test_a_signal_while_rewriting_leaves_no_temporary_file(tmp_path, signal_number):
    # A file large enough that writing it takes a while: the signal is sent as
    # soon as its temporary file appears, while qv writes it.
    (tmp_path / "big.ts").write_text("const  a=1\n/*" + "x" * (8 << 20) + "*/\n")
    watch = FileEvents(tmp_path, FileEvents.CREATE)
    try:
        qv = subprocess.Popen([os.path.abspath(QV_BIN), "fmt"], cwd=tmp_path,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            created = watch.wait(timeout=300)
            qv.send_signal(signal_number)
            qv.communicate(timeout=60)
        finally:
            qv.kill()
    finally:
        watch.close()
    assert created, "qv never began rewriting"
    assert qv.returncode == -signal_number
    assert leftovers(tmp_path) == []


def test_check_reads_regular_files_only_and_skips_directories_it_cannot_list(tmp_path):
    os.symlink("/dev/zero", tmp_path / "zero.ts")
    os.mkfifo(tmp_path / "fifo.ts")
    os.symlink("loop", tmp_path / "loop")  # listing it fails with "too many levels of links"
    write(tmp_path, {"a.ts": "export const a: number = 1;\n"})
    for name in ["zero.ts", "fifo.ts"]:
        write(tmp_path, {"tsconfig.json": '{"files": ["a.ts", "%s"]}' % name})
        result = run_qv("check", cwd=tmp_path)
        path = tmp_path / name
        fails_with(result, f"error TS5012: Cannot read file '{path}': {path}: open {path}: "
                           "not a regular file.\n  The file is in the program because:\n"
                           "    Root file specified for compilation")
    write(tmp_path, {"tsconfig.json": '{"include": ["a.ts", "loop/**/*"]}'})
    result = run_qv("check", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Checked 1 source file(s)\n", "")


@pytest.mark.parametrize("text, column", [
    ("[" * 129 + "]" * 129, 146),
    ("{a:" * 129 + "1" + "}" * 129, 402),
    ("[" * 64 + "{a:" * 65 + "1" + "}" * 65 + "]" * 64, 274),
])
def test_check_refuses_literals_nested_too_deeply_to_check_in_good_time(tmp_path, text, column):
    (tmp_path / "deep.ts").write_text(f"export const a = {text};\n")
    fails_with(run_qv("check", cwd=tmp_path),
               f"deep.ts(1,{column}): array and object literals nested more than 128 deep"
               " are not checked")


def test_check_takes_literals_nested_up_to_the_limit(tmp_path):
    (tmp_path / "deep.ts").write_text("export const a = " + "[" * 128 + "]" * 128 + ";\n")
    result = run_qv("check", cwd=tmp_path)
    assert "nested more than" not in result.stderr
