"""The jest-style test API of qv:test: describe, hooks, modifiers, expect,
mocks, the test-run globals and the names bun:test, vitest and @jest/globals.
The verdicts are the peers' (bun, and jest where bun lacks a feature), recorded
in data/test_api/verdicts.json by data/test_api/record_verdicts.py; bun is also
run here when it is installed, to keep that record honest."""
import io
import json
import os
import shutil
import subprocess
import tarfile
import urllib.request

import pytest

from conftest import run_qv, write

DATA = os.path.join(os.path.dirname(__file__), "data", "test_api")
RECORDED = json.load(open(os.path.join(DATA, "verdicts.json")))


def qv_test(root, *args):
    return run_qv("test", *args, cwd=str(root), timeout=120)


def qv_verdicts(result, names):
    """Each name's verdict from qv's "  pass", "  skip", "  todo" and "  fail" lines."""
    out, err = result.stdout.splitlines(), result.stderr
    verdicts = {}
    for name in names:
        for kind in ("pass", "skip", "todo"):
            if f"  {kind} {name}" in out:
                verdicts[name] = kind
        if name not in verdicts and f"  fail {name} " in err:
            verdicts[name] = "fail"
    return verdicts


@pytest.mark.parametrize("name", sorted(RECORDED["files"]))
def test_verdicts_match_the_peers(tmp_path, name):
    shutil.copytree(DATA, tmp_path / "data")
    expected = RECORDED["files"][name]
    result = qv_test(tmp_path / "data", name)
    assert qv_verdicts(result, expected) == expected, result.stdout + result.stderr
    assert result.returncode == (1 if "fail" in expected.values() else 0)


def bun_binary():
    return os.environ.get("QV_TEST_BUN") or shutil.which("bun")


@pytest.mark.skipif(not bun_binary(), reason="bun is not installed (set QV_TEST_BUN)")
def test_recorded_verdicts_are_buns():
    import sys
    sys.path.insert(0, DATA)
    import record_verdicts
    for name, expected in RECORDED["files"].items():
        if name not in record_verdicts.JEST_FILES:
            assert record_verdicts.bun_verdicts(bun_binary(), os.path.join(DATA, name)) == expected


def test_only_and_skip_stay_in_their_files(tmp_path):
    shutil.copytree(os.path.join(DATA, "ordering"), tmp_path, dirs_exist_ok=True)
    result = qv_test(tmp_path, "only.test.ts", "skip.test.ts")
    assert result.stdout == (
        "only.test.ts\n"
        "  skip not chosen\n  pass chosen\n  pass chosen block > inside\n"
        "  skip chosen block > skipped inside\n  skip other block > not chosen either\n"
        "skip.test.ts\n"
        "  pass runs\n  skip skipped\n  todo written later\n  skip skipped block > inside\n"
        "  skip skipped by condition\n  pass known to fail\n")
    assert result.stderr.startswith(
        "  fail marked failing but passes Error: this test passed, but it is marked to fail")
    assert "\nqv: skip.test.ts: Error: 1 of 3 tests failed\n" in result.stderr


def test_a_time_out_fails_its_test_and_the_next_runs(tmp_path):
    shutil.copytree(os.path.join(DATA, "ordering"), tmp_path, dirs_exist_ok=True)
    result = qv_test(tmp_path, "timeout.test.ts")
    assert result.stdout == ("timeout.test.ts\n  pass runs next\n  pass done callback\n"
                             "  pass last\n")
    fails = [line for line in result.stderr.splitlines() if line.startswith("  fail")]
    assert fails[:2] == ["  fail waits forever Error: test timed out after 100ms ",
                         "  fail too slow Error: test timed out after 50ms "]
    assert fails[2].startswith("  fail done with an error Error: told to fail ")
    assert "\nqv: timeout.test.ts: Error: 3 of 6 tests failed\n" in result.stderr


def test_failure_messages_show_expected_and_received(tmp_path):
    write(tmp_path, {"m.test.js": """
test("scalar", () => expect(1).toBe(2));
test("objects", () => expect({ a: 1, list: [1, 2] }).toEqual({ a: 1, list: [1, 3] }));
test("negated", () => expect([1, 2]).not.toContain(2));
test("mock", () => expect(jest.fn()).toHaveBeenCalledWith("x"));
"""})
    result = qv_test(tmp_path)
    messages = [block.split("     at ")[0] for block in result.stderr.split("  fail ")[1:]]
    assert messages == [
        "scalar expect(received).toBe(expected) // Object.is equality\n\n"
        "Expected: 2\nReceived: 1",
        "objects expect(received).toEqual(expected)\n\n"
        "- Expected  - 1\n+ Received  + 1\n\n"
        "  Object {\n    \"a\": 1,\n    \"list\": Array [\n      1,\n-     3,\n+     2,\n    ],\n  }",
        "negated expect(received).not.toContain(expected)\n\n"
        "Expected value: not 2\nReceived array:  [1, 2]",
        "mock expect(received).toHaveBeenCalledWith(...expected)\n\n"
        "Expected: \"x\"\nReceived:\n  (no calls)\n\nNumber of calls: 0",
    ]


