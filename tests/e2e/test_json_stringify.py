"""JSON.stringify under qv against node's: plain data written natively and
everything that is not plain (getters, toJSON, wrappers, proxies, holes,
cycles) with the engine's steps, each value's text also checked against the
engine's own writer (the path a space argument takes)."""
import subprocess

from conftest import run_qv

PROGRAM = r"""
const log = [];
const cases = [
  { message: "Hello, World!" },
  [1, "a", null, true, false, undefined, () => 1, Symbol("s")],
  { a: undefined, b: 1, c: Symbol("s"), d: () => 2, e: 2, f: undefined },
  { 2: "two", 1: "one", b: 3, a: 4, 4294967295: 5, "-1": 6 },
  { "\ud800x": "\udc00 \ud83d\ude00 \u0000\u0001\u001f\u007f\u0080 \"\\\b\f\n\r\t/ é \u2028" },
  [NaN, Infinity, -Infinity, -0, 0.1, 1e21, 1e-7, 5e-324, 2 ** 31, -(2 ** 31), 2 ** 53 + 2, 123.456],
  [[], {}, [[{}]], { a: { b: { c: [] } } }],
  "text", 5, -0, 1.5, true, null, undefined, Symbol("top"), () => 0,
  // not plain: the engine's steps
  new Date(0), { d: new Date(0) }, new Map([[1, 2]]), [new Number(3), new String("s"), new Boolean(false)],
  Object.create(null), Object.assign(Object.create(null), { a: 1 }), new (class Point { constructor() { this.x = 1; } })(),
  { toJSON(key) { log.push(`toJSON(${key})`); return [key]; } }, { inner: { toJSON: (key) => `key ${key}` } },
  Object.defineProperty({ a: 1 }, "toJSON", { value: () => "hidden", enumerable: false }),
  Object.defineProperty({ a: 1 }, "b", { value: 2, enumerable: false }),
  { get x() { log.push("get x"); return 1; }, y: [1, { get z() { log.push("get z"); return 2; } }] },
  new Proxy({ a: 1, b: [2] }, { get(target, key) { log.push(`proxy get ${String(key)}`); return target[key]; } }),
  [1, , 3], Object.assign([1, 2], { extra: 3 }), Object.assign([1], { toJSON: () => "array's own" }),
  new Uint8Array([1, 2]), [function named() {}], { nested: [new Date(86400000), { deeper: new Map() }] },
];
const deep = (n) => { let v = 0; for (let i = 0; i < n; i++) v = i % 2 ? [v] : { v }; return v; };
cases.push(deep(127), deep(128), deep(129), deep(1000));

const outcome = (write) => {
  try {
    return String(write());
  } catch (e) {
    return e.name;
  }
};
const check = (value) => {
  const fast = outcome(() => JSON.stringify(value));
  const engine = outcome(() => JSON.stringify(value, undefined, ""));
  return fast === engine ? fast : `differs: ${fast} / ${engine}`;
};
for (const value of cases) console.log(check(value));
console.log(log.join());

// Side effects happen once, in order, as the engine's steps have them.
log.length = 0;
JSON.stringify({ a: { toJSON: (key) => (log.push(`toJSON ${key}`), 1) }, b: { get c() { log.push("c"); return [1]; } } });
console.log(log.join());

// Cycles and BigInts fail as the engine fails.
const cycle = { a: [] };
cycle.a.push(cycle);
for (const value of [cycle, { a: 1n }, [2n]]) console.log(outcome(() => JSON.stringify(value)));

// A toJSON on the prototypes reaches every object and array.
Object.prototype.toJSON = function () { return "object"; };
console.log(check({ a: 1 }), check([1]));
delete Object.prototype.toJSON;
Array.prototype.toJSON = function () { return "array"; };
console.log(check({ a: [1] }));
delete Array.prototype.toJSON;
console.log(check({ a: [1] }), JSON.stringify.name, JSON.stringify.length);

// Random plain data: code units of every kind, numbers of every size.
let seed = 0x5eed1234;
const rand = (n) => {
  seed ^= seed << 13;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  return (seed >>> 0) % n;
};
const pick = (list) => list[rand(list.length)];
const string = () => Array.from({ length: rand(8) }, () =>
  rand(3) ? String.fromCharCode(rand(0x80)) : rand(2) ? String.fromCharCode(rand(0x10000)) : String.fromCodePoint(0x10000 + rand(0x100000))).join("");
// Decimal texts read back correctly rounded, alike in every engine.
const decimal = () => parseFloat(`${pick(["", "-"])}${rand(100000)}.${rand(1000000)}e${rand(700) - 350}`);
const number = () => pick([rand(1000), -rand(100000), rand(2 ** 31) * 8, decimal(), decimal(), -0, 1 / 3, 2 ** -1074 * rand(10)]);
const value = (depth) => {
  switch (depth > 3 ? 2 + rand(4) : rand(6)) {
    case 0: return Object.fromEntries(Array.from({ length: rand(5) }, () => [rand(3) ? string() : String(rand(20)), value(depth + 1)]));
    case 1: return Array.from({ length: rand(5) }, () => value(depth + 1));
    case 2: return number();
    case 3: return string();
    case 4: return pick([true, false, null, undefined]);
    default: return rand(2) ? string() : number();
  }
};
for (let i = 0; i < 300; i++) console.log(check(value(0)));
"""


def test_text_is_nodes_and_the_engines(tmp_path, node):
    script = tmp_path / "stringify.js"
    script.write_text(PROGRAM)
    qv = run_qv("run", str(script), timeout=120)
    peer = subprocess.run([node, str(script)], capture_output=True, timeout=120)
    assert qv.returncode == 0, qv.stderr
    got = qv.stdout.splitlines()
    assert not [line for line in got if line.startswith("differs")]
    expected = peer.stdout.decode("utf-8", errors="surrogatepass").splitlines()
    assert got == expected
