// The URL and URLSearchParams globals. Parsing, the setters' rules and the
// form-urlencoded format are the host's (the ada parser); this script keeps
// the objects, their link and the WebIDL argument conversions.
((natives, load) => {
  "use strict";
  const { urlParse, urlUpdate, urlOrigin, queryParse, querySerialize } = natives;
  const { usv, requireArguments, isObject, finishClass } = load("webidl");

  // Positions in the host's component array: the href and where its pathname,
  // search and hash start are always there, the other members once one of
  // them is read (FRONT, the length of the full array).
  const HREF = 0, PATHNAME_AT = 1, SEARCH_AT = 2, HASH_AT = 3;
  const PROTOCOL = 4, USERNAME = 5, PASSWORD = 6, HOST = 7, HOSTNAME = 8, PORT = 9, FRONT = 10;
  // The fields that the host's update takes.
  const SET = { protocol: 1, username: 2, password: 3, host: 4, hostname: 5, port: 6, pathname: 7, search: 8, hash: 9 };

  // The search ("?..." ) or hash ("#...") of components; one of a lone "?" or "#" is empty.
  const marked = (parts, start, end) => (end - start > 1 ? parts[HREF].slice(start, end) : "");
  const searchOf = (parts) => marked(parts, parts[SEARCH_AT], parts[HASH_AT]);

  // Set by the classes' static blocks: the private links between a URL and its query object.
  let linkedParams, replaceList, updateQuery;

  class URLSearchParams {
    #list = []; // [name, value, name, value, ...]
    #url = null; // the URL whose query this object is, if any

    constructor(init = "") {
      if (isObject(init)) {
        const iterator = init[Symbol.iterator];
        if (iterator !== undefined && iterator !== null) {
          if (typeof iterator !== "function") throw new TypeError("URLSearchParams: init is not iterable");
          for (const pair of init) {
            if (!isObject(pair)) {
              throw new TypeError("URLSearchParams: each pair must be an iterable");
            }
            const items = [...pair];
            if (items.length !== 2) {
              throw new TypeError("URLSearchParams: each pair must have exactly two items");
            }
            this.#list.push(usv(items[0]), usv(items[1]));
          }
        } else {
          for (const key of Reflect.ownKeys(init)) {
            if (typeof key !== "string") continue;
            const descriptor = Reflect.getOwnPropertyDescriptor(init, key);
            if (descriptor === undefined || !descriptor.enumerable) continue;
            this.#list.push(usv(key), usv(init[key]));
          }
        }
      } else {
        this.#list = queryParse(usv(init));
      }
    }

    static {
      linkedParams = (url, query) => {
        const params = new URLSearchParams();
        params.#list = queryParse(query);
        params.#url = url;
        return params;
      };
      replaceList = (params, query) => {
        params.#list = queryParse(query);
      };
    }

    #update() {
      if (this.#url !== null) updateQuery(this.#url, querySerialize(this.#list));
    }

    get size() {
      return this.#list.length / 2;
    }

    append(name, value) {
      requireArguments(arguments.length, 2, "URLSearchParams.append");
      this.#list.push(usv(name), usv(value));
      this.#update();
    }

    delete(name, value = undefined) {
      requireArguments(arguments.length, 1, "URLSearchParams.delete");
      name = usv(name);
      if (value !== undefined) value = usv(value);
      const kept = [];
      for (let i = 0; i < this.#list.length; i += 2) {
        if (this.#list[i] === name && (value === undefined || this.#list[i + 1] === value)) continue;
        kept.push(this.#list[i], this.#list[i + 1]);
      }
      this.#list = kept;
      this.#update();
    }

    get(name) {
      requireArguments(arguments.length, 1, "URLSearchParams.get");
      name = usv(name);
      for (let i = 0; i < this.#list.length; i += 2) {
        if (this.#list[i] === name) return this.#list[i + 1];
      }
      return null;
    }

    getAll(name) {
      requireArguments(arguments.length, 1, "URLSearchParams.getAll");
      name = usv(name);
      const values = [];
      for (let i = 0; i < this.#list.length; i += 2) {
        if (this.#list[i] === name) values.push(this.#list[i + 1]);
      }
      return values;
    }

    has(name, value = undefined) {
      requireArguments(arguments.length, 1, "URLSearchParams.has");
      name = usv(name);
      if (value !== undefined) value = usv(value);
      for (let i = 0; i < this.#list.length; i += 2) {
        if (this.#list[i] === name && (value === undefined || this.#list[i + 1] === value)) return true;
      }
      return false;
    }

    set(name, value) {
      requireArguments(arguments.length, 2, "URLSearchParams.set");
      name = usv(name);
      value = usv(value);
      const kept = [];
      let found = false;
      for (let i = 0; i < this.#list.length; i += 2) {
        if (this.#list[i] !== name) {
          kept.push(this.#list[i], this.#list[i + 1]);
        } else if (!found) {
          found = true;
          kept.push(name, value);
        }
      }
      if (!found) kept.push(name, value);
      this.#list = kept;
      this.#update();
    }

    // Stable, by the names' UTF-16 code units.
    sort() {
      const pairs = [];
      for (let i = 0; i < this.#list.length; i += 2) pairs.push([this.#list[i], this.#list[i + 1]]);
      pairs.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
      this.#list = pairs.flat();
      this.#update();
    }

    forEach(callback, thisArg = undefined) {
      if (typeof callback !== "function") throw new TypeError("URLSearchParams.forEach: callback is not a function");
      for (let i = 0; i < this.#list.length; i += 2) {
        callback.call(thisArg, this.#list[i + 1], this.#list[i], this);
      }
    }

    // The iterators see later changes, as the standard's live iterators do.
    *#iterate(kind) {
      for (let i = 0; i < this.#list.length; i += 2) {
        const name = this.#list[i], value = this.#list[i + 1];
        yield kind === "keys" ? name : kind === "values" ? value : [name, value];
      }
    }
    keys() {
      return this.#iterate("keys");
    }
    values() {
      return this.#iterate("values");
    }
    entries() {
      return this.#iterate("entries");
    }
    [Symbol.iterator]() {
      return this.#iterate("entries");
    }

    toString() {
      return querySerialize(this.#list);
    }
  }

  class URL {
    #parts; // the host's components (above)
    #query = null; // the searchParams object, made on first use

    // No arguments at all read as an undefined url, which does not parse.
    constructor(url, base = undefined) {
      const parts = urlParse(usv(url), base === undefined ? undefined : usv(base), false);
      if (parts === null) throw new TypeError(`Invalid URL: ${usv(url)}`);
      this.#parts = parts;
    }

    static parse(url, base = undefined) {
      requireArguments(arguments.length, 1, "URL.parse");
      try {
        return new URL(url, base);
      } catch {
        return null;
      }
    }

    static canParse(url, base = undefined) {
      requireArguments(arguments.length, 1, "URL.canParse");
      return urlParse(usv(url), base === undefined ? undefined : usv(base), false) !== null;
    }

    static {
      updateQuery = (url, query) => {
        url.#parts = urlUpdate(url.#parts[HREF], SET.search, query);
      };
    }

    #set(field, value) {
      this.#parts = urlUpdate(this.#parts[HREF], field, usv(value));
    }

    #front(member) {
      if (this.#parts.length < FRONT) this.#parts = urlParse(this.#parts[HREF], undefined, true);
      return this.#parts[member];
    }

    get href() {
      return this.#parts[HREF];
    }
    set href(value) {
      const parts = urlParse(usv(value), undefined, false);
      if (parts === null) throw new TypeError(`Invalid URL: ${usv(value)}`);
      this.#parts = parts;
      if (this.#query !== null) replaceList(this.#query, searchOf(parts));
    }
    get origin() {
      return urlOrigin(this.#parts[HREF]);
    }
    get protocol() {
      return this.#front(PROTOCOL);
    }
    set protocol(value) {
      this.#set(SET.protocol, value);
    }
    get username() {
      return this.#front(USERNAME);
    }
    set username(value) {
      this.#set(SET.username, value);
    }
    get password() {
      return this.#front(PASSWORD);
    }
    set password(value) {
      this.#set(SET.password, value);
    }
    get host() {
      return this.#front(HOST);
    }
    set host(value) {
      this.#set(SET.host, value);
    }
    get hostname() {
      return this.#front(HOSTNAME);
    }
    set hostname(value) {
      this.#set(SET.hostname, value);
    }
    get port() {
      return this.#front(PORT);
    }
    set port(value) {
      this.#set(SET.port, value);
    }
    get pathname() {
      const parts = this.#parts;
      return parts[HREF].slice(parts[PATHNAME_AT], parts[SEARCH_AT]);
    }
    set pathname(value) {
      this.#set(SET.pathname, value);
    }
    get search() {
      return searchOf(this.#parts);
    }
    set search(value) {
      this.#set(SET.search, value);
      if (this.#query !== null) replaceList(this.#query, searchOf(this.#parts));
    }
    get searchParams() {
      return (this.#query ??= linkedParams(this, searchOf(this.#parts)));
    }
    get hash() {
      const parts = this.#parts;
      return marked(parts, parts[HASH_AT], parts[HREF].length);
    }
    set hash(value) {
      this.#set(SET.hash, value);
    }

    toString() {
      return this.#parts[HREF];
    }
    toJSON() {
      return this.#parts[HREF];
    }
  }

  return { URL: finishClass(URL), URLSearchParams: finishClass(URLSearchParams) };
});
