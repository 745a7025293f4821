"""The web globals besides URL: TextEncoder/TextDecoder, structuredClone, crypto,
events and abort signals, and how the globals are installed."""
import hashlib
import json
import os
import shutil
import subprocess
import time

import pytest

from conftest import run_qv


def run_script(tmp_path, source, timeout=60):
    script = tmp_path / "check.js"
    script.write_text(source)
    result = run_qv("run", str(script), cwd=tmp_path, timeout=timeout)
    assert result.returncode == 0, result.stderr
    return [json.loads(line) for line in result.stdout.splitlines()]


TEXT_CODEC = r"""
const show = (value) => console.log(JSON.stringify(value));
const codes = (text) => Array.from(text, (c) => c.codePointAt(0).toString(16));
const decode = (bytes, options) => {
  try { return codes(new TextDecoder("utf-8", options).decode(new Uint8Array(bytes))); }
  catch (e) { return e.name; }
};
// [bytes, decoded with replacement, decoded fatally]
const cases = [
  [[0x61, 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x98, 0x80]],
  [[0xff]], [[0xc0, 0x80]], [[0xe0, 0x80, 0x80]], [[0xed, 0xa0, 0x80]], [[0xf4, 0x90, 0x80, 0x80]],
  [[0xe2, 0x82]], [[0xf0, 0x9f, 0x98]], [[0xe2, 0x41]], [[0xc3]], [[0x80, 0x80]],
  [[0xef, 0xbb, 0xbf, 0x61]], [[0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf]],
];
for (const [bytes] of cases) show([decode(bytes), decode(bytes, { fatal: true })]);
show(decode([0xef, 0xbb, 0xbf, 0x61], { ignoreBOM: true }));
// Streaming: a code point split across chunks, the BOM split too; a final call flushes.
const d = new TextDecoder();
const chunks = [[0xef, 0xbb], [0xbf, 0xf0, 0x9f], [0x98, 0x80, 0xe2], [0x82, 0xac], [0xe2]];
show(chunks.map((c) => codes(d.decode(new Uint8Array(c), { stream: true }))).concat([codes(d.decode())]));
show(codes(d.decode(new Uint8Array([0xef, 0xbb, 0xbf, 0x62]))));
// Inputs: ArrayBuffer, DataView, a view at an offset; the labels.
const buf = new Uint8Array([0x78, 0x79, 0x7a]).buffer;
show([d.decode(buf), d.decode(new DataView(buf, 1)), d.decode(new Uint8Array(buf, 2)), d.decode()]);
show([new TextDecoder(" UTF8 ").encoding, new TextDecoder().fatal, new TextDecoder("utf-8", { fatal: 1 }).fatal]);
for (const bad of [() => new TextDecoder("latin2"), () => d.decode("text"), () => new TextEncoder().encodeInto("a", [])]) {
  try { bad(); show("no error"); } catch (e) { show(e.name); }
}
const e = new TextEncoder();
show([Array.from(e.encode("a\u00e9\ud83d\ude00\ud800")), Array.from(e.encode()), e.encoding]);
for (const size of [0, 1, 2, 4, 5, 10]) {
  const target = new Uint8Array(size);
  show([e.encodeInto("a\u00e9\ud83d\ude00", target), Array.from(target)]);
}
"""


def test_text_encoder_and_decoder(tmp_path):
    R, T = "fffd", "TypeError"
    assert run_script(tmp_path, TEXT_CODEC) == [
        [["61", "e9", "20ac", "1f600"]] * 2,
        [[R], T], [[R, R], T], [[R, R, R], T], [[R, R, R], T], [[R, R, R, R], T],
        [[R], T], [[R], T], [[R, "41"], T], [[R], T], [[R, R], T],
        [["61"], ["61"]], [["feff"], ["feff"]],
        ["feff", "61"],
        [[], [], ["1f600"], ["20ac"], [], [R]],
        ["62"],
        ["xyz", "yz", "z", ""],
        ["utf-8", False, True],
        "RangeError", "TypeError", "TypeError",
        [[0x61, 0xc3, 0xa9, 0xf0, 0x9f, 0x98, 0x80, 0xef, 0xbf, 0xbd], [], "utf-8"],
        [{"read": 0, "written": 0}, []],
        [{"read": 1, "written": 1}, [0x61]],
        [{"read": 1, "written": 1}, [0x61, 0]],
        [{"read": 2, "written": 3}, [0x61, 0xc3, 0xa9, 0]],
        [{"read": 2, "written": 3}, [0x61, 0xc3, 0xa9, 0, 0]],
        [{"read": 4, "written": 7}, [0x61, 0xc3, 0xa9, 0xf0, 0x9f, 0x98, 0x80, 0, 0, 0]],
    ]


