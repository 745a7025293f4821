// The web side of the HTTP server: requests of QV.serve made into web
// Requests for their handler, and web Responses (of QV.serve or QV.listen
// handlers) sent back. Loaded by the first QV.serve, or by the first Response
// that a QV.listen handler returns.
((natives, load) => {
  "use strict";
  const { headerLinesOf, leaveRequest, makeRequest, outgoingBody, Response } = load("fetch");

  // The host's reply functions, the session's table of web request handlers
  // (listener id → handler) and the reply of a failed handler.
  return ({ webReply, streamPush, streamEnd }, handlers, fail) => {
    // Request id → its Request, from dispatch until the reply is handed over
    // or its stream has ended.
    const exchanges = new Map();
    // Request id → {reader, drained}: a reply whose body streams, and the
    // resolver of its wait for the connection to take what was pushed.
    const replyStreams = new Map();

    const clientGone = () => new DOMException("The client has gone", "AbortError");

    // A request of a web listener: its method, URL (href as serialised, or
    // the text that did not parse), header lines ([lower-case name, value,
    // ...]) and body (a Uint8Array, or null for none).
    const dispatch = (server, id, method, url, parsed, headerLines, bytes) => {
      const request = makeRequest(url, method, bytes, headerLines);
      exchanges.set(id, request);
      let result;
      try {
        const handler = handlers.get(server);
        if (handler === undefined) {
          throw new TypeError(`no request handler: the server of this connection (listener ${server}) is closed`);
        }
        if (!parsed) new URL(url); // throws the parser's error
        result = handler(request);
      } catch (error) {
        exchanges.delete(id);
        return fail(id, error);
      }
      // A Response given at once is sent at once; otherwise once settled.
      const head = method === "HEAD";
      if (result instanceof Response) return sendChecked(id, result, head);
      return Promise.resolve(result).then(
        (response) => sendChecked(id, response, head),
        (error) => {
          exchanges.delete(id);
          return fail(id, error);
        },
      );
    };

    const sendChecked = (id, response, head) => {
      try {
        if (!(response instanceof Response)) throw new TypeError("Handler must return a Response");
        return send(id, response, head);
      } catch (error) {
        exchanges.delete(id);
        return fail(id, error);
      }
    };

    // Hands a Response to the host: its status, headers and body, or, for a
    // body that streams, the body as the stream yields it. The reply to HEAD
    // has the headers that GET would have had and no body.
    const send = (id, response, head) => {
      const { bytes, stream } = outgoingBody(response);
      const status = response.status;
      const headerLines = headerLinesOf(response);
      if (stream === null) {
        exchanges.delete(id);
        webReply(id, status, headerLines, bytes ?? "");
        return;
      }
      if (head) {
        stream.cancel();
        exchanges.delete(id);
        webReply(id, status, headerLines, null);
        streamEnd(id, false);
        return;
      }
      return pump(id, status, headerLines, stream.getReader());
    };

    // The body goes out as the stream yields it, no faster than the
    // connection takes it.
    const pump = async (id, status, headerLines, reader) => {
      const entry = { reader, drained: null };
      replyStreams.set(id, entry);
      webReply(id, status, headerLines, null);
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done || !replyStreams.has(id)) break;
          if (!(value instanceof Uint8Array)) throw new TypeError("A body stream chunk is not a Uint8Array");
          const state = streamPush(id, value);
          if (state < 0) break;
          if (state === 0) await new Promise((resolve) => (entry.drained = resolve));
        }
        replyStreams.delete(id);
        exchanges.delete(id);
        streamEnd(id, false);
      } catch (error) {
        replyStreams.delete(id);
        streamEnd(id, true);
        reader.cancel(error).catch(() => {});
        console.error(error);
      }
    };

    return {
      dispatch,
      // A Response that a QV.listen handler returned.
      send,
      bodyDrained(id) {
        const entry = replyStreams.get(id);
        const resume = entry?.drained;
        if (resume) {
          entry.drained = null;
          resume();
        }
      },
      // The request is over (its reply written or its client gone): a handler
      // still at work sees its signal abort, a streamed body is cancelled.
      finished(id) {
        const request = exchanges.get(id);
        const entry = replyStreams.get(id);
        if (request === undefined && entry === undefined) return;
        exchanges.delete(id);
        replyStreams.delete(id);
        const reason = clientGone();
        if (request !== undefined) leaveRequest(request, reason);
        if (entry !== undefined) {
          entry.reader.cancel(reason).catch(() => {});
          entry.drained?.();
        }
      },
    };
  };
});
