"""qv test keeps each test file's build in the cache on its own: after a
change, only the files that the change can reach are built again (in one
build), the rest come from the cache, and the run prints exactly what a run
with no cache at all prints. Which files were built shows in the cache: each
file's entry names the file, and only a new build writes it."""
import json
import os
import shutil
import subprocess
import time

import pytest

from conftest import QV_BIN, run_qv, write

DIGEST_A, DIGEST_B = "a" * 64, "b" * 64

# Two files share a helper; one failure prints a stack through it. lib/part
# resolves to its index.ts over its index.js.
SUITE = {
    "a.test.ts": 'import { test } from "qv:test";\nimport { value } from "./lib/helper";\n'
                 'test("a " + value, () => {});\n',
    "b.test.ts": 'import { test } from "qv:test";\nimport { dep } from "dep";\n'
                 'test("b " + dep, () => {});\n',
    "sub/c.test.ts": 'import { test } from "qv:test";\n'
                     'import { value, fail } from "../lib/helper";\n'
                     'test("c " + value, () => fail("c broke"));\n',
    "sub/d.test.ts": 'import { test } from "qv:test";\nimport { part } from "../lib/part";\n'
                     "class Box { size?: number }\n"
                     'const fields = Object.keys(new Box()).join("") || "none";\n'
                     'test("d " + part + " " + fields, () => {});\n',
    "lib/helper.js": 'export const value = "helper.js";\n'
                     "export function fail(text) {\n  throw new Error(text);\n}\n",
    "lib/part/index.ts": 'export const part: string = "index.ts";\n',
    "lib/part/index.js": 'export const part = "index.js";\n',
    "qv.json": '{"dependencies": {"dep": {"url": "https://example.com/dep.mjs",'
               ' "sha256": "%s"}}}' % DIGEST_A,
    ".qv/modules/%s.mjs" % DIGEST_A: 'export const dep = "depA";\n',
    ".qv/modules/%s.mjs" % DIGEST_B: 'export const dep = "depB";\n',
}
FILES = ["a.test.ts", "b.test.ts", "sub/c.test.ts", "sub/d.test.ts"]
EVERY_FILE = set(FILES)


def rewrite(path, old, new):
    text = path.read_text()
    assert old in text
    path.write_text(text.replace(old, new))


class Project:
    def __init__(self, root, name):
        self.dir = root / name / "project"
        self.cache = root / name / "cache"
        self.qv_bin = os.path.abspath(QV_BIN)
        write(self.dir, SUITE)

    def test(self, cache=None):
        env = {**os.environ, "XDG_CACHE_HOME": str(cache or self.cache)}
        return subprocess.run([self.qv_bin, "test"], cwd=self.dir, env=env, capture_output=True,
                              text=True, timeout=60)

    def entries(self):
        """The test files' cache entries: their identity and the test file each names."""
        shelf = self.cache / "qv-runtime" / "bundles" / "tests"
        found = {}
        for name in os.listdir(shelf) if shelf.is_dir() else []:
            path = shelf / name
            data = path.read_bytes()
            [named] = [f for f in FILES if str(self.dir / f).encode() in data]
            status = path.stat()
            found[name] = (named, status.st_ino, status.st_mtime_ns)
        return found

    def built_since(self, before):
        """The test files whose entries were written since entries() gave before."""
        return {named for name, (named, *identity) in self.entries().items()
                if before.get(name) != (named, *identity)}


def new_executable(project):
    """The same qv at another path: another executable to the cache."""
    copy = project.dir.parent / "bin" / "qv"
    copy.parent.mkdir()
    shutil.copy2(QV_BIN, copy)
    project.qv_bin = str(copy)


