// The registry and runner of a test file: tests and describe blocks in a
// tree, their hooks, modifiers (skip, only, todo, failing, each), per-test
// time-outs and the callback form. A file's top-level tests are the root
// block's children, so a file that only calls `test` runs as a flat list.
((natives, load) => {
  "use strict";
  // The timers as the file found them: the time-outs keep working while a
  // test has installed fake timers.
  const { setTimeout, clearTimeout } = globalThis;

  const newBlock = (name, parent, mode) => ({
    name, parent, mode, children: [],
    hooks: { beforeAll: [], afterAll: [], beforeEach: [], afterEach: [] },
  });
  const root = newBlock(undefined, null, undefined);
  let current = root;
  let running = false;
  let defaultTimeout = 0; // none: a test that never settles keeps its file running
  // Those told when each test starts and ends (the expect kit's assertion
  // counts); finish returns an error that fails the test, or nothing.
  const observers = [];

  const timeoutOf = (options) => {
    const value = typeof options === "object" && options !== null ? options.timeout : options;
    return typeof value === "number" ? value : undefined;
  };

  const register = (mode, name, fn, options, extra) => {
    // The options may come second, before the function.
    if (typeof options === "function" && typeof fn === "object") [fn, options] = [options, fn];
    if (mode !== "todo" && typeof fn !== "function") {
      throw new TypeError("test expects a function");
    }
    // Tests that a running test registers run after the others, at the top.
    const parent = running ? root : current;
    parent.children.push({ name, fn, parent, mode, timeout: timeoutOf(options), ...extra });
  };

  const describeBlock = (mode, name, fn) => {
    if (typeof fn !== "function" && mode !== "todo") throw new TypeError("describe expects a function");
    const block = newBlock(name, current, mode);
    current.children.push(block);
    if (typeof fn !== "function") return;
    const outer = current;
    current = block;
    try {
      fn();
    } finally {
      current = outer;
    }
  };

  // printf-style placeholders and $name interpolation in the titles of `each`.
  const formatTitle = (title, row, index) => {
    const args = Array.isArray(row) ? row.slice() : [row];
    let text = String(title).replace(/%([sdifjoOp#%])/g, (match, kind) => {
      if (kind === "%") return "%";
      if (kind === "#") return String(index);
      if (args.length === 0) return match;
      const value = args.shift();
      switch (kind) {
        case "s": return typeof value === "string" ? value : load("testing/format").format(value);
        case "d": case "i": return String(kind === "i" ? Math.trunc(Number(value)) : Number(value));
        case "f": return String(Number(value));
        case "j": return JSON.stringify(value);
        default: return load("testing/format").format(value);
      }
    });
    if (row !== null && typeof row === "object" && !Array.isArray(row)) {
      text = text.replace(/\$([A-Za-z_$][\w$]*(?:\.[\w$]+)*)/g, (match, path) => {
        let value = row;
        for (const key of path.split(".")) value = value?.[key];
        return typeof value === "string" ? value : load("testing/format").format(value);
      });
    }
    return text;
  };

  // The rows of `each`: a table, or a tagged template whose first line names
  // the columns of the rows after it.
  const eachRows = (table, values) => {
    if (!Array.isArray(table) || !Array.isArray(table.raw)) {
      if (!Array.isArray(table)) throw new TypeError("each expects an array or a tagged template");
      return table;
    }
    const headings = table.join("").split("|").map((heading) => heading.trim()).filter(Boolean);
    if (headings.length === 0 || values.length % headings.length !== 0) {
      throw new TypeError("each: the template's values do not fill its columns");
    }
    const rows = [];
    for (let i = 0; i < values.length; i += headings.length) {
      rows.push(Object.fromEntries(headings.map((heading, column) => [heading, values[i + column]])));
    }
    return rows;
  };

  // A row's arguments: an array row spreads, a template row is one object.
  const rowArguments = (row) => (Array.isArray(row) ? row : [row]);

  const withEach = (api, define) => {
    api.each = (table, ...values) => {
      const rows = eachRows(table, values);
      return (title, fn, options) => rows.forEach((row, index) => {
        const args = rowArguments(row);
        define(formatTitle(title, row, index), fn, options, args);
      });
    };
    return api;
  };

  const testApi = (mode) => {
    const api = (name, fn, options) => register(mode, name, fn, options);
    return withEach(api, (name, fn, options, args) => {
      if (typeof fn !== "function") throw new TypeError("test expects a function");
      register(mode, name, fn, options, { args });
    });
  };
  const describeApi = (mode) => {
    const api = (name, fn) => describeBlock(mode, name, fn);
    return withEach(api, (name, fn, options, args) => describeBlock(mode, name, () => fn(...args)));
  };

  const test = testApi(undefined);
  test.skip = testApi("skip");
  test.only = testApi("only");
  test.todo = (name, fn) => register("todo", name, fn);
  test.failing = (name, fn, options) => register(undefined, name, fn, options, { failing: true });
  test.skipIf = (condition) => (condition ? test.skip : test);
  test.runIf = (condition) => (condition ? test : test.skip);
  test.if = test.runIf;

  const describe = describeApi(undefined);
  describe.skip = describeApi("skip");
  describe.only = describeApi("only");
  describe.todo = (name) => describeBlock("todo", name);
  describe.skipIf = (condition) => (condition ? describe.skip : describe);
  describe.runIf = (condition) => (condition ? describe : describe.skip);
  describe.if = describe.runIf;

  const hook = (kind) => (fn, options) => {
    if (typeof fn !== "function") throw new TypeError(kind + " expects a function");
    current.hooks[kind].push({ fn, timeout: timeoutOf(options) });
  };

  // Calls fn and waits for it: for the promise it returns, or for the done
  // callback when it declares one more parameter than it is given; bounded
  // by the time-out when there is one.
  const settle = (fn, args, timeout, what) => {
    let outcome;
    if (fn.length > args.length) {
      outcome = new Promise((resolve, reject) => {
        const done = (error) => (error === undefined || error === null ? resolve() : reject(error));
        done.fail = (error) => reject(error instanceof Error ? error : new Error(String(error)));
        fn(...args, done);
      });
    } else {
      outcome = fn(...args);
      if (outcome === undefined || typeof outcome?.then !== "function") return undefined;
    }
    const limit = timeout ?? defaultTimeout;
    if (!(limit > 0 && limit < 2 ** 31)) return outcome;
    let timer;
    const expiry = new Promise((resolve, reject) => {
      timer = setTimeout(() => {
        const error = new Error(`${what} timed out after ${limit}ms`);
        error.stack = ""; // the runner's own frame says nothing
        reject(error);
      }, limit);
    });
    return Promise.race([outcome, expiry]).finally(() => clearTimeout(timer));
  };

  const perform = async (fn, args, timeout, what) => {
    await settle(fn, args, timeout, what);
  };

  // A test's printed name: its blocks' names and its own, joined by " > ";
  // a top-level test's name is printed as it was given.
  const fullName = (entry) => {
    const names = [];
    for (let node = entry; node && node !== root; node = node.parent) names.unshift(String(node.name));
    return entry.parent === root ? entry.name : names.join(" > ");
  };

  const isBlock = (entry) => entry.children !== undefined;
  const anyOnly = (block) => block.children.some((entry) => entry.mode === "only" || (isBlock(entry) && anyOnly(entry)));

  let onlyMode = false;
  // Whether entry runs: nothing around it skipped, and under `only` when the file uses it.
  const runs = (entry) => {
    let only = !onlyMode;
    for (let node = entry; node; node = node.parent) {
      if (node.mode === "skip" || node.mode === "todo") return false;
      if (node.mode === "only") only = true;
    }
    return only;
  };
  const hasRunnable = (block) => block.children.some((entry) => (isBlock(entry) ? hasRunnable(entry) : runs(entry)));

  const counts = { ran: 0, failed: 0 };

  const startTest = () => observers.forEach((observer) => observer.start());
  // The first problem an observer finds with a test that passed.
  const finishTest = (passed) => {
    let problem;
    for (const observer of observers) problem ??= observer.finish(passed);
    return problem;
  };

  const reportFailure = (name, error) => {
    counts.failed++;
    console.error("  fail", name, String(error), error?.stack ?? "");
  };

  // beforeEach hooks run from the outermost block in, afterEach ones from the innermost out.
  const eachHooks = (block, kind) => {
    const byBlock = [];
    for (let node = block; node; node = node.parent) byBlock.push(node.hooks[kind]);
    if (kind === "beforeEach") byBlock.reverse();
    return byBlock.flat();
  };

  const runTest = async (entry) => {
    const name = fullName(entry);
    if (!runs(entry)) {
      console.log(entry.mode === "todo" ? "  todo" : "  skip", name);
      return;
    }
    counts.ran++;
    let error;
    let failedBefore = false;
    startTest();
    for (const { fn, timeout } of eachHooks(entry.parent, "beforeEach")) {
      try {
        await perform(fn, [], timeout, "beforeEach hook");
      } catch (caught) {
        error = caught;
        failedBefore = true;
        break;
      }
    }
    if (!failedBefore) {
      try {
        await perform(entry.fn, entry.args ?? [], entry.timeout, "test");
      } catch (caught) {
        error = caught;
      }
    }
    for (const { fn, timeout } of eachHooks(entry.parent, "afterEach")) {
      try {
        await perform(fn, [], timeout, "afterEach hook");
      } catch (caught) {
        if (!error) error = caught;
      }
    }
    const problem = finishTest(!error);
    if (!error && problem) error = problem;
    let passed = !error;
    if (entry.failing) {
      if (passed) error = new Error("this test passed, but it is marked to fail (test.failing)");
      passed = !passed;
    }
    if (passed) console.log("  pass", name);
    else reportFailure(name, error);
  };

  const blockName = (block) => (block === root ? "" : fullName({ name: "", parent: block }) + " ");

  const runBlock = async (block) => {
    if (!hasRunnable(block)) {
      for (let i = 0; i < block.children.length; i++) {
        const entry = block.children[i];
        await (isBlock(entry) ? runBlock(entry) : runTest(entry));
      }
      return;
    }
    let setupError;
    for (const { fn, timeout } of block.hooks.beforeAll) {
      try {
        await perform(fn, [], timeout, "beforeAll hook");
      } catch (caught) {
        setupError = caught;
        break;
      }
    }
    if (setupError) {
      // Every test of the block fails with the hook's error.
      const failAll = (node) => node.children.forEach((entry) => {
        if (isBlock(entry)) return failAll(entry);
        if (!runs(entry)) return console.log(entry.mode === "todo" ? "  todo" : "  skip", fullName(entry));
        counts.ran++;
        reportFailure(fullName(entry), setupError);
      });
      failAll(block);
    } else {
      // By index: tests registered while the run goes are run too.
      for (let i = 0; i < block.children.length; i++) {
        const entry = block.children[i];
        await (isBlock(entry) ? runBlock(entry) : runTest(entry));
      }
    }
    for (const { fn, timeout } of block.hooks.afterAll) {
      try {
        await perform(fn, [], timeout, "afterAll hook");
      } catch (caught) {
        counts.ran++;
        reportFailure(blockName(block) + "(afterAll hook)", caught);
      }
    }
  };

  const countTests = (block) => block.children.reduce((n, entry) => n + (isBlock(entry) ? countTests(entry) : 1), 0);

  // Runs the registered tests; resolves to the counts of those that ran and
  // those that failed, or to nothing when none is registered.
  async function run() {
    if (countTests(root) === 0) return undefined;
    onlyMode = anyOnly(root);
    running = true;
    await runBlock(root);
    return counts;
  }

  return {
    test,
    it: test,
    describe,
    beforeAll: hook("beforeAll"),
    afterAll: hook("afterAll"),
    beforeEach: hook("beforeEach"),
    afterEach: hook("afterEach"),
    run,
    // Top-level tests that "qv:test" registered before this script loaded, in
    // their order; they come before every test registered since.
    adopt: (cases) => root.children.unshift(...cases.map(({ name, fn }) => ({ name, fn, parent: root }))),
    observeTests: (observer) => observers.push(observer),
    startTest,
    finishTest,
    setDefaultTimeout: (ms) => {
      defaultTimeout = ms;
    },
  };
});
