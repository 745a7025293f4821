// Tests made by `each`, from arrays, objects and tagged templates.
import { describe, expect, test } from "bun:test";

test.each([
  [1, 1, 2],
  [2, 3, 5],
])("add(%i, %i) = %i", (a, b, sum) => expect(a + b).toBe(sum));

test.each([{ word: "a", n: 1 }, { word: "bb", n: 2 }])("length of $word is $n", ({ word, n }) => {
  expect(word.length).toBe(n);
});

test.each`
  a    | b    | expected
  ${1} | ${1} | ${2}
  ${2} | ${2} | ${4}
  ${3} | ${4} | ${8}
`("template $a + $b = $expected", ({ a, b, expected }) => {
  expect(a + b).toBe(expected);
});

describe.each(["x", "y"])("block %s", (letter) => {
  test("is one letter", () => expect(letter).toHaveLength(1));
});

test.each([["one", { a: 1 }], ["two", [2]]])("row %# names %s and %j", (name, value) => {
  expect(typeof name).toBe("string");
  expect(value).toBeDefined();
});
