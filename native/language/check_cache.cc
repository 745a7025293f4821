/*
 * Answers a check from a stored entry while the disk still gives the answers recorded with it.
 * checkWithCache opens the request's slot, looks up the entry and tests its facts; if one has
 * changed, the language service runs with the entry's build information, and a complete result is
 * stored. The slot's file name comes from a hash of the key, while the entry carries the whole key
 * for comparison. A slot with an empty path is inactive: lookup finds nothing and store does
 * nothing.
 */
#include "language/check_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/embedded.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/cache_paths.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "platform/zlib.h"
#include "versions.h"

namespace qv {

namespace {

constexpr std::string_view kEntryFormat = "qv check 1";
// An entry larger than this is no entry of this cache.
constexpr size_t kMaxEntryBytes = size_t{512} << 20;
// An entry that no check has used for this long is removed when another is stored.
constexpr int64_t kUnusedEntrySeconds = int64_t{30} * 24 * 60 * 60;
constexpr std::string_view kEntrySuffix = ".check";

// CRC-32 in decimal, which lets decodeEntry turn down a damaged or cut-off body before parsing it.
std::string checksum(std::string_view text) { return std::to_string(zlib::crc32(0, text)); }

// Everything the result depends on besides the disk: qv's build (which holds
// the compiler, its library and qv's declarations) and the request.
std::string keyText(const LanguageRequest& request) {
  LanguageRequest keyed = request;
  // Build information is state from an earlier check, not part of the question, so requests with
  // and without it share a key.
  keyed.BuildInfo.clear();
  std::string identity = executableIdentity();
  std::string key;
  for (std::string_view field : {kEntryFormat, std::string_view(versionText()), kTypeScriptVersion,
                                 std::string_view(identity)}) {
    appendField(key, field);
  }
  appendField(key, requestJson(keyed));
  return key;
}

// An entry: the format line, the checksum of the rest, a line feed, the JSON body.
std::string entryText(const std::string& key, const HostFacts& facts,
                      const LanguageResult& result) {
  nlohmann::json factList = nlohmann::json::array();
  for (const auto& [query, answer] : facts) {
    // Stored as three elements: the one-character kind of query, its text and the answer.
    // decodeEntry reads them by position, so both must change together, along with kEntryFormat.
    factList.push_back({std::string(1, query.first), query.second, answer});
  }
  nlohmann::json body = {{"key", key},
                         {"facts", std::move(factList)},
                         {"count", result.Count},
                         {"error", result.Error},
                         {"buildInfo", result.BuildInfo}};
  // By default dump throws on text that is not UTF-8. Here bad bytes become U+FFFD, so a key
  // containing them no longer matches when read back and the lookup is a miss.
  std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return std::string(kEntryFormat) + "\n" + checksum(text) + "\n" + text;
}

// Every mismatch, from the format line to the type of a single member, gives no value, which
// callers treat as a miss. Only the count, error and build information of the result are restored;
// its other fields keep their defaults.
std::optional<CheckEntry> decodeEntry(std::string_view text, const std::string& key) {
  std::string header = std::string(kEntryFormat) + "\n";
  if (!text.starts_with(header)) return std::nullopt;
  text.remove_prefix(header.size());
  size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  std::string_view sum = text.substr(0, newline);
  std::string_view body = text.substr(newline + 1);
  if (sum != checksum(body)) return std::nullopt;
  // With false, a syntax error yields a discarded value instead of an exception; the try block
  // below handles missing members and wrong types.
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  try {
    // The file name holds only part of the key's hash, so the full key decides whether the entry
    // belongs to this request.
    if (json.at("key").get<std::string>() != key) return std::nullopt;
    CheckEntry entry;
    for (const nlohmann::json& fact : json.at("facts")) {
      std::string query = fact.at(0).get<std::string>();
      // Also keeps query[0] below from reading an empty string.
      if (query.size() != 1) return std::nullopt;
      entry.facts.insert_or_assign({query[0], fact.at(1).get<std::string>()},
                                   fact.at(2).get<std::string>());
    }
    entry.result.Count = json.at("count").get<int64_t>();
    entry.result.Error = json.at("error").get<std::string>();
    entry.result.BuildInfo = json.at("buildInfo").get<std::string>();
    return entry;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void removeUnusedEntries(const std::string& directory, std::string_view suffix) {
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.c_str()), ::closedir);
  if (!stream) return;
  // Thirty days are 2,592,000 seconds; an entry last used 31 days ago falls below the cutoff, one
  // used yesterday does not.
  int64_t cutoff = static_cast<int64_t>(std::time(nullptr)) - kUnusedEntrySeconds;
  while (dirent* entry = ::readdir(stream.get())) {
    std::string_view name = entry->d_name;
    if (!name.ends_with(suffix)) continue;
    struct stat status;
    // Does not follow links, so a symbolic link with the suffix fails the regular-file test and
    // stays.
    if (::fstatat(::dirfd(stream.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISREG(status.st_mode) && status.st_mtime < cutoff) {
      ::unlinkat(::dirfd(stream.get()), entry->d_name, 0);
    }
  }
}

// Asks the disk each recorded query again and stops at the first different answer. An empty set of
// facts holds.
bool CheckEntry::holds() const {
  return std::all_of(facts.begin(), facts.end(), [](const auto& fact) {
    return diskAnswer(fact.first.first, fact.first.second) == fact.second;
  });
}

CheckCache CheckCache::at(std::string directory, const LanguageRequest& request) {
  std::string key = keyText(request);
  Result<std::string> digest = sha256Hex(key);
  if (!digest) return CheckCache("", "");
  // 32 hex digits keep 128 bits of the digest.
  return CheckCache(joinPath(directory, digest->substr(0, 32) + std::string(kEntrySuffix)),
                    std::move(key));
}

CheckCache CheckCache::open(const LanguageRequest& request) {
  Result<std::string> cacheDir = platform::userCacheDir();
  if (!cacheDir) return CheckCache("", "");
  return at(joinPath(runtimeCacheDir(*cacheDir), "checks"), request);
}

std::optional<CheckEntry> CheckCache::lookup() const {
  if (entryPath_.empty()) return std::nullopt;
  Result<std::string> text = readRegularFile(entryPath_, kMaxEntryBytes);
  if (!text || text->size() > kMaxEntryBytes) return std::nullopt;
  std::optional<CheckEntry> entry = decodeEntry(*text, key_);
  // The entry counts as used now.
  if (entry) ::utimensat(AT_FDCWD, entryPath_.c_str(), nullptr, 0);
  return entry;
}

void CheckCache::store(const HostFacts& facts, const LanguageResult& result) const {
  if (entryPath_.empty() || platform::makeDirAll(parentDir(entryPath_))) return;
  // The outcome is ignored because the caller already has its result. The removal that follows
  // spares this entry when it was just written, as its modification time is new.
  publishFile(entryPath_, entryText(key_, facts, result), ".check-");
  removeUnusedEntries(parentDir(entryPath_), kEntrySuffix);
}

Result<LanguageResult> checkWithCache(LanguageRequest request, EngineTeardown teardown) {
  CheckCache cache = CheckCache::open(request);
  std::optional<CheckEntry> entry = cache.lookup();
  if (entry && entry->holds()) return std::move(entry->result);
  // Otherwise the entry's saved state lets the compiler check again only the
  // files that an edit affected.
  if (entry) request.BuildInfo = std::move(entry->result.BuildInfo);
  HostFacts facts;
  bool complete = true;
  Result<LanguageResult> result = runLanguageService(request, teardown, &facts, &complete);
  // Incomplete facts could all hold although something unrecorded had changed, so such a run is
  // not stored. A result whose Error text is set is still a result and is stored like the others.
  if (result && complete) cache.store(facts, *result);
  return result;
}

}  // namespace qv
