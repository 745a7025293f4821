"""qv test: discovery, one engine per file, the failure list, and the qv:test module."""
import os
import subprocess
import time

from conftest import QV_BIN, run_qv, write

NO_FILES = "qv: no test files found (use *.test.ts or pass a filename)\n"

PASSING = 'import { test } from "qv:test";\ntest("%s", () => {});\n'
MUST_NOT_RUN = 'throw new Error("this file must not run");\n'


def qv_test(root, *args, timeout=60):
    return run_qv("test", *args, cwd=str(root), timeout=timeout)


def error_lines(stderr):
    """The command's error: the lines from the "qv: " line on."""
    lines = stderr.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("qv: "))
    return lines[start:]


def test_discovery_walks_in_order_and_skips_hidden_and_build_dirs(tmp_path):
    write(tmp_path, {
        "a.test.ts": 'import { test } from "qv:test";\n'
                     'const n: number = 1;\ntest("a", () => {});\n',
        "b/c.spec.js": 'import { test } from "qv:test";\nimport { v } from "./helper.js";\n'
                       'test("c " + v, () => {});\n',
        "b/helper.js": 'export const v = "helped";\n',
        "app.test.cts": PASSING % "cts",
        "app.spec.jsx": PASSING % "jsx",
        'we"ird\\name.test.js': PASSING % "quoted",
        ".hidden/d.test.ts": MUST_NOT_RUN,
        "node_modules/e.test.ts": MUST_NOT_RUN,
        "dist/f.test.ts": MUST_NOT_RUN,
        "b/.cache/g.test.ts": MUST_NOT_RUN,
        "app.test.d.ts": MUST_NOT_RUN,
        "app.test.json": MUST_NOT_RUN,
        "App.Test.ts": MUST_NOT_RUN,
        "plain.ts": MUST_NOT_RUN,
    })
    os.symlink("a.test.ts", tmp_path / "link.test.ts")
    result = qv_test(tmp_path)
    assert result.stdout == (
        "a.test.ts\n  pass a\n"
        "app.spec.jsx\n  pass jsx\n"
        "app.test.cts\n  pass cts\n"
        "b/c.spec.js\n  pass c helped\n"
        'we"ird\\name.test.js\n  pass quoted\n')
    assert (result.returncode, result.stderr) == (0, "")


def test_test_files_with_stars_in_their_names(tmp_path):
    write(tmp_path, {"st*r.test.js": PASSING % "star", "sub/*.test.ts": PASSING % "lone star",
                     "stxr.test.js": PASSING % "not matched by a pattern"})
    result = qv_test(tmp_path, "st*r.test.js", "sub/*.test.ts")
    assert (result.returncode, result.stdout, result.stderr) == (
        0, "st*r.test.js\n  pass star\nsub/*.test.ts\n  pass lone star\n", "")


def test_discovery_from_a_subdirectory_uses_paths_relative_to_it(tmp_path):
    write(tmp_path, {"src/x.test.js": PASSING % "x", "src/deep/y.test.js": PASSING % "y"})
    result = qv_test(tmp_path / "src")
    assert (result.returncode, result.stdout, result.stderr) == (
        0, "deep/y.test.js\n  pass y\nx.test.js\n  pass x\n", "")


