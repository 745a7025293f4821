// How the test API prints values in its messages: on one line ({"a": 1}),
// or one member a line for a diff (Object { "a": 1, }), and a line diff of
// two such texts.
((natives, load) => {
  "use strict";

  const tagOf = (value) => Object.prototype.toString.call(value).slice(8, -1);
  const constructorName = (value) => {
    const proto = Object.getPrototypeOf(value);
    if (proto === null) return "Object";
    return typeof proto.constructor === "function" && proto.constructor.name ? proto.constructor.name : "Object";
  };

  const key = (name) => (typeof name === "symbol" ? name.toString() : JSON.stringify(name));

  const primitive = (value) => {
    switch (typeof value) {
      case "string": return JSON.stringify(value);
      case "number": return Object.is(value, -0) ? "-0" : String(value);
      case "bigint": return value + "n";
      case "symbol": return value.toString();
      case "function": return `[Function${value.name ? " " + value.name : " anonymous"}]`;
      default: return String(value);
    }
  };

  const isAsymmetric = (value) => value !== null && typeof value === "object" && typeof value.asymmetricMatch === "function";

  // The members of a value as [label, value] pairs, with the brackets around
  // them, or a text for a value printed whole.
  const members = (value) => {
    if (isAsymmetric(value) && typeof value.toAsymmetricMatcher === "function") return value.toAsymmetricMatcher();
    if (value instanceof Date) return Number.isNaN(value.getTime()) ? "Date { NaN }" : value.toISOString();
    if (value instanceof RegExp) return String(value);
    if (value instanceof Error) return `[${value.name}: ${value.message}]`;
    if (typeof value === "function") return primitive(value);
    if (typeof WeakMap === "function" && (value instanceof WeakMap || value instanceof WeakSet)) return constructorName(value) + " {}";
    if (value instanceof Promise) return "Promise {}";
    if (value instanceof Map) {
      return { open: constructorName(value) + " {", close: "}", pairs: [...value].map(([k, v]) => [format(k) + " => ", v]) };
    }
    if (value instanceof Set) return { open: constructorName(value) + " {", close: "}", pairs: [...value].map((v) => ["", v]) };
    if (Array.isArray(value) || ArrayBuffer.isView(value)) {
      const name = Array.isArray(value) ? (constructorName(value) === "Array" ? "" : constructorName(value) + " ") : tagOf(value) + " ";
      return { open: name + "[", close: "]", pairs: Array.from(value, (v) => ["", v]), array: true, name };
    }
    const name = constructorName(value);
    const keys = [...Object.keys(value).sort(), ...Object.getOwnPropertySymbols(value).filter((s) => Object.prototype.propertyIsEnumerable.call(value, s))];
    return { open: (name === "Object" ? "" : name + " ") + "{", close: "}", pairs: keys.map((k) => [key(k) + ": ", value[k]]), name };
  };

  // One line: {"a": 1, "b": [1, 2]}.
  function format(value, seen = []) {
    if (value === null || (typeof value !== "object" && typeof value !== "function")) return primitive(value);
    if (seen.includes(value)) return "[Circular]";
    const shape = members(value);
    if (typeof shape === "string") return shape;
    if (shape.pairs.length === 0) return shape.open + shape.close;
    const inner = shape.pairs.map(([label, v]) => label + format(v, [...seen, value])).join(", ");
    return shape.open + inner + shape.close;
  }

  // One member a line, as a diff compares them.
  function formatLines(value, indent = "", seen = []) {
    if (value === null || (typeof value !== "object" && typeof value !== "function")) return primitive(value);
    if (seen.includes(value)) return "[Circular]";
    const shape = members(value);
    if (typeof shape === "string") return shape;
    const open = shape.array && shape.name === "" ? "Array [" : shape.name === "Object" ? "Object {" : shape.open;
    if (shape.pairs.length === 0) return open + shape.close;
    const inner = indent + "  ";
    const lines = shape.pairs.map(([label, v]) => inner + label + formatLines(v, inner, [...seen, value]) + ",");
    return open + "\n" + lines.join("\n") + "\n" + indent + shape.close;
  }

  // The lines of expected and received with "- " before those only in
  // expected, "+ " before those only in received and "  " before common ones
  // (a longest common subsequence), under a legend of the counts.
  const diff = (expected, received) => {
    const a = expected.split("\n");
    const b = received.split("\n");
    const lengths = Array.from({ length: a.length + 1 }, () => new Array(b.length + 1).fill(0));
    for (let i = a.length - 1; i >= 0; i--) {
      for (let j = b.length - 1; j >= 0; j--) {
        lengths[i][j] = a[i] === b[j] ? lengths[i + 1][j + 1] + 1 : Math.max(lengths[i + 1][j], lengths[i][j + 1]);
      }
    }
    const lines = [];
    let removed = 0, added = 0, i = 0, j = 0;
    while (i < a.length || j < b.length) {
      if (i < a.length && j < b.length && a[i] === b[j]) {
        lines.push("  " + a[i++]);
        j++;
      } else if (i < a.length && (j === b.length || lengths[i + 1][j] >= lengths[i][j + 1])) {
        lines.push("- " + a[i++]);
        removed++;
      } else {
        lines.push("+ " + b[j++]);
        added++;
      }
    }
    return `- Expected  - ${removed}\n+ Received  + ${added}\n\n` + lines.join("\n");
  };

  return { format, formatLines, diff, isAsymmetric };
});
