"""Node's built-in modules and globals, with node itself as the oracle: each
script under tests/node_builtins/ prints a table of cases, and qv must print
what node prints. The rest checks how built-ins resolve and what qv adds
around them (build errors, kept imports, exit status, import.meta)."""
import os
import shutil
import subprocess

import pytest

from conftest import run_qv, write

ORACLE_DIR = os.path.join(os.path.dirname(__file__), "..", "node_builtins")
SCRIPTS = sorted(name for name in os.listdir(ORACLE_DIR) if name.endswith(".mjs"))
NODE = shutil.which("node")


@pytest.mark.skipif(NODE is None, reason="node is the oracle")
@pytest.mark.parametrize("script", SCRIPTS)
def test_prints_what_node_prints(tmp_path, script):
    node_dir = tmp_path / "n"  # names of one length, so that lines break alike
    qv_dir = tmp_path / "q"
    node_dir.mkdir()
    qv_dir.mkdir()
    expected = subprocess.run([NODE, script, str(node_dir)], cwd=ORACLE_DIR, capture_output=True,
                              text=True, timeout=60)
    assert expected.returncode == 0, expected.stderr
    got = run_qv("run", script, str(qv_dir), cwd=ORACLE_DIR)
    assert got.returncode == 0, got.stderr
    assert got.stdout == expected.stdout.replace(str(node_dir), str(qv_dir))


@pytest.mark.parametrize("specifier", ["node:http", "https", "net", "node:vm", "node:nope"])
def test_a_built_in_qv_lacks_fails_the_build_by_name(tmp_path, specifier):
    write(tmp_path, {"app.js": f'import x from "{specifier}";\nconsole.log(x);\n'})
    result = run_qv("run", "app.js", cwd=tmp_path)
    name = specifier if specifier.startswith("node:") else "node:" + specifier
    assert result.returncode == 1
    assert f"{name} is not available in qv" in result.stderr
    assert "platform" not in result.stderr  # none of the bundler's advice


def test_bare_and_prefixed_names_and_require_reach_the_same_module(tmp_path):
    write(tmp_path, {
        # A package of a built-in's name does not shadow the built-in.
        "node_modules/events/package.json": '{"name": "events", "main": "index.js"}',
        "node_modules/events/index.js": "module.exports = 'the npm package';",
        "lib.cjs": "const fs = require('fs'); const p = require('node:path');"
                   "module.exports = [fs === require('node:fs'), typeof p.join, typeof require('events')];",
        "app.js": "import fs from 'fs'; import * as fs2 from 'node:fs'; import events from 'events';"
                  "import { readFileSync } from 'node:fs'; import result from './lib.cjs';"
                  "console.log(fs === fs2.default, readFileSync === fs.readFileSync, typeof events, result.join());",
    })
    result = run_qv("run", "app.js", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, "true true function true,function,function\n", "")


def test_build_keeps_node_imports_and_the_output_runs(tmp_path):
    write(tmp_path, {"app.js": "import { join } from 'path';\nimport fs from 'node:fs';\n"
                               "console.log(join('a', 'b'), typeof fs.statSync);\n"})
    built = run_qv("build", "app.js", "--outfile", "out.js", cwd=tmp_path)
    assert built.returncode == 0, built.stderr
    output = (tmp_path / "out.js").read_text()
    assert 'from "node:path"' in output and 'from "node:fs"' in output
    result = run_qv("run", "out.js", cwd=tmp_path)
    assert (result.returncode, result.stdout) == (0, "a/b function\n")


