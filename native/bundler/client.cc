/*
 * Turns typed build, transform and context calls into request values for the shared bundler
 * service, and turns its responses back into results. Plugin set-up functions first fill a
 * PluginBuild; Hooks then numbers their callbacks, describes them in the build request and answers
 * the service's requests while a build runs. Each build or context is registered under a key
 * before its request is made, and that key must be unregistered when it ends. A one-off build does
 * both in one call, while a Context keeps its key until it is disposed of.
 */
#include "bundler/client.h"

#include "base/text.h"
#include "bundler/service.h"
#include "platform/system.h"
#include "versions.h"

namespace qv {

// The string is built on the first call and lives as long as the program, so callers may keep the
// reference.
const std::string& bundlerName() {
  static const std::string name = "esbuild " + std::string(kEsbuildVersion);
  return name;
}

namespace bundler {

// Only records the hook. It gets its id, and becomes reachable by the service, when the Hooks
// constructor reads this list after the plugin's set-up returns.
void PluginBuild::onResolve(std::string filter, std::string namespace_, ResolveCallback callback) {
  resolves_.push_back({std::move(filter), std::move(namespace_), std::move(callback)});
}

void PluginBuild::onLoad(std::string filter, std::string namespace_, LoadCallback callback) {
  loads_.push_back({std::move(filter), std::move(namespace_), std::move(callback)});
}

void PluginBuild::onEnd(EndCallback callback) { ends_.push_back(std::move(callback)); }

namespace {

// Keeps the whole record beside its text, so that encodeMessages can send a message back with the
// details that this code does not interpret.
std::vector<Message> decodeMessages(const Value& records) {
  std::vector<Message> messages;
  for (const Value& record : records.items())
    messages.push_back({record["text"].asString(), record});
  return messages;
}

Value encodeMessages(const std::vector<Message>& messages) {
  Value records = Value::array();
  for (const Message& message : messages) records.push(message.record);
  return records;
}

// A message in the form the service expects from a plugin.
Message pluginMessage(const std::string& pluginName, const std::string& text) {
  Value record = Value::object()
                     .set("id", Value::string(""))
                     .set("pluginName", Value::string(pluginName))
                     .set("text", Value::string(text))
                     .set("location", Value())
                     .set("notes", Value::array())
                     .set("detail", Value::integer(-1));
  // The text is held twice: callers here read the text member, while encodeMessages sends only the
  // record.
  return {text, std::move(record)};
}

// Serves both directions: the response to a build or rebuild, and the on-end request, carry the
// same fields.
BuildResult decodeBuildResult(const Value& response) {
  BuildResult result;
  result.errors = decodeMessages(response["errors"]);
  result.warnings = decodeMessages(response["warnings"]);
  for (const Value& file : response["outputFiles"].items()) {
    result.outputFiles.push_back({file["path"].asString(), file["contents"].asString()});
  }
  result.metafile = response["metafile"].asString();
  return result;
}

}  // namespace

// The hooks of one build or context, registered by its plugins' set-up
// functions, and the handler for the service's requests about that build.
class Hooks {
 public:
  // Runs each plugin's set-up at once, in list order. Ids are counted across all plugins and both
  // kinds of hook, so an id names one callback: if the first plugin adds two resolve hooks and one
  // load hook, they get 0, 1 and 2, and the next plugin starts at 3.
  explicit Hooks(const std::vector<Plugin>& plugins) {
    for (const Plugin& plugin : plugins) {
      PluginBuild registry;
      plugin.setup(registry);
      Value onResolve = Value::array();
      for (auto& hook : registry.resolves_) {
        int32_t id = nextId_++;
        onResolve.push(filterEntry(id, hook.filter, hook.namespace_));
        resolves_[id] = {plugin.name, std::move(hook.callback)};
      }
      Value onLoad = Value::array();
      for (auto& hook : registry.loads_) {
        int32_t id = nextId_++;
        onLoad.push(filterEntry(id, hook.filter, hook.namespace_));
        loads_[id] = {plugin.name, std::move(hook.callback)};
      }
      // The onEnd flag is true only for a plugin that registered an end hook. No plugin asks for
      // on-start, though handle answers that command with empty lists.
      plugins_.push(Value::object()
                        .set("name", Value::string(plugin.name))
                        .set("onStart", Value::boolean(false))
                        .set("onEnd", Value::boolean(!registry.ends_.empty()))
                        .set("onResolve", std::move(onResolve))
                        .set("onLoad", std::move(onLoad)));
      for (auto& callback : registry.ends_) ends_.push_back({plugin.name, std::move(callback)});
    }
  }

