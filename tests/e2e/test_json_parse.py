"""JSON.parse under qv against node's: a table of texts and random texts,
each value dumped with its key order, -0, code units and prototypes, each
error by name. Every result is also checked against the engine's own parser
(the path a reviver takes), whose error messages qv keeps."""
import json
import subprocess

from conftest import run_qv

# Texts that stress one rule each; the errors are JSON that is not.
CASES = [
    # key order: integer-like keys first, ascending; the last of equal keys wins
    '{"b":1,"a":2,"10":3,"2":4,"-1":5,"01":6,"4294967295":7,"4294967294":8,"2147483648":9}',
    '{"a":1,"b":2,"a":3}',
    '{"a":{"x":1},"a":[2]}',
    # "__proto__" is an own property, the prototype stays
    '{"__proto__":{"x":1},"y":2}',
    '[{"__proto__":null},{"__proto__":[]}]',
    # numbers
    "0", "-0", "-0.0", "0e0", "-0e-5", "7", "-7", "123456789", "1234567890", "2147483647",
    "2147483648", "-2147483648", "-2147483649", "9007199254740993", "12345678901234567890",
    "0.1", "1E+2", "1e-7", "5e-324", "2e-324", "1.7976931348623157e308", "1e400", "-1e400",
    "1e-400", "0.30000000000000004", "1" + "0" * 400,
    # strings: escapes, lone surrogates escaped and raw, non-ASCII raw
    '"\\ud800"', '"\\udc00\\ud800"', '"\\ud83d\\ude00"', '"\\uD83D\\uDE00x"', '"a\\u0000b"',
    '"\\/\\b\\f\\n\\r\\t\\"\\\\"', '"\u007f\u0080\u00ff"', '"é\\u00e9"', '"😀"', '"\ud800"',
    '"x\udc00y"', '""', '{"":1,"\\u0061":2,"a":3,"é":4,"\\u00e9":5}',
    # white space, literals, empty containers
    ' \t\n\r[ 1 , { "a" : [ ] } ] \r\n', "true", "false", "null", "[true,false,null]",
    "[[],{},[{}],{\"a\":{}}]",
    # errors
    "", " ", "{", "[", "[1,]", '{"a":1,}', "01", "-01", "-", "1.", "1e", "1e+", ".5", "+1", "tru",
    "truex", "true1", "nul", "NaN", "Infinity", '"\\x"', '"\\u12"', '"\\u12G4"', '"a\nb"', '"\t"',
    '"', "'a'", "[1 2]", '{"a" 1}', "{a:1}", "{1:1}", "\u000b1", "\f1", "1 2", "\u00a01", "\ufeff1",
    "[1]x", "1\u0000", '"\\', '{"a":1', "[1,", "//\n1", "[-]",
    # nesting beyond the depth the fast parser takes
    "[" * 1500 + "]" * 1500,
    '{"a":' * 1200 + "1" + "}" * 1200,
]

PROGRAM = r"""
const cases = CASES;
const units = (s) => Array.from({ length: s.length }, (_, i) => {
  const c = s.charCodeAt(i);
  return c >= 0x20 && c < 0x7f && c !== 0x22 && c !== 0x5c ? s[i] : "\\u" + c.toString(16).padStart(4, "0");
}).join("");
const dump = (v) => {
  if (typeof v === "string") return '"' + units(v) + '"';
  if (typeof v === "number") return Object.is(v, -0) ? "-0" : String(v);
  if (v === null || typeof v !== "object") return String(v);
  if (Array.isArray(v)) return "[" + v.map(dump).join(",") + "]";
  const proto = Object.getPrototypeOf(v) === Object.prototype ? "" : "!proto";
  return "{" + Object.keys(v).map((k) => '"' + units(k) + '":' + dump(v[k])).join(",") + "}" + proto;
};
const outcome = (parse) => {
  try {
    return dump(parse());
  } catch (e) {
    return { error: e.name, message: e.message };
  }
};
// The dump of JSON.parse(...args), checked against the reviver's path.
const check = (...args) => {
  const fast = outcome(() => JSON.parse(...args));
  const engine = outcome(() => JSON.parse(args[0], (k, v) => v));
  if (typeof fast === "string") return fast === engine ? fast : `differs: ${fast} / ${engine.error ?? engine}`;
  return engine.message === fast.message ? fast.error : `message differs: ${fast.message} / ${engine.message}`;
};
for (const text of cases) console.log(check(text));
for (const arg of [12, null, true, undefined, { toString: () => '{"a":[1]}' }]) console.log(check(arg));
console.log(outcome(() => JSON.parse('{"a":[1,2],"b":{"c":3}}', (k, v) => (typeof v === "number" ? v * 2 : v))));
console.log(outcome(() => JSON.parse('[1,{"a":2}]', 5)));
console.log(JSON.parse.name, JSON.parse.length, Object.keys(JSON).join());

// Random texts: white space, equal keys, escapes, raw code units, numbers.
let seed = 0x2545f491;
const rand = (n) => {
  seed ^= seed << 13;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  return (seed >>> 0) % n;
};
const pick = (list) => list[rand(list.length)];
const digits = (n) => Array.from({ length: n }, () => rand(10)).join("");
const space = () => pick(["", "", " ", "\n", "\t ", "\r\n  "]);
const number = () => {
  const integer = rand(4) === 0 ? "0" : 1 + rand(9) + digits(rand(rand(3) === 0 ? 25 : 6));
  const fraction = rand(3) === 0 ? "." + digits(1 + rand(20)) : "";
  const exponent = rand(4) === 0 ? pick(["e", "E"]) + pick(["", "+", "-"]) + digits(1 + rand(3)) : "";
  return pick(["", "", "-"]) + integer + fraction + exponent;
};
const string = () => {
  let text = "";
  for (let n = rand(12); n > 0; n--) {
    switch (rand(6)) {
      case 0: text += pick(['\\"', "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t"]); break;
      case 1: text += "\\u" + rand(0x10000).toString(16).padStart(4, "0")[pick(["toString", "toUpperCase"])](); break;
      case 2: text += String.fromCharCode(0x80 + rand(0xff80)); break;
      case 3: text += String.fromCodePoint(0x10000 + rand(0x100000)); break;
      default: text += String.fromCharCode(0x20 + rand(0x5f)).replace(/["\\]/, "x");
    }
  }
  return '"' + text + '"';
};
const key = () => (rand(2) ? string() : JSON.stringify(pick(["a", "b", "__proto__", "0", "1", "10", "01", "-1", "4294967294", "é", ""])));
const value = (depth) => {
  switch (depth > 3 ? 2 + rand(3) : rand(5)) {
    case 0: return "{" + space() + Array.from({ length: rand(6) }, () => key() + space() + ":" + space() + value(depth + 1)).join("," + space()) + space() + "}";
    case 1: return "[" + space() + Array.from({ length: rand(6) }, () => value(depth + 1)).join(space() + "," + space()) + space() + "]";
    case 2: return number();
    case 3: return string();
    default: return pick(["true", "false", "null"]);
  }
};
for (let i = 0; i < 400; i++) console.log(check(space() + value(0) + space()));
"""


