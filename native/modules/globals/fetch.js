// The fetch, Headers, Request and Response globals, after the Fetch Standard
// with the reading that server-side runtimes share: no forbidden header
// names, no CORS, no cookies, no cache. Bodies are whole byte buffers, not
// streams. The host makes the requests (libcurl, on a thread of its own).
((natives, load) => {
  "use strict";
  const { fetchStart, fetchAbort, utf8Encode, utf8Decode } = natives;
  const { usv, byteString, requireArguments, isObject, bufferSourceBytes, finishClass } = load("webidl");
  const { AbortSignal, addAbortAlgorithm, detachSignal } = load("events");
  const { URL, URLSearchParams } = load("url");

  const tokenPattern = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
  const httpWhitespace = /^[\t\n\r ]+|[\t\n\r ]+$/g;
  const decodeText = (bytes) => utf8Decode(bytes, true, false)[0];

  // ---- Headers ----

  const normalizeValue = (value) => {
    const text = byteString(value).replace(httpWhitespace, "");
    if (/[\0\r\n]/.test(text)) throw new TypeError(`Invalid header value: ${JSON.stringify(text)}`);
    return text;
  };
  const checkName = (name) => {
    const text = byteString(name);
    if (!tokenPattern.test(text)) throw new TypeError(`Invalid header name: ${JSON.stringify(text)}`);
    return text.toLowerCase();
  };

  let headerList, setGuard, appendReceived;

  class Headers {
    #list = []; // [[lower-case name, value], ...] in the order added
    #guard = "none"; // "immutable" for the headers of a fetched response

    constructor(init = undefined) {
      if (init !== undefined) this.#fill(init);
    }

    static {
      headerList = (headers) => headers.#list;
      setGuard = (headers, guard) => {
        headers.#guard = guard;
        return headers;
      };
      // A received header line, already split and trimmed by the host (its
      // bytes as Latin-1 code units); one whose name is not a token is left out.
      appendReceived = (headers, name, value) => {
        if (tokenPattern.test(name)) headers.#list.push([name.toLowerCase(), value]);
      };
    }

    #fill(init) {
      if (!isObject(init)) throw new TypeError("Headers: init must be an object");
      const iterator = init[Symbol.iterator];
      if (iterator !== undefined && iterator !== null) {
        for (const pair of init) {
          if (!isObject(pair)) throw new TypeError("Headers: each pair must be an iterable");
          const items = [...pair];
          if (items.length !== 2) throw new TypeError("Headers: each pair must have exactly two items");
          this.append(items[0], items[1]);
        }
      } else {
        for (const key of Reflect.ownKeys(init)) {
          const descriptor = Reflect.getOwnPropertyDescriptor(init, key);
          if (descriptor === undefined || !descriptor.enumerable) continue;
          if (typeof key !== "string") throw new TypeError("Headers: header names must be strings");
          this.append(key, init[key]);
        }
      }
    }

    #mutable() {
      if (this.#guard === "immutable") throw new TypeError("Headers are immutable");
    }

    append(name, value) {
      requireArguments(arguments.length, 2, "Headers.append");
      const key = checkName(name);
      const text = normalizeValue(value);
      this.#mutable();
      this.#list.push([key, text]);
    }

    delete(name) {
      requireArguments(arguments.length, 1, "Headers.delete");
      const key = checkName(name);
      this.#mutable();
      this.#list = this.#list.filter(([n]) => n !== key);
    }

    get(name) {
      requireArguments(arguments.length, 1, "Headers.get");
      const key = checkName(name);
      const values = this.#list.filter(([n]) => n === key).map(([, v]) => v);
      return values.length === 0 ? null : values.join(", ");
    }

    getSetCookie() {
      return this.#list.filter(([n]) => n === "set-cookie").map(([, v]) => v);
    }

    has(name) {
      requireArguments(arguments.length, 1, "Headers.has");
      const key = checkName(name);
      return this.#list.some(([n]) => n === key);
    }

    set(name, value) {
      requireArguments(arguments.length, 2, "Headers.set");
      const key = checkName(name);
      const text = normalizeValue(value);
      this.#mutable();
      const index = this.#list.findIndex(([n]) => n === key);
      if (index < 0) {
        this.#list.push([key, text]);
      } else {
        this.#list[index][1] = text;
        this.#list = this.#list.filter(([n], i) => n !== key || i === index);
      }
    }

    // Sorted by name, values of one name combined; set-cookie lines stay apart.
    #sorted() {
      const names = [...new Set(this.#list.map(([n]) => n))].sort();
      const pairs = [];
      for (const name of names) {
        if (name === "set-cookie") {
          for (const value of this.getSetCookie()) pairs.push([name, value]);
        } else {
          pairs.push([name, this.get(name)]);
        }
      }
      return pairs;
    }

    forEach(callback, thisArg = undefined) {
      if (typeof callback !== "function") throw new TypeError("Headers.forEach: callback is not a function");
      for (const [name, value] of this.#sorted()) callback.call(thisArg, value, name, this);
    }
    *keys() {
      for (const [name] of this.#sorted()) yield name;
    }
    *values() {
      for (const [, value] of this.#sorted()) yield value;
    }
    *entries() {
      yield* this.#sorted();
    }
    [Symbol.iterator]() {
      return this.entries();
    }
  }

  // ---- bodies, shared by Request and Response ----

  // target → {bytes: Uint8Array | null, stream: ReadableStream | null, used: boolean}.
  // A body is held as bytes until a script asks for its stream; a body made
  // from a stream is only ever a stream.
  const bodies = new WeakMap();

  // The stream of a body held as bytes → those bytes: a body made of such a
  // stream, still unread, takes the bytes and so keeps its known length.
  const streamBytes = new WeakMap();

  const streamOfBytes = (bytes) => {
    let done = false;
    const stream = new ReadableStream({
      type: "bytes",
      pull(controller) {
        if (!done && bytes.length > 0) controller.enqueue(bytes.slice());
        done = true;
        controller.close();
        controller.byobRequest?.respond(0);
      },
    });
    streamBytes.set(stream, bytes);
    return stream;
  };

  // Whether the stream has been read from or cancelled (the standard's
  // [[disturbed]] slot, as the embedded streams implementation names it).
  const disturbed = (stream) => stream._disturbed === true;

  // The bytes or stream and the default Content-Type of a body init value.
  const extractBody = (init) => {
    const bytes = bufferSourceBytes(init);
    if (bytes !== null) return { bytes: bytes.slice(), stream: null, type: null };
    if (init instanceof URLSearchParams) {
      return { bytes: utf8Encode(init.toString()), stream: null, type: "application/x-www-form-urlencoded;charset=UTF-8" };
    }
    const { Blob, blobBytes } = load("blob");
    if (init instanceof Blob) return { bytes: blobBytes(init), stream: null, type: init.type === "" ? null : init.type };
    const { FormData, encodeMultipart } = load("formdata");
    if (init instanceof FormData) return { ...encodeMultipart(init), stream: null };
    const { ReadableStream } = load("streams");
    if (init instanceof ReadableStream) {
      if (init.locked || disturbed(init)) throw new TypeError("The body stream is locked or has been read");
      const known = streamBytes.get(init);
      if (known !== undefined) {
        init.getReader(); // taken, as a read would take it
        return { bytes: known, stream: null, type: null };
      }
      return { bytes: null, stream: init, type: null };
    }
    return { bytes: utf8Encode(usv(init)), stream: null, type: "text/plain;charset=UTF-8" };
  };

  const bodyUsed = (body) => body.used || (body.stream !== null && disturbed(body.stream));

  const joinChunks = (chunks, length) => {
    const joined = new Uint8Array(length);
    let offset = 0;
    for (const chunk of chunks) {
      joined.set(chunk, offset);
      offset += chunk.length;
    }
    return joined;
  };

  // Every byte of a stream of Uint8Arrays.
  const readAll = async (stream) => {
    const reader = stream.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (!(value instanceof Uint8Array)) {
        const error = new TypeError("A body stream chunk is not a Uint8Array");
        await reader.cancel(error);
        throw error;
      }
      chunks.push(value);
      length += value.length;
    }
    return chunks.length === 1 ? chunks[0] : joinChunks(chunks, length);
  };

  // The body's bytes, given up by the body: a body's bytes are its own (no
  // other object shares their buffer), so the reader may keep them as they are.
  const consume = async (target) => {
    const body = bodies.get(target);
    if (body === undefined) throw new TypeError("Illegal invocation");
    if (bodyUsed(body)) throw new TypeError("Body has already been consumed");
    if (body.stream !== null) {
      if (body.stream.locked) throw new TypeError("The body stream is locked");
      body.used = true;
      return readAll(body.stream);
    }
    if (body.bytes === null) return new Uint8Array(0);
    body.used = true;
    const { bytes } = body;
    body.bytes = null;
    return bytes;
  };

  // The copy of a body for clone(): a stream is teed, its first branch kept.
  const cloneBody = (body) => {
    if (bodyUsed(body) || body.stream?.locked) throw new TypeError("clone: the body has already been consumed");
    if (body.stream === null) return { bytes: body.bytes, stream: null, used: false };
    const [kept, copy] = body.stream.tee();
    body.stream = kept;
    return { bytes: null, stream: copy, used: false };
  };

  const contentType = (target) => target.headers.get("content-type") ?? "";

  const bodyMembers = {
    get body() {
      const body = bodies.get(this);
      if (body === undefined) throw new TypeError("Illegal invocation");
      if (body.stream === null && body.bytes !== null) {
        body.stream = body.used ? streamOfBytes(new Uint8Array(0)) : streamOfBytes(body.bytes);
        if (body.used) body.stream.cancel();
        body.bytes = null;
      }
      return body.stream;
    },
    get bodyUsed() {
      const body = bodies.get(this);
      return body === undefined ? false : bodyUsed(body);
    },
    async arrayBuffer() {
      const bytes = await consume(this);
      if (bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength) return bytes.buffer;
      return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    },
    async bytes() {
      return consume(this);
    },
    async text() {
      return decodeText(await consume(this));
    },
    async json() {
      return JSON.parse(decodeText(await consume(this)));
    },
    async blob() {
      const bytes = await consume(this);
      const { Blob } = load("blob");
      return new Blob([bytes], { type: contentType(this) });
    },
    async formData() {
      const type = contentType(this);
      const bytes = await consume(this);
      const { parseMultipart, parseUrlencoded } = load("formdata");
      const essence = type.split(";")[0].trim().toLowerCase();
      if (essence === "multipart/form-data") return parseMultipart(bytes, type);
      if (essence === "application/x-www-form-urlencoded") return parseUrlencoded(bytes);
      throw new TypeError(`Content-Type "${type}" is not multipart/form-data or application/x-www-form-urlencoded`);
    },
  };
  const addBodyMembers = (klass) => {
    for (const key of Reflect.ownKeys(bodyMembers)) {
      const descriptor = Reflect.getOwnPropertyDescriptor(bodyMembers, key);
      Object.defineProperty(klass.prototype, key, { ...descriptor, enumerable: true });
    }
  };

  // ---- Request ----

  const methodsToNormalize = new Set(["DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"]);
  const forbiddenMethods = new Set(["CONNECT", "TRACE", "TRACK"]);
  const redirectModes = new Set(["follow", "error", "manual"]);

  const parseUrl = (input, what) => {
    let url;
    try {
      url = new URL(input);
    } catch {
      throw new TypeError(`${what}: invalid URL ${JSON.stringify(usv(input))}`);
    }
    if (url.username !== "" || url.password !== "") {
      throw new TypeError(`${what}: the URL must not include credentials`);
    }
    return url;
  };

  let makeRequest;
  const received = Symbol("received");

  class Request {
    #method = "GET";
    #url;
    #headers;
    #redirect = "follow";
    #signal;

    constructor(input, init = undefined) {
      requireArguments(arguments.length, 1, "Request constructor");
      if (input === received) return; // made by makeRequest
      if (init !== undefined && init !== null && !isObject(init)) throw new TypeError("Request: init must be an object");
      init ??= {};
      let inputBody = null;
      let parentSignal = null;
      if (input instanceof Request) {
        this.#url = input.#url;
        this.#method = input.#method;
        this.#redirect = input.#redirect;
        this.#headers = new Headers(input.#headers);
        parentSignal = input.#signal;
        const body = bodies.get(input);
        if (bodyUsed(body)) throw new TypeError("Request: the input request's body has already been consumed");
        inputBody = body;
      } else {
        this.#url = parseUrl(input, "Request").href;
        this.#headers = new Headers();
      }
      if (init.method !== undefined) {
        const method = byteString(init.method);
        if (!tokenPattern.test(method)) throw new TypeError(`Request: invalid method ${JSON.stringify(method)}`);
        const upper = method.toUpperCase();
        if (forbiddenMethods.has(upper)) throw new TypeError(`Request: method ${method} is not allowed`);
        this.#method = methodsToNormalize.has(upper) ? upper : method;
      }
      if (init.redirect !== undefined) {
        const mode = String(init.redirect);
        if (!redirectModes.has(mode)) throw new TypeError(`Request: invalid redirect mode ${JSON.stringify(mode)}`);
        this.#redirect = mode;
      }
      if (init.signal !== undefined) {
        if (init.signal !== null && !(init.signal instanceof AbortSignal)) {
          throw new TypeError("Request: signal must be an AbortSignal");
        }
        parentSignal = init.signal;
      }
      this.#signal = AbortSignal.any(parentSignal === null ? [] : [parentSignal]);
      if (init.headers !== undefined) this.#headers = new Headers(init.headers);
      let body = { bytes: inputBody?.bytes ?? null, stream: inputBody?.stream ?? null, used: false };
      const hasInitBody = init.body !== undefined && init.body !== null;
      const hasBody = hasInitBody || body.bytes !== null || body.stream !== null;
      if (hasBody && (this.#method === "GET" || this.#method === "HEAD")) {
        throw new TypeError("Request with GET/HEAD method cannot have body.");
      }
      if (hasInitBody) {
        const extracted = extractBody(init.body);
        body = { bytes: extracted.bytes, stream: extracted.stream, used: false };
        if (extracted.type !== null && !this.#headers.has("content-type")) {
          this.#headers.append("content-type", extracted.type);
        }
      } else if (inputBody !== null && (inputBody.bytes !== null || inputBody.stream !== null)) {
        inputBody.used = true; // the new request takes the input's body
      }
      bodies.set(this, body);
    }

    static {
      // A request that a server received: the URL serialised already, the
      // header lines as received, the body as bytes (null for none).
      makeRequest = ({ url, method, headerLines, bytes, signal }) => {
        const request = new Request(received);
        request.#init(url, method, headerLines, signal);
        bodies.set(request, { bytes, stream: null, used: false });
        return request;
      };
    }

    #init(url, method, headerLines, signal) {
      this.#url = url;
      const upper = method.toUpperCase();
      this.#method = methodsToNormalize.has(upper) ? upper : method;
      this.#headers = new Headers();
      for (let i = 0; i < headerLines.length; i += 2) appendReceived(this.#headers, headerLines[i], headerLines[i + 1]);
      this.#signal = signal;
    }

    get method() {
      return this.#method;
    }
    get url() {
      return this.#url;
    }
    get headers() {
      return this.#headers;
    }
    get redirect() {
      return this.#redirect;
    }
    get signal() {
      return this.#signal;
    }
    get destination() {
      return "";
    }
    get referrer() {
      return "about:client";
    }
    get referrerPolicy() {
      return "";
    }
    get mode() {
      return "cors";
    }
    get credentials() {
      return "same-origin";
    }
    get cache() {
      return "default";
    }
    get integrity() {
      return "";
    }
    get keepalive() {
      return false;
    }
    get duplex() {
      return "half";
    }

    clone() {
      const body = cloneBody(bodies.get(this));
      const request = new Request(this.#url, { method: this.#method, headers: this.#headers, redirect: this.#redirect, signal: this.#signal });
      bodies.set(request, body);
      return request;
    }
  }
  addBodyMembers(Request);

  // ---- Response ----

  const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);
  const redirectStatuses = new Set([301, 302, 303, 307, 308]);
  const reasonPattern = /^[\t\x20-\x7e\x80-\xff]*$/;

  let makeResponse;

  class Response {
    #type = "default";
    #url = "";
    #redirected = false;
    #status = 200;
    #statusText = "";
    #headers = setGuard(new Headers(), "response");

    constructor(body = null, init = undefined) {
      if (init !== undefined && init !== null && !isObject(init)) throw new TypeError("Response: init must be an object");
      init ??= {};
      const status = init.status === undefined ? 200 : Number(init.status);
      if (!Number.isInteger(status) || status < 200 || status > 599) {
        throw new RangeError(`Response: status ${init.status} is outside the range 200 to 599`);
      }
      const statusText = init.statusText === undefined ? "" : byteString(init.statusText);
      if (!reasonPattern.test(statusText)) throw new TypeError("Response: invalid statusText");
      this.#status = status;
      this.#statusText = statusText;
      if (init.headers !== undefined) this.#headers = setGuard(new Headers(init.headers), "response");
      let bytes = null, stream = null;
      if (body !== null && body !== undefined) {
        if (nullBodyStatuses.has(status)) throw new TypeError(`Response with status ${status} cannot have a body`);
        const extracted = extractBody(body);
        ({ bytes, stream } = extracted);
        if (extracted.type !== null && !this.#headers.has("content-type")) {
          this.#headers.append("content-type", extracted.type);
        }
      }
      bodies.set(this, { bytes, stream, used: false });
    }

    static {
      makeResponse = ({ type, status, statusText = "", headers, bytes = null, stream = null, url = "", redirected = false }) => {
        const response = new Response();
        response.#type = type;
        response.#status = status;
        response.#statusText = statusText;
        response.#headers = headers;
        response.#url = url;
        response.#redirected = redirected;
        bodies.set(response, { bytes, stream, used: false });
        return response;
      };
    }

    static error() {
      return makeResponse({ type: "error", status: 0, headers: setGuard(new Headers(), "immutable") });
    }

    static redirect(url, status = 302) {
      requireArguments(arguments.length, 1, "Response.redirect");
      const target = parseUrl(url, "Response.redirect").href;
      const code = Number(status);
      if (!redirectStatuses.has(code)) throw new RangeError(`Response.redirect: invalid status ${status}`);
      const headers = setGuard(new Headers([["location", target]]), "immutable");
      return makeResponse({ type: "default", status: code, headers });
    }

    static json(data, init = undefined) {
      requireArguments(arguments.length, 1, "Response.json");
      const text = JSON.stringify(data);
      if (text === undefined) throw new TypeError("Response.json: the data cannot be serialised as JSON");
      const response = new Response(text, init);
      response.#headers.set("content-type", "application/json");
      return response;
    }

    get type() {
      return this.#type;
    }
    get url() {
      return this.#url;
    }
    get redirected() {
      return this.#redirected;
    }
    get status() {
      return this.#status;
    }
    get ok() {
      return this.#status >= 200 && this.#status <= 299;
    }
    get statusText() {
      return this.#statusText;
    }
    get headers() {
      return this.#headers;
    }

    clone() {
      const { bytes, stream } = cloneBody(bodies.get(this));
      const headers = setGuard(new Headers(this.#headers), this.#type === "default" ? "response" : "immutable");
      return makeResponse({
        type: this.#type, status: this.#status, statusText: this.#statusText, headers,
        bytes, stream, url: this.#url, redirected: this.#redirected,
      });
    }
  }
  addBodyMembers(Response);

  // ---- fetch ----

  const inFlight = new Map(); // request id → {resolve, reject, signal: the request's own, private}

  function fetch(input, init = undefined) {
    return new Promise((resolve, reject) => {
      requireArguments(arguments.length, 1, "fetch");
      const request = new Request(input, init);
      const { signal } = request;
      if (signal.aborted) return reject(signal.reason);
      // The URL is serialised already: its scheme is lower-case, a fragment starts at the first "#".
      const { url } = request;
      if (!url.startsWith("http:") && !url.startsWith("https:")) {
        const scheme = url.slice(0, url.indexOf(":") + 1);
        return reject(new TypeError("fetch failed", { cause: new Error(`URL scheme ${scheme} is not supported`) }));
      }
      const fragment = url.indexOf("#");
      const headers = headerList(request.headers).flat();
      const target = fragment < 0 ? url : url.slice(0, fragment);
      const start = (bytes) => {
        if (signal.aborted) return reject(signal.reason);
        const id = fetchStart(request.method, target, headers, bytes, request.redirect);
        inFlight.set(id, { resolve, reject, signal });
        addAbortAlgorithm(signal, () => {
          if (!inFlight.delete(id)) return;
          fetchAbort(id);
          reject(signal.reason);
        });
      };
      const body = bodies.get(request);
      if (body.stream !== null) {
        // A stream is read to its end, then sent whole.
        body.used = true;
        readAll(body.stream).then(start, reject);
        return;
      }
      if (body.bytes !== null) body.used = true;
      start(body.bytes);
    });
  }

  // The host's answer to request id: a response or a network error.
  function settle(id, result) {
    const pending = inFlight.get(id);
    if (pending === undefined) return;
    inFlight.delete(id);
    detachSignal(pending.signal);
    if (result.error !== undefined) {
      pending.reject(new TypeError("fetch failed", { cause: new Error(result.error) }));
      return;
    }
    const headers = new Headers();
    for (let i = 0; i < result.headers.length; i += 2) appendReceived(headers, result.headers[i], result.headers[i + 1]);
    pending.resolve(makeResponse({
      type: "basic",
      status: result.status,
      statusText: result.statusText,
      headers: setGuard(headers, "immutable"),
      bytes: nullBodyStatuses.has(result.status) ? null : new Uint8Array(result.body),
      url: result.url,
      redirected: result.redirected,
    }));
  }

  // What a server sends for a Response: its status, header lines and body
  // (bytes or a stream, or neither), which is used up.
  const outgoingResponse = (response) => {
    const body = bodies.get(response);
    if (body === undefined) throw new TypeError("Handler must return a Response");
    if (bodyUsed(body) || body.stream?.locked) throw new TypeError("The Response body has already been consumed");
    body.used = true;
    return { status: response.status, headerLines: headerList(response.headers).flat(), bytes: body.bytes, stream: body.stream };
  };

  return {
    fetch,
    makeRequest,
    outgoingResponse,
    readAll,
    Headers: finishClass(Headers),
    Request: finishClass(Request),
    Response: finishClass(Response),
    settle,
  };
});