CLONE = r"""
const show = (value) => console.log(JSON.stringify(value));
const tag = (v) => Object.prototype.toString.call(v);
const date = new Date(86400000);
const regexp = /a+b/giu; regexp.lastIndex = 3;
const buffer = new Uint8Array([1, 2, 3, 4]).buffer;
const error = new RangeError("bad", { cause: { n: 1 } });
class Point { constructor() { this.x = 1; } get y() { return 2; } }
const source = {
  n: -0, big: 10n, s: "s", u: undefined, nul: null, bool: new Boolean(false), num: new Number(2),
  str: new String("w"), date, regexp, map: new Map([[{ k: 1 }, "v"]]), set: new Set(["a", 1]),
  buffer, view: new Uint16Array(buffer, 2, 1), dv: new DataView(buffer, 1, 2), sparse: [1, , 3],
  error, custom: new TypeError("t"), named: Object.assign(new Error("e"), { name: "Nope" }), point: new Point(),
};
source.self = source;
source.sparse.extra = "x";
const copy = structuredClone(source);
show([Object.is(copy.n, -0), copy.big === 10n, copy.u, copy.nul, "u" in copy, tag(copy.bool), copy.bool.valueOf(),
      copy.num.valueOf(), copy.str.valueOf()]);
show([copy.date !== date, copy.date.getTime(), copy.regexp.source, copy.regexp.flags, copy.regexp.lastIndex]);
show([[...copy.map].map(([k, v]) => [k, v]), [...copy.set]]);
show([copy.buffer !== buffer, Array.from(new Uint8Array(copy.buffer)), tag(copy.view), copy.view.buffer === copy.buffer,
      copy.view.byteOffset, copy.view.length, copy.dv.buffer === copy.buffer, copy.dv.byteOffset, copy.dv.byteLength]);
show([copy.sparse.length, 1 in copy.sparse, copy.sparse.extra, Array.isArray(copy.sparse)]);
show([copy.error instanceof RangeError, Error.isError(copy.error), copy.error.message, copy.error.cause, copy.error.stack === error.stack,
      copy.custom instanceof TypeError, copy.named.constructor === Error, copy.named.message]);
show([copy.self === copy, Object.getPrototypeOf(copy.point) === Object.prototype, copy.point]);
const shared = { a: 1 };
const pair = structuredClone([shared, shared]);
show(pair[0] === pair[1]);
// Errors: functions, symbols, objects with internal state, bad transfer lists.
for (const bad of [() => {}, Symbol("s"), { f() {} }, new WeakMap(), Promise.resolve(), Object(Symbol())]) {
  try { structuredClone(bad); show("cloned"); } catch (e) { show([e.name, e instanceof DOMException]); }
}
// Transfer: the buffer moves; its views in the value follow it.
const moving = new ArrayBuffer(8);
const moved = structuredClone({ view: new Uint8Array(moving, 4) }, { transfer: [moving] });
show([moving.detached, moving.byteLength, moved.view.buffer.byteLength, moved.view.length]);
for (const transfer of [[moving], [new ArrayBuffer(1), "x"], (() => { const b = new ArrayBuffer(1); return [b, b]; })()]) {
  try { structuredClone(1, { transfer }); show("cloned"); } catch (e) { show(e.name); }
}
try { structuredClone(); } catch (e) { show(e.name); }
// Properties are defined, not assigned: an own "__proto__" stays an own
// property and inherited setters do not run. A proxy is not cloned.
const parsed = structuredClone(JSON.parse('{"__proto__": {"isAdmin": true}}'));
Object.defineProperty(Object.prototype, "trap", { set() { throw new Error("setter ran"); }, configurable: true });
const trapped = structuredClone({ trap: 1, list: [{ trap: 2 }] });
delete Object.prototype.trap;
show([parsed.isAdmin, Object.keys(parsed), Object.getPrototypeOf(parsed) === Object.prototype,
      Object.hasOwn(trapped, "trap"), trapped.list[0].trap, Array.isArray(trapped.list)]);
for (const proxy of [new Proxy({}, {}), new Proxy([], {}), { inner: new Proxy(new Map(), {}) }]) {
  try { structuredClone(proxy); show("cloned"); } catch (e) { show(e.name); }
}
"""


