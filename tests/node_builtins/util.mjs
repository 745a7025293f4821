// util.format and util.inspect on a table of values.
import { print } from "../node_packages/print.mjs";
import util from "node:util";
class Point {
  constructor() {
    this.x = 1;
    this.y = { z: [1, 2, { deep: { deeper: true } }] };
  }
}
class Empty {}
const cyclic = { name: "root" };
cyclic.self = cyclic;
cyclic.list = [cyclic, { back: cyclic }];
const values = [
  1, -0, 1.5, NaN, 10n, "str", "it's", 'say "hi"', true, null, undefined, Symbol("s"),
  [], [1, "a", [2, [3, [4, [5]]]]], new Array(5), [1, , 3], Object.assign([1, 2], { extra: true }),
  {}, { a: 1, "b-c": 2, [Symbol("k")]: 3 }, { nested: { a: { b: { c: { d: 1 } } } } }, Object.create(null),
  new Map([["a", 1], [{ k: 1 }, [2]]]), new Set([1, "two", [3]]), new Map(), new Set(),
  new Uint8Array([1, 2, 3]), new Float64Array(2), new ArrayBuffer(3), new DataView(new ArrayBuffer(2)),
  new Point(), new Empty(), cyclic, function named() {}, () => {}, class Foo {}, class Bar extends Point {}, async function af() {},
  /re+/gi, new Date(0), new Error("boom").message, new Number(3), new String("boxed"), [undefined, null],
  Array.from({ length: 30 }, (_, i) => i), Array.from({ length: 120 }, (_, i) => i), Array.from({ length: 8 }, (_, i) => "item" + i),
  { long: "x".repeat(100), other: "y".repeat(30) }, ["a".repeat(20), "b".repeat(20), "c".repeat(20), "d".repeat(20)],
  Buffer.from("buffer"), new WeakMap(), Promise.resolve(4).constructor.name,
  { get g() { return 1; }, set s(v) {}, get gs() { return 1; }, set gs(v) {} },
];
for (const value of values) print(util.inspect(value));
for (const [value, options] of [[{ a: { b: { c: { d: {} } } } }, { depth: 0 }], [{ a: { b: { c: { d: {} } } } }, { depth: Infinity }], [[1, 2, 3], { maxArrayLength: 1 }], ["long string", { maxStringLength: 4 }], [{ b: 1, a: 2 }, { sorted: true }], [{ a: [1, 2] }, { compact: false }], [{ a: 1, b: 2 }, { breakLength: 3 }]]) {
  print(JSON.stringify(options), util.inspect(value, options));
}
const formats = [["%s %s", "a"], ["%d + %i = %f", "1.5", 2.7, "3.25"], ["%j", { a: [1] }], ["%j", cyclic], ["%o", [1]], ["%O", { a: 1 }], ["100%% %s", "sure"], ["%s", { a: { b: 1 } }], ["%s", [1, [2]]], ["%s", 5n], ["%s", -0], ["%c styled", "color: red"], ["no args"], [1, 2, "three"], ["%x %s", "y"], ["%s", Symbol("sym")], ["%d", 10n], ["%s", new Point()], ["trailing", { a: 1 }, "s"]];
for (const args of formats) print(JSON.stringify(util.format(...args)));
print(util.isDeepStrictEqual({ a: [1, { b: 2 }] }, { a: [1, { b: 2 }] }), util.isDeepStrictEqual([1], ["1"]), util.types.isPromise(Promise.resolve()), util.types.isUint8Array(Buffer.alloc(1)));
const sleep = util.promisify((ms, cb) => setTimeout(() => cb(null, ms * 2), ms));
print(await sleep(1));
const cb = util.callbackify(async (x) => x + 1);
cb(1, (err, value) => print("callbackify", err, value));
function Base() {}
function Derived() {}
util.inherits(Derived, Base);
print(new Derived() instanceof Base, Derived.super_ === Base);
print(JSON.stringify(util.parseArgs({ args: ["-f", "--bar", "b", "pos"], options: { foo: { type: "boolean", short: "f" }, bar: { type: "string" } }, allowPositionals: true })));
