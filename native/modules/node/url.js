// node:url — the WHATWG URL classes, file URL conversions and the legacy
// parse, format and resolve.
((natives, require) => {
  "use strict";
  const path = require("path");
  const querystring = require("querystring");
  const codeError = (Kind, code, message) => Object.assign(new Kind(message), { code });

  function fileURLToPath(url) {
    if (typeof url === "string") url = new URL(url);
    else if (!(url instanceof URL)) throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "path" argument must be of type string or an instance of URL. Received ${url === null ? "null" : typeof url}`);
    if (url.protocol !== "file:") throw codeError(TypeError, "ERR_INVALID_URL_SCHEME", "The URL must be of scheme file");
    if (url.hostname !== "") throw codeError(TypeError, "ERR_INVALID_FILE_URL_HOST", `File URL host must be "localhost" or empty on linux`);
    const pathname = url.pathname;
    for (let n = 0; n < pathname.length; n++) {
      if (pathname[n] === "%") {
        const third = pathname.codePointAt(n + 2) | 0x20;
        if (pathname[n + 1] === "2" && third === 102) throw codeError(TypeError, "ERR_INVALID_FILE_URL_PATH", "File URL path must not include encoded / characters");
      }
    }
    return decodeURIComponent(pathname);
  }

  function pathToFileURL(filepath) {
    let resolved = path.resolve(filepath);
    if (filepath.endsWith("/") && !resolved.endsWith("/")) resolved += "/";
    const encoded = resolved.replace(/%/g, "%25").replace(/\\/g, "%5C").replace(/\n/g, "%0A").replace(/\r/g, "%0D").replace(/\t/g, "%09").replace(/#/g, "%23").replace(/\?/g, "%3F");
    return new URL(`file://${encoded}`);
  }

  function urlToHttpOptions(url) {
    const options = {
      protocol: url.protocol,
      hostname: url.hostname.startsWith("[") ? url.hostname.slice(1, -1) : url.hostname,
      hash: url.hash,
      search: url.search,
      pathname: url.pathname,
      path: `${url.pathname || ""}${url.search || ""}`,
      href: url.href,
    };
    if (url.port !== "") options.port = Number(url.port);
    if (url.username || url.password) options.auth = `${decodeURIComponent(url.username)}:${decodeURIComponent(url.password)}`;
    return options;
  }

  // The legacy URL object.
  function Url() {
    this.protocol = null;
    this.slashes = null;
    this.auth = null;
    this.host = null;
    this.port = null;
    this.hostname = null;
    this.hash = null;
    this.search = null;
    this.query = null;
    this.pathname = null;
    this.path = null;
    this.href = null;
  }
  const slashedProtocols = new Set(["http:", "https:", "ftp:", "gopher:", "file:", "ws:", "wss:"]);
  const autoEscape = { " ": "%20", '"': "%22", "'": "%27", "<": "%3C", ">": "%3E", "\\": "/", "^": "%5E", "`": "%60", "{": "%7B", "|": "%7C", "}": "%7D" };

  Url.prototype.parse = function (url, parseQueryString, slashesDenoteHost) {
    if (typeof url !== "string") throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "url" argument must be of type string. Received ${url === null ? "null" : typeof url}`);
    let rest = url.trim();
    const hashIndex = rest.indexOf("#");
    if (hashIndex !== -1) {
      this.hash = rest.slice(hashIndex);
      rest = rest.slice(0, hashIndex);
    }
    const queryIndex = rest.indexOf("?");
    let search = null;
    if (queryIndex !== -1) {
      search = rest.slice(queryIndex);
      rest = rest.slice(0, queryIndex);
    }
    rest = rest.replace(/\\/g, "/");
    const protoMatch = /^([a-z0-9.+-]+:)/i.exec(rest);
    if (protoMatch) {
      this.protocol = protoMatch[1].toLowerCase();
      rest = rest.slice(protoMatch[1].length);
    }
    let slashes = false;
    if (slashesDenoteHost || protoMatch || /^\/\/[^@/]+@[^@/]+/.test(rest)) {
      slashes = rest.startsWith("//");
      if (slashes && !(this.protocol === "javascript:")) {
        rest = rest.slice(2);
        this.slashes = true;
      }
    }
    if (slashes || (this.protocol && !slashedProtocols.has(this.protocol) && false)) {
      let hostEnd = rest.search(/[/?#]/);
      if (hostEnd === -1) hostEnd = rest.length;
      let host = rest.slice(0, hostEnd);
      rest = rest.slice(hostEnd);
      const at = host.lastIndexOf("@");
      if (at !== -1) {
        this.auth = decodeURIComponent(host.slice(0, at));
        host = host.slice(at + 1);
      }
      const portMatch = /:([0-9]*)$/.exec(host);
      if (portMatch) {
        if (portMatch[1] !== "") this.port = portMatch[1];
        host = host.slice(0, host.length - portMatch[0].length);
      }
      this.hostname = host.toLowerCase();
      this.host = this.port ? `${this.hostname}:${this.port}` : this.hostname;
      if (this.hostname.startsWith("[") && this.hostname.endsWith("]")) this.hostname = this.hostname.slice(1, -1);
    }
    rest = rest.replace(/[ "'<>^`{|}]/g, (c) => autoEscape[c]);
    if (search !== null) {
      this.search = search.replace(/[ "'<>^`{|}]/g, (c) => autoEscape[c]);
      this.query = this.search.slice(1);
      if (parseQueryString) this.query = querystring.parse(this.query);
    } else if (parseQueryString) {
      this.search = "";
      this.query = Object.create(null);
    }
    if (rest !== "") this.pathname = rest;
    else if (slashedProtocols.has(this.protocol) && this.hostname) this.pathname = "/";
    if (this.hash !== null) this.hash = this.hash.replace(/[ "'<>^`{|}]/g, (c) => autoEscape[c]);
    if (this.pathname !== null || this.search !== null) this.path = (this.pathname ?? "") + (this.search ?? "");
    this.href = this.format();
    return this;
  };

  Url.prototype.format = function () {
    let auth = this.auth || "";
    if (auth) auth = encodeURIComponent(auth).replace(/%3A/i, ":") + "@";
    let protocol = this.protocol || "";
    let pathname = this.pathname || "";
    let hash = this.hash || "";
    let host = "";
    let query = "";
    if (this.host) {
      host = auth + this.host;
    } else if (this.hostname) {
      host = auth + (this.hostname.includes(":") && !this.hostname.startsWith("[") ? `[${this.hostname}]` : this.hostname);
      if (this.port) host += `:${this.port}`;
    }
    if (this.query !== null && typeof this.query === "object") query = querystring.stringify(this.query);
    let search = this.search || (query && `?${query}`) || "";
    if (protocol && !protocol.endsWith(":")) protocol += ":";
    if (this.slashes || ((!protocol || slashedProtocols.has(protocol)) && host !== "")) {
      host = `//${host}`;
      if (pathname && pathname[0] !== "/") pathname = `/${pathname}`;
    } else if (protocol === "file:" && host === "") {
      host = this.slashes ? "//" : "";
    }
    if (hash && hash[0] !== "#") hash = `#${hash}`;
    if (search && search[0] !== "?") search = `?${search}`;
    pathname = pathname.replace(/[?#]/g, encodeURIComponent);
    search = search.replace("#", "%23");
    return protocol + host + pathname + search + hash;
  };

  Url.prototype.resolve = function (relative) {
    return urlFormat(urlResolveObject(this, relative));
  };

  function urlParse(url, parseQueryString, slashesDenoteHost) {
    if (url instanceof Url) return url;
    return new Url().parse(url, parseQueryString, slashesDenoteHost);
  }
  function urlFormat(object, options) {
    if (typeof object === "string") object = urlParse(object);
    else if (typeof object !== "object" || object === null) throw codeError(TypeError, "ERR_INVALID_ARG_TYPE", `The "urlObject" argument must be one of type object or string. Received ${object === null ? "null" : typeof object}`);
    else if (object instanceof URL) {
      const fragment = options?.fragment ?? true;
      const search = options?.search ?? true;
      const auth = options?.auth ?? true;
      let text = `${object.protocol}${object.host || object.protocol === "file:" ? "//" : ""}`;
      if (auth && (object.username || object.password)) text += `${object.username}${object.password ? `:${object.password}` : ""}@`;
      text += object.host + object.pathname;
      if (search) text += object.search;
      if (fragment) text += object.hash;
      return text;
    }
    if (!(object instanceof Url)) return Url.prototype.format.call(object);
    return object.format();
  }
  function urlResolve(source, relative) {
    try {
      const base = new URL(source);
      return new URL(relative, base).href;
    } catch {
      return urlParse(source, false, true).resolve(relative);
    }
  }
  function urlResolveObject(source, relative) {
    const base = typeof source === "string" ? source : urlFormat(source);
    try {
      return urlParse(new URL(relative, base).href);
    } catch {
      return urlParse(relative);
    }
  }

  return {
    URL: globalThis.URL,
    URLSearchParams: globalThis.URLSearchParams,
    Url,
    parse: urlParse,
    format: urlFormat,
    resolve: (source, relative) => {
      if (/^[a-z][a-z0-9.+-]*:\/\//i.test(source)) {
        try {
          return new URL(relative, source).href;
        } catch {}
      }
      return urlResolve(source, relative);
    },
    resolveObject: urlResolveObject,
    fileURLToPath,
    pathToFileURL,
    urlToHttpOptions,
    domainToASCII: (domain) => {
      try {
        return new URL(`http://${domain}`).hostname;
      } catch {
        return "";
      }
    },
    domainToUnicode: (domain) => domain,
  };
});
