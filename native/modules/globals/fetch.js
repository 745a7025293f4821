// The fetch, Headers, Request and Response globals, after the Fetch Standard
// with the reading that server-side runtimes share: no forbidden header
// names, no CORS, no cookies, no cache. A fetched response's body is a
// stream fed by the host as the bytes arrive; the host makes the requests
// (libcurl, on a thread of its own) and pauses a transfer whose stream is
// full until the script reads.
((natives, load) => {
  "use strict";
  const { fetchStart, fetchAbort, fetchResume, fetchUpload, fetchUploadEnd, utf8Encode, utf8Decode, jsonParseBytes } =
    natives;
  const { usv, byteString, requireArguments, isObject, bufferSourceBytes, finishClass } = load("webidl");
  const { AbortSignal, addAbortAlgorithm, detachSignal, newSignal, signalAbort } = load("events");
  const { URL, URLSearchParams } = load("url");

  const tokenPattern = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
  const httpWhitespace = /^[\t\n\r ]+|[\t\n\r ]+$/g;
  // A body's text: UTF-8 decoded, a leading byte order mark dropped.
  const decodeText = (bytes) => {
    const text = utf8Decode(bytes, true, false)[0];
    return text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  };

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

  let headerList, setGuard, appendReceived, receivedHeaders;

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
      // The headers of a request a server received: [name, value, ...] whose
      // names the host has checked and lower-cased already.
      receivedHeaders = (lines) => {
        const headers = new Headers();
        const list = headers.#list;
        for (let i = 0; i < lines.length; i += 2) list.push([lines[i], lines[i + 1]]);
        return headers;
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

  // target → {bytes: Uint8Array | string | null, stream: ReadableStream | null, used: boolean}.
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

  // A body's bytes; a body made from a string holds the string until then.
  const bodyBytes = (body) => (typeof body.bytes === "string" ? (body.bytes = utf8Encode(body.bytes)) : body.bytes);

  // Whether the stream has been read from or cancelled (the standard's
  // [[disturbed]] slot, as the embedded streams implementation names it).
  const disturbed = (stream) => stream._disturbed === true;

  // The bytes or stream and the default Content-Type of a body init value.
  const extractBody = (init) => {
    if (typeof init === "string") return { bytes: init, stream: null, type: "text/plain;charset=UTF-8" };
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
        return { bytes: known, stream: null, type: null, streamed: true };
      }
      return { bytes: null, stream: init, type: null, streamed: true };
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

  const fetchFailed = (why) => new TypeError("fetch failed", { cause: new Error(why) });
  const bodyLimit = 2 ** 30;
  const tooLarge = "the response body is larger than 1 GiB, the most that fetch reads whole";
  const outOfMemory = "out of memory while reading the response";

  // Every byte of a stream of Uint8Arrays, at most limit of them.
  const readAll = async (stream, limit = Infinity) => {
    const reader = stream.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      let error = null;
      if (!(value instanceof Uint8Array)) error = new TypeError("A body stream chunk is not a Uint8Array");
      else if (value.length > limit - length) error = fetchFailed(tooLarge);
      if (error !== null) {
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
      if (!body.fetched) return readAll(body.stream);
      // A fetched body is read whole up to a limit; running out of memory on
      // the way (a RangeError or InternalError of the engine) stops it too.
      try {
        return await readAll(body.stream, bodyLimit);
      } catch (error) {
        if (error instanceof TypeError) throw error;
        body.stream.cancel().catch(() => {});
        throw fetchFailed(outOfMemory);
      }
    }
    return takeBytes(body);
  };

  // The bytes of a body held as bytes (none: empty), given up.
  const takeBytes = (body) => {
    if (body.bytes === null) return new Uint8Array(0);
    body.used = true;
    const bytes = bodyBytes(body);
    body.bytes = null;
    return bytes;
  };

  // A promise of read(the body's bytes): a body held as bytes is read at
  // once, without the promises of reading a stream in between.
  const consumeWith = (target, read) => {
    const body = bodies.get(target);
    if (body === undefined || body.stream !== null || bodyUsed(body)) return consume(target).then(read);
    try {
      return Promise.resolve(read(takeBytes(body)));
    } catch (error) {
      return Promise.reject(error);
    }
  };
  // Plain JSON in UTF-8 is read in place, without a string of the text first.
  const parseJson = (bytes) => {
    const value = jsonParseBytes(bytes);
    return value !== undefined ? value : JSON.parse(decodeText(bytes));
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
        body.stream = body.used ? streamOfBytes(new Uint8Array(0)) : streamOfBytes(bodyBytes(body));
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
    text() {
      return consumeWith(this, decodeText);
    },
    json() {
      return consumeWith(this, parseJson);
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

  let makeRequest, leaveRequest;
  const received = Symbol("received");

  class Request {
    #method = "GET";
    #url;
    // Of a received request: the header lines until first read ([lower-case
    // name, value, ...] as the host checked them); the signal made on first
    // read, or when the client leaves.
    #headers;
    #redirect = "follow";
    #signal;

    // No arguments at all read as an undefined input, which is no URL.
    constructor(input, init = undefined) {
      if (input === received) return; // made by makeRequest
      if (init !== undefined && init !== null && !isObject(init)) throw new TypeError("Request: init must be an object");
      init ??= {};
      let inputBody = null;
      let parentSignal = null;
      if (input instanceof Request) {
        this.#url = input.#url;
        this.#method = input.#method;
        this.#redirect = input.#redirect;
        this.#headers = new Headers(input.headers);
        parentSignal = input.signal;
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
      const duplex = init.duplex;
      if (duplex !== undefined && String(duplex) !== "half") {
        throw new TypeError(`Request: invalid duplex mode ${JSON.stringify(String(duplex))}; the one mode is "half"`);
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
        if (extracted.streamed && duplex === undefined) {
          throw new TypeError('Request: a body stream needs the option duplex: "half"');
        }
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
      // body as bytes (null for none) and the header lines.
      makeRequest = (url, method, bytes, headerLines) => {
        const request = new Request(received);
        request.#url = url;
        const upper = method.toUpperCase();
        request.#method = methodsToNormalize.has(upper) ? upper : method;
        request.#headers = headerLines;
        bodies.set(request, { bytes, stream: null, used: false });
        return request;
      };
      // The client of a received request has gone: its signal aborts.
      leaveRequest = (request, reason) => signalAbort((request.#signal ??= newSignal()), reason);
    }

    get method() {
      return this.#method;
    }
    get url() {
      return this.#url;
    }
    get headers() {
      const headers = this.#headers;
      return headers instanceof Headers ? headers : (this.#headers = receivedHeaders(headers));
    }
    get redirect() {
      return this.#redirect;
    }
    get signal() {
      return (this.#signal ??= newSignal());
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
      const request = new Request(this.#url, { method: this.#method, headers: this.headers, redirect: this.#redirect, signal: this.signal });
      bodies.set(request, body);
      return request;
    }
  }
  addBodyMembers(Request);

  // ---- Response ----

  const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);
  const redirectStatuses = new Set([301, 302, 303, 307, 308]);
  const reasonPattern = /^[\t\x20-\x7e\x80-\xff]*$/;

  let makeResponse, headerLinesOf;

  // The members that most responses leave as they are, shared by those.
  const plainDetails = Object.freeze({ type: "default", statusText: "", url: "", redirected: false });

  class Response {
    #status = 200;
    #details = plainDetails; // {type, statusText, url, redirected}
    // A Headers object; until first read, the value alone of the body's
    // Content-Type when that is all they would hold, or null for none.
    #headers = null;

    constructor(body = null, init = undefined) {
      let status = 200;
      if (init !== undefined && init !== null) {
        if (!isObject(init)) throw new TypeError("Response: init must be an object");
        const given = init.status;
        if (given !== undefined) status = Number(given);
        if (!Number.isInteger(status) || status < 200 || status > 599) {
          throw new RangeError(`Response: status ${given} is outside the range 200 to 599`);
        }
        const statusText = init.statusText === undefined ? "" : byteString(init.statusText);
        if (!reasonPattern.test(statusText)) throw new TypeError("Response: invalid statusText");
        this.#status = status;
        if (statusText !== "") this.#details = { ...plainDetails, statusText };
        if (init.headers !== undefined) this.#headers = setGuard(new Headers(init.headers), "response");
      }
      let bytes = null, stream = null;
      if (body !== null && body !== undefined) {
        if (nullBodyStatuses.has(status)) throw new TypeError(`Response with status ${status} cannot have a body`);
        if (typeof body === "string") {
          this.#defaultContentType("text/plain;charset=UTF-8");
          bodies.set(this, { bytes: body, stream, used: false });
          return;
        }
        const extracted = extractBody(body);
        ({ bytes, stream } = extracted);
        if (extracted.type !== null) this.#defaultContentType(extracted.type);
      }
      bodies.set(this, { bytes, stream, used: false });
    }

    #defaultContentType(type) {
      const headers = this.#headers;
      if (headers === null) this.#headers = type;
      else if (!headers.has("content-type")) headers.append("content-type", type);
    }

    static {
      // The header lines that a server sends: [name, value, ...], or the
      // value alone of a lone Content-Type.
      headerLinesOf = (response) => {
        const headers = response.#headers;
        if (headers === null) return [];
        return typeof headers === "string" ? headers : headerList(headers).flat();
      };
      makeResponse = ({ type, status, statusText = "", headers, bytes = null, stream = null, url = "", redirected = false }) => {
        const response = new Response();
        response.#status = status;
        response.#details = { type, statusText, url, redirected };
        response.#headers = headers;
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

    // No arguments at all read as undefined data, which has no JSON form.
    static json(data, init = undefined) {
      const text = JSON.stringify(data);
      if (text === undefined) throw new TypeError("Response.json: the data cannot be serialised as JSON");
      const response = new Response(text, init);
      const headers = response.#headers;
      if (typeof headers === "string") response.#headers = "application/json";
      else headers.set("content-type", "application/json");
      return response;
    }

    get type() {
      return this.#details.type;
    }
    get url() {
      return this.#details.url;
    }
    get redirected() {
      return this.#details.redirected;
    }
    get status() {
      return this.#status;
    }
    get ok() {
      return this.#status >= 200 && this.#status <= 299;
    }
    get statusText() {
      return this.#details.statusText;
    }
    get headers() {
      const headers = this.#headers;
      if (headers !== null && typeof headers !== "string") return headers;
      const made = setGuard(new Headers(), "response");
      if (headers !== null) made.append("content-type", headers);
      return (this.#headers = made);
    }

    clone() {
      const { bytes, stream } = cloneBody(bodies.get(this));
      const { type, statusText, url, redirected } = this.#details;
      const headers = setGuard(new Headers(this.headers), type === "default" ? "response" : "immutable");
      return makeResponse({ type, status: this.#status, statusText, headers, bytes, stream, url, redirected });
    }
  }
  addBodyMembers(Response);

  // ---- fetch ----

  const inFlight = new Map(); // request id → {resolve, reject, signal: the request's own, private}
  // request id → {controller, signal, paused} of a response whose body is arriving.
  const receiving = new Map();

  const stopReceiving = (id) => {
    const entry = receiving.get(id);
    receiving.delete(id);
    if (entry !== undefined) detachSignal(entry.signal);
    return entry;
  };

  // The stream of a fetched body. Its queue holds up to 64 KiB; while it is
  // full, the host holds back what follows and, past a window, pauses the
  // transfer until a read makes room (pull). Cancelling it stops the transfer.
  const receiveStream = (id, signal) => {
    const entry = { controller: null, signal, paused: false };
    receiving.set(id, entry);
    return new ReadableStream({
      start(controller) {
        entry.controller = controller;
      },
      pull() {
        if (entry.paused) {
          entry.paused = false;
          fetchResume(id);
        }
      },
      cancel() {
        if (stopReceiving(id) !== undefined) fetchAbort(id);
      },
    }, { highWaterMark: 1 << 16, size: (chunk) => chunk.byteLength });
  };

  // The host's part of the body of request id: bytes (an ArrayBuffer or
  // null), whether the transfer now waits for reads, whether it ended, and
  // how it failed (a text, or undefined).
  function receiveBody(id, bytes, paused, end, error) {
    const entry = receiving.get(id);
    if (entry === undefined) return;
    const { controller } = entry;
    if (bytes !== null) controller.enqueue(new Uint8Array(bytes));
    if (error !== undefined) {
      stopReceiving(id);
      controller.error(fetchFailed(error));
    } else if (end) {
      stopReceiving(id);
      controller.close();
    } else if (paused) {
      if (controller.desiredSize > 0) fetchResume(id);
      else entry.paused = true;
    }
  }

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
        addAbortAlgorithm(signal, () => failRequest(id, signal.reason));
        return id;
      };
      const body = bodies.get(request);
      if (body.stream !== null) {
        body.used = true;
        const id = start(true);
        if (id !== undefined) sendBody(id, body.stream);
        return;
      }
      if (body.bytes !== null) body.used = true;
      start(bodyBytes(body));
    });
  }

  // Stops request id, which fails with reason, or its body stream does once
  // the response has arrived.
  const failRequest = (id, reason) => {
    const pending = inFlight.get(id);
    if (pending !== undefined) {
      inFlight.delete(id);
      fetchAbort(id);
      if (!pending.signal.aborted) detachSignal(pending.signal);
      pending.reject(reason);
      return;
    }
    const entry = stopReceiving(id);
    if (entry === undefined) return;
    fetchAbort(id);
    entry.controller.error(reason);
  };

  // Request id → the resolver of its body stream's wait for the transfer to
  // take what was sent.
  const uploadWaits = new Map();

  // The body stream of request id goes out as it yields chunks, no faster
  // than the transfer takes them; a stream that fails fails the request.
  const sendBody = async (id, stream) => {
    const reader = stream.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) return fetchUploadEnd(id);
        if (!(value instanceof Uint8Array)) throw new TypeError("A body stream chunk is not a Uint8Array");
        if (value.length === 0) continue;
        const state = fetchUpload(id, value);
        if (state === 0) await new Promise((resolve) => uploadWaits.set(id, resolve));
        // Not wanted any more (the request is over): the next part finds out.
        if (state < 0) return reader.cancel().catch(() => {});
      }
    } catch (error) {
      failRequest(id, new TypeError("fetch failed", { cause: error }));
    }
  };

  // The transfer took the parts of request id's body stream that waited, or
  // wants no more.
  function uploadDrained(id) {
    const resume = uploadWaits.get(id);
    uploadWaits.delete(id);
    resume?.();
  }

  // The host's answer to request id: a response (its body follows through
  // receiveBody) or a network error.
  function settle(id, result) {
    const pending = inFlight.get(id);
    if (pending === undefined) return;
    inFlight.delete(id);
    if (result.error !== undefined) {
      detachSignal(pending.signal);
      pending.reject(fetchFailed(result.error));
      return;
    }
    const headers = new Headers();
    for (let i = 0; i < result.headers.length; i += 2) appendReceived(headers, result.headers[i], result.headers[i + 1]);
    // The stream takes the body's parts even for a status without a body,
    // so that the transfer ends and lets go of the signal.
    const stream = receiveStream(id, pending.signal);
    const response = makeResponse({
      type: "basic",
      status: result.status,
      statusText: result.statusText,
      headers: setGuard(headers, "immutable"),
      stream: nullBodyStatuses.has(result.status) ? null : stream,
      url: result.url,
      redirected: result.redirected,
    });
    bodies.get(response).fetched = true;
    pending.resolve(response);
  }

  // What a server sends for a Response: its body ({bytes: a Uint8Array, a
  // string to send as UTF-8, or null for none; stream: a ReadableStream or
  // null}), which is used up; then its status and headerLinesOf it.
  const outgoingBody = (response) => {
    const body = bodies.get(response);
    if (body === undefined) throw new TypeError("Handler must return a Response");
    if (bodyUsed(body) || body.stream?.locked) throw new TypeError("The Response body has already been consumed");
    body.used = true;
    return body;
  };

  return {
    fetch,
    headerLinesOf,
    leaveRequest,
    makeRequest,
    outgoingBody,
    readAll,
    receiveBody,
    Headers: finishClass(Headers),
    Request: finishClass(Request),
    Response: finishClass(Response),
    settle,
    uploadDrained,
  };
});
