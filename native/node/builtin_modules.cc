/*
 * Decides which import specifiers mean a Node built-in and writes the module text that stands for
 * one in a bundle. Two constant lists drive it: the full list feeds both importFilter and
 * builtinName, so the two agree on what counts as a built-in, and the shorter one answers
 * isProvided and providedModules. The bare name that builtinName returns, without its prefix, is
 * the form that isProvided and moduleSource take.
 */
#include "node/builtin_modules.h"

#include <algorithm>
#include <span>

#include "base/text.h"

namespace qv::node {

namespace {

constexpr std::string_view kPrefix = "node:";

// Every built-in of Node 20, as require("module").builtinModules lists it.
constexpr std::string_view kNodeBuiltins[] = {
    "_http_agent",
    "_http_client",
    "_http_common",
    "_http_incoming",
    "_http_outgoing",
    "_http_server",
    "_stream_duplex",
    "_stream_passthrough",
    "_stream_readable",
    "_stream_transform",
    "_stream_wrap",
    "_stream_writable",
    "_tls_common",
    "_tls_wrap",
    "assert",
    "assert/strict",
    "async_hooks",
    "buffer",
    "child_process",
    "cluster",
    "console",
    "constants",
    "crypto",
    "dgram",
    "diagnostics_channel",
    "dns",
    "dns/promises",
    "domain",
    "events",
    "fs",
    "fs/promises",
    "http",
    "http2",
    "https",
    "inspector",
    "inspector/promises",
    "module",
    "net",
    "os",
    "path",
    "path/posix",
    "path/win32",
    "perf_hooks",
    "process",
    "punycode",
    "querystring",
    "readline",
    "readline/promises",
    "repl",
    "stream",
    "stream/consumers",
    "stream/promises",
    "stream/web",
    "string_decoder",
    "sys",
    "timers",
    "timers/promises",
    "tls",
    "trace_events",
    "tty",
    "url",
    "util",
    "util/types",
    "v8",
    "vm",
    "wasi",
    "worker_threads",
    "zlib",
    "test",
};

// The built-ins that qv provides; the rest fail the build by name.
constexpr std::string_view kProvided[] = {
    "_stream_duplex",
    "_stream_passthrough",
    "_stream_readable",
    "_stream_transform",
    "_stream_writable",
    "assert",
    "assert/strict",
    "async_hooks",
    "buffer",
    "child_process",
    "console",
    "constants",
    "crypto",
    "diagnostics_channel",
    "events",
    "fs",
    "fs/promises",
    "module",
    "os",
    "path",
    "path/posix",
    "path/win32",
    "perf_hooks",
    "process",
    "querystring",
    "readline",
    "readline/promises",
    "stream",
    "stream/consumers",
    "stream/promises",
    "stream/web",
    "string_decoder",
    "sys",
    "timers",
    "timers/promises",
    "tty",
    "url",
    "util",
    "util/types",
    "worker_threads",
    "zlib",
};

// Compares whole names, so "fs/" does not match "fs".
bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

const std::string& importFilter() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const std::string filter = [] {
    std::vector<std::string> bare;
    for (std::string_view name : kNodeBuiltins) {
      // "test" is Node's only when asked for as "node:test".
      if (name != "test") bare.emplace_back(name);
    }
    // The anchors make the whole specifier count, so "fsx" and "./fs" fail. The names are joined
    // unescaped, which works while none holds a regex metacharacter.
    return "^(node:.*|" + joinText(bare, "|") + ")$";
  }();
  return filter;
}

std::optional<std::string> builtinName(std::string_view specifier) {
  bool prefixed = specifier.starts_with(kPrefix);
  if (prefixed) specifier.remove_prefix(kPrefix.size());
  if (!contains(kNodeBuiltins, specifier)) {
    // "node:nope" gives "nope" here: the prefix alone claims the name for Node, and isProvided
    // then answers false for it.
    if (prefixed) return std::string(specifier);
    return std::nullopt;
  }
  // Bare "test" is in the list and so passes the search above; refusing it here keeps step with
  // the filter.
  if (!prefixed && specifier == "test") return std::nullopt;
  return std::string(specifier);
}

bool isProvided(std::string_view name) { return contains(kProvided, name); }

const std::vector<std::string>& providedModules() {
  static const std::vector<std::string> names(std::begin(kProvided), std::end(kProvided));
  return names;
}

// The name goes into a quoted JavaScript string as it is, so it must hold no quote, backslash or
// line break; the names in kProvided hold none.
std::string moduleSource(std::string_view name) {
  return "module.exports = globalThis[Symbol.for(\"qv.node\")](\"" + std::string(name) + "\");\n";
}

}  // namespace qv::node
