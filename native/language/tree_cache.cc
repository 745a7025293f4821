/*
 * Gives the service script functions that load and save parsed files on disk, and one that hashes
 * text. An entry is the format line, the source text's digest, a checksum and the encoded tree;
 * jsLoadTree checks them in that order before decoding. Failures of the cache itself come back as
 * undefined, so the script sees a miss, while a pending JavaScript exception is passed on.
 */
#include "language/tree_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <string>

#include "base/file.h"
#include "base/path.h"
#include "engine/value.h"
#include "language/check_cache.h"
#include "language/tree_codec.h"
#include "platform/cache_paths.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "platform/zlib.h"

namespace qv {

namespace {

constexpr std::string_view kEntryFormat = "qv tree 1\n";
constexpr std::string_view kEntrySuffix = ".tree";
constexpr size_t kMaxEntryBytes = size_t{1} << 30;

// The directory of the entries; empty when there is no user cache.
const std::string& entryDirectory() {
  // Looked up once per process; a failure is remembered as the empty string.
  static const std::string directory = [] {
    Result<std::string> cacheDir = platform::userCacheDir();
    return cacheDir ? joinPath(runtimeCacheDir(*cacheDir), "trees") : std::string();
  }();
  return directory;
}

// Covers the encoded tree, which the digest does not: that one is taken from the source text.
std::string checksum(std::string_view bytes) { return std::to_string(zlib::crc32(0, bytes)); }

std::optional<std::string> entryPath(const std::string& key) {
  if (entryDirectory().empty()) return std::nullopt;
  static const std::string identity = executableIdentity();
  // The zero byte marks where the identity ends, so that "ab" with "c" and "a" with "bc" hash
  // differently.
  Result<std::string> digest = sha256Hex(identity + '\0' + key);
  if (!digest) return std::nullopt;
  return joinPath(entryDirectory(), digest->substr(0, 32) + std::string(kEntrySuffix));
}

// The exact text of a string value: lone surrogates are kept as CESU-8 bytes.
std::optional<std::string> exactText(JSContext* ctx, JSValueConst value) {
  size_t size = 0;
  const char* text = JS_ToCStringLen2(ctx, &size, value, true);
  if (!text) return std::nullopt;
  std::string result(text, size);
  JS_FreeCString(ctx, text);
  return result;
}

std::optional<std::string> textDigest(JSContext* ctx, JSValueConst text) {
  std::optional<std::string> bytes = exactText(ctx, text);
  if (!bytes) return std::nullopt;
  Result<std::string> digest = sha256Hex(*bytes);
  if (!digest) return std::nullopt;
  return *digest;
}

JSValue jsLoadTree(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> key = exactText(ctx, argv[0]);
  std::optional<std::string> path = key ? entryPath(*key) : std::nullopt;
  std::optional<std::string> digest = path ? textDigest(ctx, argv[1]) : std::nullopt;
  // Must come before the test of digest: returning undefined with an exception still pending would
  // hide it from the script.
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (!digest) return JS_UNDEFINED;
  Result<std::string> entry = readRegularFile(*path, kMaxEntryBytes);
  // One comparison covers both format and text: after an edit the digest differs, and the entry is
  // a miss.
  std::string header = std::string(kEntryFormat) + *digest + "\n";
  if (!entry || !entry->starts_with(header)) return JS_UNDEFINED;
  std::string_view rest = std::string_view(*entry).substr(header.size());
  size_t newline = rest.find('\n');
  if (newline == std::string_view::npos) return JS_UNDEFINED;
  std::string_view tree = rest.substr(newline + 1);
  if (rest.substr(0, newline) != checksum(tree)) return JS_UNDEFINED;
  // The entry counts as used now.
  ::utimensat(AT_FDCWD, path->c_str(), nullptr, 0);
  // Bytes that do not decode give undefined as well, one more form of a miss.
  return decodeTree(ctx, tree, argv[2]);
}

JSValue jsSaveTree(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> key = exactText(ctx, argv[0]);
  std::optional<std::string> path = key ? entryPath(*key) : std::nullopt;
  std::optional<std::string> digest = path ? textDigest(ctx, argv[1]) : std::nullopt;
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  if (!digest) return JS_UNDEFINED;
  std::optional<std::string> tree = encodeTree(ctx, argv[2], argv[3]);
  // A tree that cannot be encoded leaves an earlier entry in place, whose digest keeps it from
  // being taken for another text. makeDirAll yields an error on failure, so true here means there
  // is no directory.
  if (!tree || platform::makeDirAll(entryDirectory())) return JS_UNDEFINED;
  // Once per run, the entries that no check has used for long go.
  static std::once_flag swept;
  std::call_once(swept, [] { removeUnusedEntries(entryDirectory(), kEntrySuffix); });
  publishFile(*path, std::string(kEntryFormat) + *digest + "\n" + checksum(*tree) + "\n" + *tree,
              ".tree-");
  return JS_UNDEFINED;
}

JSValue jsHash(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::optional<std::string> digest = textDigest(ctx, argv[0]);
  if (!digest) return JS_HasException(ctx) ? JS_EXCEPTION : JS_UNDEFINED;
  return JS_NewStringLen(ctx, digest->data(), digest->size());
}

}  // namespace

void bindTreeCache(JSContext* ctx, JSValueConst object) {
  // The handlers receive no argument count and index argv directly, so the number given here must
  // cover the highest index each one reads.
  bind(ctx, object, "loadTree", 3, jsLoadTree);
  bind(ctx, object, "saveTree", 4, jsSaveTree);
  bind(ctx, object, "hash", 1, jsHash);
}

}  // namespace qv
