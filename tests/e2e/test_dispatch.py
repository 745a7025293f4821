"""Command dispatch: usage, version, doctor, argument rules and error lines."""
import json
import os
import subprocess

import pytest

from conftest import QV_BIN, run_qv

USAGE = (
    "ZI Didivur (Quovane Runtime)\n"
    "\n"
    "  qv run [--watch] <file> [--] [args...]    Run JavaScript or TypeScript\n"
    "  qv build [--watch] <file> --outfile <file>     Bundle an application or ES module\n"
    "  qv fmt [--check] [paths...]          Format source or check formatting in CI\n"
    "  qv check [files... | -p project]     Check TypeScript types without executing code\n"
    "  qv test [files...]                   Run tests in isolated JS contexts\n"
    "  qv init <directory>                  Create an QV Web application with tests\n"
    "  qv install [--offline]               Install pinned ES modules from qv.json\n"
    "  qv doctor                            Show the runtime version and platform\n"
    "  qv --version                         Print the version\n"
)


def test_usage_layout():
    lines = USAGE.splitlines()
    assert len(lines) == 11
    # Descriptions start in column 40, except after the two long synopses.
    for line in lines[4:]:
        assert line[39] != " " and line[38] == " ", line


@pytest.mark.parametrize("args", [[], ["-h", "run", "x"], ["help"], ["--help"]])
def test_usage(args):
    result = run_qv(*args)
    assert (result.returncode, result.stdout, result.stderr) == (0, USAGE, "")


@pytest.mark.parametrize("word", ["--version", "-v"])
def test_version(word):
    result = run_qv(word, "ignored")
    assert (result.returncode, result.stdout, result.stderr) == (0, "ZI Didivur v1.4.0\n", "")


def test_doctor():
    result = run_qv("doctor", "extra")
    assert result.returncode == 0
    assert result.stdout == ("ZI Didivur v1.4.0\nPlatform linux/amd64\n"
                             "JavaScript QuickJS-NG\nCompiler esbuild 0.28.2\n")


@pytest.mark.parametrize("args, message", [
    (["RUN"], 'unknown command "RUN" (see qv --help)'),
    (["Run"], 'unknown command "Run" (see qv --help)'),
    ([""], 'unknown command "" (see qv --help)'),
    (['a"b\\c\n'], 'unknown command "a\\"b\\\\c\\n" (see qv --help)'),
    (["runx"], 'unknown command "runx" (see qv --help)'),
    (["run"], "usage: qv run [--watch] <file> [--] [args...]"),
    (["run", "--watch"], "usage: qv run [--watch] <file> [--] [args...]"),
    (["build", "--outfile", "dist/app.js", "app.ts"],
     "usage: qv build [--watch] <file> --outfile <file>"),
    (["build", "app.ts", "--outfile"], "usage: qv build [--watch] <file> --outfile <file>"),
    (["build", "app.ts", "-o", "dist/app.js"], "usage: qv build [--watch] <file> --outfile <file>"),
    (["build", "--watch"], "usage: qv build [--watch] <file> --outfile <file>"),
    (["install", "--offline", "x"], "usage: qv install [--offline]"),
    (["install", "--online"], "usage: qv install [--offline]"),
    (["init"], "usage: qv init <new directory>"),
    (["init", "a", "b"], "usage: qv init <new directory>"),
    (["__activate", "only-one"], "expected staging and installation directories"),
    (["__activate", "a", "b", "c"], "expected staging and installation directories"),
    (["__run-compiled"], "missing script name"),
])
def test_argument_errors(args, message):
    result = run_qv(*args, input="this must not be read")
    assert (result.returncode, result.stdout, result.stderr) == (1, "", f"qv: {message}\n")


ARGS_PROGRAM = "console.log(JSON.stringify(QV.args));\n"


@pytest.mark.parametrize("args, expected", [
    (["--", "a", "b"], ["a", "b"]),
    (["--", "--", "a"], ["--", "a"]),
    (["a", "--", "b"], ["a", "--", "b"]),
    (["--watch"], ["--watch"]),
    ([], []),
])
def test_run_script_arguments(tmp_path, args, expected):
    (tmp_path / "app.js").write_text(ARGS_PROGRAM)
    result = run_qv("run", "app.js", *args, cwd=tmp_path)
    assert (result.returncode, result.stderr) == (0, "")
    assert json.loads(result.stdout) == expected


