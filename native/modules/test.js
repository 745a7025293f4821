// The built-in test module: files register tests with `test` (or `describe`,
// `it` and the hooks), and the generated test entry awaits `runTests`, which
// runs them one after another.
//
// A file that only registers top-level tests with `test(name, fn)` runs them
// here. Everything else (describe blocks, hooks, modifiers, time-outs, the
// done callback) is the embedded script "testing/suite", loaded on first
// use, which then takes over the tests registered so far; `expect`, the mocks
// and the fake timers are larger scripts of their own, loaded likewise. A
// test run also makes these globals (see bootstrap.js), sharing the same scripts.

const loadTesting = globalThis[Symbol.for("qv.testing")];

// Top-level tests registered here, in registration order, while the suite is
// not loaded, and all of them while they run here.
const cases = [];
let runningHere = false;

// The suite, loaded now if need be, with the tests registered here handed over.
const suite = () => {
  const loaded = loadTesting("suite");
  if (!runningHere && cases.length > 0) loaded.adopt(cases.splice(0));
  return loaded;
};
const suiteIfLoaded = () => (loadTesting.loaded("suite") ? loadTesting("suite") : undefined);

// A stand-in for a value of a script that loads on first use: calls and
// property reads go to the value. The stand-ins share one handler, which
// finds each one's value through its target.
const resolvers = new Map();
const standInHandler = {
  apply: (target, self, args) => Reflect.apply(resolvers.get(target)(), self, args),
  construct: (target, args) => Reflect.construct(resolvers.get(target)(), args),
  get: (target, key) => resolvers.get(target)()[key],
  set: (target, key, value) => Reflect.set(resolvers.get(target)(), key, value),
  has: (target, key) => key in resolvers.get(target)(),
};
const onFirstUse = (resolve, callable) => {
  const target = callable ? function () {} : {};
  resolvers.set(target, resolve);
  return new Proxy(target, standInHandler);
};

// `test(name, fn)` at the top level registers here; any other form, and
// every modifier (test.skip, test.each, ...), is the suite's.
function registerTest(name, fn, options) {
  const plain = typeof fn === "function" && fn.length === 0 && arguments.length <= 2;
  if (!runningHere && (!plain || suiteIfLoaded())) return suite().test(name, fn, options);
  if (typeof fn !== "function") throw new TypeError("test expects a function");
  cases.push({ name, fn });
}
resolvers.set(registerTest, () => suite().test);
export const test = new Proxy(registerTest, {
  ...standInHandler,
  apply: (target, self, args) => Reflect.apply(registerTest, self, args),
});
export const it = test;

export function equal(actual, expected) {
  if (!Object.is(actual, expected)) {
    throw new Error("Expected " + String(expected) + ", received " + String(actual));
  }
}

export function assert(value, message) {
  if (!value) throw new Error(message === undefined ? "Assertion failed" : message);
}

// Runs the tests registered here, with the suite's per-test checks once it is
// loaded (expect.assertions); the counts of those run and those failed.
async function runHere() {
  runningHere = true;
  let failed = 0;
  // Indexing (rather than iterating a snapshot) also runs tests that a running
  // test registers; they count in the total.
  for (let i = 0; i < cases.length; i++) {
    const { name, fn } = cases[i];
    suiteIfLoaded()?.startTest();
    try {
      await fn();
      const problem = suiteIfLoaded()?.finishTest(true);
      if (problem) throw problem;
      console.log("  pass", name);
    } catch (error) {
      failed++;
      console.error("  fail", name, String(error), error?.stack ?? "");
    }
  }
  return { ran: cases.length, failed };
}

export async function runTests() {
  const counts = suiteIfLoaded() ? await suite().run() : cases.length > 0 ? await runHere() : undefined;
  if (counts === undefined) throw new Error("No tests registered with qv:test");
  if (counts.failed > 0) throw new Error(counts.failed + " of " + counts.ran + " tests failed");
}

export const describe = onFirstUse(() => suite().describe, true);
export const beforeAll = (fn, options) => suite().beforeAll(fn, options);
export const afterAll = (fn, options) => suite().afterAll(fn, options);
export const beforeEach = (fn, options) => suite().beforeEach(fn, options);
export const afterEach = (fn, options) => suite().afterEach(fn, options);
export const expect = onFirstUse(() => loadTesting("expect").expect, true);
export const mock = onFirstUse(() => loadTesting("mocks").fn, true);
export const fn = mock;
export const spyOn = onFirstUse(() => loadTesting("mocks").spyOn, true);
export const jest = onFirstUse(() => loadTesting("mocks").jest, false);
export const vi = onFirstUse(() => loadTesting("mocks").vi, false);
