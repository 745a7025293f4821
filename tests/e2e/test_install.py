"""qv install against a local HTTPS server whose test CA is trusted through SSL_CERT_FILE."""
import hashlib
import http.server
import json
import os
import resource
import ssl
import stat
import subprocess
import threading
import time
import zlib

import pytest

from conftest import QV_BIN, memory_is_measurable, run_qv

LIMIT = 16 * 1024 * 1024


# --- the HTTPS server -------------------------------------------------------

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        server = self.server
        with server.lock:
            server.requests.append(self.path)
        route = server.routes.get(self.path)
        if route is None:
            self.reply(404, b"no such module\n")
        elif callable(route):
            route(self)
        else:
            self.reply(*route)

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class HttpsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, tls):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(tls["server.pem"], tls["server.key"])
        self.lock = threading.Lock()
        self.routes = {}
        self.requests = []

    def get_request(self):
        sock, address = self.socket.accept()
        # The handshake happens on the connection's own thread.
        return self.context.wrap_socket(sock, server_side=True,
                                        do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        pass  # Clients that stop reading a body on purpose are expected.

    def url(self, path, host="127.0.0.1"):
        return f"https://{host}:{self.server_address[1]}{path}"


@pytest.fixture(scope="module")
def https_server(tls_files):
    server = HttpsServer(tls_files)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield server
    server.shutdown()
    server.server_close()


@pytest.fixture
def server(https_server, tls_files, tmp_path, monkeypatch):
    """The shared server with no routes, a fresh user cache and the test CA trusted."""
    https_server.routes = {}
    https_server.requests = []
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    monkeypatch.setenv("SSL_CERT_FILE", tls_files["ca.pem"])
    monkeypatch.setenv("NO_PROXY", "*")
    monkeypatch.setenv("no_proxy", "*")
    return https_server


# --- projects and caches ----------------------------------------------------

def digest_of(body):
    return hashlib.sha256(body).hexdigest()


def write_manifest(project, dependencies):
    """dependencies: name -> (url, digest)."""
    project.mkdir(parents=True, exist_ok=True)
    table = {name: {"url": url, "sha256": digest} for name, (url, digest) in dependencies.items()}
    (project / "qv.json").write_text(json.dumps({"dependencies": table}))


def serve_module(server, path, body):
    """Serves body at path; returns the manifest entry for it."""
    server.routes[path] = (200, body)
    return server.url(path), digest_of(body)


def project_file(project, digest):
    return project / ".qv" / "modules" / f"{digest}.mjs"


def shared_file(digest):
    return os.path.join(os.environ["XDG_CACHE_HOME"], "qv-runtime", f"{digest}.mjs")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def leftovers(*roots):
    """Temporary publishing files left anywhere below roots."""
    found = []
    for root in roots:
        for directory, _, files in os.walk(root):
            found += [os.path.join(directory, f) for f in files if f.startswith(".install-")]
    return found


def install(project, *args, cwd=None):
    return run_qv("install", *args, cwd=cwd or project, timeout=90)


# --- tests ------------------------------------------------------------------

def test_manifest_without_dependencies_touches_nothing(server, tmp_path):
    project = tmp_path / "app"
    write_manifest(project, {})
    result = install(project)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 0 modules\n", "")
    assert server.requests == []
    assert sorted(os.listdir(project)) == ["qv.json"]
    assert not os.path.exists(os.environ["XDG_CACHE_HOME"])


@pytest.mark.parametrize("manifest, message", [
    (None, "qv.json not found (create a project with qv init)"),
    ('{"dependencies": {"Bad": {"url": "https://example.com/m.mjs", "sha256": "%s"}}}'
     % ("0" * 64),
     'invalid dependency "Bad" in {manifest} (expected a module name, an HTTPS URL and a '
     'lowercase SHA-256 digest)'),
    ('{"dependencies": {"m": "https://example.com/m.mjs"}}', "{manifest}: "),
])
def test_manifest_problems_fail_the_command(server, tmp_path, manifest, message):
    if manifest is not None:
        (tmp_path / "qv.json").write_text(manifest)
    result = install(tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr.startswith("qv: " + message.format(manifest=tmp_path / "qv.json"))
    assert server.requests == []


def test_user_cache_directory_is_required_even_without_dependencies(server, tmp_path):
    write_manifest(tmp_path, {})
    result = run_qv("install", cwd=tmp_path, env={"XDG_CACHE_HOME": "", "HOME": ""})
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == "qv: neither $XDG_CACHE_HOME nor $HOME are defined\n"


def test_installs_from_a_subdirectory_into_both_caches(server, tmp_path):
    project = tmp_path / "app"
    bodies = {name: f"export const name = {name!r};\n".encode() for name in ("a", "@s/b", "c")}
    write_manifest(project, {name: serve_module(server, f"/{name}.mjs", body)
                             for name, body in bodies.items()})
    subdirectory = project / "src" / "deep"
    subdirectory.mkdir(parents=True)

    result = install(project, cwd=subdirectory)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 3 modules\n", "")
    assert sorted(server.requests) == ["/@s/b.mjs", "/a.mjs", "/c.mjs"]
    assert not (subdirectory / ".qv").exists()
    for body in bodies.values():
        for path in (project_file(project, digest_of(body)), shared_file(digest_of(body))):
            assert read(path) == body
            assert stat.S_IMODE(os.stat(path).st_mode) == 0o644
    for directory in (project / ".qv", project / ".qv" / "modules",
                      os.path.dirname(shared_file("x"))):
        assert stat.S_IMODE(os.stat(directory).st_mode) == 0o755

    # Everything is valid now: the next install only reads and hashes.
    server.requests.clear()
    result = install(project)
    assert (result.returncode, result.stdout) == (0, "Verified 3 modules\n")
    assert server.requests == []


def test_shared_digest_is_fetched_once_from_the_first_name(server, tmp_path):
    body = b"export default 1;\n"
    digest = digest_of(body)
    write_manifest(tmp_path, {"b": (server.url("/b.mjs"), digest),
                              "a": (server.url("/a.mjs"), digest)})

    result = install(tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == "qv: a: download returned 404 Not Found\n"
    assert server.requests == ["/a.mjs"]

    server.routes["/a.mjs"] = (200, body)
    server.routes["/b.mjs"] = (500, b"never asked for")
    result = install(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 2 modules\n", "")
    assert server.requests == ["/a.mjs", "/a.mjs"]
    assert read(project_file(tmp_path, digest)) == body


def test_valid_project_copy_is_used_without_the_shared_cache(server, tmp_path):
    body = b"export const local = true;\n"
    write_manifest(tmp_path, {"m": (server.url("/m.mjs"), digest_of(body))})
    project_file(tmp_path, digest_of(body)).parent.mkdir(parents=True)
    project_file(tmp_path, digest_of(body)).write_bytes(body)
    result = install(tmp_path, "--offline")
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")
    result = install(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")
    assert server.requests == []
    assert not os.path.exists(os.environ["XDG_CACHE_HOME"])


@pytest.mark.parametrize("offline", [False, True], ids=["online", "offline"])
def test_corrupted_project_copy_is_restored_from_the_shared_copy(server, tmp_path, offline):
    body = b"export const shared = true;\n"
    digest = digest_of(body)
    write_manifest(tmp_path, {"m": (server.url("/m.mjs"), digest)})
    project_file(tmp_path, digest).parent.mkdir(parents=True)
    project_file(tmp_path, digest).write_bytes(b"export const shared = false;\n")
    os.makedirs(os.path.dirname(shared_file(digest)))
    with open(shared_file(digest), "wb") as f:
        f.write(body)

    result = install(tmp_path, *(["--offline"] if offline else []))
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")
    assert read(project_file(tmp_path, digest)) == body
    assert server.requests == []


def test_corrupted_shared_copy_is_downloaded_again(server, tmp_path):
    body = b"export const fresh = true;\n"
    write_manifest(tmp_path, {"m": serve_module(server, "/m.mjs", body)})
    os.makedirs(os.path.dirname(shared_file(digest_of(body))))
    with open(shared_file(digest_of(body)), "wb") as f:
        f.write(b"truncated")
    result = install(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")
    assert server.requests == ["/m.mjs"]
    assert read(shared_file(digest_of(body))) == body


def test_offline_misses_fail_and_cached_modules_still_install(server, tmp_path):
    cached, missing = b"export const cached = 1;\n", b"export const missing = 1;\n"
    write_manifest(tmp_path, {"cached": serve_module(server, "/cached.mjs", cached),
                              "missing": serve_module(server, "/missing.mjs", missing)})
    os.makedirs(os.path.dirname(shared_file(digest_of(cached))))
    with open(shared_file(digest_of(cached)), "wb") as f:
        f.write(cached)
    result = install(tmp_path, "--offline")
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == "qv: missing: verified module missing from the offline cache\n"
    assert server.requests == []
    assert read(project_file(tmp_path, digest_of(cached))) == cached
    assert not project_file(tmp_path, digest_of(missing)).exists()


def plant(path, kind):
    """Puts a special file where a cache copy belongs, as a hostile checkout could."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if kind == "link to /dev/zero":
        os.symlink("/dev/zero", path)
    else:
        os.mkfifo(path)


@pytest.mark.parametrize("kind", ["link to /dev/zero", "named pipe"])
def test_special_files_in_the_caches_are_invalid_copies(server, tmp_path, kind):
    body = b"export const planted = false;\n"
    digest = digest_of(body)
    write_manifest(tmp_path, {"m": serve_module(server, "/m.mjs", body)})
    for path in (project_file(tmp_path, digest), shared_file(digest)):
        plant(path, kind)

    # Bounded: reading such a file whole never ends (or ends out of memory).
    result = run_qv("install", "--offline", cwd=tmp_path, timeout=20)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == "qv: m: verified module missing from the offline cache\n"

    result = run_qv("install", cwd=tmp_path, timeout=20)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")
    assert server.requests == ["/m.mjs"]
    for path in (project_file(tmp_path, digest), shared_file(digest)):
        assert stat.S_ISREG(os.lstat(path).st_mode) and read(path) == body


def redirect_chain(server, hops, final):
    """A chain /r0 -> ... -> /r<hops> that ends at final; hosts and URL forms alternate."""
    for i in range(hops):
        host = "localhost" if i % 2 else "127.0.0.1"
        target = f"/r{i + 1}" if i % 3 == 0 else server.url(f"/r{i + 1}", host)
        server.routes[f"/r{i}"] = (302 if i % 2 else 307, b"", [("Location", target)])
    server.routes[f"/r{hops}"] = final
    return server.url("/r0")


_bomb = None


def gzip_bomb():
    """256 MiB of zeros, gzip-compressed to a few hundred KiB."""
    global _bomb
    if _bomb is None:
        compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
        chunk = bytes(1024 * 1024)
        _bomb = b"".join(compressor.compress(chunk) for _ in range(256)) + compressor.flush()
    return _bomb


def gzip(body):
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    return compressor.compress(body) + compressor.flush()


EXACT = b"/" * LIMIT
PACKED = b"export const packed = true;\n" * 1000


def serve_gzipped(server, path, body):
    server.routes[path] = (200, gzip(body), [("Content-Encoding", "gzip")])
    return server.url(path)


@pytest.mark.parametrize("setup, body", [
    (lambda s: serve_module(s, "/exact.mjs", EXACT)[0], EXACT),
    (lambda s: redirect_chain(s, 9, (200, PACKED)), PACKED),
    (lambda s: serve_gzipped(s, "/packed.mjs", PACKED), PACKED),
], ids=["exactly-16-MiB", "nine-redirects", "gzip-encoded"])
def test_accepted_downloads(server, tmp_path, setup, body):
    write_manifest(tmp_path, {"m": (setup(server), digest_of(body))})
    result = install(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")
    assert read(project_file(tmp_path, digest_of(body))) == body
    assert read(shared_file(digest_of(body))) == body


MODULE = b"export const answer = 42;\n"


def failing_download(kind, server):
    """Sets up one failing download; returns its URL, digest and the message behind the name."""
    port = server.server_address[1]
    if kind == "404":
        return server.url("/gone.mjs"), digest_of(MODULE), "download returned 404 Not Found"
    if kind == "201":
        server.routes["/created.mjs"] = (201, MODULE)
        return server.url("/created.mjs"), digest_of(MODULE), "download returned 201 Created"
    if kind == "mismatch":
        server.routes["/m.mjs"] = (200, MODULE.replace(b"42", b"43"))
        return server.url("/m.mjs"), digest_of(MODULE), "SHA-256 mismatch"
    if kind == "one-byte-over":
        body = b"/" * (LIMIT + 1)
        server.routes["/big.mjs"] = (200, body)
        return server.url("/big.mjs"), digest_of(body), "module exceeds 16 MiB"
    if kind == "gzip-bomb":
        server.routes["/bomb.mjs"] = (200, gzip_bomb(), [("Content-Encoding", "gzip")])
        return server.url("/bomb.mjs"), digest_of(MODULE), "module exceeds 16 MiB"
    if kind == "https-to-http":
        server.routes["/m.mjs"] = (301, b"", [("Location", f"http://127.0.0.1:{port}/m2.mjs")])
        return (server.url("/m.mjs"), digest_of(MODULE),
                f'GET "http://127.0.0.1:{port}/m2.mjs": invalid module download redirect')
    if kind == "tenth-redirect":
        url = redirect_chain(server, 10, (200, MODULE))
        return (url, digest_of(MODULE),
                f'GET "{server.url("/r10")}": invalid module download redirect')
    raise AssertionError(kind)


FAILURES = ["404", "201", "mismatch", "one-byte-over", "gzip-bomb", "https-to-http",
            "tenth-redirect"]


@pytest.mark.parametrize("kind", FAILURES)
def test_failed_download_publishes_nothing(server, tmp_path, kind):
    url, digest, message = failing_download(kind, server)
    write_manifest(tmp_path, {"m": (url, digest)})
    result = install(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (1, "", f"qv: m: {message}\n")
    assert not project_file(tmp_path, digest).exists()
    assert not os.path.exists(shared_file(digest))
    assert leftovers(tmp_path, os.environ["XDG_CACHE_HOME"]) == []
    if kind == "gzip-bomb" and memory_is_measurable():
        # The inflated body was cut off at the limit, never held whole.
        assert resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss < 160 * 1024


def test_a_space_in_path_and_query_is_requested_percent_encoded(server, tmp_path):
    server.routes["/a%20b.mjs?q=a%20b"] = (200, MODULE)
    write_manifest(tmp_path, {"m": (server.url("/a b.mjs?q=a b#x y"), digest_of(MODULE))})
    result = install(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")
    assert server.requests == ["/a%20b.mjs?q=a%20b"]
    assert read(project_file(tmp_path, digest_of(MODULE))) == MODULE


@pytest.mark.parametrize("url", ["https://127.0.0.1\0.evil.test/m.mjs",
                                 "https://127.0.0.1:{port}/m.mjs\0/x", "https://127.0.0.1\t/m.mjs"])
def test_a_control_character_in_a_url_is_never_cut_off(server, tmp_path, url):
    """The text before a NUL names a server that would be asked otherwise."""
    server.routes["/m.mjs"] = (200, MODULE)
    write_manifest(tmp_path, {"m": (url.format(port=server.server_address[1]),
                                    digest_of(MODULE))})
    result = install(tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == (f'qv: invalid dependency "m" in {tmp_path / "qv.json"} (expected a '
                             'module name, an HTTPS URL and a lowercase SHA-256 digest)\n')
    assert server.requests == []


def test_one_failing_module_among_several(server, tmp_path):
    good = {name: f"export const {name} = 1;\n".encode() for name in ("a", "c", "e")}
    manifest = {name: serve_module(server, f"/{name}.mjs", body) for name, body in good.items()}
    manifest["b"] = (server.url("/b.mjs"), digest_of(b"b"))
    server.routes["/d.mjs"] = (200, b"not d")
    manifest["d"] = (server.url("/d.mjs"), digest_of(b"d"))
    write_manifest(tmp_path, manifest)
    result = install(tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == "qv: b: download returned 404 Not Found\nd: SHA-256 mismatch\n"
    for body in good.values():
        assert read(project_file(tmp_path, digest_of(body))) == body
        assert read(shared_file(digest_of(body))) == body


@pytest.mark.parametrize("block", ["modules-parent-is-a-file", "target-is-a-directory"])
def test_publish_failures_leave_no_temporary_files(server, tmp_path, block):
    url, digest = serve_module(server, "/m.mjs", MODULE)
    write_manifest(tmp_path, {"m": (url, digest)})
    target = project_file(tmp_path, digest)
    if block == "modules-parent-is-a-file":
        (tmp_path / ".qv").write_text("not a directory")
        message = f"mkdir {tmp_path}/.qv: Not a directory"
    else:
        (target / "inside").mkdir(parents=True)
        message = None
    result = install(tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    if message:
        assert result.stderr == f"qv: m: {message}\n"
    else:
        assert result.stderr.startswith(f"qv: m: rename {target.parent}/.install-")
        assert result.stderr.endswith(f" {target}: Is a directory\n")
    # The download passed verification, so the shared copy stays.
    assert read(shared_file(digest)) == MODULE
    assert leftovers(tmp_path, os.environ["XDG_CACHE_HOME"]) == []


def test_concurrent_installs_share_one_cache(server, tmp_path):
    bodies = [os.urandom(1024 * 1024) for _ in range(6)]

    def slow(body):
        def route(handler):
            time.sleep(0.2)
            handler.reply(200, body)
        return route

    manifest = {}
    for i, body in enumerate(bodies):
        server.routes[f"/{i}.mjs"] = slow(body)
        manifest[f"m{i}"] = (server.url(f"/{i}.mjs"), digest_of(body))
    projects = [tmp_path / "one", tmp_path / "two"]
    for project in projects:
        write_manifest(project, manifest)
    processes = [subprocess.Popen([os.path.abspath(QV_BIN), "install"], cwd=project,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for project in projects]
    outcomes = [(p.wait(timeout=90), p.stdout.read(), p.stderr.read()) for p in processes]
    for process in processes:
        process.stdout.close()
        process.stderr.close()
    assert outcomes == [(0, "Verified 6 modules\n", "")] * 2
    shared = os.path.dirname(shared_file("x"))
    assert sorted(os.listdir(shared)) == sorted(f"{digest_of(b)}.mjs" for b in bodies)
    for body in bodies:
        assert read(shared_file(digest_of(body))) == body
        for project in projects:
            assert read(project_file(project, digest_of(body))) == body


def test_scripts_import_installed_modules_by_name(server, tmp_path):
    body = b"export const greet = (name) => `hello ${name}`;\n"
    write_manifest(tmp_path, {"@demo/greeter": serve_module(server, "/greeter.mjs", body)})
    (tmp_path / "src").mkdir()
    (tmp_path / "src" / "app.ts").write_text(
        'import { greet } from "@demo/greeter";\nconsole.log(greet("qv" as string));\n')
    result = install(tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")
    result = run_qv("run", "src/app.ts", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "hello qv\n", "")


@pytest.mark.parametrize("trust", ["cert-file", "cert-dir", "system-store"])
def test_trust_comes_from_the_certificate_variables(server, tls_files, tmp_path, monkeypatch,
                                                    trust):
    url, digest = serve_module(server, "/m.mjs", MODULE)
    write_manifest(tmp_path / "app", {"m": (url, digest)})
    monkeypatch.delenv("SSL_CERT_FILE")
    monkeypatch.delenv("SSL_CERT_DIR", raising=False)
    if trust == "cert-file":
        monkeypatch.setenv("SSL_CERT_FILE", tls_files["ca.pem"])
    elif trust == "cert-dir":
        hashed = tmp_path / "certs"
        hashed.mkdir()
        (hashed / "ca.pem").write_bytes(read(tls_files["ca.pem"]))
        subprocess.run(["openssl", "rehash", str(hashed)], check=True, capture_output=True)
        monkeypatch.setenv("SSL_CERT_DIR", str(hashed))
    result = install(tmp_path / "app")
    if trust == "system-store":
        assert (result.returncode, result.stdout) == (1, "")
        assert result.stderr.startswith(f'qv: m: GET "{url}": SSL certificate problem')
        assert not os.path.exists(os.environ["XDG_CACHE_HOME"])
    else:
        assert (result.returncode, result.stdout, result.stderr) == (0, "Verified 1 modules\n", "")


def test_stalled_body_hits_the_time_limit(server, tmp_path):
    released = threading.Event()

    def stall(handler):
        handler.send_response(200)
        handler.send_header("Content-Length", str(len(MODULE)))
        handler.end_headers()
        handler.wfile.write(MODULE[:5])
        handler.wfile.flush()
        released.wait(60)

    server.routes["/slow.mjs"] = stall
    write_manifest(tmp_path, {"m": (server.url("/slow.mjs"), digest_of(MODULE))})
    try:
        result = install(tmp_path)
    finally:
        released.set()
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr.startswith(f'qv: m: GET "{server.url("/slow.mjs")}": ')
    assert "timed out" in result.stderr
    assert not os.path.exists(os.environ["XDG_CACHE_HOME"])
