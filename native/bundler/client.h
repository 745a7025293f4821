// Client of the esbuild service: builds, transforms and incremental contexts.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "bundler/protocol.h"

namespace qv {

// Name and version of the transpiler-bundler, as doctor shows it.
const std::string& bundlerName();

namespace bundler {

// A message of the bundler. The whole record is kept as the service sent it
// so that formatMessages can hand it back.
struct Message {
  std::string text;
  Value record;
};

struct OutputFile {
  std::string path;
  std::string contents;
};

struct BuildResult {
  std::vector<Message> errors;
  std::vector<Message> warnings;
  std::vector<OutputFile> outputFiles;  // empty when the build wrote its output to disk
  std::string metafile;                 // the build's metadata as JSON, when requested
};

struct ResolveArgs {
  std::string path;
  std::string importer;
  std::string namespace_;
  std::string resolveDir;
  std::string kind;
};

struct ResolveResult {
  std::string path;
  std::string namespace_;
  bool external = false;
};

struct LoadArgs {
  std::string path;
  std::string namespace_;
};

// A load hook's answer; one with no loader leaves the file to the bundler.
struct LoadResult {
  std::string contents;
  std::string loader;
  std::string resolveDir;  // empty: none
};

// Hook callbacks run on the service's callback thread. An error they return
// becomes an error message of the build.
using ResolveCallback = std::function<Result<ResolveResult>(const ResolveArgs&)>;
using LoadCallback = std::function<Result<LoadResult>(const LoadArgs&)>;
using EndCallback = std::function<MaybeError(const BuildResult&)>;

// What a plugin's set-up function registers its hooks with. The filters are
// regular expressions in the service's (Go) syntax; an empty namespace means all.
class PluginBuild {
 public:
  void onResolve(std::string filter, std::string namespace_, ResolveCallback callback);
  void onLoad(std::string filter, std::string namespace_, LoadCallback callback);
  void onEnd(EndCallback callback);

 private:
  friend class Hooks;
  struct Resolve {
    std::string filter, namespace_;
    ResolveCallback callback;
  };
  struct Load {
    std::string filter, namespace_;
    LoadCallback callback;
  };
  std::vector<Resolve> resolves_;
  std::vector<Load> loads_;
  std::vector<EndCallback> ends_;
};

struct Plugin {
  std::string name;
  std::function<void(PluginBuild&)> setup;  // called once per build or context
};

// A source given in place of an entry file.
struct StdinEntry {
  std::string contents;
  std::string resolveDir;
  std::string sourcefile;
  std::string loader;
};

// Options of a build; anything left empty keeps the bundler's default. Every
// field that can change the output is part of the bundle cache's key
// (build/bundle_cache.cc).
struct BuildOptions {
  bool bundle = false;
  std::string format;    // "esm"
  std::string platform;  // "neutral"
  std::string target;    // "es2022"
  std::string logLevel = "silent";
  std::vector<std::string> entryPoints;
  std::vector<std::string>
      entryNames;  // output names of entryPoints by position; empty: from paths
  std::optional<StdinEntry> stdinEntry;
  std::vector<std::string> mainFields;
  std::vector<std::string> conditions;
  std::map<std::string, std::string> loaders;  // extension (".mts") -> loader ("ts")
  std::map<std::string, std::string> aliases;  // module name -> path
  std::vector<Plugin> plugins;
  std::string outfile;
  std::string outdir;  // the output files' directory when a build has several
  // Code that several entry points share goes into chunks of its own, which
  // their outputs import by publicPath + "/" + the chunk's file name.
  bool splitting = false;
  std::string publicPath;
  std::vector<std::string> external;  // import paths left as they are
  bool write = false;
  std::string sourcemap;   // "inline": the map ends the output as a comment; empty: none
  std::string workingDir;  // empty: the process's working directory
  bool metafile = false;   // whether the result carries the metadata of inputs and outputs
};

struct TransformOptions {
  std::string loader;
  std::string format;
  std::string target;
  std::string sourcefile;
  std::string sourcemap;  // as in BuildOptions
  std::string logLevel = "silent";
};

struct TransformResult {
  std::vector<Message> errors;
  std::vector<Message> warnings;
  std::string code;
};

// Starts the process's service for watch mode, which keeps it for as long as
// it runs. Called before any other use of the bundler; every later use shares it.
MaybeError startServiceForWatching();

// Starts the process's service unless it runs, so that it gets ready while
// the caller prepares its first build (which would start it anyway).
MaybeError startService();

// Ends the process's service when it needs no more builds or transforms
// (a later one starts another), instead of at exit: its end then overlaps
// what the process still does.
void endService();

// One build. End hooks run after it; their errors join the result's errors.
// meanwhile, when given, runs on the calling thread while the service builds.
Result<BuildResult> build(const BuildOptions& options,
                          const std::function<void()>& meanwhile = nullptr);

// One source transformed on its own.
Result<TransformResult> transform(std::string_view source, const TransformOptions& options);

// Formats messages as errors, without colour and without a line width: one text each.
Result<std::vector<std::string>> formatMessages(const std::vector<Message>& messages);

class Hooks;
class Service;

// An incremental build context. Watching reruns the build on every change of
// an input and calls the end hooks after each build. Disposed on destruction.
class Context {
 public:
  // Fails with the first message's text, or "Context creation failed".
  static Result<std::unique_ptr<Context>> open(const BuildOptions& options);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context();

  // Builds again now and returns that build's result.
  Result<BuildResult> rebuild();
  // Starts watching the build's inputs.
  MaybeError watch();
  // Stops watching and frees the context; later calls fail.
  void dispose();

 private:
  Context(Service* service, int32_t key, std::shared_ptr<Hooks> hooks);
  // A request about this context to the service.
  Value request(std::string_view command) const;

  Service* service_;
  int32_t key_;
  std::shared_ptr<Hooks> hooks_;
  std::mutex mutex_;
  bool disposed_ = false;
};

}  // namespace bundler

}  // namespace qv
