"""qv run and qv build: the two fast paths, bundling, built-in modules, aliases."""
import os
import shutil
import subprocess

import pytest

from conftest import QV_BIN, run_qv, write

DIGEST = "d" * 64
MANIFEST = ('{"dependencies": {"lodash-es": {"url": "https://example.com/lodash.mjs",'
            ' "sha256": "%s"}}}' % DIGEST)


def env_without_cache_dir(tmp):
    """Neither $XDG_CACHE_HOME nor $HOME, and a temporary directory of the test's own."""
    env = {k: v for k, v in os.environ.items() if k not in ("XDG_CACHE_HOME", "HOME")}
    return {**env, "TMPDIR": str(tmp)}


def run_with_fresh_cache(*args, cwd):
    """Runs qv with an empty user cache of its own. The result's `bundled`
    tells whether the bundler was started: its copy then appeared there."""
    cache = cwd / ".fresh-cache"
    shutil.rmtree(cache, ignore_errors=True)
    cache.mkdir()
    result = run_qv(*args, cwd=cwd, env={"XDG_CACHE_HOME": str(cache)})
    result.bundled = (cache / "qv-runtime" / "bin").exists()
    return result


def test_plain_javascript_runs_without_the_bundler(tmp_path):
    write(tmp_path, {"plain.js": 'console.log("plain", 1 + 1);\n'})
    empty_cache = tmp_path / "cache"
    empty_cache.mkdir()
    result = run_qv("run", "plain.js", cwd=tmp_path, env={"XDG_CACHE_HOME": str(empty_cache)})
    assert (result.returncode, result.stdout, result.stderr) == (0, "plain 2\n", "")
    assert list(empty_cache.iterdir()) == []  # no bundler binary was materialised
    again = run_with_fresh_cache("run", "plain.js", cwd=tmp_path)
    assert (again.stdout, again.bundled) == ("plain 2\n", False)


@pytest.mark.parametrize("name,source", [
    ("comment.js", '// a module comment\nconsole.log("ran");\n'),
    ("escape.js", 'console.log("r\\x61n");\n'),
    ("shebang.js", '#!/usr/bin/env qv\nconsole.log("ran");\n'),
    ("word.mjs", 'const important = "ran";\nconsole.log(important);\n'),
    ("dirname.js", 'const __dirname = 1;\nconsole.log("ran");\n'),
    ("using.js", 'const using = "ran";\nconsole.log(using );\n'),
    ("require.ts", 'const requirement: string = "ran";\nconsole.log(requirement);\n'),
])
def test_a_module_marker_anywhere_sends_the_file_to_the_bundler(tmp_path, name, source):
    write(tmp_path, {name: source})
    result = run_with_fresh_cache("run", name, cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr, result.bundled) == (
        0, "ran\n", "", True)


# The bundle starts with a "// st.ts" comment line, the lone transform does not:
# the line where the engine creates the error tells the two paths apart (read
# from the engine's own frame record: printed stacks are mapped back to st.ts).
STACK_SOURCE = ('Error.prepareStackTrace = (e, frames) => "line " + frames[0].getLineNumber();\n'
                'const e: Error = new Error("x");\nconsole.log(e.stack);\n')


def test_lone_typescript_is_transformed_and_under_a_package_it_is_bundled(tmp_path):
    write(tmp_path, {"lone/st.ts": STACK_SOURCE, "pkg/package.json": "{}",
                     "pkg/deep/er/st.ts": STACK_SOURCE})
    lone = run_qv("run", "lone/st.ts", cwd=tmp_path)
    assert lone.returncode == 0, lone.stderr
    assert lone.stdout == "line 2\n"
    bundled = run_qv("run", "pkg/deep/er/st.ts", cwd=tmp_path)
    assert bundled.returncode == 0, bundled.stderr
    assert bundled.stdout == "line 3\n"


