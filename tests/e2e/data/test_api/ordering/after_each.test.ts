// An exception in afterEach fails the test it follows; the next tests run.
import { afterEach, describe, expect, test } from "bun:test";

let calls = 0;
describe("block", () => {
  afterEach(() => {
    calls++;
    if (calls === 1) throw new Error("afterEach failed");
  });
  test("first", () => expect(1).toBe(1));
  test("second", () => expect(calls).toBe(1));
  test("third", () => expect(calls).toBe(2));
});
