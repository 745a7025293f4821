"""The engine session through `qv __run-compiled app.js [args...]` with the
program on standard input: console, QV, timers, rejections, errors, qv:fs."""
import json
import os
import pathlib
import signal
import subprocess

import pytest

from conftest import QV_BIN, run_qv

REPO = pathlib.Path(__file__).resolve().parents[2]
FS_MODULE = (REPO / "native" / "modules" / "fs.js").read_text()


def run(program, *args, cwd):
    return run_qv("__run-compiled", "app.js", *args, cwd=cwd, input=program)


def assert_ok(result, stdout="", stderr=""):
    assert (result.returncode, result.stdout, result.stderr) == (0, stdout, stderr)


def assert_fails(result, first_line):
    """Exit status 1, nothing on stdout, and the error's first line after "qv: "."""
    assert result.returncode == 1, result.stderr
    assert result.stdout == ""
    assert result.stderr.startswith("qv: ")
    assert result.stderr[len("qv: "):].split("\n")[0] == first_line


@pytest.mark.parametrize("program, stdout, stderr", [
    ("console.log()", "\n", ""),
    ("console.log(1, 'a', {x: 1})", '1 a {"x":1}\n', ""),
    ("console.info([1, 'b', null], null, undefined)", '[1,"b",null] null undefined\n', ""),
    ("const o = {}; o.self = o; console.log(o)", "[object Object]\n", ""),
    ("console.log({big: 1n})", "[object Object]\n", ""),
    ("console.log(() => 1, Symbol('s'))", "() => 1 Symbol(s)\n", ""),
    ("console.log({toJSON() { return undefined; }})", "[object Object]\n", ""),
    ("console.warn('w'); console.error('e', 2)", "", "w\ne 2\n"),
    ("console.log('gr\\u00fc\\u00df \\u20ac')", "grüß €\n", ""),
    ("console.log(Object.keys(console).join())", "log,info,warn,error\n", ""),
], ids=["empty", "mixed", "info", "cycle", "bigint", "function-symbol", "undefined-json",
        "stderr", "utf8", "four-methods"])
def test_console_formatting(tmp_path, program, stdout, stderr):
    assert_ok(run(program, cwd=tmp_path), stdout, stderr)


def test_console_prints_errors_with_their_stack(tmp_path):
    program = ("const e = new TypeError('boom'); console.error(e);"
               "console.log(JSON.stringify(e.stack));"
               "const bare = new Error('bare'); Object.defineProperty(bare, 'stack', {value: null}); console.error(bare)")
    result = run(program, cwd=tmp_path)
    stack = json.loads(result.stdout)
    assert f"{tmp_path}/app.js" in stack
    assert_ok(result, result.stdout, "TypeError: boom\n" + stack + "\nError: bare\n\n")


@pytest.mark.parametrize("args, expected", [
    ((), "[] true"),
    (("x", "y"), '["x","y"] true'),
    (("--", "-- a", ""), '["--","-- a",""] true'),
])
def test_script_arguments_are_a_frozen_array(tmp_path, args, expected):
    program = "console.log(JSON.stringify(QV.args), Object.isFrozen(QV.args))"
    assert_ok(run(program, *args, cwd=tmp_path), expected + "\n")


def test_qv_global(tmp_path):
    program = """
    const attempts = {
      assign: () => { QV.version = "2"; },
      add: () => { QV.extra = 1; },
      push: () => { QV.args.push("z"); },
    };
    for (const [name, attempt] of Object.entries(attempts)) {
      try { attempt(); console.log(name, "allowed"); }
      catch (e) { console.log(name, e instanceof TypeError); }
    }
    console.log(QV.version, Object.isFrozen(QV), typeof __qvHost, typeof globalThis.__qvHost);
    console.log(Object.keys(QV).join());
    console.log(typeof setTimeout, typeof clearTimeout, typeof setInterval, typeof std, typeof os);
    """
    assert_ok(run(program, cwd=tmp_path),
              "assign true\nadd true\npush true\n1.4.0 true undefined undefined\n"
              "version,args,readText,writeText,listen\n"
              "function function function undefined undefined\n")


