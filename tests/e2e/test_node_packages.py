"""npm packages that import Node built-ins, each given one call, print what
node prints. The packages are pinned in tests/node_packages/package-lock.json
and installed once into the user cache (keyed by the lockfile's digest); each
case under tests/node_packages/cases/ runs under node and under qv."""
import hashlib
import os
import shutil
import subprocess

import pytest

from conftest import run_qv

CORPUS = os.path.join(os.path.dirname(__file__), "..", "node_packages")
CASES = sorted(name for name in os.listdir(os.path.join(CORPUS, "cases")) if name.endswith(".mjs"))
NODE = shutil.which("node")
NPM = shutil.which("npm")


def _install_dir():
    """The corpus with its packages installed, made once per lockfile."""
    with open(os.path.join(CORPUS, "package-lock.json"), "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    root = os.path.join(os.path.expanduser("~"), ".cache", "qv-tests", f"node-packages-{digest}")
    if not os.path.isdir(os.path.join(root, "node_modules")):
        staging = root + f".staging-{os.getpid()}"
        shutil.rmtree(staging, ignore_errors=True)
        os.makedirs(staging)
        for name in ("package.json", "package-lock.json"):
            shutil.copy(os.path.join(CORPUS, name), staging)
        subprocess.run([NPM, "ci", "--no-audit", "--no-fund", "--silent"], cwd=staging, check=True,
                       capture_output=True, timeout=600)
        try:
            os.rename(staging, root)
        except OSError:
            shutil.rmtree(staging, ignore_errors=True)
    # The cases and their helper are copied fresh, so edits to them count.
    shutil.copy(os.path.join(CORPUS, "print.mjs"), root)
    shutil.copytree(os.path.join(CORPUS, "cases"), os.path.join(root, "cases"), dirs_exist_ok=True)
    return root


@pytest.fixture(scope="module")
def corpus():
    if not NODE or not NPM:
        pytest.skip("node and npm are needed as the oracle and the installer")
    return _install_dir()


@pytest.mark.parametrize("case", CASES)
def test_package_call_prints_what_node_prints(corpus, case):
    script = os.path.join("cases", case)
    expected = subprocess.run([NODE, script], cwd=corpus, capture_output=True, text=True, timeout=60)
    assert expected.returncode == 0, expected.stderr
    got = run_qv("run", script, cwd=corpus)
    assert (got.returncode, got.stdout) == (0, expected.stdout), got.stderr