  // The plugin list of a build request.
  const Value& plugins() const { return plugins_; }

  // Runs every end hook on result; returns the errors they reported.
  std::vector<Message> runEndHooks(const BuildResult& result) {
    // A failing hook does not stop the ones after it. Errors are gathered apart from the result,
    // so each hook sees the same result, without the errors of earlier hooks.
    std::vector<Message> errors;
    for (const auto& [name, callback] : ends_) {
      if (auto err = callback(result)) errors.push_back(pluginMessage(name, err->text()));
    }
    return errors;
  }

  // Entry point for the service's requests under this build's key. Every path returns a value, so
  // an unknown command is answered with an error object instead of leaving the service without a
  // reply.
  Value handle(const Value& request) {
    const std::string& command = request["command"].asString();
    if (command == "on-resolve") return resolve(request);
    if (command == "on-load") return load(request);
    if (command == "on-end") return end(request);
    if (command == "on-start") {
      return Value::object().set("errors", Value::array()).set("warnings", Value::array());
    }
    return Value::object().set("error", Value::string("Invalid command: " + command));
  }

  // The result of the latest build of a context, taken by a rebuild.
  void clearLatest() {
    std::lock_guard lock(mutex_);
    latest_.reset();
  }
  std::optional<BuildResult> takeLatest() {
    std::lock_guard lock(mutex_);
    // The exchange leaves the slot empty, so one build's result is handed out at most once.
    return std::exchange(latest_, std::nullopt);
  }

 private:
  template <class Callback>
  struct Hook {
    std::string plugin;
    Callback callback;
  };

  static Value filterEntry(int32_t id, const std::string& filter, const std::string& namespace_) {
    return Value::object()
        .set("id", Value::integer(id))
        .set("filter", Value::string(filter))
        .set("namespace", Value::string(namespace_));
  }

  // The first hook that the service names answers the request.
  template <class Map>
  static typename Map::const_iterator first(const Map& hooks, const Value& request) {
    for (const Value& id : request["ids"].items()) {
      // Ids are tried in the order the service lists them, and one that is not in this map is
      // passed over. With ids 5 and 2 where only 2 is registered, hook 2 answers; with no match
      // the caller gets the end iterator.
      if (auto it = hooks.find(id.asInt()); it != hooks.end()) return it;
    }
    return hooks.end();
  }

  // A hook's error travels as an ordinary message inside the reply, so it becomes a build error
  // attributed to the plugin and not a failed call.
  static Value failure(int32_t id, const std::string& plugin, const Error& error) {
    return Value::object()
        .set("id", Value::integer(id))
        .set("errors", Value::array({pluginMessage(plugin, error.text()).record}));
  }

  Value resolve(const Value& request) {
    auto it = first(resolves_, request);
    // An empty object names no hook, which tells the service that none of these handled the path.
    if (it == resolves_.end()) return Value::object();
    const auto& [id, hook] = *it;
    auto result = hook.callback({request["path"].asString(), request["importer"].asString(),
                                 request["namespace"].asString(), request["resolveDir"].asString(),
                                 request["kind"].asString()});
    if (!result) return failure(id, hook.plugin, result.error());
    return Value::object()
        .set("id", Value::integer(id))
        .set("path", Value::string(result->path))
        .set("namespace", Value::string(result->namespace_))
        .set("external", Value::boolean(result->external));
  }

  Value load(const Value& request) {
    auto it = first(loads_, request);
    if (it == loads_.end()) return Value::object();
    const auto& [id, hook] = *it;
    auto result = hook.callback({request["path"].asString(), request["namespace"].asString()});
    if (!result) return failure(id, hook.plugin, result.error());
    // An empty loader means the hook supplies nothing: only the id goes back, and any contents or
    // resolveDir in the result are dropped.
    if (result->loader.empty()) return Value::object().set("id", Value::integer(id));
    Value response = Value::object()
                         .set("id", Value::integer(id))
                         .set("contents", Value::bytes(std::move(result->contents)))
                         .set("loader", Value::string(result->loader));
    if (!result->resolveDir.empty()) response.set("resolveDir", Value::string(result->resolveDir));
    return response;
  }

