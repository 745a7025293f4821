/*
 * Answers the compiler's questions about files and, on request, records what the disk said. A call
 * from the engine turns its service name into a real path, asks the CompilerFiles held in the
 * context's opaque pointer, and turns the answer back into an engine value. The methods read and
 * kind look in the library first, while entries and realpath go straight to the disk. Disk answers
 * pass through note, which stores them once recordInto has been called; diskAnswer repeats a query
 * later in the same form, so that the two can be compared.
 */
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
#include "base/text.h"
#include "engine/value.h"
#include "language/service_names.h"
#include "platform/path_status.h"
#include "platform/sha256.h"

namespace qv {

namespace {

constexpr std::string_view kDeclarationsEntry = "qv.d.ts";
// The runtime declarations without the globals that Node's declarations give
// too: those two cannot be checked together.
constexpr std::string_view kBesideNodeEntry = "qv-beside-node.d.ts";
constexpr std::string_view kNodeGlobalsMark = "// The globals below are Node's too";

// Keeps the text before the mark. Without a mark, find gives npos and substr returns the whole
// text. The result is a view into the argument's storage.
std::string_view besideNode(std::string_view declarations) {
  return declarations.substr(0, declarations.find(kNodeGlobalsMark));
}

// The largest file the compiler is given to read. The compiler needs a
// hundred times a source's size and more to check it; a larger file is a
// mistake (a log, a disk image) more likely than a source.
constexpr size_t kMaxSourceMiB = 64;
constexpr size_t kMaxSourceBytes = kMaxSourceMiB << 20;

enum Kind { kNothing = 0, kFile = 1, kDirectory = 2 };

// Devices, pipes and sockets count as nothing, in line with readDisk, which takes regular files
// only.
Kind kindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return kDirectory;
  if (S_ISREG(mode)) return kFile;
  return kNothing;
}

// Valid only after bindInto has stored the host in this context; the pointer does not keep the
// host alive.
CompilerFiles& filesOf(JSContext* ctx) {
  return *static_cast<CompilerFiles*>(JS_GetContextOpaque(ctx));
}

// The path that the argument, a service name, stands for; no value when its
// string conversion threw.
std::optional<std::string> pathArgument(JSContext* ctx, JSValueConst value) {
  std::string name = toStdString(ctx, value);
  if (JS_HasException(ctx)) return std::nullopt;
  return fromServiceName(name);
}

// Errors name their paths as the service knows them.
JSValue throwNamed(JSContext* ctx, const Error& error) {
  return throwError(ctx, Error(toServiceName(error.text())));
}

JSValue newNamed(JSContext* ctx, const std::string& path) {
  std::string name = toServiceName(path);
  return JS_NewStringLen(ctx, name.data(), name.size());
}

// The script sees three outcomes: an exception when the read fails, undefined when there is no
// file, and otherwise a string, which may be empty.
JSValue jsRead(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> path = pathArgument(ctx, argv[0]);
  if (!path) return JS_EXCEPTION;
  Result<std::optional<std::string>> text = filesOf(ctx).read(*path);
  if (!text) return throwNamed(ctx, Error::wrap(*path, text.error()));
  if (!*text) return JS_UNDEFINED;
  // Bytes that are not UTF-8 read as U+FFFD, never as lone surrogates.
  if (!isValidUtf8(**text)) **text = toValidUtf8(**text);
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
  if (!json) return throwNamed(ctx, json.error());
  // JS_ParseJSON needs a zero byte after the text, which std::string's data() provides.
  return JS_ParseJSON(ctx, json->data(), json->size(), "<entries>");
}

JSValue jsRealpath(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> path = pathArgument(ctx, argv[0]);
  if (!path) return JS_EXCEPTION;
  return newNamed(ctx, filesOf(ctx).realpath(*path));
}

Result<std::optional<std::string>> readDisk(const std::string& path) {
  // Regular files only: a device, a named pipe or a socket could yield bytes
  // without end, or none while blocking.
  Result<std::string> text = readRegularFile(path, kMaxSourceBytes);
  if (!text) {
    if (text.error().isNotExist()) return std::optional<std::string>();
    return text.error();
  }
  // The limit itself is still accepted: 64 MiB is 67108864 bytes, and one byte more is an error
  // rather than a shortened text.
  if (text->size() > kMaxSourceBytes) {
    return Error("file exceeds " + std::to_string(kMaxSourceMiB) + " MiB");
  }
  return std::optional<std::string>(std::move(*text));
}

// stat follows links, so a link has its target's kind. Every failure gives kNothing, not just a
// missing path.
int kindOnDisk(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return kNothing;
  return kindOfMode(status.st_mode);
}

// A missing directory gives an empty listing, while other failures to open or read it are errors.
Result<std::string> entriesOnDisk(const std::string& dir) {
  nlohmann::ordered_json listing = {{"directories", nlohmann::json::array()},
                                    {"files", nlohmann::json::array()}};
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), ::closedir);
  if (!stream) {
    if (errno == ENOENT) return listing.dump();
    return systemError("open", dir, errno);
  }
  std::vector<std::pair<std::string, unsigned char>> names;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // be cleared first.
  errno = 0;
  while (dirent* entry = ::readdir(stream.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name, entry->d_type);
  }
  if (errno != 0) return systemError("readdirent", dir, errno);
  // readdir promises no order. Sorting gives an unchanged directory the same JSON, and so the same
  // digest, each time.
  std::sort(names.begin(), names.end());
  for (const auto& [name, type] : names) {
    std::string full = joinPath(dir, name);
    Kind kind = type == DT_DIR ? kDirectory : type == DT_REG ? kFile : kNothing;
    // Some file systems do not report entry types, so DT_UNKNOWN needs a stat just as a link does.
    if (type == DT_LNK || type == DT_UNKNOWN) {
      // A link counts as its target; a dangling one is left out.
      struct stat status;
      if (::stat(full.c_str(), &status) != 0) continue;
      kind = kindOfMode(status.st_mode);
    }
    if (kind == kDirectory) listing["directories"].push_back(toServiceName(name));
    if (kind == kFile) listing["files"].push_back(toServiceName(name));
  }
  // File names may hold bytes that are not UTF-8, on which a plain dump throws; the replace
  // handler writes U+FFFD instead.
  return listing.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string realpathOnDisk(const std::string& path) {
  Result<std::string> resolved = platform::realPath(path);
  return resolved ? *resolved : path;
}

