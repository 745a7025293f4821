"""The Streams, Blob, File and FormData globals and the bodies of Request and
Response: scripts whose output deno gives as recorded beside them.

Recorded with deno 2.9.6: `deno run data/web_streams/<name>.js >
data/web_streams/<name>.expected.jsonl`; the test compares with deno live too
when deno is on the PATH."""
import os
import subprocess

import pytest

from conftest import run_qv
from test_serve import peer

DATA = os.path.join(os.path.dirname(__file__), "data", "web_streams")


@pytest.mark.parametrize("name", ["streams", "bodies"])
def test_output_equals_deno(tmp_path, name):
    script = os.path.join(DATA, name + ".js")
    result = run_qv("run", script, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    with open(os.path.join(DATA, name + ".expected.jsonl")) as f:
        assert result.stdout == f.read()
    deno = peer("deno")
    if deno is not None:
        live = subprocess.run([deno, "run", script], cwd=tmp_path, capture_output=True,
                              text=True, timeout=60)
        assert result.stdout == live.stdout