def test_no_test_files_found(tmp_path):
    write(tmp_path, {"app.ts": MUST_NOT_RUN, "node_modules/m.test.ts": MUST_NOT_RUN})
    result = qv_test(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (1, "", NO_FILES)


def test_explicit_arguments_run_unfiltered_and_each_failure_stands_alone(tmp_path):
    write(tmp_path, {"x.ts": PASSING % "x", "dir/keep.test.ts": MUST_NOT_RUN,
                     "node_modules/m.ts": PASSING % "m"})
    result = qv_test(tmp_path, "x.ts", "dir", "missing.test.ts", "node_modules/m.ts")
    assert result.stdout == "x.ts\n  pass x\ndir\nmissing.test.ts\nnode_modules/m.ts\n  pass m\n"
    assert result.returncode == 1
    lines = result.stderr.splitlines()
    assert lines[0] == "qv: dir: expected a file: dir"
    assert lines[1].startswith("missing.test.ts: ")
    assert lines[1].endswith("missing.test.ts: No such file or directory")
    assert len(lines) == 2


def test_failing_file_in_the_middle_fails_only_itself(tmp_path):
    # Each file counts its own runs in a global: a shared engine would show 2 or 3.
    counted = ('import { test, equal } from "qv:test";\n'
               'globalThis.runs = (globalThis.runs ?? 0) + 1;\n'
               'test("%s", () => equal(globalThis.runs, 1));\n')
    write(tmp_path, {
        "one.test.js": counted % "one",
        "two.test.js": 'import { test } from "qv:test";\n'
                       'test("two", () => { throw new Error("broken"); });\n',
        "three.test.js": counted % "three",
    })
    result = qv_test(tmp_path, "one.test.js", "two.test.js", "three.test.js")
    assert result.returncode == 1
    assert result.stdout == "one.test.js\n  pass one\ntwo.test.js\nthree.test.js\n  pass three\n"
    errors = error_lines(result.stderr)
    assert errors[0] == "qv: two.test.js: Error: 1 of 1 tests failed"
    assert not any(line.startswith(("one.test.js", "three.test.js")) for line in errors)


def test_run_tests_reports_each_test_and_counts_failures(tmp_path):
    write(tmp_path, {"f.test.js": '''
import { test, equal, assert } from "qv:test";
const order = [];
test("first", () => { order.push(1); throw new Error("boom"); });
test("second", async () => {
  await new Promise((resolve) => setTimeout(resolve, 10));
  order.push(2);
  equal(order.join(), "1,2");
});
test(42, () => {});
test({ a: 1 }, () => {});
test("thrown text", () => { throw "plain"; });
test("rejects", () => Promise.reject(new TypeError("nope")));
test("registers more", () => {
  test("registered late", () => assert(order.length === 2, "late ran"));
  test("late failure", () => assert(0));
});
'''})
    result = qv_test(tmp_path)
    assert result.stdout == ('f.test.js\n  pass second\n  pass 42\n  pass {"a":1}\n'
                             "  pass registers more\n  pass registered late\n")
    fails = [line for line in result.stderr.splitlines() if line.startswith("  fail")]
    assert fails[0].startswith("  fail first Error: boom ")
    assert fails[1] == "  fail thrown text plain "
    assert fails[2].startswith("  fail rejects TypeError: nope ")
    assert fails[3].startswith("  fail late failure Error: Assertion failed ")
    assert len(fails) == 4
    assert error_lines(result.stderr)[0] == "qv: f.test.js: Error: 4 of 9 tests failed"
    assert result.returncode == 1


def test_equal_and_assert_messages(tmp_path):
    write(tmp_path, {"m.test.js": '''
import { test, equal, assert } from "qv:test";
const shared = {};
test("nan", () => equal(NaN, NaN));
test("same object", () => equal(shared, shared));
test("zeros", () => equal(0, -0));
test("objects", () => equal({}, {}));
test("values", () => equal("1", 1));
test("undefined", () => equal(undefined, null));
test("assert message", () => assert("", "custom text"));
test("assert truthy", () => assert([]));
'''})
    result = qv_test(tmp_path)
    assert result.stdout == ("m.test.js\n  pass nan\n  pass same object\n"
                             "  pass assert truthy\n")
    fails = [line for line in result.stderr.splitlines() if line.startswith("  fail")]
    expected = [
        "  fail zeros Error: Expected 0, received 0 ",
        "  fail objects Error: Expected [object Object], received [object Object] ",
        "  fail values Error: Expected 1, received 1 ",
        "  fail undefined Error: Expected null, received undefined ",
        "  fail assert message Error: custom text ",
    ]
    assert len(fails) == len(expected)
    for line, prefix in zip(fails, expected):
        assert line.startswith(prefix), line
    assert error_lines(result.stderr)[0] == "qv: m.test.js: Error: 5 of 8 tests failed"


def test_file_level_failures(tmp_path):
    write(tmp_path, {
        "empty.test.js": 'import "qv:test";\nconsole.log("loaded");\n',
        "bad.test.js": 'import { test } from "qv:test";\ntest("x", "not a function");\n',
        "pending.test.js": 'import { test } from "qv:test";\n'
                           'test("never", () => new Promise(() => {}));\n',
        "ok.test.js": PASSING % "ok",
    })
    result = qv_test(tmp_path, "empty.test.js", "bad.test.js", "pending.test.js", "ok.test.js")
    assert result.returncode == 1
    assert result.stdout == ("empty.test.js\nloaded\nbad.test.js\npending.test.js\n"
                             "ok.test.js\n  pass ok\n")
    errors = error_lines(result.stderr)
    assert errors[0] == "qv: empty.test.js: Error: No tests registered with qv:test"
    starts = [line for line in errors if line.startswith(("bad.test.js:", "pending.test.js:"))]
    assert starts == [
        "bad.test.js: TypeError: test expects a function",
        "pending.test.js: top-level await is pending with no active timers or servers",
    ]


def test_session_lasts_until_leftover_timers_have_run(tmp_path):
    write(tmp_path, {
        "a.test.js": 'import { test } from "qv:test";\n'
                     'test("a", () => { setTimeout(() => console.log("timer"), 50); });\n',
        "b.test.js": PASSING % "b",
    })
    result = qv_test(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (
        0, "a.test.js\n  pass a\ntimer\nb.test.js\n  pass b\n", "")


def child_pids(pid):
    """Bundler service processes whose parent is pid, from /proc. Other children
    (a sanitizer's leak checker at exit) do not count."""
    children = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        if b"--service" not in cmdline:
            continue
        # The parent id is the second field after the parenthesised command name.
        if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
            children.add(int(entry))
    return children


def test_many_files_share_one_bundler_process(tmp_path):
    # Each file stays alive for a while, so a bundler process started per file
    # would show up as several children over the run.
    files = 8
    write(tmp_path, {
        f"t{i}.test.ts": 'import { test } from "qv:test";\n'
                         'test("wait", () => new Promise((r) => setTimeout(r, 100)));\n'
        for i in range(files)})
    process = subprocess.Popen([os.path.abspath(QV_BIN), "test"], cwd=tmp_path,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seen = set()
    while process.poll() is None:
        seen |= child_pids(process.pid)
        time.sleep(0.01)
    stdout, stderr = process.communicate(timeout=60)
    assert (process.returncode, stderr) == (0, "")
    assert stdout.count("  pass wait\n") == files
    assert len(seen) == 1, seen


def test_files_running_side_by_side_print_in_file_order_each_in_a_fresh_engine(tmp_path):
    # The first file outlasts the others, which run meanwhile: their lines must
    # still follow its own, each file's lines together, on both streams.
    slow = ('import { test } from "qv:test";\n'
            'globalThis.seen = (globalThis.seen ?? 0) + 1;\n'
            'test("slow", async () => {\n'
            '  console.log("slow start");\n'
            '  await new Promise((r) => setTimeout(r, 300));\n'
            '  console.error("slow warn");\n'
            '  console.log("slow end", globalThis.seen);\n'
            '});\n')
    quick = ('import { test, equal } from "qv:test";\n'
             'globalThis.seen = (globalThis.seen ?? 0) + 1;\n'
             'console.log("load %s");\n'
             'test("%s", () => { console.error("warn %s"); equal(globalThis.seen, 1); });\n')
    files = {"a.test.js": slow}
    files.update({f"q{i}.test.js": quick % (i, i, i) for i in range(6)})
    write(tmp_path, files)
    result = qv_test(tmp_path)
    assert (result.returncode, result.stderr) == (
        0, "slow warn\n" + "".join(f"warn {i}\n" for i in range(6)))
    assert result.stdout == ("a.test.js\nslow start\nslow end 1\n  pass slow\n" +
                             "".join(f"q{i}.test.js\nload {i}\n  pass {i}\n" for i in range(6)))
    # Both streams into one pipe show the interleaving a file made.
    merged = subprocess.run([os.path.abspath(QV_BIN), "test"], cwd=tmp_path, timeout=60,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    assert merged.stdout == ("a.test.js\nslow start\nslow warn\nslow end 1\n  pass slow\n" +
                             "".join(f"q{i}.test.js\nload {i}\nwarn {i}\n  pass {i}\n"
                                     for i in range(6)))


def test_a_file_that_fails_to_bundle_is_reported_alone_and_the_others_run(tmp_path):
    write(tmp_path, {
        "a.test.ts": PASSING % "a",
        "b.test.ts": 'import { test } from "qv:test";\nimport "./missing";\ntest("b", () => {});\n',
        "c.test.cjs": 'const { test } = require("qv:test");\ntest("c", () => {});\n',
        "d.test.ts": 'import { test } from "qv:test";\nimport { v } from "./shared";\n'
                     'test("d " + v, () => {});\n',
        "shared.ts": 'export const v: string = "shared";\n',
    })
    result = qv_test(tmp_path)
    assert result.returncode == 1
    assert result.stdout == ("a.test.ts\n  pass a\nb.test.ts\nc.test.cjs\n  pass c\n"
                             "d.test.ts\n  pass d shared\n")
    assert result.stderr == ('qv: b.test.ts: \u2718 [ERROR] Could not resolve "./missing"\n\n'
                             '    b.test.ts:2:7:\n'
                             '      2 \u2502 import "./missing";\n'
                             '        \u2575        ~~~~~~~~~~~\n')


def test_a_broken_manifest_fails_each_file_below_it_and_the_others_run(tmp_path):
    # Files of one directory share the manifest search: each still fails alone.
    write(tmp_path, {"ok/a.test.ts": PASSING % "a", "bad/b.test.ts": PASSING % "b",
                     "bad/c.test.ts": PASSING % "c", "bad/qv.json": '{"dependencies": '})
    result = qv_test(tmp_path)
    assert (result.returncode, result.stdout) == (
        1, "bad/b.test.ts\nbad/c.test.ts\nok/a.test.ts\n  pass a\n")
    lines = error_lines(result.stderr)
    assert [line.split(": [json")[0] for line in lines] == [
        f"qv: bad/b.test.ts: {tmp_path}/bad/qv.json", f"bad/c.test.ts: {tmp_path}/bad/qv.json"]
