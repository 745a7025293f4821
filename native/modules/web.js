// Reply builders and a small router over QV.listen.

export function text(body, status = 200) {
  return {
    status,
    headers: { "Content-Type": "text/plain; charset=utf-8" },
    body: String(body),
  };
}

export function json(value, status = 200) {
  return {
    status,
    headers: { "Content-Type": "application/json; charset=utf-8" },
    body: JSON.stringify(value),
  };
}

// The parameters of route for the request segments, or null when it does not
// match. A malformed escape in a parameter throws URIError.
function match(route, segments) {
  const params = Object.create(null);
  for (let i = 0; i < route.parts.length; i++) {
    const part = route.parts[i];
    const segment = segments[i];
    if (part.startsWith(":") && segment !== "") {
      params[part.slice(1)] = decodeURIComponent(segment);
    } else if (part !== segment) {
      return null;
    }
  }
  return params;
}

export function createApp() {
  const routes = [];

  const app = {
    on(method, path, handler) {
      if (typeof path !== "string" || !path.startsWith("/") || typeof handler !== "function") {
        throw new TypeError("Expected a route path starting with / and a handler function");
      }
      routes.push({ method: method.toUpperCase(), parts: path.split("/"), handler });
      return app;
    },
    get(path, handler) {
      return app.on("GET", path, handler);
    },
    post(path, handler) {
      return app.on("POST", path, handler);
    },
    async handle(request) {
      const segments = request.path.split("/");
      const method = request.method.toUpperCase();
      for (const route of routes) {
        if (route.method !== method || route.parts.length !== segments.length) continue;
        let params;
        try {
          params = match(route, segments);
        } catch (error) {
          if (error instanceof URIError) return text("Invalid path encoding", 400);
          throw error;
        }
        if (params === null) continue;
        return route.handler({ headers: {}, query: {}, body: "", ...request, params });
      }
      return text("Not found", 404);
    },
    listen(options) {
      const hostname = options?.hostname === undefined ? "127.0.0.1" : options.hostname;
      const port = options?.port === undefined ? 3000 : options.port;
      return QV.listen(hostname, port, app.handle);
    },
  };
  return app;
}
