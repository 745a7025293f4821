"""qv test runs files side by side and prints each file's output in its turn:
what it holds meanwhile is neither lost when the run is cut short nor kept
in memory without bound, and `--serial` runs files one at a time."""
import os
import signal
import socket
import subprocess
import time

import pytest

from conftest import QV_BIN, run_qv, write

# Held output needs a second file running while the first is in its turn.
side_by_side = pytest.mark.skipif((os.cpu_count() or 1) < 2, reason="files run one at a time")

NEVER_ENDS = ('import { test } from "qv:test";\n'
              'test("a", () => { console.log("a start"); '
              'return new Promise((r) => setTimeout(r, 1e9)); });\n')


def wait_for(path, process, timeout=30):
    end = time.monotonic() + timeout
    while not path.exists():
        assert process.poll() is None and time.monotonic() < end, f"no {path.name}"
        time.sleep(0.02)


@side_by_side
@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGTERM], ids=["int", "term"])
def test_a_run_cut_short_prints_what_later_files_held_in_file_order(tmp_path, signum):
    write(tmp_path, {
        "a.test.js": NEVER_ENDS,
        "b.test.js": 'import { test } from "qv:test";\n'
                     'test("b", () => { throw new Error("b broke"); });\n',
        "c.test.js": 'import { test } from "qv:test";\nimport { writeText } from "qv:fs";\n'
                     'test("c", () => console.log("c ran"));\n'
                     'test("done", () => writeText("c.done", ""));\n',
    })
    process = subprocess.Popen([os.path.abspath(QV_BIN), "test"], cwd=tmp_path,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        wait_for(tmp_path / "c.done", process)
        process.send_signal(signum)
        stdout, stderr = process.communicate(timeout=30)
    finally:
        process.kill()
    assert process.returncode == -signum
    assert stdout.startswith("a.test.js\na start\nb.test.js\nc.test.js\nc ran\n  pass c\n"), stdout
    assert stderr.startswith("  fail b Error: b broke"), stderr


@side_by_side
def test_held_output_beyond_memory_is_printed_whole_and_leaves_no_file(tmp_path):
    # b prints far more than is held in memory while a holds the turn.
    line = "b" * 999
    write(tmp_path, {
        "a.test.js": 'import { test } from "qv:test";\n'
                     'test("a", () => new Promise((r) => setTimeout(r, 1500)));\n',
        "b.test.js": 'import { test } from "qv:test";\n'
                     f'test("b", () => {{ for (let i = 0; i < 8000; i++) '
                     f'(i % 2 ? console.error : console.log)(i + "{line}"); }});\n',
    })
    scratch = tmp_path / "tmp"
    scratch.mkdir()
    result = run_qv("test", cwd=str(tmp_path), env={"TMPDIR": str(scratch)})
    assert result.returncode == 0, result.stderr
    assert result.stdout == ("a.test.js\n  pass a\nb.test.js\n" +
                             "".join(f"{i}{line}\n" for i in range(0, 8000, 2)) + "  pass b\n")
    assert result.stderr == "".join(f"{i}{line}\n" for i in range(1, 8000, 2))
    assert os.listdir(scratch) == []


def test_serial_runs_files_that_share_a_fixed_port_one_at_a_time(tmp_path):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    # Each file holds the port for a while, so side by side they would collide.
    holds_port = ('import { test } from "qv:test";\n'
                  'test("%s", async () => {\n'
                  '  const server = QV.listen("127.0.0.1", %d, () => ({ status: 200 }));\n'
                  '  await new Promise((r) => setTimeout(r, 300));\n'
                  '  server.close();\n'
                  '});\n')
    write(tmp_path, {f"{name}.test.js": holds_port % (name, port) for name in ("a", "b")})
    result = run_qv("test", "--serial", cwd=str(tmp_path))
    assert (result.returncode, result.stdout, result.stderr) == (
        0, "a.test.js\n  pass a\nb.test.js\n  pass b\n", "")
    result = run_qv("test", "--serial", "b.test.js", cwd=str(tmp_path))
    assert (result.returncode, result.stdout) == (0, "b.test.js\n  pass b\n")
