// A test past its time-out fails and the next one still runs.
import { expect, test } from "bun:test";

test("waits forever", () => new Promise(() => {}), 100);
test("runs next", () => expect(1).toBe(1));
test("too slow", async () => {
  await new Promise((resolve) => setTimeout(() => resolve(undefined), 300));
}, { timeout: 50 });
test("done callback", (done) => {
  setTimeout(() => {
    expect(2).toBe(2);
    done();
  }, 10);
});
test("done with an error", (done) => {
  setTimeout(() => done(new Error("told to fail")), 10);
});
test("last", () => expect(3).toBe(3));
