// The built-in test module: files register tests with `test` (or `describe`,
// `it` and the hooks), and the generated test entry awaits `runTests`, which
// runs them one after another. The registry and the runner are the embedded
// script "testing/suite"; `expect`, the mocks and the fake timers are larger
// scripts of their own, loaded the first time a file uses one of them. A
// test run also makes these globals (see host.js), sharing the same scripts.

const load = globalThis[Symbol.for("qv.testing")];
const suite = load("suite");

export const { test, it, describe, beforeAll, afterAll, beforeEach, afterEach } = suite;

export function equal(actual, expected) {
  if (!Object.is(actual, expected)) {
    throw new Error("Expected " + String(expected) + ", received " + String(actual));
  }
}

export function assert(value, message) {
  if (!value) throw new Error(message === undefined ? "Assertion failed" : message);
}

export async function runTests() {
  const counts = await suite.run();
  if (counts === undefined) throw new Error("No tests registered with qv:test");
  if (counts.failed > 0) throw new Error(counts.failed + " of " + counts.ran + " tests failed");
}

// A stand-in for an export of a script that loads on first use: calls and
// property reads go to the script's value.
const onFirstUse = (script, name, callable) => {
  const target = () => load(script)[name];
  return new Proxy(callable ? function () {} : {}, {
    apply: (unused, self, args) => Reflect.apply(target(), self, args),
    construct: (unused, args) => Reflect.construct(target(), args),
    get: (unused, key) => target()[key],
    set: (unused, key, value) => Reflect.set(target(), key, value),
    has: (unused, key) => key in target(),
  });
};

export const expect = onFirstUse("expect", "expect", true);
export const mock = onFirstUse("mocks", "fn", true);
export const fn = mock;
export const spyOn = onFirstUse("mocks", "spyOn", true);
export const jest = onFirstUse("mocks", "jest", false);
export const vi = onFirstUse("mocks", "vi", false);
