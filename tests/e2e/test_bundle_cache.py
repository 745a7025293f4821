"""The bundle cache of qv run and qv test: an unchanged rerun runs without the
bundler, and any change that could alter the program (an input, a file that
now wins resolution, package.json, tsconfig.json, qv.json, the working
directory) builds afresh. Sources must have settled for a while before a build is kept,
so every project is written first and the tests wait once for all of them."""
import os
import shutil
import time

import pytest

from conftest import run_qv, write

DIGEST_A, DIGEST_B = "a" * 64, "b" * 64

APP = {
    "app.ts": 'import { label } from "./lib/util";\n'
              'import { part } from "./lib/part";\n'
              'import pkg from "pkg";\n'
              'import { dep } from "dep";\n'
              "class Box { size?: number }\n"
              'const fields = Object.keys(new Box()).join("") || "none";\n'
              'console.log([label, part, pkg, fields, dep].join(" "));\n',
    "lib/util.js": 'export const label = "util";\n',
    "lib/part/index.js": 'export const part = "part";\n',
    "node_modules/pkg/package.json": '{"name": "pkg", "main": "main.js"}',
    "node_modules/pkg/main.js": 'export default "main";\n',
    "node_modules/pkg/other.js": 'export default "other";\n',
    "qv.json": '{"dependencies": {"dep": {"url": "https://example.com/dep.mjs",'
               ' "sha256": "%s"}}}' % DIGEST_A,
    ".qv/modules/%s.mjs" % DIGEST_A: 'export const dep = "depA";\n',
    ".qv/modules/%s.mjs" % DIGEST_B: 'export const dep = "depB";\n',
    "boom.ts": 'import { fail } from "./lib/fail.ts";\n\nfail("boom");\n',
    "lib/fail.ts": "export function fail(text: string): never {\n"
                   "  throw new Error(text);\n}\n",
    "warn.ts": 'import "./lib/util";\nconsole.log({ a: 1, a: 2 }.a);\n',
    "glob.ts": 'const name: string = "util";\n'
               'const { label } = await import(`./lib/${name}.js`);\nconsole.log(label);\n',
    "a.test.ts": 'import { test } from "qv:test";\nimport { label } from "./lib/util";\n'
                 'test("a " + label, () => {});\n',
    "b.test.ts": 'import { test } from "qv:test";\nimport { part } from "./lib/part";\n'
                 'test("b " + part, () => {});\n',
}
BASELINE = "util part main size depA\n"

# Two test files that share a module: its state must be each file's own, and
# failures print stacks through it and a function's source.
SHARED = ('import { fail } from "./fail.ts";\n'
          'export const loads: number = ((globalThis as any).loads ?? 0) + 1;\n'
          '(globalThis as any).loads = loads;\n'
          'export function check(): void {\n  fail("check");\n}\n')
TRACE_TEST = ('import { test, equal } from "qv:test";\n'
              'import { check, loads } from "./lib/shared.ts";\n'
              'test("%s", () => { equal(loads, 1); console.log(check.toString()); check(); });\n')
TRACE_FILES = {"lib/shared.ts": SHARED,
               "c.test.ts": TRACE_TEST % "c", "d.test.ts": TRACE_TEST % "d"}

# Two test files whose bundles import one shared module.
COUNT_TEST = ('import { test } from "qv:test";\nimport { count } from "./lib/count.ts";\n'
              'test("%s " + count, () => {});\n')
COUNT_FILES = {"lib/count.ts": "export const count: number = 1;\n",
               "e.test.ts": COUNT_TEST % "e", "f.test.ts": COUNT_TEST % "f"}


def rewrite(path, text):
    with open(path, "w") as f:
        f.write(text)


def rewrite_keeping_time(path, text):
    before = os.stat(path)
    rewrite(path, text)
    os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))


# Each change and the line the app must print after it.
CHANGES = {
    "an edited input": (
        lambda p: rewrite(p / "lib/util.js", 'export const label = "UTIL";\n'),
        "UTIL part main size depA\n"),
    "an edit that keeps the size and the modification time": (
        lambda p: rewrite_keeping_time(p / "lib/util.js", 'export const label = "Util";\n'),
        "Util part main size depA\n"),
    "an edited package": (
        lambda p: rewrite(p / "node_modules/pkg/main.js", 'export default "MAIN";\n'),
        "util part MAIN size depA\n"),
    "a new file that wins over util.js": (
        lambda p: write(p, {"lib/util.ts": 'export const label: string = "util.ts";\n'}),
        "util.ts part main size depA\n"),
    "a new index file": (
        lambda p: write(p, {"lib/part/index.ts": 'export const part = "index.ts";\n'}),
        "util index.ts main size depA\n"),
    "a new file that wins over the directory": (
        lambda p: write(p, {"lib/part.js": 'export const part = "part.js";\n'}),
        "util part.js main size depA\n"),
    "a changed main": (
        lambda p: rewrite(p / "node_modules/pkg/package.json",
                          '{"name": "pkg", "main": "other.js"}'),
        "util part other size depA\n"),
    "new exports": (
        lambda p: rewrite(p / "node_modules/pkg/package.json",
                          '{"name": "pkg", "main": "main.js", "exports": "./other.js"}'),
        "util part other size depA\n"),
    "a new tsconfig.json": (
        lambda p: write(p, {"tsconfig.json":
                            '{"compilerOptions": {"useDefineForClassFields": false}}'}),
        "util part main none depA\n"),
    "a changed manifest": (
        lambda p: rewrite(p / "qv.json", (p / "qv.json").read_text().replace(DIGEST_A, DIGEST_B)),
        "util part main size depB\n"),
}


