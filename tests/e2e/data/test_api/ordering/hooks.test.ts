// Hooks around nested describe blocks: the last test checks their order.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from "bun:test";

const log: string[] = [];
beforeAll(() => log.push("beforeAll"));
afterAll(() => log.push("afterAll"));
beforeEach(() => log.push("beforeEach"));
afterEach(() => log.push("afterEach"));

test("top", () => log.push("top"));
describe("outer", () => {
  beforeAll(() => log.push("outer beforeAll"));
  afterAll(() => log.push("outer afterAll"));
  beforeEach(() => log.push("outer beforeEach"));
  afterEach(() => log.push("outer afterEach"));
  test("first", () => log.push("outer first"));
  describe("inner", () => {
    beforeEach(async () => {
      await Promise.resolve();
      log.push("inner beforeEach");
    });
    afterEach(() => log.push("inner afterEach"));
    test("deep", () => log.push("inner deep"));
  });
  describe.skip("skipped", () => {
    beforeAll(() => log.push("skipped beforeAll"));
    test("never", () => log.push("never"));
  });
  test("last", () => log.push("outer last"));
});
test("order", () => {
  expect(log).toEqual([
    "beforeAll",
    "beforeEach", "top", "afterEach",
    "outer beforeAll",
    "beforeEach", "outer beforeEach", "outer first", "outer afterEach", "afterEach",
    "beforeEach", "outer beforeEach", "inner beforeEach", "inner deep", "inner afterEach", "outer afterEach", "afterEach",
    "beforeEach", "outer beforeEach", "outer last", "outer afterEach", "afterEach",
    "outer afterAll",
    "beforeEach",
  ]);
});
