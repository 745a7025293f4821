"""qv check keeps its results in the user cache: after any change the output
is the one a check with an empty cache gives, and an entry that is damaged,
or made by another qv executable, is never used."""
import glob
import json
import os
import shutil
import subprocess
import zlib

import pytest

from conftest import QV_BIN, write
from conftest import run_qv as run_qv_with_general_timeout


# A check that carries Node's declarations costs about 11 s of CPU; on a loaded
# machine that comes near the general time-out, so every run here has longer.
def run_qv(*args, **kwargs):
    return run_qv_with_general_timeout(*args, timeout=180, **kwargs)


PROJECT = {
    "tsconfig.json": '{"compilerOptions": {"strict": false}, "include": ["src"]}',
    "src/main.ts": 'import { size } from "./shapes";\nimport { greet } from "./lib";\n'
                   "export const total: number = size + greet().length;\n",
    "src/shapes.ts": "export const size = 3;\n",
    "src/lib/index.ts": 'export function greet() { return "hi"; }\n',
    "src/loose.ts": "export function id(x) { return x; }\n",
}


def outcome(result):
    return result.returncode, result.stdout, result.stderr


def entries(cache):
    return glob.glob(os.path.join(cache, "qv-runtime", "checks", "*.check"))


def check_cold(project, tmp_path):
    """A check with a cache of its own that is empty."""
    cold = tmp_path / "cold-cache"
    shutil.rmtree(cold, ignore_errors=True)
    return run_qv("check", cwd=project, env={"XDG_CACHE_HOME": str(cold)})


def remove(path):
    os.remove(path)


CHANGES = {
    "content": lambda p: write(p, {"src/shapes.ts": 'export const size = "three";\n'}),
    "comment only": lambda p: write(p, {"src/shapes.ts": "// a note\nexport const size = 3;\n"}),
    "new file shadowing a resolution": lambda p: write(p, {"src/lib.ts": "export const greet = 5;\n"}),
    "removed file": lambda p: remove(p / "src" / "shapes.ts"),
    "tsconfig": lambda p: write(p, {"tsconfig.json": '{"include": ["src"]}'}),
    "qv.json": lambda p: write(p, {
        "qv.json": '{"dependencies": {"./shapes": {"url": "https://x/s.mjs", "sha256": "%s"}}}'
                   % ("b" * 64),
        ".qv/modules/" + "b" * 64 + ".mjs": 'export const size = "pinned";\n'}),
    "new root file": lambda p: write(p, {"src/extra.ts": 'let wrong: number = "no";\n'}),
    # Node's declarations join the program, and the runtime declarations lose
    # the globals that Node's give too.
    "a use of Node's API": lambda p: write(p, {
        "src/shapes.ts": "export const size: string = process.argv.length;\n"}),
}


@pytest.mark.parametrize("change", CHANGES.values(), ids=CHANGES.keys())
def test_after_a_change_the_output_is_that_of_a_cold_check(tmp_path, monkeypatch, change):
    cache = tmp_path / "cache"
    monkeypatch.setenv("XDG_CACHE_HOME", str(cache))
    project = tmp_path / "project"
    write(project, PROJECT)
    first = run_qv("check", cwd=project)
    assert outcome(first) == (0, "Checked 4 source file(s)\n", "")
    assert len(entries(str(cache))) == 1
    assert outcome(run_qv("check", cwd=project)) == outcome(first)
    change(project)
    warm = run_qv("check", cwd=project)
    assert outcome(warm) == outcome(check_cold(project, tmp_path))
    # Changing back answers as before, from the entry or the compiler.
    assert outcome(run_qv("check", cwd=project)) == outcome(warm)


