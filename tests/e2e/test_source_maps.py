"""Printed stacks of bundled and transformed programs name the user's files."""
import base64
import json
import re

import pytest

from conftest import run_qv, write

DEEP_APP = {
    "app.ts": 'import { first } from "./lib/a.ts";\n\n'
              'const label: string = "start";\nfirst(label);\n',
    "lib/a.ts": 'import { second } from "./b.ts";\n\n'
                'export function first(text: string): void {\n  second(text.length);\n}\n',
    "lib/b.ts": 'import { third } from "./deep/c.ts";\n\n'
                'export function second(size: number): void {\n'
                '  console.error(new Error("logged"));\n  third(size > 0);\n}\n',
    "lib/deep/c.ts": 'type Flag = boolean;\n\n'
                     'export function third(flag: Flag): never {\n'
                     '  throw new Error("deep " + flag);\n}\n',
}


def test_an_error_three_imports_deep_names_each_module_and_line(tmp_path):
    write(tmp_path, DEEP_APP)
    result = run_qv("run", "app.ts", cwd=tmp_path)
    frames = (f"    at second ({tmp_path}/lib/b.ts:5:16)\n"
              f"    at first ({tmp_path}/lib/a.ts:4:10)\n"
              f"    at <anonymous> ({tmp_path}/app.ts:4:7)\n")
    # The engine ends a stack with a line feed, and qv adds one after the error.
    # console.error's stack and the error that ends the run, otherwise as the engine wrote them.
    assert result.stderr == (
        "Error: logged\n"
        f"    at second ({tmp_path}/lib/b.ts:4:21)\n"
        f"    at first ({tmp_path}/lib/a.ts:4:10)\n"
        f"    at <anonymous> ({tmp_path}/app.ts:4:7)\n\n"
        "qv: Error: deep true\n"
        f"    at third ({tmp_path}/lib/deep/c.ts:4:29)\n" + frames + "\n")
    assert (result.returncode, result.stdout) == (1, "")


def test_a_failing_equal_in_a_typescript_test_names_the_test_files_line(tmp_path):
    write(tmp_path, {"t/sum.test.ts": 'import { test, equal } from "qv:test";\n\n'
                                      "interface Pair { left: number; right: number }\n"
                                      'test("sums", () => {\n'
                                      "  const pair: Pair = { left: 1, right: 1 };\n"
                                      "  equal(pair.left + pair.right, 3);\n});\n"})
    result = run_qv("test", cwd=tmp_path / "t")
    assert (result.returncode, result.stdout) == (1, "sum.test.ts\n")
    fail, _ = result.stderr.split("\nqv: ", 1)
    assert fail.startswith("  fail sums Error: Expected 3, received 2     at equal (qv:test:")
    # The equal call: line 6, column of the operand the engine points at.
    assert f"    at <anonymous> ({tmp_path}/t/sum.test.ts:6:21)\n" in fail
    assert "qv: sum.test.ts: Error: 1 of 1 tests failed\n    at runTests (qv:test:" in result.stderr
    # No position points past the end of the seven-line test file.
    lines = [int(n) for n in re.findall(r"sum\.test\.ts:(\d+):\d+", result.stderr)]
    assert lines and max(lines) <= 7


COLUMNS = ('const fail = (count: number, label: string): never => '
           '{ throw new Error(label + count); };\nfail(1, "x");\n')


@pytest.mark.parametrize("files,name", [
    ({"cols.ts": COLUMNS}, "cols.ts"),  # transformed alone
    ({"pkg/package.json": "{}", "pkg/cols.ts": COLUMNS}, "pkg/cols.ts"),  # bundled
])
def test_type_annotations_that_shift_columns_report_the_original_columns(tmp_path, files, name):
    write(tmp_path, files)
    column = COLUMNS.index("count)") + 1
    for _ in range(2):  # the second run of a lone file takes its transform from the cache
        result = run_qv("run", name, cwd=tmp_path)
        assert (result.returncode, result.stderr) == (
            1, f"qv: Error: x1\n    at fail ({tmp_path}/{name}:1:{column})\n"
               f"    at <anonymous> ({tmp_path}/{name}:2:1)\n\n")


def inline_map(sources, mappings):
    """The comment with which the bundler ends a program that carries its map."""
    text = json.dumps({"version": 3, "sources": sources, "mappings": mappings})
    return ("//# sourceMappingURL=data:application/json;base64,"
            + base64.b64encode(text.encode()).decode() + "\n")


# Line 3 of the program maps to line 1 of orig.ts, column 1 on.
MAPPED = '\n\nthrow new Error("w");\n' + inline_map(["orig.ts"], ";;AAAA")


def test_a_plain_file_keeps_its_positions_even_with_a_map_of_its_own(tmp_path):
    write(tmp_path, {"plain.js": MAPPED})
    result = run_qv("run", "plain.js", cwd=tmp_path)
    assert (result.returncode, result.stderr) == (
        1, f"qv: Error: w\n    at <anonymous> ({tmp_path}/plain.js:3:11)\n\n")


def test_run_compiled_maps_a_piped_bundle_that_carries_its_map(tmp_path):
    mapped = run_qv("__run-compiled", "bundle.js", cwd=tmp_path, input=MAPPED)
    assert (mapped.returncode, mapped.stderr) == (
        1, f"qv: Error: w\n    at <anonymous> ({tmp_path}/orig.ts:1:1)\n\n")
    plain = run_qv("__run-compiled", "bundle.js", cwd=tmp_path, input='\nthrow new Error("w");\n')
    assert plain.stderr == f"qv: Error: w\n    at <anonymous> ({tmp_path}/bundle.js:2:11)\n\n"


def test_build_output_carries_no_map(tmp_path):
    write(tmp_path, {"lib.ts": "export const a: number = 1;\n", **DEEP_APP})
    for entry, outfile in (("lib.ts", "out/lib.js"), ("app.ts", "out/app.js")):
        result = run_qv("build", entry, "--outfile", outfile, cwd=tmp_path)
        assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["app.js", "lib.js"]
    assert (tmp_path / "out/lib.js").read_text() == "// lib.ts\nvar a = 1;\nexport {\n  a\n};\n"
    assert "sourceMappingURL" not in (tmp_path / "out/app.js").read_text()
