"""`qv run --watch` and `qv build --watch` against real file edits.

Every watcher runs in a session of its own (so a signal can reach its whole
process group, as a terminal's Ctrl+C does) and carries a marker in its
environment, which its children and its bundler process inherit: the process
table then shows everything it started.
"""
import http.client
import os
import shutil
import signal
import socket
import subprocess
import threading
import time
import uuid

import pytest

from conftest import QV_BIN, write

DEADLINE = 30  # seconds for anything a watcher should do soon


def wait_until(predicate, what, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


def tagged_processes(marker):
    """pid -> argv of every live process whose environment holds marker."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker.encode() not in f.read():
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                found[int(entry)] = [a.decode() for a in f.read().split(b"\0") if a]
        except OSError:
            pass
    return found


class Watcher:
    def __init__(self, cwd, *args, qv=None):
        self.marker = f"QV_WATCH_TEST={uuid.uuid4().hex}"
        env = dict(os.environ)
        env["QV_WATCH_TEST"] = self.marker.split("=", 1)[1]
        self.proc = subprocess.Popen(
            [qv or os.path.abspath(QV_BIN), *args], cwd=cwd, env=env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            start_new_session=True)
        self.out, self.err = [], []
        self.readers = [threading.Thread(target=self._read, args=(s, lines), daemon=True)
                        for s, lines in ((self.proc.stdout, self.out),
                                         (self.proc.stderr, self.err))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _read(stream, lines):
        for line in stream:
            lines.append(line.rstrip("\n"))

    def text(self):
        return f"stdout: {self.out!r}\nstderr: {self.err!r}"

    def wait_out(self, line, count=1):
        wait_until(lambda: self.out.count(line) >= count, f"{line!r} x{count}\n{self.text()}")

    def wait_err(self, predicate, what):
        wait_until(lambda: any(predicate(line) for line in self.err), f"{what}\n{self.text()}")

    def processes(self):
        return {pid: argv for pid, argv in tagged_processes(self.marker).items()
                if pid != self.proc.pid}

    def children(self):
        """The running children (`__run-compiled`), by pid."""
        return {pid: argv for pid, argv in self.processes().items()
                if "__run-compiled" in argv}

    def threads(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            return next(int(line.split()[1]) for line in f if line.startswith("Threads:"))

    def settled_threads(self):
        """The watcher's thread count once no child runs and it holds still."""
        seen = []

        def settled():
            seen.append(None if self.children() else self.threads())
            return len(seen) >= 10 and seen[-1] is not None and len(set(seen[-10:])) == 1

        wait_until(settled, f"a settled thread count\n{self.text()}")
        return seen[-1]

    def signal(self, signum, group=False):
        if group:
            os.killpg(self.proc.pid, signum)
        else:
            self.proc.send_signal(signum)

    def finish(self, timeout=DEADLINE):
        """Waits for the end; the exit status. Nothing it started may remain."""
        try:
            self.proc.wait(timeout=timeout)
        finally:
            if self.proc.poll() is None:
                self.kill()
        for reader in self.readers:
            reader.join(timeout)
        left = tagged_processes(self.marker)
        assert left == {}, f"left behind: {left}\n{self.text()}"
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()


@pytest.fixture
def watch(tmp_path):
    """Starts watchers in tmp_path; kills any still running at the end."""
    started = []

    def start(*args, qv=None):
        watcher = Watcher(tmp_path, *args, qv=qv)
        started.append(watcher)
        return watcher

    yield start
    for watcher in started:
        watcher.kill()


def edit(path, text):
    with open(path, "w") as f:
        f.write(text)


def overwrite(path, text):
    # A save that keeps the file: the new text over the old in one write, then
    # the file cut to its length, so that the bundler's own polling never
    # reads it empty between a truncation and the write.
    with open(path, "r+") as f:
        f.write(text)
        f.truncate()


def is_bundler_notice(line):
    return line.startswith("[watch] ")


# A script that stays alive until it is killed.
def lasting(line):
    return f'console.log({line!r});\nsetTimeout(() => {{}}, 1e9);\n'


def test_each_successful_build_runs_once_with_the_arguments_and_no_line_of_the_watcher(
        tmp_path, watch):
    write(tmp_path, {"app.js": 'console.log("run 1", JSON.stringify(QV.args));\n'})
    watcher = watch("run", "--watch", "app.js", "--", "a", "--", "b")
    watcher.wait_out('run 1 ["a","--","b"]')
    threads = watcher.settled_threads()
    for n in range(2, 5):
        edit(tmp_path / "app.js", f'console.log("run {n}", JSON.stringify(QV.args));\n')
        watcher.wait_out(f'run {n} ["a","--","b"]')
    # Each child's waiter thread is gone once the child has ended.
    assert watcher.settled_threads() == threads
    watcher.signal(signal.SIGINT)
    assert watcher.finish() == 0
    assert watcher.out == [f'run {n} ["a","--","b"]' for n in range(1, 5)]
    assert watcher.err and all(is_bundler_notice(line) for line in watcher.err), watcher.err


def test_one_save_by_write_or_by_rename_over_the_file_runs_the_program_once(tmp_path, watch):
    # The bundler's own polling notices each save too, after the rebuild that
    # the save started at once: that must not run the program a second time.
    def sources(value, offset):
        return {"lib.js": f"export const value = {value};\n",
                "app.js": f'import {{ value }} from "./lib.js";\nconsole.log("run", value + {offset});\n'}

    write(tmp_path, sources(0, 0))
    watcher = watch("run", "--watch", "app.js")
    watcher.wait_out("run 0")
    value, offset = 0, 0
    for n in range(1, 7):
        # Saves alternate between the imported module and the entry.
        name = "lib.js" if n % 3 else "app.js"
        if name == "lib.js":
            value = n - offset
        else:
            offset = n - value
        text = sources(value, offset)[name]
        if n % 2:
            overwrite(tmp_path / name, text)
        else:  # as editors save: a new file renamed over the old one
            edit(tmp_path / f".{name}.swp", text)
            os.rename(tmp_path / f".{name}.swp", tmp_path / name)
        watcher.wait_out(f"run {n}")
        time.sleep(0.3)  # a few rounds of the bundler's polling, for a second run to show
    watcher.signal(signal.SIGINT)
    assert watcher.finish() == 0
    assert watcher.out == [f"run {n}" for n in range(7)]


def test_a_program_that_rewrites_an_input_unchanged_is_not_rerun(tmp_path, watch):
    def app(tag):
        return ('import state from "./state.json";\nimport { writeText } from "qv:fs";\n'
                f'console.log("run", state.n, "{tag}");\n'
                'writeText("state.json", JSON.stringify(state) + "\\n");\n')

    write(tmp_path, {"state.json": '{"n":1}\n', "app.js": app("a")})
    watcher = watch("run", "--watch", "app.js")
    for tag in ("a", "b"):
        if tag != "a":
            edit(tmp_path / "app.js", app(tag))
        watcher.wait_out(f"run 1 {tag}")
        wait_until(lambda: not watcher.children(), "the child to end")
        time.sleep(0.3)  # a few rounds of the bundler's polling, for a rerun to show
    edit(tmp_path / "state.json", '{"n":2}\n')
    watcher.wait_out("run 2 b")
    watcher.signal(signal.SIGINT)
    assert watcher.finish() == 0
    assert watcher.out == ["run 1 a", "run 1 b", "run 2 b"]


def test_a_syntax_error_leaves_the_child_alone_and_the_fix_replaces_it(tmp_path, watch):
    write(tmp_path, {"app.ts": lasting("v1")})
    watcher = watch("run", "--watch", "app.ts")
    watcher.wait_out("v1")
    first = wait_until(watcher.children, "the first child")
    edit(tmp_path / "app.ts", "const broken: number = ;\n")
    watcher.wait_err(lambda line: "[ERROR]" in line, "the bundler's error")
    watcher.wait_err(lambda line: "app.ts:1:" in line, "the error's location")
    assert watcher.children() == first
    edit(tmp_path / "app.ts", lasting("v2"))
    watcher.wait_out("v2")
    second = wait_until(watcher.children, "the second child")
    assert len(second) == 1 and second.keys() != first.keys()
    watcher.signal(signal.SIGTERM)
    assert watcher.finish() == 0
    assert watcher.out == ["v1", "v2"]
    assert not any(line.startswith("qv:") for line in watcher.err), watcher.err


def test_nothing_runs_until_a_first_build_succeeds(tmp_path, watch):
    write(tmp_path, {"app.js": "console.log(;\n"})
    watcher = watch("run", "--watch", "app.js")
    watcher.wait_err(lambda line: "[ERROR]" in line, "the bundler's error")
    watcher.wait_err(lambda line: "watching for changes" in line, "watching")
    assert watcher.children() == {}
    edit(tmp_path / "app.js", 'console.log("fixed");\n')
    watcher.wait_out("fixed")
    watcher.signal(signal.SIGINT)
    assert watcher.finish() == 0


def test_a_failing_child_is_reported_after_its_own_line_and_watching_goes_on(tmp_path, watch):
    write(tmp_path, {"app.js": 'throw new Error("boom");\n'})
    watcher = watch("run", "--watch", "app.js")
    watcher.wait_err(lambda line: line == "qv: exit status 1", "the exit status line")
    own = watcher.err.index("qv: Error: boom")
    assert own < watcher.err.index("qv: exit status 1")
    edit(tmp_path / "app.js", 'console.log("recovered");\n')
    watcher.wait_out("recovered")
    watcher.signal(signal.SIGINT)
    assert watcher.finish() == 0
    assert watcher.err.count("qv: exit status 1") == 1


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_a_server_child_is_gone_before_its_successor_listens_on_the_same_port(tmp_path, watch):
    port = free_port()
    server = ('const s = QV.listen("127.0.0.1", %d, () => ({ status: 200, body: "%s" }));\n'
              'console.log("listening %s");\n')
    write(tmp_path, {"server.js": server % (port, "one", "one")})
    watcher = watch("run", "--watch", "server.js")
    watcher.wait_out("listening one")

    def body():
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE)
        try:
            conn.request("GET", "/")
            return conn.getresponse().read().decode()
        finally:
            conn.close()

    assert body() == "one"
    for name in ("two", "three"):
        edit(tmp_path / "server.js", server % (port, name, name))
        watcher.wait_out(f"listening {name}")
        assert body() == name
    watcher.signal(signal.SIGINT)
    assert watcher.finish() == 0
    assert not any(line.startswith("qv:") for line in watcher.err), watcher.err