@pytest.mark.parametrize("source, status, stdout", [
    ("process.exitCode = 3; console.log('end');", 3, "end\n"),
    ("process.on('exit', (c) => console.log('exit', c)); process.exit(4); console.log('never');", 4, "exit 4\n"),
    ("process.stdout.write('no newline'); process.exit();", 0, "no newline"),
    ("setTimeout(() => process.exit(0), 1); setInterval(() => {}, 1000);", 0, ""),
])
def test_exit_status(tmp_path, source, status, stdout):
    write(tmp_path, {"app.js": source})
    result = run_qv("run", "app.js", cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (status, stdout, "")


def test_env_and_argv(tmp_path):
    write(tmp_path, {"app.js": "console.log(process.env.QV_T, process.argv.slice(1).join(' '));"})
    result = run_qv("run", "app.js", "--", "x", "y", cwd=tmp_path, env={"QV_T": "set"})
    assert result.stdout == f"set {tmp_path / 'app.js'} x y\n"


def test_each_module_sees_its_own_import_meta(tmp_path):
    write(tmp_path, {
        "lib/dep.js": "export const meta = [import.meta.url, import.meta.filename, import.meta.dirname, import.meta.main];",
        "app.js": "import { meta } from './lib/dep.js';\n"
                  "import { fileURLToPath } from 'node:url';\n"
                  "const __filename = fileURLToPath(import.meta.url);\n"
                  "console.log(JSON.stringify([...meta, import.meta.main, __filename]));\n",
    })
    result = run_qv("run", "app.js", cwd=tmp_path)
    dep = tmp_path / "lib" / "dep.js"
    assert result.stdout == (
        f'["file://{dep}","{dep}","{tmp_path / "lib"}",false,true,"{tmp_path / "app.js"}"]\n')


def test_node_globals_appear_on_first_use_only(tmp_path):
    write(tmp_path, {"app.js": "const before = Object.getOwnPropertyDescriptor(globalThis, 'process');\n"
                               "console.log(typeof before.get, typeof process.env, typeof Buffer.from, global === globalThis);\n"
                               "console.log(typeof Object.getOwnPropertyDescriptor(globalThis, 'process').value);\n"})
    result = run_qv("run", "app.js", cwd=tmp_path)
    assert (result.returncode, result.stdout) == (0, "function object function true\nobject\n")


def test_stdin_through_readline(tmp_path):
    write(tmp_path, {"app.js": "import readline from 'node:readline';\n"
                               "const lines = [];\n"
                               "const rl = readline.createInterface({ input: process.stdin });\n"
                               "for await (const line of rl) lines.push(line.toUpperCase());\n"
                               "console.log(lines.join('|'));\n"})
    result = run_qv("run", "app.js", cwd=tmp_path, input="one\ntwo\r\nthree")
    assert (result.returncode, result.stdout, result.stderr) == (0, "ONE|TWO|THREE\n", "")


def test_what_the_channel_cannot_carry_is_refused_by_name(tmp_path):
    # node takes these (its own serializer, its own flags, a channel in any
    # place); qv says plainly that it does not, before any child starts.
    write(tmp_path, {"child.js": "process.send('never');\n",
                     "app.js": "import cp from 'node:child_process';\n"
                               "for (const run of [\n"
                               "  () => cp.fork('child.js', [], { serialization: 'advanced' }),\n"
                               "  () => cp.fork('child.js', { execArgv: ['--inspect'] }),\n"
                               "  () => cp.spawn('true', { stdio: ['ipc', 'pipe', 'pipe'] }),\n"
                               "]) {\n"
                               "  try { run(); console.log('started'); } catch (error) { console.log(error.code, error.message); }\n"
                               "}\n"})
    result = run_qv("run", "app.js", cwd=tmp_path)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout == (
        "ERR_FEATURE_UNAVAILABLE_ON_PLATFORM child_process: qv's channel carries JSON messages only (serialization 'advanced' is not available)\n"
        "ERR_FEATURE_UNAVAILABLE_ON_PLATFORM child_process.fork: qv takes no execArgv (the runtime's own flags)\n"
        "ERR_FEATURE_UNAVAILABLE_ON_PLATFORM child_process: qv puts the 'ipc' channel only after the standard streams\n")