def test_structured_clone(tmp_path):
    assert run_script(tmp_path, CLONE) == [
        [True, True, None, None, True, "[object Boolean]", False, 2, "w"],
        [True, 86400000, "a+b", "giu", 0],
        [[[{"k": 1}, "v"]], ["a", 1]],
        [True, [1, 2, 3, 4], "[object Uint16Array]", True, 2, 1, True, 1, 2],
        [3, False, "x", True],
        [True, True, "bad", {"n": 1}, True, True, True, "e"],
        [True, True, {"x": 1}],
        True,
        ["DataCloneError", True], ["DataCloneError", True], ["DataCloneError", True],
        ["DataCloneError", True], ["DataCloneError", True], ["DataCloneError", True],
        [True, 0, 8, 4],
        "DataCloneError", "DataCloneError", "DataCloneError",
        "TypeError",
        # As node 20 gives for the same lines.
        [None, ["__proto__"], True, True, 2, True],
        "DataCloneError", "DataCloneError", "DataCloneError",
    ]


def test_an_uncaught_dom_exception_is_reported_as_an_error(tmp_path):
    """Its name, message and stack, as for an Error (not "javascript exception")."""
    cases = {
        "abort.js": ("const c = new AbortController(); c.abort(); c.signal.throwIfAborted();",
                     "AbortError: This operation was aborted"),
        "timeout.js": ("const s = AbortSignal.timeout(1); await new Promise((r) => setTimeout(r, 50));\n"
                       "s.throwIfAborted();", "TimeoutError: The operation was aborted due to timeout"),
        "clone.js": ("structuredClone(function f() {});", "DataCloneError: function f could not be cloned."),
        "rejected.js": ("Promise.reject(new DOMException(\"m\", \"SyntaxError\"));", "SyntaxError: m"),
    }
    for name, (source, first_line) in cases.items():
        (tmp_path / name).write_text(source)
        result = run_qv("run", str(tmp_path / name), cwd=tmp_path)
        assert result.returncode == 1, name
        lines = result.stderr.splitlines()
        assert lines[0] == "qv: " + first_line, result.stderr
        assert lines[1].strip().startswith("at "), result.stderr  # the stack follows


CRYPTO = r"""
const show = (value) => console.log(JSON.stringify(value));
const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
const abc = new TextEncoder().encode("abc");
for (const name of ["SHA-1", "sha-256", { name: "SHA-384" }, "Sha-512"]) {
  show(hex(await crypto.subtle.digest(name, abc)));
}
show(hex(await crypto.subtle.digest("SHA-256", new ArrayBuffer(0))));
show(hex(await crypto.subtle.digest("SHA-1", new DataView(abc.buffer, 1, 2))));
for (const [algorithm, data] of [["MD5", abc], ["SHA-256", "abc"]]) {
  try { await crypto.subtle.digest(algorithm, data); show("digested"); } catch (e) { show(e.name); }
}
const uuids = new Set(Array.from({ length: 100 }, () => crypto.randomUUID()));
show([uuids.size, [...uuids].every((u) => /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(u))]);
const full = crypto.getRandomValues(new Uint8Array(65536));
show([full.length, full.some((b) => b !== 0), crypto.getRandomValues(new BigUint64Array(2)).length]);
const words = new Uint32Array(4);
show(crypto.getRandomValues(words) === words);
for (const bad of [new Uint8Array(65537), new Float64Array(2), new DataView(new ArrayBuffer(2)), [1, 2]]) {
  try { crypto.getRandomValues(bad); show("filled"); } catch (e) { show([e.name, e instanceof DOMException]); }
}
show([crypto instanceof Crypto, crypto.subtle instanceof SubtleCrypto, Object.prototype.toString.call(crypto)]);
for (const make of [() => new Crypto(), () => new SubtleCrypto()]) {
  try { make(); show("made"); } catch (e) { show(e.name); }
}
"""


