// Another file's `only` does not reach here: every test not skipped runs.
import { describe, expect, test } from "bun:test";

test("runs", () => expect(true).toBeTruthy());
test.skip("skipped", () => {
  throw new Error("must not run");
});
test.todo("written later");
describe.skip("skipped block", () => {
  test("inside", () => {
    throw new Error("must not run");
  });
});
test.skipIf(true)("skipped by condition", () => {
  throw new Error("must not run");
});
test.failing("known to fail", () => expect(1).toBe(2));
test.failing("marked failing but passes", () => expect(1).toBe(1));
