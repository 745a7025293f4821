// `only` keeps the other tests of this file from running, and no other file's.
import { describe, expect, test } from "bun:test";

test("not chosen", () => {
  throw new Error("must not run");
});
test.only("chosen", () => expect(1).toBe(1));
describe.only("chosen block", () => {
  test("inside", () => expect(2).toBe(2));
  test.skip("skipped inside", () => {
    throw new Error("must not run");
  });
});
describe("other block", () => {
  test("not chosen either", () => {
    throw new Error("must not run");
  });
});
