// A hono app (routing, a validator, cors() and a header set after next()) and
// an itty-router app behind one fetch handler, served by each runtime alike.
import { Hono } from "hono";
import { cors } from "hono/cors";
import { validator } from "hono/validator";
import { AutoRouter, json, error } from "itty-router";

const hono = new Hono();
hono.use("*", cors({ origin: "https://example.com", exposeHeaders: ["x-timing"] }));
hono.use("*", async (c, next) => {
  await next();
  c.header("x-timing", "done");
});
hono.get("/", (c) => c.text("hello"));
hono.get("/users/:id", (c) => c.json({ id: c.req.param("id"), q: c.req.query("q") ?? null }));
hono.post(
  "/items",
  validator("json", (value, c) => {
    if (typeof value.name !== "string") return c.text("name required", 400);
    return value;
  }),
  (c) => c.json({ created: c.req.valid("json").name }, 201),
);
hono.post("/form", async (c) => {
  const body = await c.req.parseBody();
  return c.json({ a: body.a, file: body.f instanceof File ? [body.f.name, await body.f.text()] : null });
});
hono.get("/cookies", (c) => {
  c.header("set-cookie", "a=1", { append: true });
  c.header("set-cookie", "b=2", { append: true });
  return c.body(null, 204);
});

const itty = AutoRouter({ base: "/itty" });
itty.get("/hi/:name", ({ params }) => ({ hi: params.name }));
itty.post("/echo", async (request) => json({ got: await request.text(), type: request.headers.get("content-type") }));
itty.get("/fail", () => error(418, "teapot"));

export const fetchHandler = (request) =>
  new URL(request.url).pathname.startsWith("/itty") ? itty.fetch(request) : hono.fetch(request);