def run_both(tmp_path, node):
    script = tmp_path / "parse.js"
    script.write_text(PROGRAM.replace("CASES", json.dumps(CASES)), encoding="utf-8", errors="surrogatepass")
    qv = run_qv("run", str(script), timeout=120)
    peer = subprocess.run([node, str(script)], capture_output=True, timeout=120)
    return qv, peer.stdout.decode("utf-8", errors="surrogatepass")


def test_values_and_errors_are_nodes_and_the_engines(tmp_path, node):
    qv, expected = run_both(tmp_path, node)
    assert qv.returncode == 0, qv.stderr
    got = qv.stdout.splitlines()
    assert not [line for line in got if "differs" in line]
    assert got == expected.splitlines()


def test_nesting_past_the_stack_is_the_engines_range_error(tmp_path):
    script = tmp_path / "deep.js"
    script.write_text("""
const depth = 1e6;
for (const text of ["[".repeat(depth) + "]".repeat(depth), '{"a":'.repeat(depth) + "1" + "}".repeat(depth)]) {
  try { JSON.parse(text); console.log("parsed"); } catch (e) { console.log(e instanceof RangeError, e.message); }
}
""")
    result = run_qv("run", str(script))
    assert (result.returncode, result.stdout) == (0, "true Maximum call stack size exceeded\n" * 2), result.stderr


# Body bytes read as text (of a Response and of a Blob) and as JSON: a byte
# order mark dropped (one), malformed UTF-8 replaced, then JSON.parse's verdict.
BODIES = r"""
const bodies = [
  [0x7b, 0x22, 0x61, 0x22, 0x3a, 0x31, 0x7d], [0xef, 0xbb, 0xbf, 0x5b, 0x31, 0x5d], [0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf, 0x31],
  [0x22, 0xc3, 0xa9, 0x22], [0x22, 0xff, 0x22], [0x22, 0xed, 0xa0, 0x80, 0x22], [0x22, 0xc0, 0xaf, 0x22],
  [0x22, 0xf0, 0x9f, 0x98, 0x80, 0x22], [0x22, 0xf0, 0x9f, 0x98, 0x22], [0x5b, 0x31, 0x2c, 0x5d], [], [0x20, 0x6e, 0x75, 0x6c, 0x6c, 0x20],
];
const show = (text) => Array.from(text, (c) => c.codePointAt(0).toString(16)).join(" ");
for (const bytes of bodies) {
  const text = await new Response(new Uint8Array(bytes)).text();
  const blobText = await new Blob([new Uint8Array(bytes)]).text();
  let json;
  try {
    json = JSON.stringify(await new Request("http://localhost/", { method: "POST", body: new Uint8Array(bytes) }).json());
  } catch (e) {
    json = e.name;
  }
  console.log(`${show(text)} | ${show(blobText)} | ${json}`);
}
"""

# Recorded with bun 1.4.5 and deno 2.9.6 (`bun bodies.mjs`, `deno run bodies.mjs`), which agree.
BODIES_ANSWERS = """\
7b 22 61 22 3a 31 7d | 7b 22 61 22 3a 31 7d | {"a":1}
5b 31 5d | 5b 31 5d | [1]
feff 31 | feff 31 | SyntaxError
22 e9 22 | 22 e9 22 | "é"
22 fffd 22 | 22 fffd 22 | "�"
22 fffd fffd fffd 22 | 22 fffd fffd fffd 22 | "���"
22 fffd fffd 22 | 22 fffd fffd 22 | "��"
22 1f600 22 | 22 1f600 22 | "😀"
22 fffd 22 | 22 fffd 22 | "�"
5b 31 2c 5d | 5b 31 2c 5d | SyntaxError
 |  | SyntaxError
20 6e 75 6c 6c 20 | 20 6e 75 6c 6c 20 | null
"""


def test_body_json_reads_bytes_as_text_then_parses(tmp_path):
    script = tmp_path / "bodies.mjs"
    script.write_text(BODIES)
    result = run_qv("run", str(script))
    assert (result.returncode, result.stdout) == (0, BODIES_ANSWERS), result.stderr