// A read's fact: the digest of the text, or "-" when there is no file.
std::optional<std::string> readFact(const Result<std::optional<std::string>>& text) {
  // A failed read has no fact. The nullopt reaches note, which then marks the record as
  // incomplete.
  if (!text) return std::nullopt;
  // A hex digest is never "-", so a missing file cannot be confused with an empty one, which has a
  // digest.
  if (!*text) return "-";
  Result<std::string> digest = sha256Hex(**text);
  if (!digest) return std::nullopt;
  return *digest;
}

std::optional<std::string> entriesFact(const Result<std::string>& listing) {
  if (!listing) return std::nullopt;
  Result<std::string> digest = sha256Hex(*listing);
  if (!digest) return std::nullopt;
  return *digest;
}

}  // namespace

// Uses the same helpers as the CompilerFiles methods, so an unchanged disk gives a string equal to
// the recorded one. The library is not consulted, matching the facts, which come from disk answers
// alone.
std::optional<std::string> diskAnswer(char query, const std::string& path) {
  switch (query) {
    case 'r':
      return readFact(readDisk(path));
    case 'k':
      return std::to_string(kindOnDisk(path));
    case 'e':
      return entriesFact(entriesOnDisk(path));
    case 'p':
      return realpathOnDisk(path);
    default:
      return std::nullopt;
  }
}

void CompilerFiles::note(char query, const std::string& path,
                         std::optional<std::string> answer) const {
  // Until recordInto is called both pointers are null, so this test also guards complete_ below.
  if (!facts_) return;
  if (!answer) {
    *complete_ = false;
    return;
  }
  // When a query is repeated for the same path, the latest answer replaces the earlier one.
  facts_->insert_or_assign({query, path}, std::move(*answer));
}

// The prefix must end at a slash. With the library at "/lib", "/lib/a.d.ts" gives "a.d.ts", while
// "/library/a.d.ts" and "/lib" itself give no value.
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
    if (*entry == kBesideNodeEntry) {
      return std::optional<std::string>(std::string(besideNode(declarations_)));
    }
    return archive_.read(*entry);
  }
  Result<std::optional<std::string>> text = readDisk(path);
  // note would ignore the fact anyway, but its argument is computed first; testing facts_ here
  // saves hashing each text when nothing is recorded.
  if (facts_) note('r', path, readFact(text));
  return text;
}

int CompilerFiles::kind(const std::string& path) const {
  // libraryEntry gives no value for the directory itself, so without this test the question would
  // go to the disk.
  if (path == libraryDir_) return kDirectory;
  if (std::optional<std::string> entry = libraryEntry(path)) {
    if (*entry == kDeclarationsEntry || *entry == kBesideNodeEntry || archive_.has(*entry)) {
      return kFile;
    }
    // The trailing slash asks for a directory by its full name, so "node_modules/@types/nod" does
    // not pass for "node_modules/@types/node".
    return archive_.has(*entry + "/") ? kDirectory : kNothing;
  }
  int found = kindOnDisk(path);
  note('k', path, std::to_string(found));
  return found;
}

Result<std::string> CompilerFiles::entries(const std::string& path) const {
  Result<std::string> listing = entriesOnDisk(path);
  if (facts_) note('e', path, entriesFact(listing));
  return listing;
}

std::string CompilerFiles::realpath(const std::string& path) const {
  std::string resolved = realpathOnDisk(path);
  note('p', path, resolved);
  return resolved;
}

// The context keeps a bare pointer to this object, so the host must stay at the same address for
// as long as scripts can call the four functions. Any opaque pointer set earlier is replaced.
void CompilerFiles::bindInto(JSContext* ctx, JSValueConst object) {
  JS_SetContextOpaque(ctx, this);
  bind(ctx, object, "read", 1, jsRead);
  bind(ctx, object, "kind", 1, jsKind);
  bind(ctx, object, "entries", 1, jsEntries);
  bind(ctx, object, "realpath", 1, jsRealpath);
}

}  // namespace qv