def test_crypto(tmp_path):
    assert run_script(tmp_path, CRYPTO) == [
        "a9993e364706816aba3e25717850c26c9cd0d89d",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
        "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
        "8086072ba1e7cc2358baeca134c825a7",
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        hashlib.sha1(b"bc").hexdigest(),
        "NotSupportedError", "TypeError",
        [100, True],
        [65536, True, 2],
        True,
        ["QuotaExceededError", True], ["TypeMismatchError", True],
        ["TypeMismatchError", True], ["TypeMismatchError", True],
        [True, True, "[object Crypto]"],
        "TypeError", "TypeError",
    ]


EVENTS = r"""
const show = (value) => console.log(JSON.stringify(value));
const target = new EventTarget();
const log = [];
const first = (e) => log.push(["first", e.type, e.eventPhase, e.target === target, e.currentTarget === target]);
target.addEventListener("ping", first);
target.addEventListener("ping", first); // a duplicate is ignored
target.addEventListener("ping", { handleEvent(e) { log.push(["object", this !== target]); } });
target.addEventListener("ping", () => log.push(["once"]), { once: true });
target.addEventListener("ping", (e) => { log.push(["passive", e.cancelable]); e.preventDefault(); }, { passive: true });
show([target.dispatchEvent(new Event("ping", { cancelable: true })), log.splice(0)]);
show([target.dispatchEvent(new Event("ping")), log.splice(0).length]);
target.removeEventListener("ping", first);
const cancel = new Event("ping", { cancelable: true });
target.addEventListener("ping", (e) => { e.preventDefault(); e.stopImmediatePropagation(); });
target.addEventListener("ping", () => log.push(["after stop"]));
show([target.dispatchEvent(cancel), cancel.defaultPrevented, log.splice(0).map((l) => l[0]), cancel.eventPhase,
      cancel.currentTarget, cancel.target === target]);
try { target.dispatchEvent({ type: "ping" }); } catch (e) { show(e.name); }
const nested = new Event("nest");
target.addEventListener("nest", () => { try { target.dispatchEvent(nested); } catch (e) { log.push(e.name); } });
target.dispatchEvent(nested);
show(log.splice(0));
const custom = new CustomEvent("c", { detail: { d: 1 } });
show([custom.detail, custom instanceof Event, Event.AT_TARGET, new Event("x").isTrusted, Object.prototype.toString.call(custom)]);
// Abort: reasons, listeners removed by a signal, onabort, throwIfAborted.
const controller = new AbortController();
const { signal } = controller;
const removable = new AbortController();
target.addEventListener("late", () => log.push("late ran"), { signal: removable.signal });
removable.abort();
target.dispatchEvent(new Event("late"));
signal.onabort = (e) => log.push(["onabort", e.isTrusted, signal.aborted]);
signal.addEventListener("abort", () => log.push("listener"));
controller.abort("why");
controller.abort("again");
show([signal.aborted, signal.reason, log.splice(0)]);
try { signal.throwIfAborted(); } catch (e) { show(e); }
const plain = AbortSignal.abort();
show([plain.aborted, plain.reason.name, plain.reason instanceof DOMException, plain.reason.message]);
// AbortSignal.any follows every source, including through another dependent signal.
const a = new AbortController(), b = new AbortController();
const any = AbortSignal.any([a.signal, b.signal]);
const anyOfAny = AbortSignal.any([any]);
anyOfAny.addEventListener("abort", () => log.push("anyOfAny"));
any.addEventListener("abort", () => log.push("any"));
b.abort(new Error("b"));
show([any.aborted, any.reason.message, anyOfAny.reason === any.reason, log.splice(0), a.signal.aborted]);
show(AbortSignal.any([AbortSignal.abort("early"), a.signal]).reason);
try { new AbortSignal(); } catch (e) { show(e.name); }
// The timeout's own timer does not keep the session alive: this one does.
const keepAlive = setTimeout(() => {}, 60000);
const timed = AbortSignal.timeout(5);
await new Promise((resolve) => timed.addEventListener("abort", resolve));
clearTimeout(keepAlive);
show([timed.reason.name, timed.reason instanceof DOMException]);
// An exception in a listener does not stop the others; it surfaces afterwards.
target.addEventListener("boom", () => { throw new Error("from listener"); });
target.addEventListener("boom", () => show("second listener ran"));
target.dispatchEvent(new Event("boom"));
"""