def test_run_compiled_passes_arguments_unchanged(tmp_path):
    result = run_qv("__run-compiled", "app.js", "--", "x", "y", cwd=tmp_path, input=ARGS_PROGRAM)
    assert (result.returncode, result.stderr) == (0, "")
    assert json.loads(result.stdout) == ["--", "x", "y"]


@pytest.mark.parametrize("redirect, message", [
    ("< .", "read /dev/stdin: Is a directory"),
    ("0>/dev/null", "read /dev/stdin: Bad file descriptor"),
])
def test_run_compiled_fails_when_standard_input_cannot_be_read(tmp_path, redirect, message):
    result = subprocess.run(f'exec "$QV" __run-compiled app.js {redirect}', shell=True,
                            cwd=tmp_path, env={**os.environ, "QV": os.path.abspath(QV_BIN)},
                            capture_output=True, text=True, timeout=60)
    assert (result.returncode, result.stdout, result.stderr) == (1, "", f"qv: {message}\n")


def test_build_succeeds_silently(tmp_path):
    (tmp_path / "app.ts").write_text("export const answer: number = 42;\n")
    result = run_qv("build", "app.ts", "--outfile", "dist/app.js", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
    assert "42" in (tmp_path / "dist" / "app.js").read_text()


def test_multi_line_error_goes_to_stderr_only(tmp_path):
    (tmp_path / "app.js").write_text("throw new Error('boom');\n")
    result = run_qv("run", "app.js", cwd=tmp_path)
    assert result.returncode == 1 and result.stdout == ""
    first, *rest = result.stderr.splitlines()
    assert first == "qv: Error: boom" and rest, result.stderr


FMT_HELP = (
    "  qv fmt [--check] [paths...]          Format source or check formatting in CI\n"
    "\n"
    "  paths...                             Files and directories to format (default: .)\n"
    "  --check                              Write nothing: list the files that need formatting\n"
    "                                       and fail when there are any\n"
    "  --                                   Take every later argument as a path\n"
    "  -h, --help                           Show this help\n"
)


@pytest.mark.parametrize("args", [
    ["run", "--help"], ["run", "--watch", "-h"], ["build", "--help"],
    ["build", "app.js", "--outfile", "out.js", "-h"], ["fmt", "--help"], ["fmt", "a.ts", "-h"],
    ["check", "--help"], ["check", "-h"], ["test", "--help"], ["test", "-h"], ["init", "--help"],
    ["init", "-h"], ["install", "--help"], ["install", "-h"], ["doctor", "--help"],
    ["doctor", "-h"],
])
def test_command_help_prints_and_touches_nothing(tmp_path, args):
    files = {"a.ts": b"const  a=1\n", "app.js": b"console.log('ran')\n",
             "a.test.ts": b"throw new Error('ran')\n"}
    for name, data in files.items():
        (tmp_path / name).write_bytes(data)
    result = run_qv(*args, cwd=tmp_path)
    synopsis = next(line for line in USAGE.splitlines() if line.startswith(f"  qv {args[0]}"))
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.startswith(synopsis + "\n\n")
    assert result.stdout.endswith("  -h, --help                           Show this help\n")
    if args[0] == "fmt":
        assert result.stdout == FMT_HELP
    assert {p.name: p.read_bytes() for p in tmp_path.iterdir()} == files


@pytest.mark.parametrize("args, stdout", [
    (["run", "app.js", "--", "--help"], '["--help"]\n'),
    (["run", "app.js", "-h"], '["-h"]\n'),
    (["run", "./-h"], "named -h\n"),
    (["init", "./-h"], 'Created ./-h\n  cd "./-h"\n  qv test\n  qv run server.ts\n'),
])
def test_help_words_in_other_places_keep_their_meaning(tmp_path, args, stdout):
    (tmp_path / "app.js").write_text(ARGS_PROGRAM)
    (tmp_path / "-h").write_text("console.log('named -h')\n")
    if args[0] == "init":
        (tmp_path / "-h").unlink()
    result = run_qv(*args, cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, stdout, "")


def test_check_takes_a_help_word_after_p_as_the_project(tmp_path):
    result = run_qv("check", "-p", "-h", cwd=tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == f"qv: error TS5083: Cannot read file '{tmp_path}/-h'.\n"