def test_a_use_of_nodes_api_removed_gives_the_output_of_a_cold_check(tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    project = tmp_path / "project"
    write(project, PROJECT)
    write(project, {"src/shapes.ts": "export const size: string = process.argv.length;\n",
                    "src/loose.ts": "export const blob: Blob = new Blob([]);\n"})
    with_node = run_qv("check", cwd=project)
    assert with_node.returncode == 1 and "TS2322" in with_node.stderr
    write(project, {"src/shapes.ts": "export const size: string = 3;\n"})
    warm = run_qv("check", cwd=project)
    assert "TS2322" in warm.stderr
    assert outcome(warm) == outcome(check_cold(project, tmp_path))


# The checker offers a spelling for the first ten names it cannot resolve and
# for none after them, so which names get one depends on the rest of the
# program: after each edit the output is still that of a cold check.
MISSPELT = "export const a = [%s];\n"
SUGGESTIONS = [
    {"src/a.ts": "const value = 1;\n" + MISSPELT % ", ".join(["valeu"] * 11),
     "src/b.ts": "const count = 2;\nexport const b = conut;\n"},
    {"src/a.ts": "const value = 1;\n" + MISSPELT % "valeu, valeu"},
    {"src/b.ts": "const count = 2;\nexport const b = [conut, cuont];\n"},
    {"src/a.ts": "const value = 1;\n" + MISSPELT % ", ".join(["valeu"] * 9)},
    {"src/b.ts": "const count = 2;\nexport const b = count;\n"},
]


def test_spelling_suggestions_are_those_of_a_cold_check_after_each_edit(tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    project = tmp_path / "project"
    write(project, {"tsconfig.json": '{"include": ["src"]}'})
    suggested = set()
    for files in SUGGESTIONS:
        write(project, files)
        warm = run_qv("check", cwd=project)
        assert outcome(warm) == outcome(check_cold(project, tmp_path))
        suggested.add(warm.stderr.count("Did you mean"))
    # Both sides of the limit were met.
    assert {10, 3} <= suggested


def forge(entry, error):
    """Rewrites entry's result as a whole, valid entry that reports error."""
    with open(entry, "rb") as f:
        header, _, body = f.read().split(b"\n", 2)
    fields = json.loads(body)
    fields["error"] = error
    body = json.dumps(fields).encode()
    with open(entry, "wb") as f:
        f.write(header + b"\n" + str(zlib.crc32(body)).encode() + b"\n" + body)


def test_an_entry_serves_only_the_executable_that_made_it(tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    qv = tmp_path / "bin" / "qv"
    qv.parent.mkdir()
    shutil.copy2(QV_BIN, qv)
    project = tmp_path / "project"
    write(project, PROJECT)

    def check():
        return run_qv_at(qv, project)

    assert outcome(check()) == (0, "Checked 4 source file(s)\n", "")
    [entry] = entries(str(tmp_path / "cache"))
    forge(entry, "served from the entry")
    assert outcome(check()) == (1, "", "qv: served from the entry\n")
    os.utime(qv, ns=(os.stat(qv).st_atime_ns, os.stat(qv).st_mtime_ns + 10**9))
    assert outcome(check()) == (0, "Checked 4 source file(s)\n", "")


def run_qv_at(executable, cwd):
    return subprocess.run([str(executable), "check"], cwd=cwd, capture_output=True, text=True,
                          timeout=120)


def truncate(entry):
    with open(entry, "r+b") as f:
        f.truncate(os.path.getsize(entry) // 2)


def flip_a_byte(entry):
    with open(entry, "r+b") as f:
        f.seek(os.path.getsize(entry) - 40)
        byte = f.read(1)
        f.seek(-1, os.SEEK_CUR)
        f.write(bytes([byte[0] ^ 1]))


def make_directory(entry):
    os.remove(entry)
    os.mkdir(entry)


def make_fifo(entry):
    os.remove(entry)
    os.mkfifo(entry)


@pytest.mark.parametrize("damage", [truncate, flip_a_byte, make_directory, make_fifo])
def test_a_damaged_entry_is_a_miss(tmp_path, monkeypatch, damage):
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    project = tmp_path / "project"
    write(project, PROJECT)
    write(project, {"src/shapes.ts": 'export const size = "three";\n'})
    first = run_qv("check", cwd=project)
    assert first.returncode == 1 and "error TS2322" in first.stderr
    [entry] = entries(str(tmp_path / "cache"))
    damage(entry)
    assert outcome(run_qv("check", cwd=project)) == outcome(first)


@pytest.mark.parametrize("damage", [truncate, flip_a_byte, make_directory, make_fifo])
def test_damaged_kept_files_are_parsed_again(tmp_path, monkeypatch, damage):
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    project = tmp_path / "project"
    write(project, PROJECT)
    assert run_qv("check", cwd=project).returncode == 0
    kept = glob.glob(str(tmp_path / "cache" / "qv-runtime" / "trees" / "*.tree"))
    # The sources, the standard declarations and qv's.
    assert len(kept) > 4
    for entry in kept:
        damage(entry)
    write(project, {"src/shapes.ts": 'export const size = "three";\n'})
    warm = run_qv("check", cwd=project)
    assert "error TS2322" in warm.stderr
    assert outcome(warm) == outcome(check_cold(project, tmp_path))


def test_entries_unused_for_30_days_are_removed_when_one_is_stored(tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    checks = tmp_path / "cache" / "qv-runtime" / "checks"
    checks.mkdir(parents=True)
    day = 24 * 60 * 60
    ages = {"old.check": 31 * day, "recent.check": 29 * day, "other-old.txt": 31 * day}
    for name, age in ages.items():
        (checks / name).write_text("not an entry")
        os.utime(checks / name, (os.path.getmtime(checks / name) - age,) * 2)
    project = tmp_path / "project"
    write(project, PROJECT)
    first = run_qv("check", cwd=project)
    assert first.returncode == 0
    [entry] = [e for e in entries(str(tmp_path / "cache")) if not e.endswith("recent.check")]
    assert sorted(os.listdir(checks)) == sorted([os.path.basename(entry), "other-old.txt",
                                                 "recent.check"])
    # A hit renews the entry's time.
    os.utime(entry, (os.path.getmtime(entry) - 31 * day,) * 2)
    assert outcome(run_qv("check", cwd=project)) == outcome(first)
    assert os.path.getmtime(entry) > os.path.getmtime(checks / "recent.check") + day


def test_fmt_check_skips_only_files_whose_content_was_found_formatted(tmp_path, monkeypatch):
    cache = tmp_path / "cache"
    monkeypatch.setenv("XDG_CACHE_HOME", str(cache))
    project = tmp_path / "project"
    write(project, {"a.ts": "export const a = 1;\n", "b.ts": "export const b = 2;\n",
                    "c.ts": "export   const c=3\n"})
    first = run_qv("fmt", "--check", cwd=project)
    assert outcome(first) == (1, "", "c.ts\nqv: 1 file(s) need formatting\n")
    stamps = glob.glob(os.path.join(cache, "qv-runtime", "formatted", "*"))
    assert len(stamps) == 2
    assert outcome(run_qv("fmt", "--check", cwd=project)) == outcome(first)
    # An edited stamped file is formatted again; a damaged stamp is no stamp.
    write(project, {"a.ts": "export  const a = 1;\n"})
    for stamp in stamps:
        os.remove(stamp)
        os.mkdir(stamp)
    cold = run_qv("fmt", "--check", cwd=project, env={"XDG_CACHE_HOME": str(tmp_path / "cold")})
    assert cold.stderr == "a.ts\nc.ts\nqv: 2 file(s) need formatting\n"
    assert outcome(run_qv("fmt", "--check", cwd=project)) == outcome(cold)
    write(project, {"c.ts": "export const c = 3;\n", "a.ts": "export const a = 1;\n"})
    assert outcome(run_qv("fmt", "--check", cwd=project)) == (0, "Checked 3 source file(s)\n", "")
