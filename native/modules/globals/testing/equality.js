// Deep equality as the matchers use it: `equals` for toEqual (members whose
// value is undefined count as absent, holes as undefined, and the prototype
// is not compared) and, strict, for toStrictEqual; `matchesSubset` for
// toMatchObject. An asymmetric matcher on either side decides for itself.
((natives, load) => {
  "use strict";
  const { isAsymmetric } = load("testing/format");

  const tagOf = (value) => Object.prototype.toString.call(value);
  const hasOwn = (value, key) => Object.prototype.hasOwnProperty.call(value, key);

  // The own enumerable keys of a value, symbols included; without strict,
  // those whose value is undefined are left out.
  const keysOf = (value, strict) => {
    const keys = Object.keys(value).concat(
      Object.getOwnPropertySymbols(value).filter((s) => Object.prototype.propertyIsEnumerable.call(value, s)),
    );
    return strict ? keys : keys.filter((k) => value[k] !== undefined);
  };

  const asymmetric = (a, b) => {
    const left = isAsymmetric(a), right = isAsymmetric(b);
    if (left && right) return undefined;
    if (left) return Boolean(a.asymmetricMatch(b));
    if (right) return Boolean(b.asymmetricMatch(a));
    return undefined;
  };

  // Custom testers (expect.addEqualityTesters): the first that answers decides.
  const testers = [];

  function equals(a, b, strict = false, seenA = [], seenB = []) {
    const decided = asymmetric(a, b);
    if (decided !== undefined) return decided;
    for (const tester of testers) {
      const answer = tester.call({ equals: (x, y) => equals(x, y, strict) }, a, b, testers);
      if (answer !== undefined) return answer;
    }
    if (a instanceof Error && b instanceof Error) {
      return a.message === b.message && (!strict || (a.name === b.name && Object.getPrototypeOf(a) === Object.getPrototypeOf(b)));
    }
    if (Object.is(a, b)) return true;
    const tag = tagOf(a);
    if (tag !== tagOf(b)) return false;
    if (a === null || b === null || typeof a !== "object" || typeof b !== "object") {
      if (typeof a !== typeof b || typeof a !== "object") return false;
    }
    switch (tag) {
      case "[object Boolean]":
      case "[object String]":
      case "[object Number]":
        return Object.is(a.valueOf(), b.valueOf());
      case "[object Date]":
        return Object.is(+a, +b);
      case "[object RegExp]":
        return a.source === b.source && a.flags === b.flags;
    }
    if (typeof a !== "object" || typeof b !== "object") return false;
    const depth = seenA.indexOf(a);
    if (depth !== -1) return seenB[depth] === b;
    if (strict && Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
    seenA = [...seenA, a];
    seenB = [...seenB, b];

    if (a instanceof Map || a instanceof Set) {
      if (!(b instanceof Map || b instanceof Set) || a.size !== b.size) return false;
      if (a instanceof Set) {
        for (const value of a) {
          if (!b.has(value) && ![...b].some((other) => equals(value, other, strict, seenA, seenB))) return false;
        }
        return true;
      }
      for (const [key, value] of a) {
        if (b.has(key)) {
          if (!equals(value, b.get(key), strict, seenA, seenB)) return false;
        } else if (![...b].some(([k, v]) => equals(key, k, strict, seenA, seenB) && equals(value, v, strict, seenA, seenB))) {
          return false;
        }
      }
      return true;
    }
    if (ArrayBuffer.isView(a) || a instanceof ArrayBuffer) {
      const x = a instanceof ArrayBuffer ? new Uint8Array(a) : a;
      const y = b instanceof ArrayBuffer ? new Uint8Array(b) : b;
      if (x.length !== y.length || x.constructor !== y.constructor) return false;
      for (let i = 0; i < x.length; i++) if (!Object.is(x[i], y[i])) return false;
      return true;
    }
    if (Array.isArray(a)) {
      if (a.length !== b.length) return false;
      for (let i = 0; i < a.length; i++) {
        if (strict && hasOwn(a, i) !== hasOwn(b, i)) return false;
        if (!equals(a[i], b[i], strict, seenA, seenB)) return false;
      }
    }
    const aKeys = keysOf(a, strict).filter((k) => !Array.isArray(a) || !/^\d+$/.test(String(k)));
    const bKeys = keysOf(b, strict).filter((k) => !Array.isArray(b) || !/^\d+$/.test(String(k)));
    if (aKeys.length !== bKeys.length) return false;
    for (const k of aKeys) {
      if (!hasOwn(b, k) && !(strict === false && b[k] === undefined && a[k] === undefined)) return false;
      if (!equals(a[k], b[k], strict, seenA, seenB)) return false;
    }
    return true;
  }

  // Whether object has every member of subset, recursively; arrays match
  // element by element and must be as long.
  function matchesSubset(object, subset, seen = new WeakSet()) {
    const decided = asymmetric(subset, object);
    if (decided !== undefined) return decided;
    if (Array.isArray(subset)) {
      return Array.isArray(object) && object.length === subset.length &&
        subset.every((item, i) => matchesSubset(object[i], item, seen));
    }
    if (subset instanceof Date || subset instanceof RegExp || subset instanceof Map || subset instanceof Set ||
        subset === null || typeof subset !== "object" || ArrayBuffer.isView(subset)) {
      return equals(object, subset);
    }
    if (object === null || typeof object !== "object") return false;
    if (seen.has(subset)) return true;
    seen.add(subset);
    return keysOf(subset, true).every((k) =>
      (k in object || (subset[k] === undefined && hasOwn(object, k))) && matchesSubset(object[k], subset[k], seen));
  }

  return { equals, matchesSubset, testers };
});