@pytest.mark.parametrize("call, message", [
    ("QV.readText()", "readText expects 1 arguments"),
    ("QV.readText('a', 'b')", "readText expects 1 arguments"),
    ("QV.writeText('a')", "writeText expects 2 arguments"),
    ("QV.writeText('a', 'b', 'c')", "writeText expects 2 arguments"),
    ("QV.listen('', 0)", "Expected a hostname, TCP port and request handler"),
    ("QV.listen(1, 0, () => {})", "Expected a hostname, TCP port and request handler"),
    ("QV.listen('', 1.5, () => {})", "Expected a hostname, TCP port and request handler"),
    ("QV.listen('', -1, () => {})", "Expected a hostname, TCP port and request handler"),
    ("QV.listen('', 65536, () => {})", "Expected a hostname, TCP port and request handler"),
    ("QV.listen('', '80', () => {})", "Expected a hostname, TCP port and request handler"),
    ("QV.listen('', 0, 'handler')", "Expected a hostname, TCP port and request handler"),
    ("setTimeout('code', 1)", "not a function"),
])
def test_argument_errors_are_catchable_type_errors(tmp_path, call, message):
    program = (f"try {{ {call}; console.log('no error'); }}"
               "catch (e) { console.log(e instanceof TypeError, e.message); }")
    assert_ok(run(program, cwd=tmp_path), f"true {message}\n")


def test_uncaught_argument_error_ends_the_program(tmp_path):
    assert_fails(run("QV.readText()", cwd=tmp_path), "TypeError: readText expects 1 arguments")


@pytest.mark.parametrize("program, stdout", [
    ("const t0 = Date.now(); setTimeout(() => console.log(Date.now() - t0 >= 45), 50)",
     "true\n"),
    ("setTimeout((a, b) => console.log(a, b), 0, 'x', 2)", "x 2\n"),
    ("setTimeout(() => console.log('b'), 20); setTimeout(() => console.log('a'), 5);"
     "setTimeout(() => console.log('c'), 20)", "a\nb\nc\n"),
    ("const id = setTimeout(() => console.log('fired'), 60000); clearTimeout(id);"
     "clearTimeout(id); clearTimeout(12345); clearTimeout(); console.log(typeof id)",
     "number\n"),
    ("let n = 0; const tick = () => { if (++n < 5) setTimeout(tick, 1); else console.log(n); };"
     "setTimeout(tick, 1)", "5\n"),
    ("Promise.resolve().then(() => setTimeout(() => console.log('late'), 10));"
     "console.log('first')", "first\nlate\n"),
    ("setTimeout(() => console.log('timer'), 0); Promise.resolve().then(() => console.log('job'))",
     "job\ntimer\n"),
    ("await new Promise((resolve) => setTimeout(resolve, 10)); console.log('awaited')",
     "awaited\n"),
    ("setTimeout(() => console.log('negative'), -5)", "negative\n"),
], ids=["delay", "arguments", "due-order", "clear", "chain", "set-in-job", "jobs-first",
        "top-level-await", "negative-delay"])
def test_timers_keep_the_program_alive_as_long_as_needed(tmp_path, program, stdout):
    assert_ok(run(program, cwd=tmp_path), stdout)


@pytest.mark.parametrize("program, first_line", [
    ("setTimeout(() => { throw new RangeError('in timer'); }, 1)", "RangeError: in timer"),
    ("Promise.reject(new Error('x'))", "Error: x"),
    ("const p = Promise.reject(new Error('late')); setTimeout(() => p.catch(() => {}), 1)",
     "Error: late"),
    ("setTimeout(() => Promise.reject(new Error('in timer job')), 1)", "Error: in timer job"),
    ("throw new Error('top', {cause: 'why'})", "Error: top (cause: why)"),
    ("Promise.reject(42)", "javascript exception"),
    ("throw 'a string'", "javascript exception"),
    ("await new Promise(() => {})",
     "top-level await is pending with no active timers or servers"),
    ("await Promise.reject(new Error('awaited'))", "Error: awaited"),
], ids=["timer-throw", "unhandled", "handled-next-turn", "rejected-in-timer", "cause",
        "non-error-reason", "non-error-throw", "pending-await", "awaited-rejection"])
def test_program_errors(tmp_path, program, first_line):
    assert_fails(run(program, cwd=tmp_path), first_line)


def test_error_text_carries_the_stack_of_the_absolute_script_name(tmp_path):
    result = run("\n\nsetTimeout(function later() { throw new Error('x'); }, 1)", cwd=tmp_path)
    assert_fails(result, "Error: x")
    assert f"at later ({tmp_path}/app.js:3:" in result.stderr


