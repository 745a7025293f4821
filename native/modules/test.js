// The built-in test module: files register tests with `test`, and the generated
// test entry awaits `runTests`, which runs them one after another.

// Registered tests in registration order; each file runs in a fresh engine,
// so the list starts empty for every file.
const cases = [];

export function test(name, fn) {
  if (typeof fn !== "function") throw new TypeError("test expects a function");
  cases.push({ name, fn });
}

export function equal(actual, expected) {
  if (!Object.is(actual, expected)) {
    throw new Error("Expected " + String(expected) + ", received " + String(actual));
  }
}

export function assert(value, message) {
  if (!value) throw new Error(message === undefined ? "Assertion failed" : message);
}

export async function runTests() {
  if (cases.length === 0) throw new Error("No tests registered with qv:test");
  let failed = 0;
  // Indexing (rather than iterating a snapshot) also runs tests that a running
  // test registers; they count in the total.
  for (let i = 0; i < cases.length; i++) {
    const { name, fn } = cases[i];
    try {
      await fn();
      console.log("  pass", name);
    } catch (error) {
      failed++;
      console.error("  fail", name, String(error), error?.stack ?? "");
    }
  }
  if (failed > 0) throw new Error(failed + " of " + cases.length + " tests failed");
}