@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGTERM], ids=["int", "term"])
@pytest.mark.parametrize("group", [False, True], ids=["watcher", "group"])
def test_interrupt_and_termination_end_watcher_and_child_with_status_0(
        tmp_path, watch, signum, group):
    write(tmp_path, {"app.js": lasting("running")})
    watcher = watch("run", "--watch", "app.js")
    watcher.wait_out("running")
    wait_until(watcher.children, "the child")
    watcher.signal(signum, group)
    assert watcher.finish() == 0
    assert not any(line.startswith("qv:") for line in watcher.err), watcher.err


def test_a_killed_watcher_takes_its_child_and_its_bundler_along(tmp_path, watch):
    # Killed alone, as kill -9 or the out-of-memory killer do: no handler runs.
    port = free_port()
    write(tmp_path, {"server.js": 'QV.listen("127.0.0.1", %d, () => ({ status: 200 }));\n'
                                  'console.log("listening");\n' % port})
    watcher = watch("run", "--watch", "server.js")
    watcher.wait_out("listening")
    started = watcher.processes()
    assert len(watcher.children()) == 1 and len(started) == 2, started
    watcher.signal(signal.SIGKILL)
    watcher.proc.wait()
    try:
        wait_until(lambda: not tagged_processes(watcher.marker), f"the end of {started}")
    finally:  # whatever is left, in the watcher's process group
        try:
            os.killpg(watcher.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    # An exiting process loses its environment before its descriptors, so the
    # port comes free a moment after the last tagged process is gone.
    wait_until(lambda: port_is_free(port), f"port {port} to be free")


def port_is_free(port):
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            s.listen()
        except OSError:
            return False
    return True


def test_edits_made_while_builds_run_are_never_lost(tmp_path, watch):
    # A large module makes every build take a while, so most of these edits
    # land while a build runs or while its bundle waits for the loop.
    numbers = ",".join(str(n) for n in range(200000))
    write(tmp_path, {"big.js": f"export const big = [{numbers}];\n",
                     "app.js": 'import { big } from "./big.js";\nconsole.log("v0", big.length);\n'})
    watcher = watch("run", "--watch", "app.js")
    watcher.wait_out("v0 200000")
    last = 12
    for n in range(1, last + 1):
        edit(tmp_path / "app.js",
             f'import {{ big }} from "./big.js";\nconsole.log("v{n}", big.length);\n')
        time.sleep(0.03)
    watcher.wait_out(f"v{last} 200000")
    wait_until(lambda: not watcher.children(), "the last child to end")
    watcher.signal(signal.SIGINT)
    assert watcher.finish() == 0
    assert watcher.out[-1] == f"v{last} 200000"


def test_build_watch_rewrites_the_output_and_runs_nothing(tmp_path, watch):
    write(tmp_path, {"lib.ts": 'export const word: string = "first";\n',
                     "app.ts": 'import { word } from "./lib.ts";\nconsole.log(word);\n'})
    out = tmp_path / "dist" / "out.js"
    watcher = watch("build", "--watch", "app.ts", "--outfile", "dist/out.js")
    wait_until(lambda: out.exists() and '"first"' in out.read_text(), "the first output")
    edit(tmp_path / "lib.ts", 'export const word: string = "second";\n')
    wait_until(lambda: '"second"' in out.read_text(), "the rewritten output")
    edit(tmp_path / "lib.ts", "export const word: string = ;\n")
    watcher.wait_err(lambda line: "[ERROR]" in line, "the bundler's error")
    edit(tmp_path / "lib.ts", 'export const word: string = "third";\n')
    wait_until(lambda: out.exists() and '"third"' in out.read_text(), "the repaired output")
    assert [argv for argv in watcher.processes().values() if "__run-compiled" in argv] == []
    watcher.signal(signal.SIGINT, group=True)
    assert watcher.finish() == 0
    assert watcher.out == []
    assert not any(line.startswith("qv:") for line in watcher.err), watcher.err


@pytest.mark.parametrize("args", [
    ["run", "--watch", "missing.js"],
    ["build", "--watch", "missing.js", "--outfile", "out.js"],
], ids=["run", "build"])
def test_a_missing_entry_fails_before_anything_starts(tmp_path, watch, args):
    watcher = watch(*args)
    assert watcher.finish() == 1
    assert watcher.err == [f"qv: stat {tmp_path}/missing.js: No such file or directory"]


def test_a_child_that_cannot_start_ends_watching_with_its_error(tmp_path, watch):
    qv = str(tmp_path / "qv-copy")
    shutil.copy(QV_BIN, qv)
    write(tmp_path, {"app.js": lasting("first")})
    watcher = watch("run", "--watch", "app.js", qv=qv)
    watcher.wait_out("first")
    os.remove(qv)
    edit(tmp_path / "app.js", lasting("second"))
    assert watcher.finish() == 1
    assert watcher.err[-1] == f"qv: fork/exec {qv}: No such file or directory"
    assert watcher.out == ["first"]