def test_a_rerun_of_unchanged_typescript_needs_no_bundler(tmp_path):
    cache = tmp_path / "cache"
    write(tmp_path, {"app/hello.ts": 'const n: number = 1;\nconsole.log("n", n);\n'})
    env = {"XDG_CACHE_HOME": str(cache)}
    first = run_qv("run", "hello.ts", cwd=tmp_path / "app", env=env)
    assert (first.returncode, first.stdout, first.stderr) == (0, "n 1\n", "")
    shutil.rmtree(cache / "qv-runtime" / "bin")  # no bundler to start from now on
    again = run_qv("run", "hello.ts", cwd=tmp_path / "app", env=env)
    assert (again.returncode, again.stdout, again.stderr) == (0, "n 1\n", "")
    # An edited file, or the same text under another name, is transformed afresh.
    write(tmp_path, {"app/hello.ts": 'const n: number = 2;\nconsole.log("n", n);\n'})
    assert run_qv("run", "hello.ts", cwd=tmp_path / "app", env=env).stdout == "n 2\n"
    assert run_qv("run", "./hello.ts", cwd=tmp_path / "app", env=env).returncode == 0
    assert (cache / "qv-runtime" / "bin").is_dir()


@pytest.mark.parametrize("settings", ["qv.json", "tsconfig.json", "package.json"])
def test_each_settings_file_makes_typescript_bundle(tmp_path, settings):
    write(tmp_path, {settings: "{}", "sub/st.ts": STACK_SOURCE})
    result = run_qv("run", "sub/st.ts", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "line 3\n"


def test_typescript_syntax_error_reports_the_bundle_messages(tmp_path):
    write(tmp_path, {"syn.ts": "let x: number = ;\n"})
    result = run_qv("run", "syn.ts", cwd=tmp_path)
    assert result.returncode == 1
    assert result.stderr.startswith('qv: ✘ [ERROR] Unexpected ";"\n\n    syn.ts:1:16:\n')
    assert result.stderr.endswith("^\n")  # trimmed, then one line feed from qv


@pytest.mark.parametrize("name", ["app.tsx", "app.jsx", "app.cjs", "app.cts", "app.JS",
                                  "script", "my.dir/script"])
def test_other_extensions_always_go_to_the_bundler(tmp_path, name):
    write(tmp_path, {name: 'console.log("ran");\n'})
    assert run_with_fresh_cache("run", name, cwd=tmp_path).bundled


@pytest.mark.parametrize("name", ["app.tsx", "app.jsx", "app.cts"])
def test_other_extensions_run_bundled(tmp_path, name):
    write(tmp_path, {name: 'const n = 2;\nconsole.log("ran", n);\n'})
    result = run_qv("run", name, cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "ran 2\n", "")


@pytest.mark.parametrize("args", [["run", "app.js"], ["run", "./pipe.ts"],
                                  ["build", "app.js", "--outfile", "out.js"]])
def test_only_regular_files_are_programs(tmp_path, args):
    (tmp_path / "app.js").mkdir()
    os.mkfifo(tmp_path / "pipe.ts")  # must not be opened: reading it would block
    result = run_with_fresh_cache(*args, cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr, result.bundled) == (
        1, "", "qv: expected a file: %s\n" % args[1], False)


def test_missing_file_reports_the_system_error(tmp_path):
    result = run_qv("run", "missing.js", cwd=tmp_path)
    assert result.stderr == "qv: open missing.js: No such file or directory\n"
    result = run_qv("run", "missing.tsx", cwd=tmp_path)
    assert result.stderr == "qv: stat %s: No such file or directory\n" % (tmp_path / "missing.tsx")


def test_a_symbolic_link_to_a_file_is_accepted(tmp_path):
    write(tmp_path, {"real.tsx": 'console.log("linked");\n'})
    os.symlink("real.tsx", tmp_path / "link.tsx")
    result = run_qv("run", "link.tsx", cwd=tmp_path)
    assert (result.returncode, result.stdout) == (0, "linked\n")


FS_SCRIPT = 'import { readText } from "qv:fs";\nconsole.log(readText("data.txt"));\n'


def test_run_bundles_qv_fs_in_and_build_keeps_the_import(tmp_path):
    write(tmp_path, {"app.ts": FS_SCRIPT, "data.txt": "from a file"})
    result = run_qv("run", "app.ts", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "from a file\n", "")

    result = run_qv("build", "app.ts", "--outfile", "out/deep/app.js", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
    bundle = (tmp_path / "out/deep/app.js").read_text()
    assert 'from "qv:fs"' in bundle
    assert "function readText" not in bundle


@pytest.mark.parametrize("specifier", ["qv:FS", "qv:net", "qv:"])
def test_unknown_builtin_module_fails_the_build(tmp_path, specifier):
    write(tmp_path, {"app.js": 'import "%s";\n' % specifier})
    for args in (["run", "app.js"], ["build", "app.js", "--outfile", "out.js"]):
        result = run_qv(*args, cwd=tmp_path)
        assert result.returncode == 1
        assert result.stderr.startswith(
            'qv: ✘ [ERROR] unknown built-in module "%s" [plugin qv]\n' % specifier)
    assert not (tmp_path / "out.js").exists()


def test_aliases_resolve_into_the_project_module_cache_from_anywhere(tmp_path):
    write(tmp_path, {
        "proj/qv.json": MANIFEST,
        "proj/.qv/modules/%s.mjs" % DIGEST: 'export const v = "aliased";\n',
        "proj/src/app.ts": 'import { v } from "lodash-es";\nconsole.log(v);\n',
        "elsewhere/app.ts": 'import { v } from "lodash-es";\nconsole.log(v);\n',
        "cwd/.keep": "",
    })
    result = run_qv("run", "../proj/src/app.ts", cwd=tmp_path / "cwd")
    assert (result.returncode, result.stdout, result.stderr) == (0, "aliased\n", "")

    outside = run_qv("run", "../elsewhere/app.ts", cwd=tmp_path / "cwd")
    assert outside.returncode == 1
    assert 'Could not resolve "lodash-es"' in outside.stderr


def test_an_invalid_manifest_fails_before_the_bundler_runs(tmp_path):
    write(tmp_path, {
        "qv.json": '{"dependencies": {"Bad": {"url": "https://x.test/a.mjs", "sha256": "%s"}}}'
                   % DIGEST,
        "src/app.ts": 'import "./lib";\n',
        "src/plain.js": 'console.log("no bundle needed");\n',
    })
    message = ('qv: invalid dependency "Bad" in %s (expected a module name, an HTTPS URL and a'
               ' lowercase SHA-256 digest)\n' % (tmp_path / "qv.json"))
    for args in (["run", "src/app.ts"], ["build", "src/app.ts", "--outfile", "out.js"]):
        result = run_with_fresh_cache(*args, cwd=tmp_path)
        assert (result.stderr, result.bundled) == (message, False)
    # A file that needs no bundling never reads the manifest.
    result = run_with_fresh_cache("run", "src/plain.js", cwd=tmp_path)
    assert (result.stdout, result.bundled) == ("no bundle needed\n", False)


def test_multi_module_typescript_program(tmp_path):
    write(tmp_path, {
        "app/main.ts": (
            'import { greet } from "./lib/greet.ts";\n'
            'import data from "./data.json";\n'
            'import { which } from "fields";\n'
            'import { flavour } from "conditional";\n'
            'const names: string[] = data.names;\n'
            'console.log(greet(names), which, flavour);\n'),
        "app/lib/greet.ts": 'export function greet(names: string[]): string {\n'
                            '  return "hello " + names.join(" and ");\n}\n',
        "app/data.json": '{"names": ["ada", "alan"]}',
        "app/node_modules/fields/package.json":
            '{"name": "fields", "main": "main.js", "module": "esm.js"}',
        "app/node_modules/fields/main.js": 'exports.which = "main";\n',
        "app/node_modules/fields/esm.js": 'export const which = "module";\n',
        "app/node_modules/conditional/package.json": (
            '{"name": "conditional", "exports": {"qv": "./qv.js", "default": "./other.js"}}'),
        "app/node_modules/conditional/qv.js": 'export const flavour = "qv";\n',
        "app/node_modules/conditional/other.js": 'export const flavour = "other";\n',
    })
    result = run_qv("run", "app/main.ts", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (
        0, "hello ada and alan module qv\n", "")

    built = run_qv("build", "app/main.ts", "--outfile", "dist/app.js", cwd=tmp_path)
    assert built.returncode == 0, built.stderr
    result = run_qv("run", "dist/app.js", cwd=tmp_path)
    assert result.stdout == "hello ada and alan module qv\n"


def test_a_copied_qv_materialises_its_bundler_once_even_when_racing(tmp_path):
    """A qv copied alone elsewhere still bundles; parallel first runs share one binary."""
    write(tmp_path, {"app.ts": 'import { n } from "./lib.ts";\nconsole.log(n);\n',
                     "lib.ts": "export const n: number = 7;\n"})
    lone = tmp_path / "bin" / "qv"
    lone.parent.mkdir()
    shutil.copy2(QV_BIN, lone)
    cache = tmp_path / "cache"
    env = dict(os.environ, XDG_CACHE_HOME=str(cache))
    runs = [subprocess.Popen([str(lone), "run", "app.ts"], cwd=tmp_path, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            for _ in range(4)]
    for run in runs:
        out, err = run.communicate(timeout=60)
        assert (run.returncode, out, err) == (0, "7\n", "")
    binaries = list((cache / "qv-runtime" / "bin").iterdir())
    assert [b.name[:15] for b in binaries] == ["esbuild-0.28.2-"]  # no temporary left
    assert os.access(binaries[0], os.X_OK)


def test_without_a_cache_directory_the_bundler_runs_from_a_private_copy(tmp_path):
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    write(tmp_path, {
        "app/main.ts": 'import { n } from "./lib.ts";\nconsole.log("n", n);\n',
        "app/lib.ts": "export const n: number = 7;\n",
        "lone/hello.ts": 'const h: string = "hello";\nconsole.log(h);\n',
        "app/main.test.ts": 'import { test } from "qv:test";\ntest("runs", () => {});\n',
        "qv.json": "{}",
    })

    def bare(*args, cwd):
        return subprocess.run([os.path.abspath(QV_BIN), *args], cwd=cwd,
                              env=env_without_cache_dir(tmp), capture_output=True, text=True,
                              timeout=60)

    for args, cwd, stdout in [
        (["run", "app/main.ts"], tmp_path, "n 7\n"),
        (["run", "hello.ts"], tmp_path / "lone", "hello\n"),
        (["build", "app/main.ts", "--outfile", "out.js"], tmp_path, ""),
        (["test"], tmp_path / "app", "main.test.ts\n  pass runs\n"),
    ]:
        result = bare(*args, cwd=cwd)
        assert (result.returncode, result.stdout, result.stderr) == (0, stdout, ""), args
    assert "n = 7" in (tmp_path / "out.js").read_text()
    assert os.listdir(tmp) == []  # every private copy was removed
    # Installing modules is what the cache directory is for.
    result = bare("install", cwd=tmp_path)
    assert result.stderr == "qv: neither $XDG_CACHE_HOME nor $HOME are defined\n"


def test_a_bundler_crash_is_reported_in_one_line(tmp_path):
    # Nesting this deep makes the bundler's parser exhaust its 1 GB stack.
    depth = 200_000
    write(tmp_path, {"deep.ts": "export const x = " + "[" * depth + "]" * depth + ";\n"})
    result = run_qv("run", "deep.ts", cwd=tmp_path, timeout=120)
    assert (result.returncode, result.stdout, result.stderr) == (
        1, "", "qv: esbuild ran out of stack: the source is nested too deeply (exit status 2)\n")


@pytest.mark.parametrize("name", ["x*.js", "*.ts", "a**b.mjs", "dir*/x.js"])
def test_file_names_with_stars_are_never_glob_patterns(tmp_path, name):
    # Other files that the name would match as a pattern, and an import of
    # qv:fs so that the file needs the bundler.
    write(tmp_path, {name: 'import "qv:fs";\nconsole.log("ran", 1);\n',
                     "xy.js": 'console.log("wrong");\n', "ab.ts": 'console.log("wrong");\n',
                     "dirs/x.js": 'console.log("wrong");\n'})
    result = run_qv("run", name, cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "ran 1\n", "")
    result = run_qv("build", name, "--outfile", "out.js", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
    assert '"ran"' in (tmp_path / "out.js").read_text()
