"""The user cache only saves time: an entry that cannot be read is a miss,
and a cache directory that cannot be used is done without."""
import os
import time

import pytest

from conftest import run_qv, write

PROJECT = {
    # A lone TypeScript file: the transform cache.
    "lone.ts": 'const n: number = 1;\nconsole.log("lone", n);\n',
    # A bundled program and a test file: the bundle cache.
    "app.ts": 'import { x } from "./lib.ts";\nconsole.log("app", x);\n',
    "lib.ts": "export const x: number = 2;\n",
    "a.test.ts": 'import { test } from "qv:test";\nimport { x } from "./lib.ts";\n'
                 'test("a " + x, () => {});\n',
}

# Each command and what it prints.
COMMANDS = [
    (("run", "lone.ts"), "lone 1\n"),
    (("run", "app.ts"), "app 2\n"),
    (("test", "a.test.ts"), "a.test.ts\n  pass a 2\n"),
]


def run_all(root, env, timeout=30):
    for args, expected in COMMANDS:
        result = run_qv(*args, cwd=str(root), env=env, timeout=timeout)
        assert (result.returncode, result.stdout, result.stderr) == (0, expected, ""), args
    result = run_qv("build", "app.ts", "--outfile", "out.js", cwd=str(root), env=env,
                    timeout=timeout)
    assert (result.returncode, result.stderr) == (0, "")
    assert 'console.log("app", x)' in (root / "out.js").read_text()


def test_cache_entries_that_are_no_regular_files_are_misses(tmp_path):
    project = tmp_path / "project"
    write(project, PROJECT)
    env = {"XDG_CACHE_HOME": str(tmp_path / "cache")}
    time.sleep(2.1)  # sources must have settled before a bundle is kept
    run_all(project, env)
    runtime = tmp_path / "cache" / "qv-runtime"
    entries = [runtime / kind / name for kind in ("transforms", "bundles", "bundles/tests")
               for name in os.listdir(runtime / kind)
               if not name.startswith(".") and not (runtime / kind / name).is_dir()]
    assert len(entries) >= 3, entries
    # A pipe that nobody writes would hold a read forever, a device would
    # fill memory: each must count as no entry at all.
    for replace in (os.mkfifo, lambda entry: os.symlink("/dev/zero", entry)):
        for entry in entries:
            if entry.exists() or entry.is_symlink():
                entry.unlink()
            replace(entry)
        run_all(project, env)


# Root may write anywhere, so the cache directory is made unusable by what
# it is, not by its permissions.
@pytest.mark.parametrize("cache", ["file", "file/below"])
def test_an_unusable_cache_directory_is_done_without(tmp_path, cache):
    write(tmp_path, {**PROJECT, "file": "not a directory\n"})
    scratch = tmp_path / "tmp"
    scratch.mkdir()
    run_all(tmp_path, {"XDG_CACHE_HOME": str(tmp_path / cache), "TMPDIR": str(scratch)})
    # The bundler's private copy went with each command.
    assert os.listdir(scratch) == []
