import { equal, test } from "qv:test";
import { app } from "./app";

test("greets a visitor by name", async () => {
  const reply = await app.handle({ method: "GET", path: "/hello/Velna" });
  equal(reply.status, 200);
  equal(JSON.parse(reply.body).hello, "Velna");
});
