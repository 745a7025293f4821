"""qv init: the starter project, written byte for byte, and its refusals."""
import os
import subprocess
import urllib.request

import pytest

from conftest import QV_BIN, run_qv

STARTER = os.path.join(os.path.dirname(__file__), "..", "..", "native", "starter")
STARTER_FILES = ["app.test.ts", "app.ts", "qv.d.ts", "qv.json", "server.ts", "tsconfig.json"]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def test_starter_sources_have_crlf_line_ends_and_no_tabs():
    assert sorted(os.listdir(STARTER)) == STARTER_FILES
    for name in STARTER_FILES:
        data = read_bytes(os.path.join(STARTER, name))
        assert data.endswith(b"\r\n"), name
        assert b"\n" not in data.replace(b"\r\n", b""), name
        assert b"\t" not in data, name


def test_init_writes_the_starter_and_prints_next_steps(tmp_path):
    result = run_qv("init", "demo", cwd=tmp_path)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == 'Created demo\n  cd "demo"\n  qv test\n  qv run server.ts\n'
    demo = tmp_path / "demo"
    assert sorted(os.listdir(demo)) == STARTER_FILES
    for name in STARTER_FILES:
        assert read_bytes(demo / name) == read_bytes(os.path.join(STARTER, name)), name
        assert (demo / name).stat().st_mode & 0o777 == 0o644
    assert demo.stat().st_mode & 0o777 == 0o755


@pytest.mark.parametrize("name,quoted", [
    ("my app", '"my app"'),
    ('say"hi\\', '"say\\"hi\\\\"'),
    ("tab\there", '"tab\\there"'),
])
def test_cd_line_quotes_the_directory(tmp_path, name, quoted):
    result = run_qv("init", name, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout == f"Created {name}\n  cd {quoted}\n  qv test\n  qv run server.ts\n"


def test_absolute_directory_is_used_as_written(tmp_path):
    target = str(tmp_path / "abs")
    result = run_qv("init", target)
    assert result.stdout.splitlines()[0] == f"Created {target}"
    assert sorted(os.listdir(target)) == STARTER_FILES


def test_existing_name_is_refused_untouched(tmp_path):
    (tmp_path / "empty").mkdir()
    (tmp_path / "taken").mkdir()
    (tmp_path / "taken" / "app.ts").write_text("mine")
    (tmp_path / "file").write_text("mine")
    for name in ["empty", "taken", "file"]:
        result = run_qv("init", name, cwd=tmp_path)
        assert (result.returncode, result.stdout) == (1, "")
        assert result.stderr == f"qv: mkdir {name}: File exists\n"
    assert os.listdir(tmp_path / "empty") == []
    assert os.listdir(tmp_path / "taken") == ["app.ts"]
    assert (tmp_path / "taken" / "app.ts").read_text() == "mine"
    assert (tmp_path / "file").read_text() == "mine"


# The empty name keeps its place in the message: "mkdir : ...".
@pytest.mark.parametrize("name", ["missing/demo", ""])
def test_missing_parent_is_refused(tmp_path, name):
    result = run_qv("init", name, cwd=tmp_path)
    assert (result.returncode, result.stdout) == (1, "")
    assert result.stderr == f"qv: mkdir {name}: No such file or directory\n"
    assert os.listdir(tmp_path) == []


@pytest.fixture
def web_stack(tmp_path):
    """Skips unless this build can bundle and serve a qv:web application; the
    starter needs the bundler, the engine, qv:web and the HTTP host."""
    probe = tmp_path / "probe.ts"
    probe.write_text('import { createApp } from "qv:web";\n'
                     'createApp().listen({ port: 0 }).close();\n'
                     'console.log("ok");\n')
    result = run_qv("run", str(probe), timeout=30)
    if result.stdout != "ok\n":
        pytest.skip("this build cannot run a qv:web server yet: " + result.stderr.strip())


def test_starter_tests_pass_and_server_answers(tmp_path, web_stack):
    assert run_qv("init", "demo", cwd=tmp_path).returncode == 0
    demo = tmp_path / "demo"

    result = run_qv("test", cwd=demo)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "app.test.ts\n  pass greets a visitor by name\n"

    server = subprocess.Popen([os.path.abspath(QV_BIN), "run", "server.ts"], cwd=demo,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        assert line == "Listening on http://127.0.0.1:3000\n", server.stderr.read()
        with urllib.request.urlopen("http://127.0.0.1:3000/hello/Velna", timeout=10) as reply:
            assert reply.status == 200
            assert reply.read() == b'{"hello":"Velna"}'
        with urllib.request.urlopen("http://127.0.0.1:3000/", timeout=10) as reply:
            assert reply.read() == b'{"runtime":"ZI Didivur"}'
    finally:
        server.kill()
        server.wait()


@pytest.mark.parametrize("args", [["check"], ["fmt", "--check"]])
def test_starter_is_type_correct_and_formatted(tmp_path, args):
    assert run_qv("init", "demo", cwd=tmp_path).returncode == 0
    result = run_qv(*args, cwd=tmp_path / "demo", timeout=120)
    if "not available yet" in result.stderr:
        pytest.skip("this build has no language service yet: " + result.stderr.strip())
    assert (result.returncode, result.stderr) == (0, "")