class Project:
    def __init__(self, root, name):
        self.dir = root / name / "project"
        self.cache = root / name / "cache"
        write(self.dir, APP)
        self.cache.mkdir()

    def qv(self, *args, cwd=None):
        return run_qv(*args, cwd=cwd or self.dir, env={"XDG_CACHE_HOME": str(self.cache)})

    def run(self, *args, cwd=None):
        return self.qv("run", *args, cwd=cwd)

    def entries(self):
        bundles = self.cache / "qv-runtime" / "bundles"
        return sorted(os.listdir(bundles)) if bundles.is_dir() else []

    def run_until_kept(self, args, deadline):
        """Runs qv with args until its bundle is in the cache; returns the runs' results."""
        results = []
        before = len(self.entries())
        while len(self.entries()) == before:
            assert time.monotonic() < deadline, "the bundle was never kept"
            if results:
                time.sleep(0.2)
            results.append(self.qv(*args))
        return results


@pytest.fixture(scope="module")
def projects(tmp_path_factory):
    """Every project of this file, each with its cache, its app kept in the cache."""
    root = tmp_path_factory.mktemp("bundle-cache")
    names = ["hit", "trace", "skips", "corrupt", "cwd", "tests", "test-trace", "test-shared",
             "linked", *CHANGES]
    made = {name: Project(root, name) for name in names}
    write(made["test-trace"].dir, TRACE_FILES)
    write(made["test-shared"].dir, COUNT_FILES)
    # Two versions of the app, the one in use reached through a link.
    linked = made["linked"].dir
    write(linked / "v1", APP)
    write(linked / "v2", {**APP, "lib/util.js": 'export const label = "v2";\n'})
    os.symlink("v1", linked / "current")
    first_runs = {"trace": ["run", "boom.ts"], "tests": ["test"], "test-trace": ["test"],
                  "test-shared": ["test"], "linked": ["run", "current/app.ts"]}
    deadline = time.monotonic() + 60
    for name, project in made.items():
        for result in project.run_until_kept(first_runs.get(name, ["run", "app.ts"]), deadline):
            if name not in ("trace", "tests", "test-trace", "test-shared"):
                assert (result.returncode, result.stdout, result.stderr) == (0, BASELINE, "")
    return made


def test_an_unchanged_rerun_runs_without_the_bundler(projects):
    project = projects["hit"]
    shutil.rmtree(project.cache / "qv-runtime" / "bin")
    for _ in range(2):
        result = project.run("app.ts")
        assert (result.returncode, result.stdout, result.stderr) == (0, BASELINE, "")
    assert not (project.cache / "qv-runtime" / "bin").exists()


def cached_then_built(project, *args):
    """Runs qv with args from the cache with no bundler at hand, then again
    after the cache was emptied; returns both results."""
    shutil.rmtree(project.cache / "qv-runtime" / "bin")
    cached = project.qv(*args)
    assert not (project.cache / "qv-runtime" / "bin").exists()
    shutil.rmtree(project.cache / "qv-runtime" / "bundles")
    return cached, project.qv(*args)


def test_stacks_keep_their_source_positions_when_the_bundle_comes_from_the_cache(projects):
    cached, built = cached_then_built(projects["trace"], "run", "boom.ts")
    project = projects["trace"]
    d = project.dir
    assert (cached.returncode, cached.stdout, cached.stderr) == (
        1, "", f"qv: Error: boom\n    at fail ({d}/lib/fail.ts:2:19)\n"
               f"    at <anonymous> ({d}/boom.ts:3:1)\n\n")
    assert (built.returncode, built.stdout, built.stderr) == (
        cached.returncode, cached.stdout, cached.stderr)


@pytest.mark.parametrize("change", CHANGES)
def test_a_change_that_can_alter_the_program_builds_it_again(projects, change):
    project = projects[change]
    apply, expected = CHANGES[change]
    apply(project.dir)
    for _ in range(2):
        result = project.run("app.ts")
        assert (result.returncode, result.stdout, result.stderr) == (0, expected, "")


