#include "program/program.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/embedded.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "bundler/client.h"
#include "engine/session.h"
#include "engine/source_map.h"
#include "install/manifest.h"
#include "node/builtin_modules.h"
#include "node/module_meta.h"
#include "platform/cache_paths.h"
#include "platform/system.h"
#include "program/bundle_cache.h"
#include "program/transform_cache.h"

namespace qv {

namespace {

constexpr std::string_view kBuiltinPrefix = "qv:";
constexpr std::array<std::string_view, 3> kBuiltinModules = {"qv:fs", "qv:web", "qv:test"};

// Texts whose presence anywhere in a file means it may import, export or
// otherwise need the bundler, searched in this order.
constexpr std::array<std::string_view, 9> kModuleMarkers = {
    "import", "export", "require", "module", "__filename", "__dirname", "\\", "#!", "using "};

constexpr std::array<std::string_view, 3> kProjectSettings = {"qv.json", "tsconfig.json",
                                                              "package.json"};

// The bundler reads a "*" in an entry point or in an import path as a glob
// pattern, so a file whose name holds one is never named to it by its path:
// the entry point is this stand-in, and the test entry's import of such a
// file is answered by the plugin; both resolve to the file itself.
constexpr std::string_view kEntryStandIn = "qv:entry";

bool hasGlobCharacter(std::string_view path) { return path.find('*') != std::string_view::npos; }

// The test entry imports the test file by "./" and its base name.
std::string testImportSpecifier(const std::string& testFile) { return "./" + baseName(testFile); }

// Files named to the bundler through the plugin rather than by their paths.
struct GlobSafeNames {
  std::string entry;       // the absolute entry path, behind kEntryStandIn
  std::string testImport;  // the test entry's specifier of the test file
};

constexpr std::string_view kNodePrefix = "node:";

// A Node built-in by its "node:" or bare name: served by the plugin (or left
// an import when keep holds and it is imported, not required), or an error
// naming it when qv does not provide it. A bare name that names no built-in
// is left to the bundler.
Result<bundler::ResolveResult> resolveNodeBuiltin(const bundler::ResolveArgs& args, bool keep) {
  std::optional<std::string> name = node::builtinName(args.path);
  if (!name) return bundler::ResolveResult{};
  std::string path = std::string(kNodePrefix) + *name;
  if (!node::isProvided(*name)) return Error(path + " is not available in qv");
  bool external = keep && args.kind != "require-call" && args.kind != "require-resolve";
  return bundler::ResolveResult{path, external ? "" : "qv", external};
}

// The loader of a source file by its extension.
std::string_view sourceLoader(std::string_view path) {
  std::string_view extension = extensionOf(path);
  if (extension == ".jsx" || extension == ".tsx") return extension.substr(1);
  if (extension == ".ts" || extension == ".mts" || extension == ".cts") return "ts";
  return "js";
}

// Gives each source file that uses import.meta, __filename or __dirname its
// own values of them; the program's entry is entry. Other files are left to
// the bundler.
void addModuleMeta(bundler::PluginBuild& build, std::string entry) {
  build.onLoad(
      "\\.(m?[jt]sx?|c[jt]s)$", "file",
      [entry = std::move(entry)](const bundler::LoadArgs& args) -> Result<bundler::LoadResult> {
        auto source = readFile(args.path);
        if (!source) return bundler::LoadResult{};
        auto text = node::withModuleMeta(*source, args.path, args.path == entry);
        if (!text) return bundler::LoadResult{};
        return bundler::LoadResult{std::move(*text), std::string(sourceLoader(args.path)),
                                   parentDir(args.path)};
      });
}

// How a test run's build reads the names under which test files written for
// other runners import the test API: as "qv:test", bundled in or external.
enum class TestModuleAliases { kNone, kBundled, kExternal };
constexpr std::string_view kTestModuleAliasFilter = "^(bun:test|vitest|@jest/globals)$";

// The plugin that serves "qv:fs", "qv:web" and "qv:test" from embedded files
// and names glob-unsafe files to the bundler. It sees the imports that filter
// matches: by default every "qv:" name, so that an unknown one is reported.
// With a meta entry, files get their own import.meta (see addModuleMeta).
bundler::Plugin builtinPlugin(KeepBuiltinImport keep, GlobSafeNames names,
                              TestModuleAliases aliases, std::string filter = "^qv:",
                              std::optional<std::string> metaEntry = std::nullopt) {
  return {
      "qv", [keep = std::move(keep), names = std::move(names), aliases, filter = std::move(filter),
             metaEntry = std::move(metaEntry)](bundler::PluginBuild& build) {
        if (metaEntry) addModuleMeta(build, *metaEntry);
        if (aliases != TestModuleAliases::kNone) {
          build.onResolve(std::string(kTestModuleAliasFilter), "",
                          [aliases](const bundler::ResolveArgs&) -> Result<bundler::ResolveResult> {
                            return bundler::ResolveResult{"qv:test", "qv",
                                                          aliases == TestModuleAliases::kExternal};
                          });
        }
        build.onResolve(
            filter, "",
            [keep, entry = names.entry](
                const bundler::ResolveArgs& args) -> Result<bundler::ResolveResult> {
              if (!entry.empty() && args.kind == "entry-point" && args.path == kEntryStandIn)
                return bundler::ResolveResult{entry, "file", false};
              for (std::string_view name : kBuiltinModules) {
                if (args.path == name) return bundler::ResolveResult{args.path, "qv", keep(args)};
              }
              return Error("unknown built-in module " + quote(args.path));
            });
        if (!names.testImport.empty()) {
          build.onResolve("\\*", "file",
                          [testImport = names.testImport](
                              const bundler::ResolveArgs& args) -> Result<bundler::ResolveResult> {
                            // An empty result lets the bundler resolve any other path.
                            if (args.path != testImport) return bundler::ResolveResult{};
                            return bundler::ResolveResult{
                                cleanPath(joinPath(args.resolveDir, args.path)), "file", false};
                          });
        }
        build.onResolve(node::importFilter(), "", [keep](const bundler::ResolveArgs& args) {
          return resolveNodeBuiltin(args, keep(args));
        });
        build.onLoad(".*", "qv", [](const bundler::LoadArgs& args) -> Result<bundler::LoadResult> {
          std::string_view name = args.path;
          if (name.starts_with(kNodePrefix)) {
            return bundler::LoadResult{node::moduleSource(name.substr(kNodePrefix.size())), "js",
                                       ""};
          }
          if (name.starts_with(kBuiltinPrefix)) name.remove_prefix(kBuiltinPrefix.size());
          std::string file = "modules/" + std::string(name) + ".js";
          return bundler::LoadResult{std::string(requireEmbeddedFile(file)), "js", ""};
        });
      }};
}

}  // namespace

bundler::Plugin builtinModulesPlugin(KeepBuiltinImport keep) {
  return builtinPlugin(std::move(keep), {}, TestModuleAliases::kNone);
}

bundler::Plugin builtinModulesPluginWithout(std::string_view external) {
  std::vector<std::string> served;
  for (std::string_view name : kBuiltinModules) {
    if (name != external) served.emplace_back(name);
  }
  bool testRun = external == "qv:test";
  return builtinPlugin([](const bundler::ResolveArgs&) { return false; }, {},
                       testRun ? TestModuleAliases::kExternal : TestModuleAliases::kNone,
                       "^(" + joinText(served, "|") + ")$", std::string());
}

std::string_view extensionOf(std::string_view path) {
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos && separator > dot) return {};
  return path.substr(dot);
}