IMPORTS = {
    "bun.test.ts": 'import { describe, it, expect, mock } from "bun:test";',
    "vitest.test.ts": 'import { describe, it, expect, vi } from "vitest";',
    "jest.test.ts": 'import { describe, it, expect, jest } from "@jest/globals";',
    "globals.test.js": "",
    "qv.test.ts": 'import { describe, it, expect, fn, equal } from "qv:test";',
    "required.test.cjs": 'const { describe, it, expect } = require("@jest/globals");',
}


def test_files_for_other_runners_run_unchanged(tmp_path):
    body = '\ndescribe("suite", () => { it("works", () => expect([1, { a: 2 }]).toEqual([1, { a: 2 }])); });\n'
    write(tmp_path, {name: header + body for name, header in IMPORTS.items()})
    result = qv_test(tmp_path)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == "".join(f"{name}\n  pass suite > works\n" for name in sorted(IMPORTS))


def test_other_runners_names_and_globals_are_for_test_runs_only(tmp_path):
    write(tmp_path, {"a.ts": 'import { expect } from "bun:test";\nexpect(1).toBe(1);\n',
                     "b.js": 'console.log(typeof describe, typeof expect);\n',
                     "c.ts": 'import { expect, fn } from "qv:test";\n'
                             'const f = fn(); f(2); expect(f).toHaveBeenCalledWith(2);\n'
                             'console.log(typeof describe);\n'})
    result = run_qv("run", "a.ts", cwd=str(tmp_path))
    assert result.returncode == 1 and 'Could not resolve "bun:test"' in result.stderr
    assert run_qv("run", "b.js", cwd=str(tmp_path)).stdout == "undefined undefined\n"
    c = run_qv("run", "c.ts", cwd=str(tmp_path))
    assert (c.returncode, c.stdout, c.stderr) == (0, "undefined\n", "")


def test_fake_timers_and_spies_restore(tmp_path):
    write(tmp_path, {"t.test.js": """
const realSetTimeout = setTimeout;
test("fake", () => {
  vi.useFakeTimers();
  vi.setSystemTime(1000);
  const seen = [];
  setInterval(() => seen.push(Date.now()), 10);
  vi.advanceTimersByTime(35);
  expect(seen).toEqual([1010, 1020, 1030]);
  expect(new Date().getTime()).toBe(1035);
  vi.useRealTimers();
  expect(setTimeout).toBe(realSetTimeout);
});
test("real timers after", () => new Promise((resolve) => setTimeout(resolve, 5)));
test("restore all", () => {
  const o = { f: () => 1 };
  jest.spyOn(o, "f").mockReturnValue(2);
  expect(o.f()).toBe(2);
  jest.restoreAllMocks();
  expect(o.f()).toBe(1);
});
"""})
    result = qv_test(tmp_path)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == "t.test.js\n  pass fake\n  pass real timers after\n  pass restore all\n"


# A real suite: the jest specs that the change-case family publishes in its
# npm packages, with the packages they need, at pinned versions.
REAL_SUITE = {"pkg": "no-case@3.0.4", "pkg/node_modules/lower-case": "lower-case@2.0.2",
              "pkg/node_modules/tslib": "tslib@2.8.1"}


def fetch_package(spec, target):
    name, version = spec.rsplit("@", 1)
    url = f"https://registry.npmjs.org/{name}/-/{name.split('/')[-1]}-{version}.tgz"
    with urllib.request.urlopen(url, timeout=30) as response:
        data = response.read()
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        for member in archive.getmembers():
            member.name = member.name.split("/", 1)[1] if "/" in member.name else ""
            if member.name and (member.isfile() or member.isdir()):
                archive.extract(member, target)


def test_a_published_jest_suite_runs_unchanged(tmp_path):
    try:
        for target, spec in REAL_SUITE.items():
            fetch_package(spec, tmp_path / target)
    except OSError as error:
        pytest.skip(f"could not fetch the suite from the npm registry: {error}")
    # The ES module build's spec and the CommonJS build's, as jest ran them
    # (every test passed there when the package was published).
    result = qv_test(tmp_path / "pkg", "dist.es2015/index.spec.js", "dist/index.spec.js")
    assert (result.returncode, result.stderr) == (0, "")
    passes = [line for line in result.stdout.splitlines() if line.startswith("  pass no case > ")]
    assert len(passes) == 2 * 31


def test_plain_tests_and_the_suite_keep_one_order(tmp_path):
    # Plain tests run by qv:test alone until the suite loads and takes them
    # over, in registration order; expect.assertions holds either way.
    write(tmp_path, {
        "o.test.js": 'import { test } from "qv:test";\ntest("first", () => {});\n'
                     'describe("block", () => { it("second", () => {}); });\n'
                     'test("third", () => {});\n',
        "p.test.js": 'import { test, expect } from "qv:test";\n'
                     'test("counted", () => { expect.assertions(2); expect(1).toBe(1); });\n'
                     'test("next", () => {});\n',
    })
    result = qv_test(tmp_path)
    assert result.stdout == ("o.test.js\n  pass first\n  pass block > second\n  pass third\n"
                             "p.test.js\n  pass next\n")
    assert result.stderr.startswith("  fail counted expect.assertions(2)\n\n"
                                    "Expected 2 assertions to be called but received 1 assertion call.")
    assert "\nqv: p.test.js: Error: 1 of 2 tests failed\n" in result.stderr