def test_an_entry_reached_through_a_link_is_built_again_when_the_link_leads_elsewhere(projects):
    project = projects["linked"]
    os.remove(project.dir / "current")
    os.symlink("v2", project.dir / "current")
    result = project.run("current/app.ts")
    assert (result.returncode, result.stdout, result.stderr) == (
        0, BASELINE.replace("util", "v2"), "")


def test_a_different_working_directory_is_a_different_build(projects):
    project = projects["cwd"]
    boom = str(project.dir / "boom.ts")
    elsewhere = project.dir / "lib"
    for cwd in (project.dir, elsewhere, project.dir):
        result = project.run(boom, cwd=cwd)
        assert result.stderr.endswith(f"at <anonymous> ({project.dir}/boom.ts:3:1)\n\n")


def test_builds_that_facts_cannot_vouch_for_are_not_kept(projects):
    project = projects["skips"]
    kept = project.entries()
    write(project.dir, {"fresh.ts": 'import "./lib/util";\nconsole.log("fresh");\n'})
    # fresh.ts first, while it is fresh: written just now, a build may have
    # read it half written.
    for script, output in [("fresh.ts", "fresh\n"), ("warn.ts", "2\n"), ("glob.ts", "util\n")]:
        result = project.run(script)
        assert (result.returncode, result.stdout) == (0, output)
    assert project.entries() == kept


@pytest.mark.parametrize("damage", ["truncated", "garbage", "empty", "altered"])
def test_a_damaged_entry_is_a_miss(projects, damage):
    project = projects["corrupt"]
    [entry] = project.entries()
    path = project.cache / "qv-runtime" / "bundles" / entry
    data = path.read_bytes()
    # "altered" keeps every field's length: only the checksum can tell.
    assert b'"depA"' in data
    path.write_bytes({"truncated": data[:len(data) // 2], "garbage": b"12:qv bundle 2x" + data,
                      "empty": b"", "altered": data.replace(b'"depA"', b'"depX"')}[damage])
    result = project.run("app.ts")
    assert (result.returncode, result.stdout, result.stderr) == (0, BASELINE, "")


def test_an_unchanged_test_suite_runs_without_the_bundler_and_an_edit_builds_it_again(projects):
    project = projects["tests"]
    shutil.rmtree(project.cache / "qv-runtime" / "bin")
    result = project.qv("test")
    assert (result.returncode, result.stdout, result.stderr) == (
        0, "a.test.ts\n  pass a util\nb.test.ts\n  pass b part\n", "")
    assert not (project.cache / "qv-runtime" / "bin").exists()
    rewrite(project.dir / "lib/util.js", 'export const label = "UTIL";\n')
    result = project.qv("test")
    assert (result.returncode, result.stdout, result.stderr) == (
        0, "a.test.ts\n  pass a UTIL\nb.test.ts\n  pass b part\n", "")


def test_an_edit_to_a_module_that_test_files_share_builds_the_suite_again(projects):
    project = projects["test-shared"]
    shutil.rmtree(project.cache / "qv-runtime" / "bin")
    suite = "a.test.ts\n  pass a util\nb.test.ts\n  pass b part\ne.test.ts\n  pass e %d\n" \
            "f.test.ts\n  pass f %d\n"
    result = project.qv("test")
    assert (result.returncode, result.stdout, result.stderr) == (0, suite % (1, 1), "")
    assert not (project.cache / "qv-runtime" / "bin").exists()
    rewrite(project.dir / "lib/count.ts", "export const count: number = 2;\n")
    for _ in range(2):
        result = project.qv("test")
        assert (result.returncode, result.stdout, result.stderr) == (0, suite % (2, 2), "")


def test_a_test_suite_from_the_cache_prints_what_a_new_build_prints(projects):
    # The cache keeps each file's module compiled: stacks must still map to
    # the sources, and functions keep their source text.
    cached, built = cached_then_built(projects["test-trace"], "test")
    project = projects["test-trace"]
    d = project.dir
    source = 'function check() {\n  fail("check");\n}\n'
    assert cached.stdout == ("a.test.ts\n  pass a util\nb.test.ts\n  pass b part\n"
                             f"c.test.ts\n{source}d.test.ts\n{source}")
    assert cached.returncode == 1
    for name in "cd":
        assert (f"  fail {name} Error: check     at fail ({d}/lib/fail.ts:2:19)\n"
                f"    at check ({d}/lib/shared.ts:5:3)\n"
                f"    at <anonymous> ({d}/{name}.test.ts:3:") in cached.stderr
    assert (built.returncode, built.stdout, built.stderr) == (
        cached.returncode, cached.stdout, cached.stderr)
