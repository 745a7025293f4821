// The language service: formats files or type-checks a project with the
// compiler that defined the global `ts`, through the host functions of the
// global `qvCompiler`. It runs synchronously; its completion value is the result.
(() => {
  const host = qvCompiler;
  const input = host.request;
  const files = input.files;
  const absolute = (path) => ts.getNormalizedAbsolutePath(path, input.cwd);
  const isDeclaration = (name) => /\.d\.[cm]?ts$/i.test(name);

  // A directory that cannot be listed counts as empty, as in the compiler's
  // own system.
  const listing = (dir) => {
    try {
      return host.entries(dir);
    } catch {
      return { directories: [], files: [] };
    }
  };
  const sys = {
    args: [],
    newLine: "\n",
    useCaseSensitiveFileNames: input.caseSensitive,
    getCurrentDirectory: () => input.cwd,
    getExecutingFilePath: () => input.lib + "/typescript.js",
    readFile: (path) => host.read(absolute(path)),
    fileExists: (path) => host.kind(absolute(path)) === 1,
    directoryExists: (path) => host.kind(absolute(path)) === 2,
    realpath: (path) => host.realpath(absolute(path)),
    getDirectories: (path) => listing(absolute(path)).directories,
    write: () => {},
    // Versions of files are digests of their text, made by the host.
    createHash: host.hash && ((text) => host.hash(text)),
    readDirectory: (path, extensions, excludes, includes, depth) =>
      ts.matchFiles(absolute(path), extensions, excludes, includes, input.caseSensitive,
        input.cwd, depth, listing, (dir) => host.realpath(dir)),
  };
  ts.setSys(sys);

  const formatHost = {
    getCurrentDirectory: () => input.cwd,
    getCanonicalFileName: ts.createGetCanonicalFileName(input.caseSensitive),
    getNewLine: () => "\n",
  };
  const diagnosticsText = (list) => {
    if (list.length === 0) return "";
    const sorted = ts.sortAndDeduplicateDiagnostics(list);
    return ts.formatDiagnostics(sorted, formatHost).trimEnd();
  };

  // Applies text changes from the last to the first. Changes that come in
  // ascending, non-overlapping order are assembled in one pass, which gives
  // the same text without copying the tail once per change.
  const applyChanges = (text, changes) => {
    let ordered = true;
    for (let i = 1; i < changes.length && ordered; i++) {
      const previous = changes[i - 1].span;
      ordered = previous.start + previous.length <= changes[i].span.start;
    }
    if (ordered) {
      const parts = [];
      let at = 0;
      for (const change of changes) {
        parts.push(text.slice(at, change.span.start), change.newText);
        at = change.span.start + change.span.length;
      }
      parts.push(text.slice(at));
      return parts.join("");
    }
    for (let i = changes.length - 1; i >= 0; i--) {
      const { span, newText } = changes[i];
      text = text.slice(0, span.start) + newText + text.slice(span.start + span.length);
    }
    return text;
  };

  const format = () => {
    const edits = [];
    for (const path of files) {
      const before = sys.readFile(path);
      if (before === undefined) return { error: "File disappeared: " + path };
      const mark = before.startsWith("\uFEFF") ? "\uFEFF" : "";
      const text = before.slice(mark.length);
      // Formatting reads comments as text, never their JSDoc structure.
      const source = ts.createSourceFile(path, text, {
        languageVersion: ts.ScriptTarget.Latest,
        jsDocParsingMode: ts.JSDocParsingMode.ParseNone,
      }, true);
      if (source.parseDiagnostics.length > 0) {
        return { error: diagnosticsText(source.parseDiagnostics) };
      }
      // The file's own line ending: CR LF when it has one, a lone CR when it
      // has no LF at all, else LF.
      const lineEnding = text.includes("\r\n") ? "\r\n"
        : text.includes("\r") && !text.includes("\n") ? "\r" : "\n";
      const settings = ts.getDefaultFormatCodeSettings(lineEnding);
      settings.indentSize = 2;
      settings.tabSize = 2;
      const context = ts.formatting.getFormatContext(settings, { getNewLine: () => lineEnding });
      let after = applyChanges(text, ts.formatting.formatDocument(source, context));
      if (after !== "") after = after.trimEnd() + lineEnding;
      after = mark + after;
      if (after !== before) {
        edits.push(input.verify ? { path } : { path, before, after });
      }
    }
    return { count: files.length, edits };
  };

  const check = () => {
    let configPath = input.project !== ""
      ? absolute(input.project)
      : ts.findConfigFile(input.cwd, sys.fileExists);
    if (configPath && sys.directoryExists(configPath)) {
      configPath = ts.combinePaths(configPath, "tsconfig.json");
    }

    let options = {
      target: ts.ScriptTarget.ES2022,
      module: ts.ModuleKind.ESNext,
      moduleResolution: ts.ModuleResolutionKind.Bundler,
      lib: ["lib.es2022.d.ts"],
      strict: true,
      allowJs: true,
      checkJs: true,
      allowImportingTsExtensions: true,
      skipDefaultLibCheck: true,
      noEmit: true,
      types: [],
    };
    let rootNames;
    let projectReferences;
    if (configPath) {
      const read = ts.readConfigFile(configPath, sys.readFile);
      if (read.error) return { error: diagnosticsText([read.error]) };
      const parsed = ts.parseJsonConfigFileContent(
        read.config, sys, ts.getDirectoryPath(configPath), undefined, configPath);
      const errors = files.length > 0
        ? parsed.errors.filter((d) => d.code !== 18003)
        : parsed.errors;
      if (errors.length > 0) return { error: diagnosticsText(errors) };
      options = { ...options, ...parsed.options, noEmit: true };
      rootNames = files.length > 0
        ? files.concat(parsed.fileNames.filter(isDeclaration))
        : parsed.fileNames.slice();
      projectReferences = parsed.projectReferences;
    } else if (files.length === 0) {
      rootNames = sys.readDirectory(input.cwd,
        [".ts", ".mts", ".cts", ".tsx", ".js", ".mjs", ".cjs", ".jsx"],
        ["**/node_modules", "**/dist", "**/build", "**/coverage", "**/.*"],
        ["**/*"]);
    } else {
      rootNames = files.slice();
    }
    if (rootNames.length === 0) {
      return { error: "No JavaScript or TypeScript source files found." };
    }
    const count = new Set(rootNames.filter((name) => !isDeclaration(name))).size;
    const node = usesNode(rootNames) ? nodeDeclarations(configPath, options) : undefined;
    if (node) rootNames.push(node);
    if (!rootNames.some((name) => ts.getBaseFileName(name) === "qv.d.ts")) {
      rootNames.push(input.lib + (node ? "/qv-beside-node.d.ts" : "/qv.d.ts"));
    }

    const manifestPath = ts.findConfigFile(
      configPath ? ts.getDirectoryPath(configPath) : input.cwd, sys.fileExists, "qv.json");
    if (manifestPath) {
      const manifest = ts.readConfigFile(manifestPath, sys.readFile);
      if (manifest.error) return { error: diagnosticsText([manifest.error]) };
      const paths = { ...(options.paths || {}) };
      const dependencies = manifest.config && manifest.config.dependencies;
      if (dependencies && typeof dependencies === "object") {
        const moduleDir = ts.combinePaths(ts.getDirectoryPath(manifestPath), ".qv/modules/");
        for (const [name, dependency] of Object.entries(dependencies)) {
          const digest = dependency && dependency.sha256;
          if (typeof digest === "string" && /^[0-9a-f]{64}$/.test(digest)) {
            paths[name] = [moduleDir + digest + ".mjs"];
          }
        }
      }
      if (Object.keys(paths).length > 0) options.paths = paths;
    }

    // The check is incremental: the saved state of the last check (kept by
    // qv, given as input.buildInfo) lets the builder check again only the
    // files whose text or dependencies changed. The compiler's build
    // information lives at a path that no file can have.
    const buildInfoPath = input.lib + "/qv.tsbuildinfo";
    options.incremental = true;
    options.tsBuildInfoFile = buildInfoPath;
    const compilerHost = ts.createIncrementalCompilerHost(options);
    // The host skips the JSDoc that cannot change a TypeScript file's
    // diagnostics, as the compiler's own command line does.
    compilerHost.jsDocParsingMode = ts.JSDocParsingMode.ParseForTypeErrors;
    if (host.loadTree) reuseParsedFiles(compilerHost, options);
    const saved = savedState(input.buildInfo);
    let previous = saved && saved.build;
    const readFile = compilerHost.readFile;
    compilerHost.readFile = (path) => path === buildInfoPath ? previous : readFile(path);
    // The carried Node declarations are known to check clean with this
    // compiler; checking them would cost most of the time of a small program.
    const carried = input.lib + "/node_modules/";
    const skipped = (file) => node !== undefined && node.startsWith(carried)
      && file.fileName.startsWith(carried);

    const run = () => {
      const builder = ts.createIncrementalProgram({
        rootNames, options, projectReferences, host: compilerHost,
      });
      const program = builder.getProgram();
      const tooDeep = program.getSourceFiles().map(deepLiteral).find((found) => found);
      if (tooDeep) return { tooDeep };
      const checked = new Set();
      const bindAndCheck = program.getBindAndCheckDiagnostics;
      program.getBindAndCheckDiagnostics = (file, token) => {
        checked.add(file.fileName);
        return bindAndCheck.call(program, file, token);
      };
      // Every file that the edits affect is checked first: asked for one
      // file's diagnostics, the builder would otherwise answer from its saved
      // state for a file whose dependencies changed.
      while (builder.getSemanticDiagnosticsOfNextAffectedFile(undefined, skipped));
      const diagnostics = program.getSourceFiles().filter((file) => !skipped(file))
        .flatMap((file) => ts.getPreEmitDiagnostics(builder, file));
      const failures = nameFailures(program, checked, skipped, previous && saved);
      let buildInfo = "";
      if (failures) {
        builder.emitBuildInfo((path, text) => {
          if (path === buildInfoPath) buildInfo = JSON.stringify({ build: text, failures });
        });
      }
      return { diagnostics, failures, buildInfo };
    };
    let outcome = run();
    // Past the checker's limit of spelling suggestions, which names get one
    // depends on the order they are met in: only a full check gives a full
    // check's diagnostics then.
    if (!outcome.tooDeep && previous !== undefined && !outcome.failures) {
      previous = undefined;
      outcome = run();
    }
    if (outcome.tooDeep) return { count, error: outcome.tooDeep };
    return { count, error: diagnosticsText(outcome.diagnostics), buildInfo: outcome.buildInfo };
  };

  // Parsing and binding every file again is most of the time of a check after
  // an edit: each file that the compiler reads is parsed and bound at once
  // (the binder sees one file at a time, and the checker binds no file that
  // is bound) and kept in the host's cache, before the checker changes it; a
  // file whose text and settings are those of a kept one is read back from
  // there instead. A kept file holds the compiler's nodes and symbols, plain
  // objects, arrays, Maps and Sets, and the function that sets its module
  // indicator, which is given again.
  const reuseParsedFiles = (compilerHost, options) => {
    const allocator = ts.objectAllocator;
    const prototypes = [Object.prototype, allocator.getNodeConstructor().prototype,
      allocator.getTokenConstructor().prototype, allocator.getIdentifierConstructor().prototype,
      allocator.getPrivateIdentifierConstructor().prototype,
      allocator.getSourceFileConstructor().prototype, allocator.getSymbolConstructor().prototype];
    const settings = JSON.stringify(options);
    const getSourceFile = compilerHost.getSourceFile;
    compilerHost.getSourceFile = (fileName, parseOptions, onError, fresh) => {
      const parse = () => getSourceFile.call(compilerHost, fileName, parseOptions, onError, fresh);
      let text;
      try {
        text = compilerHost.readFile(fileName);
      } catch {
        return parse();
      }
      if (typeof text !== "string") return parse();
      const { languageVersion, impliedNodeFormat, jsDocParsingMode } =
        typeof parseOptions === "object" ? parseOptions : { languageVersion: parseOptions };
      const key = JSON.stringify([fileName, languageVersion, impliedNodeFormat, jsDocParsingMode,
        settings]);
      // The module indicator as the compiler makes it for this file, made
      // when it is first asked for.
      const indicator = (file) =>
        ts.createSourceFile(fileName, "", parseOptions).setExternalModuleIndicator(file);
      const kept = host.loadTree(key, text, [...prototypes, indicator]);
      if (kept) return kept;
      const file = parse();
      if (file && file.text === text) {
        // The checker keys what it learns of a node by the node's number,
        // counted from one in each process. The binder numbers some nodes
        // (module blocks and their members, dynamically named assignments):
        // they are kept unnumbered, as read back they would share their
        // numbers with other nodes; this run's tree keeps its numbers.
        const first = ts.getNodeId({}) + 1;
        ts.bindSourceFile(file, options);
        const end = ts.getNodeId({});
        const numbered = [];
        if (end > first) {
          const visit = (node) => {
            if (node.id >= first && node.id < end) numbered.push([node, node.id]);
            ts.forEachChild(node, visit);
          };
          visit(file);
        }
        if (numbered.length === end - first) {
          for (const [node] of numbered) node.id = 0;
          host.saveTree(key, text, file, [...prototypes, file.setExternalModuleIndicator]);
          for (const [node, id] of numbered) node.id = id;
        }
      }
      return file;
    };
  };

  // The saved state of an earlier check: the compiler's build information and
  // the name failures per file; undefined when there is none or it is damaged.
  const savedState = (text) => {
    if (!text) return undefined;
    try {
      const state = JSON.parse(text);
      return typeof state.build === "string" && state.failures && typeof state.failures === "object"
        ? state : undefined;
    } catch {
      return undefined;
    }
  };

  // The checker offers a spelling for each of the first ten names it cannot
  // resolve and for none after them: which names get one depends on the
  // order of the whole check. A check that rechecks some files only gives a
  // full check's diagnostics when the whole program fails to resolve at most
  // ten names, and when the diagnostics it keeps were made under that rule too.
  // Counted here, per file and from above, are the checker's diagnostics of
  // unresolved names (before comments silence any): those of the files
  // checked now; the saved counts of files whose diagnostics are kept; and
  // for files that are never checked but collect failures met through
  // others, the sum of both. undefined: more than ten, or uncountable.
  const failureCodes = new Set(Object.keys(ts.Diagnostics)
    .filter((key) => /^(Cannot_find_name_0|Cannot_find_namespace_0|Could_not_find_name_0|Cannot_find_global_|This_JSX_tag_requires_0_to_be_in_scope|Using_JSX_fragments_requires_fragment_factory_0)/.test(key))
    .map((key) => ts.Diagnostics[key].code));
  const failuresIn = (diagnostics) => diagnostics.filter((d) => failureCodes.has(d.code)).length;
  const maximumSuggestions = 10;
  const nameFailures = (program, checked, skipped, saved) => {
    const checker = program.getTypeChecker();
    const options = program.getCompilerOptions();
    const before = saved ? saved.failures : {};
    const counts = { "": failuresIn(checker.getGlobalDiagnostics()) + (before[""] || 0) };
    let total = counts[""];
    for (const file of program.getSourceFiles()) {
      if (skipped(file)) continue;
      const name = file.fileName;
      // In JavaScript that is not checked, a failure is a suggestion, which
      // only a check of the file would count.
      const js = file.scriptKind === ts.ScriptKind.JS || file.scriptKind === ts.ScriptKind.JSX;
      if (js && options.checkJs === undefined && file.checkJsDirective === undefined) return undefined;
      let count;
      if (ts.skipTypeChecking(file, options, program)) {
        count = failuresIn(checker.getDiagnostics(file)) + (before[name] || 0);
      } else {
        count = checked.has(name) ? failuresIn(checker.getDiagnostics(file)) : before[name] || 0;
      }
      if (count > 0) counts[name] = count;
      total += count;
      if (total > maximumSuggestions) return undefined;
    }
    return counts;
  };

  // Node's declarations are given only to programs whose sources name Node's
  // API, as they cost the checker more than the rest of a small program.
  const nodeNames = new RegExp("\\b(?:process|Buffer|require|global|setImmediate|setInterval"
    + "|__dirname|__filename)\\b|[\"']node:|[\"'](?:"
    + [...ts.nodeCoreModules].join("|")
    + ")[\"']");
  const usesNode = (rootNames) => rootNames.some((name) => {
    if (isDeclaration(name)) return false;
    // A file that cannot be read is left for the compiler to report.
    try {
      const text = sys.readFile(name);
      return text !== undefined && nodeNames.test(text);
    } catch {
      return false;
    }
  });

  // The entry file of Node's declarations: the project's own @types/node when
  // it resolves from the project, else the copy in the library directory.
  const nodeDeclarations = (configPath, options) => {
    const from = ts.combinePaths(configPath ? ts.getDirectoryPath(configPath) : input.cwd, "index.ts");
    const own = ts.resolveTypeReferenceDirective("node", from, options, sys);
    const found = own.resolvedTypeReferenceDirective;
    return found && found.resolvedFileName && !found.resolvedFileName.startsWith(input.lib + "/")
      ? found.resolvedFileName
      : input.lib + "/node_modules/@types/node/index.d.ts";
  };

  // The checker's time on array and object literals grows steeply with how
  // deeply they nest, and in this engine far more than under a compiler to
  // machine code: a few hundred levels would take minutes. Such literals are
  // refused before checking, with where the limit is passed.
  const maxLiteralDepth = 128;
  const literalKinds = new Set([ts.SyntaxKind.ArrayLiteralExpression,
    ts.SyntaxKind.ObjectLiteralExpression]);
  const deepLiteral = (file) => {
    if (file.isDeclarationFile) return undefined;
    const pending = [file];
    const depths = [0];
    while (pending.length > 0) {
      const node = pending.pop();
      const depth = depths.pop() + (literalKinds.has(node.kind) ? 1 : 0);
      if (depth > maxLiteralDepth) {
        const where = ts.getLineAndCharacterOfPosition(file, ts.skipTrivia(file.text, node.pos));
        const name = ts.convertToRelativePath(file.fileName, input.cwd, formatHost.getCanonicalFileName);
        return `${name}(${where.line + 1},${where.character + 1}): array and object literals `
          + `nested more than ${maxLiteralDepth} deep are not checked`;
      }
      ts.forEachChild(node, (child) => {
        pending.push(child);
        depths.push(depth);
      });
    }
    return undefined;
  };

  return input.command === "fmt" ? format() : check();
})();