  // Hook errors go two ways: into the response for the service, and onto the end of the stored
  // result for rebuild to take. They are appended only after the hooks have run and the response
  // is encoded, so the response holds the hooks' errors alone, not those the service already
  // reported.
  Value end(const Value& request) {
    BuildResult result = decodeBuildResult(request);
    std::vector<Message> errors = runEndHooks(result);
    Value response =
        Value::object().set("errors", encodeMessages(errors)).set("warnings", Value::array());
    result.errors.insert(result.errors.end(), errors.begin(), errors.end());
    // Locked only for the store, so plugin callbacks run without holding the mutex.
    std::lock_guard lock(mutex_);
    latest_ = std::move(result);
    return response;
  }

  Value plugins_ = Value::array();
  // Shared by resolve and load hooks, which keeps their ids distinct.
  int32_t nextId_ = 0;
  std::map<int32_t, Hook<ResolveCallback>> resolves_;
  std::map<int32_t, Hook<LoadCallback>> loads_;
  std::vector<Hook<EndCallback>> ends_;
  std::mutex mutex_;
  // Guarded by mutex_; filled by end, emptied by clearLatest and takeLatest.
  std::optional<BuildResult> latest_;
};

namespace {

// A map of the positions only: the sources themselves are on disk already.
void appendSourcemapFlags(const std::string& sourcemap, std::vector<std::string>& flags) {
  if (sourcemap.empty()) return;
  flags.push_back("--sourcemap=" + sourcemap);
  flags.push_back("--sources-content=false");
}

// The command-line flags that stand for options in a request to the service.
std::vector<std::string> buildFlags(const BuildOptions& options) {
  // A log limit of 0 lifts esbuild's cap on reported messages, so a build with many errors returns
  // them all. In the options below, an empty string or list means unset and adds no flag, which
  // leaves the choice to esbuild.
  std::vector<std::string> flags = {"--log-level=" + options.logLevel, "--log-limit=0"};
  if (!options.target.empty()) flags.push_back("--target=" + options.target);
  if (!options.format.empty()) flags.push_back("--format=" + options.format);
  if (!options.platform.empty()) flags.push_back("--platform=" + options.platform);
  if (options.bundle) flags.push_back("--bundle");
  if (options.metafile) flags.push_back("--metafile");
  if (!options.outfile.empty()) flags.push_back("--outfile=" + options.outfile);
  appendSourcemapFlags(options.sourcemap, flags);
  if (!options.outdir.empty()) flags.push_back("--outdir=" + options.outdir);
  if (options.splitting) flags.push_back("--splitting");
  if (!options.publicPath.empty()) flags.push_back("--public-path=" + options.publicPath);
  for (const std::string& path : options.external) flags.push_back("--external:" + path);
  // List options become one flag with commas, so "module" and "main" give
  // --main-fields=module,main. Externals, aliases and loaders repeat their flag once per item
  // instead.
  if (!options.mainFields.empty())
    flags.push_back("--main-fields=" + joinText(options.mainFields, ","));
  if (!options.conditions.empty())
    flags.push_back("--conditions=" + joinText(options.conditions, ","));
  for (const auto& [name, path] : options.aliases) flags.push_back("--alias:" + name + "=" + path);
  for (const auto& [ext, loader] : options.loaders)
    flags.push_back("--loader:" + ext + "=" + loader);
  if (options.stdinEntry) {
    if (!options.stdinEntry->sourcefile.empty()) {
      flags.push_back("--sourcefile=" + options.stdinEntry->sourcefile);
    }
    // Without an extension the loader flag applies to the stdin contents; the form above, such as
    // --loader:.txt=text, applies to files with that extension.
    if (!options.stdinEntry->loader.empty())
      flags.push_back("--loader=" + options.stdinEntry->loader);
  }
  return flags;
}

std::vector<std::string> transformFlags(const TransformOptions& options) {
  std::vector<std::string> flags = {"--log-level=" + options.logLevel, "--log-limit=0"};
  if (!options.target.empty()) flags.push_back("--target=" + options.target);
  if (!options.format.empty()) flags.push_back("--format=" + options.format);
  if (!options.sourcefile.empty()) flags.push_back("--sourcefile=" + options.sourcefile);
  if (!options.loader.empty()) flags.push_back("--loader=" + options.loader);
  appendSourcemapFlags(options.sourcemap, flags);
  return flags;
}

Result<Value> buildRequest(const BuildOptions& options, int32_t key, const Hooks& hooks,
                           bool context) {
  // The service is a separate process, so the request always names a working directory: the given
  // one, or this process's current directory made absolute.
  std::string workingDir = options.workingDir;
  if (workingDir.empty()) {
    auto cwd = platform::absolutePath(".");
    if (!cwd) return cwd.error();
    workingDir = *cwd;
  }
  Value entries = Value::array();
  for (size_t i = 0; i < options.entryPoints.size(); i++) {
    // The name list may be shorter than the entry list. With three entry points and one name, the
    // first is sent with its name and the other two with an empty one.
    std::string name = i < options.entryNames.size() ? options.entryNames[i] : "";
    entries.push(Value::array({Value::string(name), Value::string(options.entryPoints[i])}));
  }
  Value request = Value::object()
                      .set("command", Value::string("build"))
                      .set("key", Value::integer(key))
                      .set("entries", std::move(entries))
                      .set("flags", Value::stringArray(buildFlags(options)))
                      .set("write", Value::boolean(options.write))
                      .set("stdinContents", Value())
                      .set("stdinResolveDir", Value())
                      .set("absWorkingDir", Value::string(workingDir))
                      .set("nodePaths", Value::array())
                      .set("context", Value::boolean(context));
  if (options.stdinEntry) {
    // Sent as bytes, like plugin contents and transform input, and replaces the null that stands
    // for a build without a stdin entry.
    request.set("stdinContents", Value::bytes(options.stdinEntry->contents));
    if (!options.stdinEntry->resolveDir.empty()) {
      request.set("stdinResolveDir", Value::string(options.stdinEntry->resolveDir));
    }
  }
  if (!hooks.plugins().items().empty()) request.set("plugins", hooks.plugins());
  return request;
}

// Registers the hooks of a new build with the service.
struct Registration {
  Service* service;
  // Shared with the handler given to the service, so the hooks outlive whichever side lets go
  // first.
  std::shared_ptr<Hooks> hooks;
  int32_t key;
};

// The service is obtained before the hooks are made, so no plugin set-up runs when it cannot be
// started. On success the caller owns the registration and must pass the key to unregisterBuild on
// every path.
Result<Registration> registerBuild(const BuildOptions& options) {
  auto service = Service::shared();
  if (!service) return service.error();
  auto hooks = std::make_shared<Hooks>(options.plugins);
  int32_t key =
      (*service)->registerBuild([hooks](const Value& request) { return hooks->handle(request); });
  return Registration{*service, std::move(hooks), key};
}

}  // namespace

// Brings the shared service up ahead of need and reports a failure early. The pointer is not kept,
// because each later operation asks for the shared service itself.
MaybeError startService() {
  auto service = Service::shared();
  if (!service) return service.error();
  return std::nullopt;
}

void endService() { Service::endShared(); }

MaybeError startServiceForWatching() {
  auto service = Service::sharedForWatching();
  if (!service) return service.error();
  return std::nullopt;
}

// The returned error covers a build that could not be carried out; errors in the bundled code
// arrive in result.errors of a successful return, so callers must check both.
Result<BuildResult> build(const BuildOptions& options, const std::function<void()>& meanwhile) {
  auto registration = registerBuild(options);
  if (!registration) return registration.error();
  auto [service, hooks, key] = *registration;
  auto request = buildRequest(options, key, *hooks, false);
  // A request that could not be made is turned into a failed response instead of returning here,
  // so the unregistering below covers both failures as well as success.
  auto response =
      request ? service->call(std::move(*request), meanwhile) : Result<Value>(request.error());
  service->unregisterBuild(key);
  if (!response) return response.error();
  BuildResult result = decodeBuildResult(*response);
  // The hooks see the service's errors only; their own are added afterwards, at the end of the
  // list.
  std::vector<Message> endErrors = hooks->runEndHooks(result);
  result.errors.insert(result.errors.end(), endErrors.begin(), endErrors.end());
  return result;
}

// Needs no key or registration, since a transform has no plugins to call back. The source itself
// is sent, which is why inputFS is false, and syntax errors come back in the result's message
// list.
Result<TransformResult> transform(std::string_view source, const TransformOptions& options) {
  auto service = Service::shared();
  if (!service) return service.error();
  Value request = Value::object()
                      .set("command", Value::string("transform"))
                      .set("flags", Value::stringArray(transformFlags(options)))
                      .set("inputFS", Value::boolean(false))
                      .set("input", Value::bytes(std::string(source)));
  auto response = (*service)->call(std::move(request));
  if (!response) return response.error();
  return TransformResult{decodeMessages((*response)["errors"]),
                         decodeMessages((*response)["warnings"]), (*response)["code"].asString()};
}

// The service does the layout, from the full records that decodeMessages kept. All messages are
// formatted as errors, without colour codes, even if they came from a list of warnings.
Result<std::vector<std::string>> formatMessages(const std::vector<Message>& messages) {
  auto service = Service::shared();
  if (!service) return service.error();
  Value request = Value::object()
                      .set("command", Value::string("format-msgs"))
                      .set("messages", encodeMessages(messages))
                      .set("isWarning", Value::boolean(false))
                      .set("color", Value::boolean(false));
  auto response = (*service)->call(std::move(request));
  if (!response) return response.error();
  std::vector<std::string> texts;
  for (const Value& text : (*response)["messages"].items()) texts.push_back(text.asString());
  return texts;
}

// Takes over the registration: from here on dispose is what unregisters the key.
Context::Context(Service* service, int32_t key, std::shared_ptr<Hooks> hooks)
    : service_(service), key_(key), hooks_(std::move(hooks)) {}

// Works like build but leaves the key registered on success, because later rebuilds and watch
// builds call the same hooks. Each failure path below has to unregister it, as no Context exists
// yet to do so.
Result<std::unique_ptr<Context>> Context::open(const BuildOptions& options) {
  auto registration = registerBuild(options);
  if (!registration) return registration.error();
  auto [service, hooks, key] = *registration;
  auto request = buildRequest(options, key, *hooks, true);
  auto response = request ? service->call(std::move(*request)) : Result<Value>(request.error());
  if (!response) {
    service->unregisterBuild(key);
    return response.error();
  }
  std::vector<Message> errors = decodeMessages((*response)["errors"]);
  // The call itself can succeed and still report errors, for instance for bad options. Only the
  // first is returned, with a fixed text in its place if it is empty.
  if (!errors.empty()) {
    service->unregisterBuild(key);
    return Error(errors.front().text.empty() ? "Context creation failed" : errors.front().text);
  }
  return std::unique_ptr<Context>(new Context(service, key, std::move(hooks)));
}

// Harmless after an explicit dispose, which makes later calls do nothing.
Context::~Context() { dispose(); }

Value Context::request(std::string_view command) const {
  return Value::object()
      .set("command", Value::string(std::string(command)))
      .set("key", Value::integer(key_));
}

Result<BuildResult> Context::rebuild() {
  // Drops a result left by an earlier build, such as one made while watching, so it cannot be
  // mistaken for this one.
  hooks_->clearLatest();
  auto response = service_->call(request("rebuild"));
  if (!response) return response.error();
  // The result stored by the on-end request is preferred because it includes the errors of the end
  // hooks. The response is decoded only when no such request came in.
  if (auto latest = hooks_->takeLatest()) return std::move(*latest);
  return decodeBuildResult(*response);
}

// Reports only whether the command was accepted. The outcome of watched builds reaches the
// plugins' end hooks through Hooks::handle.
MaybeError Context::watch() {
  auto response = service_->call(request("watch"));
  if (!response) return response.error();
  return std::nullopt;
}

void Context::dispose() {
  // Held to the end, so a second caller on another thread returns only once the key is gone. The
  // key is unregistered after the dispose call, so hook requests that arrive during that call
  // still find their handler.
  std::lock_guard lock(mutex_);
  if (disposed_) return;
  disposed_ = true;
  service_->call(request("dispose"));  // a service that is gone has nothing left to free
  service_->unregisterBuild(key_);
}

}  // namespace bundler

}  // namespace qv
