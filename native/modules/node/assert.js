// node:assert and node:assert/strict — assertions with Node's AssertionError
// and deep equality.
((natives, require) => {
  "use strict";
  const { inspect } = require("util");

  class AssertionError extends Error {
    constructor(options) {
      const { message, actual, expected, operator, stackStartFn } = options;
      super(message !== undefined ? String(message) : `${inspect(actual).split("\n")[0]} ${operator} ${inspect(expected).split("\n")[0]}`);
      this.generatedMessage = message === undefined;
      this.code = "ERR_ASSERTION";
      this.actual = actual;
      this.expected = expected;
      this.operator = operator;
      if (stackStartFn && Error.captureStackTrace) Error.captureStackTrace(this, stackStartFn);
    }
    get name() {
      return "AssertionError";
    }
    toString() {
      return `${this.name} [${this.code}]: ${this.message}`;
    }
  }

  const typedArrayTag = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag).get;

  function deepEqual(a, b, strict, memo) {
    if (strict ? Object.is(a, b) : a == b || (Number.isNaN(a) && Number.isNaN(b))) return true;
    if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) {
      return false;
    }
    if (strict && Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
    const tagA = Object.prototype.toString.call(a);
    if (tagA !== Object.prototype.toString.call(b)) return false;
    if (Array.isArray(a) !== Array.isArray(b)) return false;
    if (a instanceof Date) {
      if (a.getTime() !== b.getTime()) return false;
    } else if (a instanceof RegExp) {
      if (String(a) !== String(b) || a.lastIndex !== b.lastIndex) return false;
    } else if (a instanceof Error) {
      if (a.message !== b.message || a.name !== b.name) return false;
    } else if (ArrayBuffer.isView(a)) {
      if (typedArrayTag.call(a) !== typedArrayTag.call(b) || a.byteLength !== b.byteLength) return false;
      const x = new Uint8Array(a.buffer, a.byteOffset, a.byteLength);
      const y = new Uint8Array(b.buffer, b.byteOffset, b.byteLength);
      if (!strict && typedArrayTag.call(a)?.startsWith("Float")) {
        for (let i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
      } else {
        for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
      }
    } else if (a instanceof Number || a instanceof String || a instanceof Boolean) {
      if (!Object.is(a.valueOf(), b.valueOf())) return false;
    }
    memo ??= { a: new Map(), b: new Map(), position: 0 };
    const seenA = memo.a.get(a);
    if (seenA !== undefined && seenA === memo.b.get(b)) return true;
    memo.position++;
    memo.a.set(a, memo.position);
    memo.b.set(b, memo.position);
    const keysOf = (o) => {
      const keys = Object.keys(o);
      if (strict) for (const s of Object.getOwnPropertySymbols(o)) if (Object.prototype.propertyIsEnumerable.call(o, s)) keys.push(s);
      return keys;
    };
    const keysA = keysOf(a);
    const keysB = keysOf(b);
    if (keysA.length !== keysB.length) return false;
    for (const key of keysA) {
      if (!Object.prototype.propertyIsEnumerable.call(b, key)) return false;
      if (!deepEqual(a[key], b[key], strict, memo)) return false;
    }
    if (a instanceof Set) {
      if (a.size !== b.size) return false;
      outer: for (const item of a) {
        if (b.has(item)) continue;
        if (typeof item !== "object" || item === null) {
          if (strict) return false;
          for (const other of b) if (deepEqual(item, other, strict, memo)) continue outer;
          return false;
        }
        for (const other of b) if (deepEqual(item, other, strict, memo)) continue outer;
        return false;
      }
    } else if (a instanceof Map) {
      if (a.size !== b.size) return false;
      outer: for (const [key, value] of a) {
        if (b.has(key)) {
          if (!deepEqual(value, b.get(key), strict, memo)) return false;
          continue;
        }
        for (const [otherKey, otherValue] of b) {
          if (deepEqual(key, otherKey, strict, memo) && deepEqual(value, otherValue, strict, memo)) continue outer;
        }
        return false;
      }
    }
    memo.a.delete(a);
    memo.b.delete(b);
    return true;
  }

  const fail = (options) => {
    if (options.message instanceof Error) throw options.message;
    throw new AssertionError(options);
  };
  const diffMessage = (prefix, actual, expected) => `${prefix}\n\n${inspect(actual)}\n\nshould equal\n\n${inspect(expected)}`;

  const innerOk = (fn, argLength, value, message) => {
    if (!value) {
      if (argLength === 0) message = "No value argument passed to `assert.ok()`";
      fail({ message: message ?? "The expression evaluated to a falsy value:\n\n  assert(" + inspect(value) + ")\n", actual: value, expected: true, operator: "==", stackStartFn: fn });
    }
  };

  const matchesExpected = (actual, expected, fn, message) => {
    if (expected === undefined) return;
    if (typeof expected === "function") {
      if (expected.prototype !== undefined && actual instanceof expected) return;
      if (Error.isPrototypeOf(expected) || expected === Error) fail({ message: message ?? `The error is expected to be an instance of "${expected.name}". Received "${actual?.constructor?.name}"`, actual, expected, operator: fn.name, stackStartFn: fn });
      if (expected.call({}, actual) === true) return;
      fail({ message: message ?? `The ${fn.name === "rejects" ? "rejection" : "error"} validation function is expected to return "true". Received false`, actual, expected, operator: fn.name, stackStartFn: fn });
    }
    if (expected instanceof RegExp) {
      if (expected.test(String(actual))) return;
      fail({ message: message ?? `The input did not match the regular expression ${expected}. Input:\n\n${inspect(String(actual))}\n`, actual, expected, operator: fn.name, stackStartFn: fn });
    }
    if (typeof expected === "object" && expected !== null) {
      for (const key of Object.keys(expected)) {
        const want = expected[key];
        const got = actual?.[key];
        if (want instanceof RegExp && typeof got === "string" ? want.test(got) : deepEqual(got, want, true)) continue;
        fail({ message: message ?? `Expected values to be strictly deep-equal:\n+ actual - expected\n\n  Comparison {\n+   ${key}: ${inspect(got)}\n-   ${key}: ${inspect(want)}\n  }`, actual, expected, operator: fn.name, stackStartFn: fn });
      }
    }
  };

  function makeAssert(strict) {
    const assert = (...args) => innerOk(assert, args.length, ...args);
    Object.assign(assert, {
      AssertionError,
      ok: (...args) => innerOk(assert.ok, args.length, ...args),
      fail(message = "Failed") {
        if (message instanceof Error) throw message;
        throw new AssertionError({ message, operator: "fail", stackStartFn: assert.fail });
      },
      equal(actual, expected, message) {
        if (strict ? !Object.is(actual, expected) : !(actual == expected || (Number.isNaN(actual) && Number.isNaN(expected)))) {
          fail({ message: message ?? (strict ? `Expected values to be strictly equal:\n\n${inspect(actual)} !== ${inspect(expected)}\n` : `${inspect(actual)} == ${inspect(expected)}`), actual, expected, operator: strict ? "strictEqual" : "==", stackStartFn: assert.equal });
        }
      },
      notEqual(actual, expected, message) {
        if (strict ? Object.is(actual, expected) : actual == expected || (Number.isNaN(actual) && Number.isNaN(expected))) {
          fail({ message: message ?? (strict ? `Expected "actual" to be strictly unequal to: ${inspect(expected)}` : `${inspect(actual)} != ${inspect(expected)}`), actual, expected, operator: strict ? "notStrictEqual" : "!=", stackStartFn: assert.notEqual });
        }
      },
      strictEqual(actual, expected, message) {
        if (!Object.is(actual, expected)) fail({ message: message ?? `Expected values to be strictly equal:\n\n${inspect(actual)} !== ${inspect(expected)}\n`, actual, expected, operator: "strictEqual", stackStartFn: assert.strictEqual });
      },
      notStrictEqual(actual, expected, message) {
        if (Object.is(actual, expected)) fail({ message: message ?? `Expected "actual" to be strictly unequal to: ${inspect(expected)}`, actual, expected, operator: "notStrictEqual", stackStartFn: assert.notStrictEqual });
      },
      deepEqual(actual, expected, message) {
        if (!deepEqual(actual, expected, strict)) fail({ message: message ?? diffMessage(strict ? "Expected values to be strictly deep-equal:" : "Expected values to be loosely deep-equal:", actual, expected), actual, expected, operator: strict ? "deepStrictEqual" : "deepEqual", stackStartFn: assert.deepEqual });
      },
      notDeepEqual(actual, expected, message) {
        if (deepEqual(actual, expected, strict)) fail({ message: message ?? `Expected "actual" not to be ${strict ? "strictly" : "loosely"} deep-equal to: ${inspect(expected)}`, actual, expected, operator: strict ? "notDeepStrictEqual" : "notDeepEqual", stackStartFn: assert.notDeepEqual });
      },
      deepStrictEqual(actual, expected, message) {
        if (!deepEqual(actual, expected, true)) fail({ message: message ?? diffMessage("Expected values to be strictly deep-equal:", actual, expected), actual, expected, operator: "deepStrictEqual", stackStartFn: assert.deepStrictEqual });
      },
      notDeepStrictEqual(actual, expected, message) {
        if (deepEqual(actual, expected, true)) fail({ message: message ?? `Expected "actual" not to be strictly deep-equal to: ${inspect(expected)}`, actual, expected, operator: "notDeepStrictEqual", stackStartFn: assert.notDeepStrictEqual });
      },
      throws(fn, expected, message) {
        if (typeof expected === "string") {
          message = expected;
          expected = undefined;
        }
        try {
          fn();
        } catch (error) {
          matchesExpected(error, expected, assert.throws, message);
          return;
        }
        fail({ message: `Missing expected exception${expected?.name ? ` (${expected.name})` : ""}${message ? `: ${message}` : "."}`, actual: undefined, expected, operator: "throws", stackStartFn: assert.throws });
      },
      doesNotThrow(fn, expected, message) {
        try {
          fn();
        } catch (error) {
          fail({ message: `Got unwanted exception${typeof expected === "string" ? `: ${expected}` : message ? `: ${message}` : "."}\nActual message: "${error?.message}"`, actual: error, expected, operator: "doesNotThrow", stackStartFn: assert.doesNotThrow });
        }
      },
      async rejects(promiseFn, expected, message) {
        if (typeof expected === "string") {
          message = expected;
          expected = undefined;
        }
        try {
          await (typeof promiseFn === "function" ? promiseFn() : promiseFn);
        } catch (error) {
          matchesExpected(error, expected, assert.rejects, message);
          return;
        }
        fail({ message: `Missing expected rejection${expected?.name ? ` (${expected.name})` : ""}${message ? `: ${message}` : "."}`, actual: undefined, expected, operator: "rejects", stackStartFn: assert.rejects });
      },
      async doesNotReject(promiseFn, expected, message) {
        try {
          await (typeof promiseFn === "function" ? promiseFn() : promiseFn);
        } catch (error) {
          fail({ message: `Got unwanted rejection.\nActual message: "${error?.message}"`, actual: error, expected, operator: "doesNotReject", stackStartFn: assert.doesNotReject });
        }
      },
      ifError(value) {
        if (value !== null && value !== undefined) {
          if (value instanceof Error) throw value;
          fail({ message: `ifError got unwanted exception: ${inspect(value)}`, actual: value, expected: null, operator: "ifError", stackStartFn: assert.ifError });
        }
      },
      match(string, regexp, message) {
        if (!regexp.test(string)) fail({ message: message ?? `The input did not match the regular expression ${regexp}. Input:\n\n${inspect(string)}\n`, actual: string, expected: regexp, operator: "match", stackStartFn: assert.match });
      },
      doesNotMatch(string, regexp, message) {
        if (regexp.test(string)) fail({ message: message ?? `The input was expected to not match the regular expression ${regexp}. Input:\n\n${inspect(string)}\n`, actual: string, expected: regexp, operator: "doesNotMatch", stackStartFn: assert.doesNotMatch });
      },
    });
    if (strict) {
      assert.equal = assert.strictEqual;
      assert.notEqual = assert.notStrictEqual;
      assert.deepEqual = assert.deepStrictEqual;
      assert.notDeepEqual = assert.notDeepStrictEqual;
    }
    return assert;
  }

  const assert = makeAssert(false);
  assert.strict = makeAssert(true);
  assert.strict.strict = assert.strict;
  assert._deepEqual = deepEqual;
  return assert;
});
