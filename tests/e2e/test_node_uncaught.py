"""Errors that a program does not catch, with node as the oracle for what
the program prints and the exit status: the process's 'uncaughtException'
and 'unhandledRejection' handlers take them and the program goes on; without
handlers the 'exit' listeners run after qv has printed the error, with
status 1. A program that uses none of this fails as qv always did."""
import shutil
import subprocess

import pytest

from conftest import run_qv, write

NODE = shutil.which("node")

CASES = {
    "exit listeners after a throw": (
        "process.on('exit', (code) => console.log('exit', code, process.exitCode));\n"
        "setTimeout(() => { throw new Error('boom'); }, 1);\n"),
    "exit listeners after a rejection set the status": (
        "process.on('exit', (code) => { console.log('exit', code, process.exitCode); process.exitCode = 5; });\n"
        "Promise.reject(new Error('rejected'));\n"),
    "a throw in the module's top level is its rejection": (
        "process.on('uncaughtException', (error, origin) => console.log('caught', error.message, origin));\n"
        "process.on('exit', (code) => console.log('exit', code));\n"
        "setTimeout(() => console.log('timer after'), 5);\n"
        "throw new Error('top');\n"),
    "uncaughtException takes throws and rejections": (
        "process.on('uncaughtException', (error, origin) => console.log('caught', error.message, origin));\n"
        "process.on('uncaughtExceptionMonitor', (error, origin) => console.log('monitor', error.message, origin));\n"
        "process.on('exit', (code) => console.log('exit', code));\n"
        "setTimeout(() => { throw new Error('from a timer'); }, 1);\n"
        "setTimeout(() => Promise.reject(new Error('from a job')), 3);\n"
        "setTimeout(() => console.log('later timer'), 10);\n"),
    "unhandledRejection takes rejections before uncaughtException": (
        "process.on('unhandledRejection', (reason, promise) => console.log('unhandled', String(reason), promise instanceof Promise));\n"
        "process.on('uncaughtException', (error) => console.log('caught', error.message));\n"
        "Promise.reject(42);\n"
        "setTimeout(() => { Promise.reject(new Error('second')); }, 1);\n"
        "setTimeout(() => { throw new Error('a throw'); }, 3);\n"),
    "a child's event handler that throws": (
        "import { spawn } from 'node:child_process';\n"
        "process.on('uncaughtException', (error) => console.log('caught', error.message));\n"
        "spawn('true').on('exit', (code) => { throw new Error(`exit ${code}`); });\n"),
    "a monitor alone does not stop the end": (
        "process.on('uncaughtExceptionMonitor', (error, origin) => console.log('monitor', error.message, origin));\n"
        "process.on('exit', (code) => console.log('exit', code));\n"
        "setTimeout(() => { throw new Error('boom'); }, 1);\n"
        "setTimeout(() => console.log('never'), 20);\n"),
    "a handler that throws ends the program": (
        "process.on('uncaughtException', (error) => { throw new Error('handler: ' + error.message); });\n"
        "setTimeout(() => { throw new Error('boom'); }, 1);\n"
        "setTimeout(() => console.log('never'), 20);\n"),
}


@pytest.mark.skipif(NODE is None, reason="node is the oracle")
@pytest.mark.parametrize("name", sorted(CASES))
def test_prints_and_ends_as_node_does(tmp_path, name):
    write(tmp_path, {"app.mjs": CASES[name]})
    expected = subprocess.run([NODE, "app.mjs"], cwd=tmp_path, capture_output=True, text=True, timeout=60)
    got = run_qv("run", "app.mjs", cwd=tmp_path)
    assert (got.stdout, got.returncode != 0) == (expected.stdout, expected.returncode != 0), got.stderr
    if expected.returncode in (0, 1, 5):  # node's own statuses beyond these (7: a handler threw) are its own
        assert got.returncode == expected.returncode, got.stderr


def test_exit_listeners_run_after_the_error_is_printed(tmp_path):
    write(tmp_path, {"app.js": "process.on('exit', (code) => console.error('exit', code));\n"
                               "setTimeout(() => { throw new TypeError('late'); }, 1);\n"})
    result = run_qv("run", "app.js", cwd=tmp_path)
    assert result.returncode == 1
    assert result.stderr.startswith("qv: TypeError: late\n")
    assert result.stderr.endswith("\nexit 1\n")
    assert result.stderr.count("TypeError: late") == 1


@pytest.mark.parametrize("source, report", [
    ("setTimeout(() => { throw new Error('boom'); }, 1);", "qv: Error: boom\n"),
    ("Promise.reject(new RangeError('no'));", "qv: RangeError: no\n"),
    ("process.on('beforeExit', () => {}); throw new Error('top');", "qv: Error: top\n"),
])
def test_without_handlers_the_error_is_reported_as_before(tmp_path, source, report):
    write(tmp_path, {"app.js": source})
    result = run_qv("run", "app.js", cwd=tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr.startswith(report)
