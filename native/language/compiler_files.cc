#include "language/compiler_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "engine/value.h"
#include "platform/path_status.h"

namespace qv {

namespace {

constexpr std::string_view kDeclarationsEntry = "qv.d.ts";

enum Kind { kNothing = 0, kFile = 1, kDirectory = 2 };

Kind kindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return kDirectory;
  if (S_ISREG(mode)) return kFile;
  return kNothing;
}

CompilerFiles& filesOf(JSContext* ctx) {
  return *static_cast<CompilerFiles*>(JS_GetContextOpaque(ctx));
}

// The argument's string conversion; no value when it threw.
std::optional<std::string> pathArgument(JSContext* ctx, JSValueConst value) {
  std::string path = toStdString(ctx, value);
  if (JS_HasException(ctx)) return std::nullopt;
  return path;
}

JSValue jsRead(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> path = pathArgument(ctx, argv[0]);
  if (!path) return JS_EXCEPTION;
  Result<std::optional<std::string>> text = filesOf(ctx).read(*path);
  if (!text) return throwError(ctx, Error::wrap(*path, text.error()));
  if (!*text) return JS_UNDEFINED;
  return JS_NewStringLen(ctx, (*text)->data(), (*text)->size());
}

JSValue jsKind(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> path = pathArgument(ctx, argv[0]);
  if (!path) return JS_EXCEPTION;
  return JS_NewInt32(ctx, filesOf(ctx).kind(*path));
}

JSValue jsEntries(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> path = pathArgument(ctx, argv[0]);
  if (!path) return JS_EXCEPTION;
  Result<std::string> json = filesOf(ctx).entries(*path);
  if (!json) return throwError(ctx, json.error());
  return JS_ParseJSON(ctx, json->data(), json->size(), "<entries>");
}

JSValue jsRealpath(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> path = pathArgument(ctx, argv[0]);
  if (!path) return JS_EXCEPTION;
  std::string resolved = filesOf(ctx).realpath(*path);
  return JS_NewStringLen(ctx, resolved.data(), resolved.size());
}

}  // namespace

std::optional<std::string> CompilerFiles::libraryEntry(const std::string& path) const {
  if (path.size() <= libraryDir_.size() || !path.starts_with(libraryDir_) ||
      path[libraryDir_.size()] != '/') {
    return std::nullopt;
  }
  return path.substr(libraryDir_.size() + 1);
}

Result<std::optional<std::string>> CompilerFiles::read(const std::string& path) const {
  if (std::optional<std::string> entry = libraryEntry(path)) {
    if (*entry == kDeclarationsEntry) return std::optional<std::string>(std::string(declarations_));
    return archive_.read(*entry);
  }
  Result<std::string> text = readFile(path);
  if (text) return std::optional<std::string>(std::move(*text));
  if (text.error().isNotExist()) return std::optional<std::string>();
  return text.error();
}

int CompilerFiles::kind(const std::string& path) const {
  if (path == libraryDir_) return kDirectory;
  if (std::optional<std::string> entry = libraryEntry(path)) {
    return *entry == kDeclarationsEntry || archive_.has(*entry) ? kFile : kNothing;
  }
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return kNothing;
  return kindOfMode(status.st_mode);
}

Result<std::string> CompilerFiles::entries(const std::string& path) const {
  std::string dir = path;
  nlohmann::ordered_json listing = {{"directories", nlohmann::json::array()},
                                    {"files", nlohmann::json::array()}};
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), ::closedir);
  if (!stream) {
    if (errno == ENOENT) return listing.dump();
    return systemError("open", dir, errno);
  }
  std::vector<std::pair<std::string, unsigned char>> names;
  errno = 0;
  while (dirent* entry = ::readdir(stream.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name, entry->d_type);
  }
  if (errno != 0) return systemError("readdirent", dir, errno);
  std::sort(names.begin(), names.end());
  for (const auto& [name, type] : names) {
    std::string full = joinPath(dir, name);
    Kind kind = type == DT_DIR ? kDirectory : type == DT_REG ? kFile : kNothing;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      // A link counts as its target; a dangling one is left out.
      struct stat status;
      if (::stat(full.c_str(), &status) != 0) continue;
      kind = kindOfMode(status.st_mode);
    }
    if (kind == kDirectory) listing["directories"].push_back(name);
    if (kind == kFile) listing["files"].push_back(name);
  }
  return listing.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CompilerFiles::realpath(const std::string& path) const {
  Result<std::string> resolved = platform::realPath(path);
  return resolved ? *resolved : path;
}

void CompilerFiles::bindInto(JSContext* ctx, JSValueConst object) {
  JS_SetContextOpaque(ctx, this);
  bind(ctx, object, "read", 1, jsRead);
  bind(ctx, object, "kind", 1, jsKind);
  bind(ctx, object, "entries", 1, jsEntries);
  bind(ctx, object, "realpath", 1, jsRealpath);
}

}  // namespace qv