def test_syntax_error_names_the_position(tmp_path):
    result = run("console.log('never');\nlet x = ;", cwd=tmp_path)
    assert result.returncode == 1 and result.stdout == ""
    assert result.stderr.startswith("qv: SyntaxError: ")
    assert f"{tmp_path}/app.js:2:" in result.stderr


@pytest.mark.parametrize("program, stdout", [
    ("Promise.reject(new Error('x')).catch((e) => console.log('caught', e.message))",
     "caught x\n"),
    ("const p = Promise.reject(new Error('x')); await null; await null;"
     "p.catch(() => console.log('caught later in the same turn'))",
     "caught later in the same turn\n"),
    ("try { await Promise.reject(new Error('x')); } catch (e) { console.log('try', e.message); }",
     "try x\n"),
])
def test_rejections_handled_in_the_same_turn_are_not_errors(tmp_path, program, stdout):
    assert_ok(run(program, cwd=tmp_path), stdout)


@pytest.mark.parametrize("program", [
    "function f(n) { return f(n + 1) + 1; } f(0)",
    "const deep = (n) => [deep(n + 1)]; deep(0)",
    "class A { get x() { return this.x; } } new A().x",
])
def test_endless_recursion_is_a_range_error(tmp_path, program):
    caught = run(f"try {{ {program}; }} catch (e) {{ console.log(e instanceof RangeError,"
                 " e.message); }", cwd=tmp_path)
    assert_ok(caught, "true Maximum call stack size exceeded\n")
    assert_fails(run(program, cwd=tmp_path), "RangeError: Maximum call stack size exceeded")


def caught_error(expression):
    return (f"try {{ {expression}; console.log('no error'); }}"
            "catch (e) { console.log(e.constructor.name, e.message); }")


def test_read_and_write_text(tmp_path):
    target = tmp_path / "out.txt"
    program = f"""
    QV.writeText({json.dumps(str(target))}, "grüß\\nline");
    console.log(QV.readText({json.dumps(str(target))}));
    QV.writeText({json.dumps(str(target))}, 42);
    console.log(QV.readText({json.dumps(str(target))}));
    """
    assert_ok(run(program, cwd=tmp_path), "grüß\nline\n42\n")
    assert target.read_text() == "42"
    umask = os.umask(0)
    os.umask(umask)
    assert target.stat().st_mode & 0o777 == 0o644 & ~umask


@pytest.mark.parametrize("expression, message", [
    ("QV.readText('missing.txt')", "open missing.txt: No such file or directory"),
    ("QV.readText('.')", "read .: Is a directory"),
    ("QV.writeText('no/such/dir.txt', 'x')", "open no/such/dir.txt: No such file or directory"),
    ("QV.writeText('.', 'x')", "open .: Is a directory"),
])
def test_file_errors_carry_the_system_text(tmp_path, expression, message):
    assert_ok(run(caught_error(expression), cwd=tmp_path), f"Error {message}\n")
    assert not (tmp_path / "no").exists()


def test_a_path_holding_a_nul_names_no_file(tmp_path):
    """The system would read the path only up to the NUL and open another file."""
    (tmp_path / "t.txt").write_text("secret")
    program = fs_program("""
    for (const call of [() => QV.readText("t.txt\\0.png"), () => QV.writeText("w.txt\\0.png", "x"),
                        () => readText("t.txt\\0.png"), () => writeJSON("w.txt\\0.json", 1)]) {
      try { call(); console.log("no error"); }
      catch (e) { console.log(e.constructor.name, JSON.stringify(e.message)); }
    }
    """)
    assert_ok(run(program, cwd=tmp_path),
              'Error "open t.txt\\u0000.png: Invalid argument"\n'
              'Error "open w.txt\\u0000.png: Invalid argument"\n'
              'Error "open t.txt\\u0000.png: Invalid argument"\n'
              'Error "open w.txt\\u0000.json: Invalid argument"\n')
    assert sorted(os.listdir(tmp_path)) == ["t.txt"]