bool hasModuleMarker(std::string_view data) {
  for (std::string_view marker : kModuleMarkers) {
    if (data.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

std::string testEntrySource(const std::string& testFile) {
  std::string specifier = testImportSpecifier(testFile);
  std::string literal =
      nlohmann::json(specifier).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "import " + literal + "; import { runTests } from 'qv:test'; await runTests();";
}

namespace {

// Whether "qv.json", "tsconfig.json" or "package.json" may exist in the
// directory of file or any directory above it.
bool hasProjectSettings(const std::string& file) {
  auto absolute = platform::absolutePath(file);
  if (!absolute) return true;
  std::string dir = parentDir(*absolute);
  for (;;) {
    for (std::string_view name : kProjectSettings) {
      struct stat info;
      if (::stat(joinPath(dir, name).c_str(), &info) == 0 || errno != ENOENT) return true;
    }
    std::string parent = parentDir(dir);
    if (parent == dir) return false;
    dir = std::move(parent);
  }
}

}  // namespace

Result<bundler::BuildOptions> buildOptions(const std::string& entry, const std::string& outfile,
                                           bool test, ConfigFinder* configs) {
  auto absolute = platform::absolutePath(entry);
  if (!absolute) return absolute.error();
  struct stat info;
  if (::stat(absolute->c_str(), &info) != 0) return systemError("stat", *absolute, errno);
  if (!S_ISREG(info.st_mode)) return Error("expected a file: " + entry);

  bundler::BuildOptions options;
  options.bundle = true;
  options.format = "esm";
  options.platform = "neutral";
  options.target = "es2022";
  options.logLevel = "silent";
  GlobSafeNames globSafe;
  if (hasGlobCharacter(*absolute)) globSafe.entry = *absolute;
  options.entryPoints = {globSafe.entry.empty() ? *absolute : std::string(kEntryStandIn)};
  options.mainFields = {"module", "main"};
  options.conditions = {"qv"};
  options.loaders = {{".mts", "ts"}, {".cts", "ts"}};

  std::string dir = parentDir(*absolute);
  auto found = configs ? configs->find(dir) : findConfig(dir);
  if (!found) return found.error();
  if (*found) {
    for (const auto& [name, dependency] : (*found)->project.dependencies) {
      options.aliases[name] = projectModulePath((*found)->directory, dependency.sha256);
    }
  }

  if (test) {
    options.entryPoints.clear();
    globSafe.entry.clear();
    std::string specifier = testImportSpecifier(*absolute);
    if (hasGlobCharacter(specifier)) globSafe.testImport = specifier;
    options.stdinEntry =
        bundler::StdinEntry{testEntrySource(*absolute), parentDir(*absolute), "qv-test.mjs", "js"};
  }

  // A bundle that runs at once carries its source map inline, which the run
  // takes off again to map printed stacks; a written output file stays as it is.
  if (outfile.empty()) options.sourcemap = "inline";

  std::string absoluteOutfile;
  if (!outfile.empty()) {
    auto resolved = platform::absolutePath(outfile);
    if (!resolved) return resolved.error();
    absoluteOutfile = *resolved;
    options.outfile = absoluteOutfile;
    options.write = true;
  }
  bool keep = !absoluteOutfile.empty();
  // A program run here sees its modules' own import.meta; a written bundle
  // keeps import.meta for where it will run.
  std::optional<std::string> metaEntry;
  if (!keep) metaEntry = test ? std::string() : *absolute;
  options.plugins = {builtinPlugin(
      [keep](const bundler::ResolveArgs&) { return keep; }, std::move(globSafe),
      test ? TestModuleAliases::kBundled : TestModuleAliases::kNone, "^qv:", std::move(metaEntry))};
  return options;
}

namespace {

// The result of a build, or its errors as one error.
Result<bundler::BuildResult> runBuild(const bundler::BuildOptions& options) {
  auto result = bundler::build(options);
  if (!result) return result.error();
  if (!result->errors.empty()) {
    auto texts = bundler::formatMessages(result->errors);
    if (!texts) return texts.error();
    return Error(std::string(trimSpace(joinText(*texts, "\n"))));
  }
  return std::move(*result);
}

// The first output file's text: the program's.
std::string takeOutput(std::vector<bundler::OutputFile>& files) {
  if (files.empty()) return std::string();
  return std::move(files.front().contents);
}

}  // namespace

std::set<std::string> builtinInputNames() {
  std::set<std::string> names;
  for (std::string_view name : kBuiltinModules) names.insert("qv:" + std::string(name));
  for (const std::string& name : node::providedModules()) names.insert("qv:node:" + name);
  return names;
}

ServedModules servedModules() {
  ServedModules served{builtinInputNames(), {}};
  for (std::string_view name : kBuiltinModules) served.imports.insert(std::string(name));
  for (const std::string& name : node::providedModules()) served.imports.insert("node:" + name);
  return served;
}

Result<std::string> bundle(const std::string& entry, const std::string& outfile, bool test) {
  auto options = buildOptions(entry, outfile, test);
  if (!options) return options.error();
  auto result = runBuild(*options);
  if (!result) return result.error();
  if (!outfile.empty()) return std::string();
  return takeOutput(result->outputFiles);
}

Program bundlerProgram(std::string output) {
  std::string sourceMap = takeInlineSourceMap(output);
  return Program{std::move(output), std::move(sourceMap)};
}

namespace {

// A bundled program to run: from the bundle cache when an unchanged build
// is there, else built. A new build is kept in the cache when it can be: on
// the keeper thread beside the program when one is given, else at once.
Result<Program> bundleProgram(const std::string& entry, bool test, std::jthread* keeper) {
  if (test) {
    auto output = bundle(entry, "", true);
    if (!output) return output.error();
    return bundlerProgram(std::move(*output));
  }
  auto options = buildOptions(entry, "", false);
  if (!options) return options.error();
  auto workingDir = platform::absolutePath(".");
  if (!workingDir) return workingDir.error();
  options->workingDir = *workingDir;
  auto absoluteEntry = platform::absolutePath(entry);
  if (!absoluteEntry) return absoluteEntry.error();
  BundleCache cache =
      BundleCache::open("run\n" + entry, *options, servedModules(), {*absoluteEntry});
  if (auto cached = cache.lookup()) return bundlerProgram(takeOutput(*cached));
  options->metafile = true;
  // The service gets ready while the build's start is taken; the build does
  // not read anything before it is asked to.
  if (auto err = bundler::startService()) return *err;
  BuildStart buildStart = cache.beginBuild();
  auto result = runBuild(*options);
  if (!result) return result.error();
  if (!keeper) {
    cache.store(*result, buildStart);
    return bundlerProgram(takeOutput(result->outputFiles));
  }
  // The program and the entry kept beside it each need the output; the rest
  // of the result (the metadata above all) moves to the keeper uncopied.
  std::string output = result->outputFiles.empty() ? "" : result->outputFiles.front().contents;
  *keeper = std::jthread([cache = std::move(cache), kept = std::move(*result),
                          start = std::move(buildStart)] { cache.store(kept, start); });
  return bundlerProgram(std::move(output));
}

// The program of file; see loadProgram.
Result<Program> loadProgramKeeping(const std::string& file, bool test, std::jthread* keeper) {
  if (test) return bundleProgram(file, true, keeper);
  std::string_view extension = extensionOf(file);
  bool javascript = extension == ".js" || extension == ".mjs";
  bool typescript = extension == ".ts" || extension == ".mts";
  if (!javascript && !typescript) return bundleProgram(file, false, keeper);

  // A directory, pipe or device with a script's name is no script: the bundle
  // step reports it (and a pipe is never opened, where reading could block).
  struct stat info;
  if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return bundleProgram(file, false, keeper);
  auto source = readFile(file);
  if (!source) return source.error();
  if (hasModuleMarker(*source)) return bundleProgram(file, false, keeper);
  if (javascript) return Program{std::move(*source), {}};
  if (hasProjectSettings(file)) return bundleProgram(file, false, keeper);

  bundler::TransformOptions options;
  options.loader = "ts";
  options.format = "esm";
  options.target = "es2022";
  options.sourcefile = file;
  options.sourcemap = "inline";
  TransformCache cache = TransformCache::open();
  if (std::optional<std::string> cached = cache.lookup(*source, options))
    return bundlerProgram(std::move(*cached));
  auto transformed = bundler::transform(*source, options);
  if (!transformed) return transformed.error();
  if (!transformed->errors.empty()) return bundleProgram(file, false, keeper);
  cache.store(*source, options, transformed->code);
  return bundlerProgram(std::move(transformed->code));
}

}  // namespace

Result<Program> loadProgram(const std::string& file, bool test) {
  return loadProgramKeeping(file, test, nullptr);
}

MaybeError execute(const std::string& file, const std::vector<std::string>& scriptArgs, bool test) {
  // Keeping a new bundle in the cache runs beside the program and is
  // finished before the command returns.
  std::jthread keeper;
  // The program is loaded (bundled, most of the time) while the engine starts.
  std::promise<Result<Program>> loaded;
  std::future<Result<Program>> program = loaded.get_future();
  std::jthread loader([&] {
    loaded.set_value(loadProgramKeeping(file, test, &keeper));
    // A program has no use for the bundler: it ends while the program runs.
    bundler::endService();
  });
  return evalProgram(
      file, [&] { return program.get(); }, scriptArgs);
}

}  // namespace qv