def test_events_and_abort_signals(tmp_path):
    script = tmp_path / "check.js"
    script.write_text(EVENTS)
    result = run_qv("run", str(script), cwd=tmp_path)
    assert result.returncode == 1
    assert "Error: from listener" in result.stderr
    assert [json.loads(line) for line in result.stdout.splitlines()] == [
        [True, [["first", "ping", 2, True, True], ["object", True], ["once"], ["passive", True]]],
        [True, 3],
        [False, True, ["object", "passive"], 0, None, True],
        "TypeError",
        ["InvalidStateError"],
        [{"d": 1}, True, 2, False, "[object CustomEvent]"],
        [True, "why", [["onabort", True, True], "listener"]],
        "why",
        [True, "AbortError", True, "This operation was aborted"],
        [True, "b", True, ["any", "anyOfAny"], False],
        "early",
        "TypeError",
        ["TimeoutError", True],
        "second listener ran",
    ]


def test_a_timeout_signal_does_not_keep_the_session_alive(tmp_path):
    started = time.monotonic()
    lines = run_script(tmp_path, r"""
const signal = AbortSignal.timeout(600000);
setTimeout(() => console.log(JSON.stringify(signal.aborted)), 1);
""", timeout=30)
    assert lines == [False]
    assert time.monotonic() - started < 30


GLOBALS = r"""
const show = (value) => console.log(JSON.stringify(value));
const names = ["URL", "URLSearchParams", "TextEncoder", "TextDecoder", "structuredClone", "crypto",
               "Event", "EventTarget", "CustomEvent", "AbortController", "AbortSignal"];
show(names.filter((name) => Object.keys(globalThis).includes(name)));
show(names.map((name) => typeof globalThis[name]));
show(names.map((name) => { const d = Object.getOwnPropertyDescriptor(globalThis, name);
                           return [d.writable, d.enumerable, d.configurable]; }).every(([w, e, c]) => w && !e && c));
// A script may replace a global before or after its first use.
globalThis.TextEncoder = "mine";
URL = 5;
show([TextEncoder, URL, typeof URLSearchParams]);
show(["setTimeout", "clearTimeout", "setInterval", "clearInterval", "setImmediate"].map((n) => typeof globalThis[n]));
"""


def test_the_globals_are_defined_on_first_use(tmp_path):
    assert run_script(tmp_path, GLOBALS) == [
        [],
        ["function", "function", "function", "function", "function", "object",
         "function", "function", "function", "function", "function"],
        True,
        ["mine", 5, "function"],
        # setInterval and setImmediate are Node globals, made on first use too.
        ["function", "function", "function", "function", "function"],
    ]


USES = r"""
const url = new URL("/p?q=1", "https://h");
url.searchParams.set("q", "2");
const bytes: Uint8Array = new TextEncoder().encode(url.href);
const text: string = new TextDecoder("utf-8", { fatal: true }).decode(bytes, { stream: true });
const copy: { when: Date } = structuredClone({ when: new Date() }, { transfer: [] });
const id: string = crypto.randomUUID();
const digest: Promise<ArrayBuffer> = crypto.subtle.digest("SHA-256", crypto.getRandomValues(new Uint8Array(8)));
const controller = new AbortController();
controller.signal.addEventListener("abort", (event: Event) => console.log(event.type), { once: true });
const signal: AbortSignal = AbortSignal.any([controller.signal, AbortSignal.timeout(1000)]);
class Bus extends EventTarget {}
new Bus().dispatchEvent(new CustomEvent<number>("n", { detail: 1 }));
async function load(): Promise<number> {
  const response = await fetch(new Request(url, { method: "POST", body: new URLSearchParams({ a: "1" }), signal }));
  const headers = new Headers(response.headers);
  headers.append("x", "y");
  const echo = Response.json({ ok: response.ok }, { status: 201, headers });
  return (await echo.json()).ok ? response.status : 0;
}
console.log(text, copy.when.getTime(), id, digest, load());
"""


def test_the_declarations_type_check_code_that_uses_the_globals(tmp_path):
    root = os.path.join(os.path.dirname(__file__), "..", "..")
    tsc = os.path.join(root, "node_modules", "typescript", "bin", "tsc")
    if not os.path.exists(tsc):
        pytest.skip("TypeScript is not installed")
    starter = os.path.join(root, "native", "starter")
    for name in ("qv.d.ts", "tsconfig.json"):
        shutil.copy(os.path.join(starter, name), tmp_path / name)
    (tmp_path / "use.ts").write_text(USES)
    result = subprocess.run(["node", tsc, "-p", str(tmp_path)], capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