def test_lone_surrogates_are_written_as_replacement_characters(tmp_path):
    """Every text qv writes is UTF-8: a lone surrogate becomes U+FFFD, a pair its character."""
    program = r"""
    const text = "a\ud800b\udfffc\ud83d\ude00\ud83d";
    QV.writeText("s.txt", text);
    console.log(text);
    """
    result = run(program, cwd=tmp_path)
    assert (result.returncode, result.stderr) == (0, "")
    expected = "a\ufffdb\ufffdc\U0001f600\ufffd"
    assert (tmp_path / "s.txt").read_bytes() == expected.encode()
    assert result.stdout == expected + "\n"


def test_a_long_system_error_reaches_the_script_whole(tmp_path):
    name = "d" * 200 + "/" + "f" * 200
    assert_ok(run(caught_error(f"QV.readText('{name}')"), cwd=tmp_path),
              f"Error open {name}: No such file or directory\n")


def fs_program(body):
    """The qv:fs module's source followed by code that uses its exports."""
    return FS_MODULE + "\n" + body


def test_fs_module_json(tmp_path):
    program = fs_program("""
    writeJSON("data.json", {a: 1, list: [1, "two"], nested: {}});
    console.log(JSON.stringify(readJSON("data.json")));
    writeText("plain.txt", "text");
    console.log(readText("plain.txt"));
    """)
    assert_ok(run(program, cwd=tmp_path), '{"a":1,"list":[1,"two"],"nested":{}}\ntext\n')
    assert (tmp_path / "data.json").read_text() == \
        '{\n  "a": 1,\n  "list": [\n    1,\n    "two"\n  ],\n  "nested": {}\n}\n'


@pytest.mark.parametrize("expression, expected", [
    ("readJSON('missing.json')", "Error open missing.json: No such file or directory"),
    ("writeJSON('no/dir.json', 1)", "Error open no/dir.json: No such file or directory"),
])
def test_fs_module_errors(tmp_path, expression, expected):
    assert_ok(run(fs_program(caught_error(expression)), cwd=tmp_path), expected + "\n")


def test_fs_module_rejects_malformed_json(tmp_path):
    (tmp_path / "bad.json").write_text("{nope")
    result = run(fs_program(caught_error("readJSON('bad.json')")), cwd=tmp_path)
    assert result.returncode == 0 and result.stdout.startswith("SyntaxError ")


def test_fs_module_looks_up_qv_at_each_call(tmp_path):
    program = fs_program("""
    globalThis.QV = {readText: (path) => "replaced " + path, writeText: () => {}};
    console.log(readText("x"), readJSON.length);
    """)
    assert_ok(run(program, cwd=tmp_path), "replaced x 1\n")


def test_run_compiled_without_a_script_name(tmp_path):
    result = run_qv("__run-compiled", cwd=tmp_path, input="console.log('never')")
    assert (result.returncode, result.stdout, result.stderr) == (1, "", "qv: missing script name\n")


# A script that prints from timers forever, on the stream it is given.
ENDLESS_PRINTER = """
const print = QV.args[0] === "stderr" ? console.error : console.log;
const tick = () => {
  for (let i = 0; i < 100; i++) print("line " + i);
  setTimeout(tick, 1);
};
tick();
"""


@pytest.mark.parametrize("stream", ["stdout", "stderr"])
def test_printing_into_a_closed_pipe_ends_the_program_quietly(tmp_path, stream):
    (tmp_path / "endless.js").write_text(ENDLESS_PRINTER)
    pipe = {"stdout": subprocess.PIPE, "stderr": subprocess.DEVNULL}
    if stream == "stderr":
        pipe = {"stdout": subprocess.DEVNULL, "stderr": subprocess.PIPE}
    proc = subprocess.Popen([os.path.abspath(QV_BIN), "run", "endless.js", stream],
                            cwd=tmp_path, **pipe)
    reader = proc.stdout if stream == "stdout" else proc.stderr
    assert reader.readline() == b"line 0\n"
    reader.close()  # the reader is gone, as when `head -1` exits
    try:
        status = proc.wait(timeout=20)
    finally:
        proc.kill()
    # Ended by SIGPIPE as a C program would be: a shell shows status 141.
    assert status == -signal.SIGPIPE


def test_other_write_errors_are_ignored(tmp_path):
    with open("/dev/full", "w") as full:
        result = subprocess.run(
            [os.path.abspath(QV_BIN), "__run-compiled", "app.js"], cwd=tmp_path,
            input=b'console.log("lost"); console.error("kept");', stdout=full,
            stderr=subprocess.PIPE, timeout=60)
    assert (result.returncode, result.stderr) == (0, b"kept\n")
