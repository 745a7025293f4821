import { createApp, json } from "qv:web";

export const app = createApp();

app.get("/", () => json({ runtime: "ZI Didivur" }));

app.get("/hello/:name", ({ params }) => json({ hello: params.name }));
