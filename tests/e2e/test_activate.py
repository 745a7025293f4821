"""qv __activate: a staged installation swapped into place under a lock."""
import os

import pytest

from conftest import run_qv, write

NEW = {"bin/qv": "new qv", "LICENSE.md": "new licence", "licenses/a.txt": "new a"}
OLD = {"bin/qv": "old qv", "LICENSE.md": "old licence", "licenses/a.txt": "old a",
       "licenses/b.txt": "old b"}


def read_tree(root):
    """Every file and directory below root: directories as "name/", files with their text."""
    tree = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        for name in dirnames:
            tree[os.path.normpath(os.path.join(rel, name)) + "/"] = None
        for name in filenames:
            with open(os.path.join(dirpath, name)) as f:
                tree[os.path.normpath(os.path.join(rel, name))] = f.read()
    return tree


def with_dirs(files):
    tree = dict(files)
    for name in files:
        parent = os.path.dirname(name)
        while parent:
            tree[parent + "/"] = None
            parent = os.path.dirname(parent)
    return tree


@pytest.fixture
def dirs(tmp_path):
    staging, inst = tmp_path / "staging", tmp_path / "inst"
    write(staging, NEW)
    inst.mkdir()
    return staging, inst


@pytest.mark.parametrize("old", [{}, OLD], ids=["first", "upgrade"])
def test_activation_moves_staged_items_in(dirs, old):
    staging, inst = dirs
    write(inst, old)
    result = run_qv("__activate", str(staging), str(inst))
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
    # Neither the lock nor a backup directory is left behind.
    assert read_tree(inst) == with_dirs(NEW)
    assert read_tree(staging) == {"bin/": None}


def test_relative_paths_refer_to_the_working_directory(dirs, tmp_path):
    result = run_qv("__activate", "staging", "inst", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert read_tree(dirs[1]) == with_dirs(NEW)


def test_missing_staged_item_changes_nothing(dirs):
    staging, inst = dirs
    write(inst, OLD)
    (staging / "licenses" / "a.txt").unlink()
    (staging / "licenses").rmdir()
    result = run_qv("__activate", str(staging), str(inst))
    assert result.returncode == 1
    assert result.stderr == f"qv: stat {staging}/licenses: No such file or directory\n"
    assert result.stdout == ""
    assert read_tree(inst) == with_dirs(OLD)
    assert read_tree(staging) == with_dirs({"bin/qv": "new qv", "LICENSE.md": "new licence"})


def test_leftover_lock_blocks_every_activation(dirs):
    staging, inst = dirs
    write(inst, OLD)
    (inst / ".install-lock").mkdir()
    for _ in range(2):
        result = run_qv("__activate", str(staging), str(inst))
        assert (result.returncode, result.stdout) == (1, "")
        assert result.stderr == (
            f"qv: acquiring install lock: mkdir {inst}/.install-lock: File exists\n")
    assert read_tree(inst) == {**with_dirs(OLD), ".install-lock/": None}
    assert read_tree(staging) == with_dirs(NEW)


def test_missing_installation_directory(dirs):
    staging, inst = dirs
    inst.rmdir()
    result = run_qv("__activate", str(staging), str(inst))
    assert result.returncode == 1
    assert result.stderr == (
        f"qv: acquiring install lock: mkdir {inst}/.install-lock: No such file or directory\n")
    assert not inst.exists()


def test_item_that_cannot_be_placed_changes_nothing(dirs):
    # A file where the directory "bin" must go: the first item cannot be placed,
    # so nothing changes and the backup directory is removed again.
    staging, inst = dirs
    write(inst, {"bin": "not a directory", "LICENSE.md": "old licence"})
    result = run_qv("__activate", str(staging), str(inst))
    assert result.returncode == 1
    assert result.stderr == f"qv: mkdir {inst}/bin: Not a directory\n"
    assert read_tree(inst) == {"bin": "not a directory", "LICENSE.md": "old licence"}
    assert read_tree(staging) == with_dirs(NEW)
