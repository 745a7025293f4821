// The test API as globals of a test run (describe, it, expect, jest, ...),
// each made from its script on first use; assigning one replaces it.
((loadTesting) => {
  "use strict";
  const testGlobals = {
    suite: ["describe", "it", "test", "beforeAll", "afterAll", "beforeEach", "afterEach"],
    expect: ["expect"],
    mocks: ["jest", "vi"],
  };
  for (const [script, names] of Object.entries(testGlobals)) {
    for (const name of names) {
      const define = (value) =>
        Object.defineProperty(globalThis, name, { value, writable: true, configurable: true });
      Object.defineProperty(globalThis, name, {
        configurable: true,
        get: () => (define(loadTesting(script)[name]), globalThis[name]),
        set: define,
      });
    }
  }
});
