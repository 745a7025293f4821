"""Shared helpers for the end-to-end tests: they run the built qv binary."""
import os
import subprocess

import pytest

QV_BIN = os.environ.get("QV_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "qv")


def run_qv(*args, cwd=None, input=None, env=None, timeout=60):
    """Runs qv with args; returns the CompletedProcess with text stdout/stderr."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    return subprocess.run(
        [os.path.abspath(QV_BIN), *args], cwd=cwd, input=input, env=full_env,
        capture_output=True, text=True, timeout=timeout)


@pytest.fixture(scope="session")
def cache_home(tmp_path_factory):
    """A private user cache directory for the whole session."""
    return str(tmp_path_factory.mktemp("cache"))


@pytest.fixture(autouse=True)
def isolated_cache(cache_home, monkeypatch):
    """Every test sees the private cache, never the user's own."""
    monkeypatch.setenv("XDG_CACHE_HOME", cache_home)
