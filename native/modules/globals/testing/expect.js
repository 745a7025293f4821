// expect(value) and its matchers, `.not`, `.resolves` and `.rejects`, the
// asymmetric matchers (expect.any, expect.objectContaining, ...), assertion
// counts and expect.extend. A failed matcher throws an error whose message
// names the matcher and shows expected and received, with a diff for objects.
((natives, load) => {
  "use strict";
  const { format, formatLines, diff, isAsymmetric } = load("testing/format");
  const { equals, matchesSubset, testers } = load("testing/equality");

  // Assertion counts of the running test, for expect.assertions.
  const counts = { calls: 0, expected: undefined, any: false };
  load("testing/suite").observeTests({
    start() {
      counts.calls = 0;
      counts.expected = undefined;
      counts.any = false;
    },
    finish() {
      if (counts.expected !== undefined && counts.calls !== counts.expected) {
        return new AssertionError(
          `expect.assertions(${counts.expected})\n\nExpected ${counts.expected} assertion${counts.expected === 1 ? "" : "s"} to be called but received ${counts.calls} assertion call${counts.calls === 1 ? "" : "s"}.`,
        );
      }
      if (counts.any && counts.calls === 0) {
        return new AssertionError("expect.hasAssertions()\n\nExpected at least one assertion to be called but received none.");
      }
      return undefined;
    },
  });

  // The error of a failed matcher. Its stack leaves out the frames of the
  // test API's own scripts.
  class AssertionError extends Error {
    constructor(message) {
      super(message);
      this.name = "AssertionError";
      if (typeof this.stack === "string") {
        this.stack = this.stack.split("\n").filter((line) => !line.includes("<modules/globals/testing/")).join("\n");
      }
    }
  }
  // Printed as the message alone, as the peers print a failed expectation.
  AssertionError.prototype.toString = function () {
    return this.message;
  };

  const hint = (name, isNot, comment, expectedLabel = "expected", promise = "") =>
    `expect(received)${promise ? "." + promise : ""}${isNot ? ".not" : ""}.${name}(${expectedLabel})` +
    (comment ? ` // ${comment}` : "");

  const isObjectLike = (value) => value !== null && typeof value === "object";

  // Expected and received, with a diff when both print over several lines.
  const compare = (expected, received, isNot) => {
    if (isNot) return `Expected: not ${format(expected)}` + (format(expected) === format(received) ? "" : `\nReceived: ${format(received)}`);
    const a = formatLines(expected), b = formatLines(received);
    if (isObjectLike(expected) && isObjectLike(received) && (a.includes("\n") || b.includes("\n")) && a !== b) return diff(a, b);
    return `Expected: ${format(expected)}\nReceived: ${format(received)}`;
  };

  const isMock = (value) => typeof value === "function" && value._isMockFunction === true;
  const requireMock = (received, name, isNot) => {
    if (!isMock(received)) {
      throw new AssertionError(`${hint(name, isNot)}\n\nMatcher error: received value must be a mock or spy function\n\nReceived has value: ${format(received)}`);
    }
  };
  const requireNumber = (value, what, name, isNot) => {
    if (typeof value !== "number" && typeof value !== "bigint") {
      throw new AssertionError(`${hint(name, isNot)}\n\nMatcher error: ${what} value must be a number or bigint\n\n${what[0].toUpperCase() + what.slice(1)} has value: ${format(value)}`);
    }
  };
  const callList = (calls) => calls.map((args, i) => `${i + 1}: ${args.map((a) => format(a)).join(", ")}`).join("\n");

  // The property at path ("a.b[0]", or a list of keys) of value, as far as it goes.
  const propertyPath = (path) => (Array.isArray(path) ? path : String(path).replace(/\[(\w+)\]/g, ".$1").split(".").filter((p) => p !== ""));

  const thrownBy = (received, fromPromise) => {
    if (fromPromise) return { thrown: true, value: received };
    if (typeof received !== "function") return undefined;
    try {
      received();
    } catch (error) {
      return { thrown: true, value: error };
    }
    return { thrown: false };
  };

  // Each matcher returns { pass, message }, message a function of no
  // arguments that words the failure for the current polarity.
  const matchers = {
    toBe(received, expected) {
      const pass = Object.is(received, expected);
      return {
        pass,
        message: () => {
          let text = `${hint("toBe", this.isNot, "Object.is equality")}\n\n${compare(expected, received, this.isNot)}`;
          if (!pass && !this.isNot && equals(received, expected, true)) text += "\n\nIf it should pass with deep equality, replace \"toBe\" with \"toStrictEqual\"";
          return text;
        },
      };
    },
    toEqual(received, expected) {
      return { pass: equals(received, expected), message: () => `${hint("toEqual", this.isNot)}\n\n${compare(expected, received, this.isNot)}` };
    },
    toStrictEqual(received, expected) {
      return { pass: equals(received, expected, true), message: () => `${hint("toStrictEqual", this.isNot)}\n\n${compare(expected, received, this.isNot)}` };
    },
    toMatchObject(received, expected) {
      if (!isObjectLike(received) || !isObjectLike(expected)) {
        throw new AssertionError(`${hint("toMatchObject", this.isNot)}\n\nMatcher error: received and expected values must be non-null objects\n\nReceived: ${format(received)}\nExpected: ${format(expected)}`);
      }
      return { pass: matchesSubset(received, expected), message: () => `${hint("toMatchObject", this.isNot)}\n\n${compare(expected, received, this.isNot)}` };
    },
    toBeTruthy(received) {
      return { pass: Boolean(received), message: () => `${hint("toBeTruthy", this.isNot, "", "")}\n\nReceived: ${format(received)}` };
    },
    toBeFalsy(received) {
      return { pass: !received, message: () => `${hint("toBeFalsy", this.isNot, "", "")}\n\nReceived: ${format(received)}` };
    },
    toBeNull(received) {
      return { pass: received === null, message: () => `${hint("toBeNull", this.isNot, "", "")}\n\nReceived: ${format(received)}` };
    },
    toBeUndefined(received) {
      return { pass: received === undefined, message: () => `${hint("toBeUndefined", this.isNot, "", "")}\n\nReceived: ${format(received)}` };
    },
    toBeDefined(received) {
      return { pass: received !== undefined, message: () => `${hint("toBeDefined", this.isNot, "", "")}\n\nReceived: ${format(received)}` };
    },
    toBeNaN(received) {
      return { pass: Number.isNaN(received), message: () => `${hint("toBeNaN", this.isNot, "", "")}\n\nReceived: ${format(received)}` };
    },
    toBeCloseTo(received, expected, digits = 2) {
      requireNumber(received, "received", "toBeCloseTo", this.isNot);
      requireNumber(expected, "expected", "toBeCloseTo", this.isNot);
      const bound = 10 ** -digits / 2;
      const difference = Math.abs(expected - received);
      const pass = (received === Infinity && expected === Infinity) || (received === -Infinity && expected === -Infinity) || difference < bound;
      return {
        pass,
        message: () => `${hint("toBeCloseTo", this.isNot, "", "expected, precision")}\n\nExpected: ${this.isNot ? "not " : ""}${format(expected)}\nReceived: ${format(received)}\n\nExpected precision:    ${digits}\nExpected difference: ${this.isNot ? ">=" : "<"} ${bound}\nReceived difference:   ${difference}`,
      };
    },
    toContain(received, expected) {
      if (received === null || received === undefined) {
        throw new AssertionError(`${hint("toContain", this.isNot)}\n\nMatcher error: received value must not be null nor undefined\n\nReceived has value: ${format(received)}`);
      }
      const pass = typeof received === "string" ? received.includes(String(expected)) : Array.from(received).some((item) => item === expected || (Number.isNaN(item) && Number.isNaN(expected)));
      return { pass, message: () => `${hint("toContain", this.isNot)}\n\nExpected ${typeof received === "string" ? "substring" : "value"}: ${this.isNot ? "not " : ""}${format(expected)}\nReceived ${typeof received === "string" ? "string" : "array"}:  ${format(received)}` };
    },
    toContainEqual(received, expected) {
      const pass = Array.from(received).some((item) => equals(item, expected));
      return { pass, message: () => `${hint("toContainEqual", this.isNot)}\n\nExpected value: ${this.isNot ? "not " : ""}${format(expected)}\nReceived array: ${format(received)}` };
    },
    toHaveLength(received, expected) {
      if (received === null || received === undefined || typeof received.length !== "number") {
        throw new AssertionError(`${hint("toHaveLength", this.isNot)}\n\nMatcher error: received value must have a length property whose value must be a number\n\nReceived has value: ${format(received)}`);
      }
      return { pass: received.length === expected, message: () => `${hint("toHaveLength", this.isNot)}\n\nExpected length: ${this.isNot ? "not " : ""}${expected}\nReceived length: ${received.length}\nReceived value: ${format(received)}` };
    },
    toHaveProperty(received, path, ...value) {
      const keys = propertyPath(path);
      let current = received;
      let found = received !== null && received !== undefined;
      for (const key of keys) {
        if (current === null || current === undefined || !(Object(current) instanceof Object) || !(key in Object(current))) {
          found = false;
          break;
        }
        current = current[key];
      }
      const pass = found && (value.length === 0 || equals(current, value[0]));
      return {
        pass,
        message: () => `${hint("toHaveProperty", this.isNot, "", value.length ? "path, value" : "path")}\n\nExpected path: ${format(path)}\n` +
          (value.length ? `Expected value: ${this.isNot ? "not " : ""}${format(value[0])}\n` : "") +
          (found ? `Received value: ${format(current)}` : `Received path: not found\nReceived value: ${format(received)}`),
      };
    },
    toMatch(received, expected) {
      if (typeof received !== "string") {
        throw new AssertionError(`${hint("toMatch", this.isNot)}\n\nMatcher error: received value must be a string\n\nReceived has value: ${format(received)}`);
      }
      const pass = expected instanceof RegExp ? new RegExp(expected.source, expected.flags.replace("g", "")).test(received) : received.includes(String(expected));
      return { pass, message: () => `${hint("toMatch", this.isNot)}\n\nExpected ${expected instanceof RegExp ? "pattern" : "substring"}: ${this.isNot ? "not " : ""}${format(expected)}\nReceived string:    ${format(received)}` };
    },
    toBeInstanceOf(received, expected) {
      if (typeof expected !== "function") {
        throw new AssertionError(`${hint("toBeInstanceOf", this.isNot)}\n\nMatcher error: expected value must be a function\n\nExpected has value: ${format(expected)}`);
      }
      const pass = received instanceof expected;
      const name = (value) => (value === null || value === undefined ? format(value) : Object.getPrototypeOf(Object(value))?.constructor?.name ?? "Object");
      return { pass, message: () => `${hint("toBeInstanceOf", this.isNot)}\n\nExpected constructor: ${this.isNot ? "not " : ""}${expected.name}\nReceived constructor: ${name(received)}` };
    },
    toBeTypeOf(received, expected) {
      return { pass: typeof received === expected, message: () => `${hint("toBeTypeOf", this.isNot)}\n\nExpected type: ${this.isNot ? "not " : ""}${format(expected)}\nReceived type: ${format(typeof received)}` };
    },
    toThrow(received, expected) {
      const outcome = thrownBy(received, this.promise === "rejects");
      if (outcome === undefined) {
        throw new AssertionError(`${hint("toThrow", this.isNot)}\n\nMatcher error: received value must be a function\n\nReceived has value: ${format(received)}`);
      }
      const error = outcome.value;
      const message = isObjectLike(error) && "message" in error ? String(error.message) : String(error);
      let pass = outcome.thrown;
      let label = "";
      if (pass && expected !== undefined) {
        if (typeof expected === "string") {
          pass = message.includes(expected);
          label = `Expected substring: ${this.isNot ? "not " : ""}${format(expected)}\n`;
        } else if (expected instanceof RegExp) {
          pass = expected.test(message);
          label = `Expected pattern: ${this.isNot ? "not " : ""}${format(expected)}\n`;
        } else if (typeof expected === "function") {
          pass = error instanceof expected;
          label = `Expected constructor: ${this.isNot ? "not " : ""}${expected.name}\n`;
        } else if (isAsymmetric(expected)) {
          pass = expected.asymmetricMatch(error);
          label = `Expected asymmetric matcher: ${format(expected)}\n`;
        } else if (isObjectLike(expected)) {
          pass = message === String(expected.message);
          label = `Expected message: ${this.isNot ? "not " : ""}${format(String(expected.message))}\n`;
        }
      }
      return {
        pass,
        message: () => `${hint("toThrow", this.isNot, "", expected === undefined ? "" : "expected")}\n\n${label}` +
          (outcome.thrown ? `Received ${error instanceof Error ? "message" : "value"}: ${error instanceof Error ? format(message) : format(error)}` : "Received function did not throw"),
      };
    },
    toHaveBeenCalled(received) {
      requireMock(received, "toHaveBeenCalled", this.isNot);
      const calls = received.mock.calls;
      return { pass: calls.length > 0, message: () => `${hint("toHaveBeenCalled", this.isNot, "", "")}\n\nExpected number of calls: ${this.isNot ? "0" : ">= 1"}\nReceived number of calls: ${calls.length}` + (calls.length ? `\n\n${callList(calls)}` : "") };
    },
    toHaveBeenCalledTimes(received, expected) {
      requireMock(received, "toHaveBeenCalledTimes", this.isNot);
      const calls = received.mock.calls;
      return { pass: calls.length === expected, message: () => `${hint("toHaveBeenCalledTimes", this.isNot)}\n\nExpected number of calls: ${this.isNot ? "not " : ""}${expected}\nReceived number of calls: ${calls.length}` };
    },
    toHaveBeenCalledWith(received, ...expected) {
      requireMock(received, "toHaveBeenCalledWith", this.isNot);
      const calls = received.mock.calls;
      return { pass: calls.some((args) => equals(args, expected)), message: () => `${hint("toHaveBeenCalledWith", this.isNot, "", "...expected")}\n\nExpected: ${this.isNot ? "not " : ""}${expected.map((a) => format(a)).join(", ")}\nReceived:\n${callList(calls) || "  (no calls)"}\n\nNumber of calls: ${calls.length}` };
    },
    toHaveBeenLastCalledWith(received, ...expected) {
      requireMock(received, "toHaveBeenLastCalledWith", this.isNot);
      const calls = received.mock.calls;
      const last = calls[calls.length - 1];
      return { pass: last !== undefined && equals(last, expected), message: () => `${hint("toHaveBeenLastCalledWith", this.isNot, "", "...expected")}\n\nExpected: ${this.isNot ? "not " : ""}${expected.map((a) => format(a)).join(", ")}\nReceived: ${last ? last.map((a) => format(a)).join(", ") : "(no calls)"}\n\nNumber of calls: ${calls.length}` };
    },
    toHaveBeenNthCalledWith(received, nth, ...expected) {
      requireMock(received, "toHaveBeenNthCalledWith", this.isNot);
      const call = received.mock.calls[nth - 1];
      return { pass: call !== undefined && equals(call, expected), message: () => `${hint("toHaveBeenNthCalledWith", this.isNot, "", "n, ...expected")}\n\nn: ${nth}\nExpected: ${this.isNot ? "not " : ""}${expected.map((a) => format(a)).join(", ")}\nReceived: ${call ? call.map((a) => format(a)).join(", ") : "(no call)"}` };
    },
    toHaveReturned(received) {
      requireMock(received, "toHaveReturned", this.isNot);
      const returns = received.mock.results.filter((r) => r.type === "return");
      return { pass: returns.length > 0, message: () => `${hint("toHaveReturned", this.isNot, "", "")}\n\nExpected number of returns: ${this.isNot ? "0" : ">= 1"}\nReceived number of returns: ${returns.length}` };
    },
    toHaveReturnedTimes(received, expected) {
      requireMock(received, "toHaveReturnedTimes", this.isNot);
      const returns = received.mock.results.filter((r) => r.type === "return");
      return { pass: returns.length === expected, message: () => `${hint("toHaveReturnedTimes", this.isNot)}\n\nExpected number of returns: ${this.isNot ? "not " : ""}${expected}\nReceived number of returns: ${returns.length}` };
    },
    toHaveReturnedWith(received, expected) {
      requireMock(received, "toHaveReturnedWith", this.isNot);
      const returns = received.mock.results.filter((r) => r.type === "return");
      return { pass: returns.some((r) => equals(r.value, expected)), message: () => `${hint("toHaveReturnedWith", this.isNot)}\n\nExpected: ${this.isNot ? "not " : ""}${format(expected)}\nReceived:\n${returns.map((r, i) => `${i + 1}: ${format(r.value)}`).join("\n") || "  (no returns)"}` };
    },
    toHaveLastReturnedWith(received, expected) {
      requireMock(received, "toHaveLastReturnedWith", this.isNot);
      const results = received.mock.results;
      const last = results[results.length - 1];
      return { pass: last?.type === "return" && equals(last.value, expected), message: () => `${hint("toHaveLastReturnedWith", this.isNot)}\n\nExpected: ${this.isNot ? "not " : ""}${format(expected)}\nReceived: ${last ? format(last.value) : "(no returns)"}` };
    },
  };

  const ordering = [
    ["toBeGreaterThan", ">", (a, b) => a > b],
    ["toBeGreaterThanOrEqual", ">=", (a, b) => a >= b],
    ["toBeLessThan", "<", (a, b) => a < b],
    ["toBeLessThanOrEqual", "<=", (a, b) => a <= b],
  ];
  for (const [name, operator, holds] of ordering) {
    matchers[name] = function (received, expected) {
      requireNumber(received, "received", name, this.isNot);
      requireNumber(expected, "expected", name, this.isNot);
      return { pass: holds(received, expected), message: () => `${hint(name, this.isNot)}\n\nExpected:${this.isNot ? " not" : ""} ${operator} ${format(expected)}\nReceived:${this.isNot ? "    " : ""} ${format(received)}` };
    };
  }

  const aliases = {
    toThrowError: "toThrow",
    toBeCalled: "toHaveBeenCalled",
    toBeCalledTimes: "toHaveBeenCalledTimes",
    toBeCalledWith: "toHaveBeenCalledWith",
    lastCalledWith: "toHaveBeenLastCalledWith",
    toHaveBeenLastCalled: "toHaveBeenLastCalledWith",
    nthCalledWith: "toHaveBeenNthCalledWith",
    toReturn: "toHaveReturned",
    toReturnTimes: "toHaveReturnedTimes",
    toReturnWith: "toHaveReturnedWith",
    lastReturnedWith: "toHaveLastReturnedWith",
  };
  for (const [alias, name] of Object.entries(aliases)) matchers[alias] = matchers[name];

  const utils = {
    equals: (a, b) => equals(a, b),
    printReceived: (value) => format(value),
    printExpected: (value) => format(value),
    stringify: (value) => format(value),
    matcherHint: (name, received = "received", expected = "expected") => `expect(${received})${name.startsWith(".") ? "" : "."}${name}(${expected})`,
    diff: (expected, received) => diff(formatLines(expected), formatLines(received)),
  };

  // Runs one matcher for one polarity: returns nothing, or throws.
  const check = (name, matcher, received, args, isNot, promise) => {
    counts.calls++;
    const context = { isNot, promise, equals: (a, b) => equals(a, b), utils };
    const result = matcher.call(context, received, ...args);
    const settle = ({ pass, message }) => {
      if (Boolean(pass) === isNot) {
        const text = typeof message === "function" ? message() : message;
        throw new AssertionError(text ?? `expect(received)${isNot ? ".not" : ""}.${name}()`);
      }
    };
    if (typeof result?.then === "function") return result.then(settle);
    return settle(result);
  };

  // What expect(value) returns: the matchers as methods of a shared
  // prototype, for one value, polarity and promise mode; `.not`, `.resolves`
  // and `.rejects` make the others when they are read.
  class Assertion {
    constructor(received, isNot, promise) {
      this.received = received;
      this.isNot = isNot;
      this.promise = promise;
    }
    get not() {
      return new Assertion(this.received, !this.isNot, this.promise);
    }
    get resolves() {
      return new Assertion(this.received, this.isNot, "resolves");
    }
    get rejects() {
      return new Assertion(this.received, this.isNot, "rejects");
    }
  }

  // Makes matchers[name] a method of every assertion.
  const addMatcher = (name) => {
    Object.defineProperty(Assertion.prototype, name, {
      configurable: true,
      writable: true,
      value: function (...args) {
        const { received, isNot, promise } = this;
        const matcher = matchers[name];
        if (!promise) return check(name, matcher, received, args, isNot, "");
        // resolves/rejects: the matcher applies to the settled value.
        return Promise.resolve(received).then(
          (value) => {
            if (promise === "rejects") throw new AssertionError(`${hint(name, isNot, "", "expected", "rejects")}\n\nReceived promise resolved instead of rejected\nResolved to value: ${format(value)}`);
            return check(name, matcher, value, args, isNot, promise);
          },
          (reason) => {
            if (promise === "resolves") throw new AssertionError(`${hint(name, isNot, "", "expected", "resolves")}\n\nReceived promise rejected instead of resolved\nRejected to value: ${format(reason)}`);
            return check(name, matcher, reason, args, isNot, promise);
          },
        );
      },
    });
  };
  Object.keys(matchers).forEach(addMatcher);

  function expect(received) {
    return new Assertion(received, false, "");
  }

  // Asymmetric matchers: objects with asymmetricMatch(other), which the
  // equality and the formatting recognise.
  class AsymmetricMatcher {
    constructor(sample, inverse = false) {
      this.sample = sample;
      this.inverse = inverse;
      this.$$typeof = Symbol.for("jest.asymmetricMatcher");
    }
    asymmetricMatch(other) {
      return this.inverse !== Boolean(this.matches(other));
    }
    toAsymmetricMatcher() {
      return `${this.inverse ? "Not" : ""}${this.constructor.name}${this.describe()}`;
    }
    describe() {
      return ` ${format(this.sample)}`;
    }
  }
  const primitiveTypes = new Map([[Number, "number"], [String, "string"], [Boolean, "boolean"], [BigInt, "bigint"], [Symbol, "symbol"], [Function, "function"]]);
  class Any extends AsymmetricMatcher {
    constructor(sample) {
      if (sample === undefined) throw new TypeError("any() expects to be passed a constructor function. Please pass one or use anything() to match any object.");
      super(sample);
    }
    matches(other) {
      const type = primitiveTypes.get(this.sample);
      if (type !== undefined && typeof other === type) return true;
      if (this.sample === Object) return typeof other === "object" && other !== null || typeof other === "function";
      return other instanceof this.sample;
    }
    describe() {
      return `<${this.sample.name}>`;
    }
  }
  class Anything extends AsymmetricMatcher {
    matches(other) {
      return other !== null && other !== undefined;
    }
    describe() {
      return "";
    }
  }
  class ObjectContaining extends AsymmetricMatcher {
    matches(other) {
      if (other === null || other === undefined) return false;
      return Object.keys(this.sample).every((key) => key in Object(other) && equals(other[key], this.sample[key]));
    }
  }
  class ArrayContaining extends AsymmetricMatcher {
    matches(other) {
      return Array.isArray(other) && this.sample.every((item) => other.some((candidate) => equals(candidate, item)));
    }
  }
  class StringContaining extends AsymmetricMatcher {
    matches(other) {
      return typeof other === "string" && other.includes(this.sample);
    }
  }
  class StringMatching extends AsymmetricMatcher {
    matches(other) {
      return typeof other === "string" && new RegExp(this.sample).test(other);
    }
  }
  class CloseTo extends AsymmetricMatcher {
    constructor(sample, digits = 2) {
      super(sample);
      this.digits = digits;
    }
    matches(other) {
      if (typeof other !== "number") return false;
      if (other === Infinity && this.sample === Infinity) return true;
      if (other === -Infinity && this.sample === -Infinity) return true;
      return Math.abs(this.sample - other) < 10 ** -this.digits / 2;
    }
  }

  const asymmetric = (inverse) => ({
    objectContaining: (sample) => new ObjectContaining(sample, inverse),
    arrayContaining: (sample) => new ArrayContaining(sample, inverse),
    stringContaining: (sample) => new StringContaining(sample, inverse),
    stringMatching: (sample) => new StringMatching(sample, inverse),
    closeTo: (sample, digits) => Object.assign(new CloseTo(sample, digits), { inverse }),
  });
  Object.assign(expect, asymmetric(false));
  expect.not = asymmetric(true);
  expect.any = (sample) => new Any(sample);
  expect.anything = () => new Anything();
  expect.assertions = (n) => {
    counts.expected = n;
  };
  expect.hasAssertions = () => {
    counts.any = true;
  };
  expect.addEqualityTesters = (list) => testers.push(...list);

  // Custom matchers: each is a matcher method, and an asymmetric matcher
  // under expect and expect.not.
  expect.extend = (added) => {
    for (const [name, matcher] of Object.entries(added)) {
      matchers[name] = matcher;
      addMatcher(name);
      class Custom extends AsymmetricMatcher {
        constructor(args, inverse) {
          super(args, inverse);
          this.args = args;
        }
        matches(other) {
          return matcher.call({ isNot: false, promise: "", equals: (a, b) => equals(a, b), utils }, other, ...this.args).pass;
        }
        toAsymmetricMatcher() {
          return `${this.inverse ? "not." : ""}${name}<${this.args.map((a) => format(a)).join(", ")}>`;
        }
      }
      expect[name] = (...args) => new Custom(args, false);
      expect.not[name] = (...args) => new Custom(args, true);
    }
  };

  return { expect, AssertionError };
});
