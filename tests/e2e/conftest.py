"""Shared helpers for the end-to-end tests: they run the built qv binary."""
import os
import shutil
import subprocess
import threading

import pytest

QV_BIN = os.environ.get("QV_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "qv")


def _sanitizer():
    """The sanitizer runtime the qv under test links ("address", "thread"), or None."""
    try:
        dynamic = subprocess.run(["readelf", "-d", QV_BIN], capture_output=True, text=True).stdout
    except OSError:
        return None
    for runtime, name in (("libasan", "address"), ("libtsan", "thread")):
        if runtime in dynamic:
            return name
    return None


SANITIZER = _sanitizer()

# A sanitizer's finding (a leak at exit included) ends qv with a status of its
# own, which no test takes for qv's failure status 1.
SANITIZER_EXIT_STATUS = 86
if SANITIZER:
    for options in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
        given = os.environ.get(options, "")
        os.environ[options] = f"exitcode={SANITIZER_EXIT_STATUS}:print_stacktrace=1" + (
            ":" + given if given else "")

# Under a sanitizer every allocation carries redzones and shadow memory, freed
# blocks wait in a quarantine, and the runtime reserves terabytes of address
# space up front: a process's resident size and address-space limits then say
# nothing about qv's own memory use.
MEMORY_UNMEASURABLE = "a sanitizer build's memory use is not qv's own"


def memory_is_measurable():
    """Whether checks of qv's resident size or address-space limits hold for this build."""
    return SANITIZER is None


# A sanitized qv runs several times slower (a sanitized `qv check` of a one-line
# file takes about a minute and a half on a loaded machine), so there every
# time-out that a test gives a process is stretched by this factor.
TIMEOUT_FACTOR = 5 if SANITIZER else 1
_stretching = threading.local()


def _stretch_timeout(method):
    """A Popen method whose time-out is stretched once, also when the call nests
    (subprocess.run calls communicate, which calls wait)."""
    def stretched(self, *args, timeout=None, **kwargs):
        outer = getattr(_stretching, "active", False)
        if timeout is not None and not outer:
            timeout *= TIMEOUT_FACTOR
        _stretching.active = True
        try:
            return method(self, *args, timeout=timeout, **kwargs)
        finally:
            _stretching.active = outer
    return stretched


if TIMEOUT_FACTOR != 1:
    subprocess.Popen.communicate = _stretch_timeout(subprocess.Popen.communicate)
    subprocess.Popen.wait = _stretch_timeout(subprocess.Popen.wait)


def run_qv(*args, cwd=None, input=None, env=None, timeout=60):
    """Runs qv with args; returns the CompletedProcess with text stdout/stderr."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    return subprocess.run(
        [os.path.abspath(QV_BIN), *args], cwd=cwd, input=input, env=full_env,
        capture_output=True, text=True, timeout=timeout)


def write(root, files):
    """Creates files (relative path -> text) under root, with their directories."""
    for name, text in files.items():
        path = os.path.join(str(root), name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


@pytest.fixture(scope="session")
def cache_home(tmp_path_factory):
    """A private user cache directory for the whole session."""
    return str(tmp_path_factory.mktemp("cache"))


@pytest.fixture(autouse=True)
def isolated_cache(cache_home, monkeypatch):
    """Every test sees the private cache, never the user's own."""
    monkeypatch.setenv("XDG_CACHE_HOME", cache_home)


class ServedScript:
    """A `qv run` of a script that prints its listening port as its first line."""

    def __init__(self, tmp_path, source, name="server.js"):
        script = tmp_path / name
        script.write_text(source)
        self.proc = subprocess.Popen(
            [os.path.abspath(QV_BIN), "run", str(script)], cwd=tmp_path,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.strip().isdigit():
            self.proc.kill()
            out, err = self.proc.communicate()
            raise AssertionError(f"no port printed: {line!r} {out!r} {err!r}")
        self.port = int(line)

    def connection(self, timeout=60):
        import http.client
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, timeout=60):
        """One request on a fresh connection: (status, headers as received, body)."""
        conn = self.connection(timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, resp.getheaders(), resp.read()
        finally:
            conn.close()

    def finish(self, timeout=30):
        """Waits for the script to end: (exit status, rest of stdout, stderr)."""
        out, err = self.proc.communicate(timeout=timeout)
        return self.proc.returncode, out, err

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


@pytest.fixture
def serve(tmp_path):
    """Starts scripts with ServedScript; kills any still running at the end."""
    started = []

    def start(source, name="server.js"):
        script = ServedScript(tmp_path, source, name)
        started.append(script)
        return script

    yield start
    for script in started:
        script.kill()


@pytest.fixture(scope="module")
def tls_files(tmp_path_factory):
    """A test CA and a server certificate for 127.0.0.1 and localhost it signed."""
    d = tmp_path_factory.mktemp("tls")

    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=d, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=qv test CA")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    (d / "ext.cnf").write_text("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf")
    return {name: str(d / name) for name in ("ca.pem", "server.pem", "server.key")}


LANGUAGE_REFERENCE = os.path.join(os.path.dirname(__file__), "..", "language", "reference.js")


@pytest.fixture
def node():
    """node's executable, for tests whose oracle runs under node; they are
    skipped where it is not installed."""
    path = shutil.which("node")
    if path is None:
        pytest.skip("node is not installed")
    return path


def run_beside_reference(tmp_path, node, files, *args):
    """Runs `qv <args>` and the unchanged compiler under node
    (tests/language/reference.js) with the same arguments, each in a directory
    of its own holding `files` (name -> text); gives each side's status,
    standard output, standard error and the files' bytes afterwards."""
    outcomes = []
    for side in ("qv", "node"):
        directory = tmp_path / side
        directory.mkdir()
        for name, text in files.items():
            (directory / name).write_bytes(text.encode())
        if side == "qv":
            result = run_qv(*args, cwd=directory, timeout=600)
        else:
            result = subprocess.run([node, os.path.abspath(LANGUAGE_REFERENCE), *args], cwd=directory,
                                    capture_output=True, text=True, timeout=600)
        texts = {name: (directory / name).read_bytes() for name in files}
        outcomes.append((result.returncode, result.stdout, result.stderr, texts))
    return outcomes