def damage_entry(project, test_file, damage):
    [name] = [name for name, (named, *_) in project.entries().items() if named == test_file]
    path = project.cache / "qv-runtime" / "bundles" / "tests" / name
    data = path.read_bytes()
    # "altered" keeps every field's length: only the checksum can tell.
    path.write_bytes({"truncated": data[:len(data) // 2], "empty": b"",
                      "altered": data[:-1] + bytes([data[-1] ^ 1])}[damage])


# Each change and the test files it must build again; the rest come from the cache.
CHANGES = {
    "a test file's content": (
        lambda p: rewrite(p.dir / "a.test.ts", '"a "', '"A "'), {"a.test.ts"}),
    "a shared helper's content": (
        lambda p: rewrite(p.dir / "lib/helper.js", '"helper.js"', '"HELPER.js"'),
        {"a.test.ts", "sub/c.test.ts"}),
    # lib/ now lists another file: so it does for every file that resolved through it.
    "a new file that shadows the helper": (
        lambda p: write(p.dir, {"lib/helper.ts": 'export * from "./helper.js";\n'
                                                 'export const value: string = "helper.ts";\n'}),
        {"a.test.ts", "sub/c.test.ts", "sub/d.test.ts"}),
    "a removed index file": (
        lambda p: os.remove(p.dir / "lib/part/index.ts"), {"sub/d.test.ts"}),
    "a new tsconfig.json over some files": (
        lambda p: write(p.dir, {"sub/tsconfig.json":
                                '{"compilerOptions": {"useDefineForClassFields": false}}'}),
        {"sub/c.test.ts", "sub/d.test.ts"}),
    "a changed qv.json": (
        lambda p: rewrite(p.dir / "qv.json", DIGEST_A, DIGEST_B), EVERY_FILE),
    "a new qv executable": (new_executable, EVERY_FILE),
    "a truncated entry": (lambda p: damage_entry(p, "b.test.ts", "truncated"), {"b.test.ts"}),
    "an empty entry": (lambda p: damage_entry(p, "b.test.ts", "empty"), {"b.test.ts"}),
    "an altered entry": (lambda p: damage_entry(p, "sub/c.test.ts", "altered"), {"sub/c.test.ts"}),
}


@pytest.fixture(scope="module")
def changed(tmp_path_factory):
    """A project for each change, its suite kept in the cache before the
    change and the change settled; with the entries from before the change."""
    root = tmp_path_factory.mktemp("test-reuse")
    projects = {name: Project(root, name) for name in CHANGES}
    # Sources must have settled for a while before a build is kept.
    time.sleep(2.1)
    for project in projects.values():
        result = project.test()
        assert result.returncode == 1 and "c broke" in result.stderr, result.stderr
        assert {named for named, *_ in project.entries().values()} == EVERY_FILE
    before = {}
    for name, project in projects.items():
        before[name] = project.entries()
        CHANGES[name][0](project)
    time.sleep(2.1)
    return projects, before


@pytest.mark.parametrize("change", CHANGES)
def test_a_change_builds_only_the_files_it_reaches_and_prints_what_a_cold_run_prints(
        changed, change, tmp_path):
    projects, before = changed
    project = projects[change]
    reused = project.test()
    assert project.built_since(before[change]) == CHANGES[change][1]
    cold = project.test(cache=tmp_path / "cold-cache")
    assert (reused.returncode, reused.stdout, reused.stderr) == (
        cold.returncode, cold.stdout, cold.stderr)
    # Then every file comes from the cache, with no bundler at hand.
    kept = project.entries()
    shutil.rmtree(project.cache / "qv-runtime" / "bin")
    rerun = project.test()
    assert (rerun.returncode, rerun.stdout, rerun.stderr) == (
        cold.returncode, cold.stdout, cold.stderr)
    assert project.entries() == kept
    assert not (project.cache / "qv-runtime" / "bin").exists()


def test_a_file_runs_its_modules_in_import_order_whatever_other_files_share(tmp_path):
    # first.test.js sets a global before it imports the module that both
    # files import, which reads the global as it loads.
    files = {
        "setup.js": 'globalThis.mark = "set";\n',
        "reader.js": 'export const seen = globalThis.mark ?? "unset";\n',
        "first.test.js": 'import { test } from "qv:test";\nimport "./setup.js";\n'
                         'import { seen } from "./reader.js";\ntest("first " + seen, () => {});\n',
        "second.test.js": 'import { test } from "qv:test";\nimport { seen } from "./reader.js";\n'
                          'test("second " + seen, () => {});\n',
    }
    write(tmp_path, files)
    result = run_qv("test", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (
        0, "first.test.js\n  pass first set\nsecond.test.js\n  pass second unset\n", "")
    # Node loads the same modules in the same order.
    if shutil.which("node"):
        write(tmp_path, {"package.json": '{"type": "module"}', "first.mjs":
                         'import "./setup.js";\nimport { seen } from "./reader.js";\n'
                         'console.log(seen);\n'})
        node = subprocess.run(["node", "first.mjs"], cwd=tmp_path, capture_output=True, text=True)
        assert node.stdout == "set\n"


def test_serial_runs_files_in_list_order_while_some_come_from_the_cache_and_some_build(tmp_path):
    # Each file appends its name to one log as it runs; the log lies outside
    # the suite's directory, so that writing it changes nothing the builds read.
    log = tmp_path / "order.log"
    logs = ('import { test } from "qv:test";\nimport { appendFileSync } from "node:fs";\n'
            'test("%s", () => appendFileSync(' + json.dumps(str(log)) + ', "%s"));\n')
    names = ["a", "b", "c", "d"]
    suite = tmp_path / "suite"
    write(suite, {f"{name}.test.js": logs % (name, name) for name in names})
    env = {**os.environ, "XDG_CACHE_HOME": str(tmp_path / "cache")}

    def run(*args):
        log.unlink(missing_ok=True)
        result = subprocess.run([QV_BIN, "test", *args], cwd=suite, env=env,
                                capture_output=True, text=True, timeout=60)
        expected = "".join(f"{name}.test.js\n  pass {name}\n" for name in names)
        assert (result.returncode, result.stdout, result.stderr) == (0, expected, "")
        return log.read_text()

    # Sources must have settled for a while before a build is kept.
    time.sleep(2.1)
    run()
    # The first file builds again; the others, from the cache, are ready first.
    rewrite(suite / "a.test.js", "appendFileSync(", "void 0, appendFileSync(")
    assert run("--serial") == "abcd"
    assert sorted(run()) == names
