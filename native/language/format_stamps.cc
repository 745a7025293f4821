/*
 * Skips files already known to be formatted. formatWithStamps digests each file with the build
 * key, passes on only those without a stamp in the cache directory, and afterwards stamps the ones
 * that needed no edit. A stamp is an empty file whose name carries all the information, so looking
 * one up reads no content.
 */
#include "language/format_stamps.h"

#include <set>

#include "base/embedded.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "language/format_shards.h"
#include "platform/cache_paths.h"
#include "platform/path_status.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "versions.h"

namespace qv {

namespace {

// Part of every digest, so changing this text leaves all earlier stamps unmatched.
constexpr std::string_view kStampFormat = "qv format stamp 1";
// Sources larger than this are formatted every time.
constexpr size_t kMaxStampedBytes = size_t{64} << 20;

}  // namespace

// The key covers the version, the TypeScript version and the executable's identity: when one of
// them changes, old stamps no longer match and files are formatted anew.
FormatStamps FormatStamps::at(std::string directory) {
  std::string identity = executableIdentity();
  std::string key;
  for (std::string_view field : {kStampFormat, std::string_view(versionText()), kTypeScriptVersion,
                                 std::string_view(identity)}) {
    appendField(key, field);
  }
  return FormatStamps(std::move(directory), std::move(key));
}

FormatStamps FormatStamps::open() {
  Result<std::string> cacheDir = platform::userCacheDir();
  // An empty directory turns stampOf, has and add into no-ops, so every file is formatted.
  if (!cacheDir) return FormatStamps("", "");
  return at(joinPath(runtimeCacheDir(*cacheDir), "formatted"));
}

std::optional<std::string> FormatStamps::stampOf(const std::string& path) const {
  if (directory_.empty()) return std::nullopt;
  Result<std::string> text = readRegularFile(path, kMaxStampedBytes);
  if (!text || text->size() > kMaxStampedBytes) return std::nullopt;
  std::string key = buildKey_;
  appendField(key, *text);
  Result<std::string> digest = sha256Hex(key);
  if (!digest) return std::nullopt;
  return *digest;
}

bool FormatStamps::has(const std::string& stamp) const {
  if (directory_.empty()) return false;
  platform::PathStatus status = platform::pathStatus(joinPath(directory_, stamp), false);
  return status.regular && status.size == 0;
}

void FormatStamps::add(const std::string& stamp) const {
  if (directory_.empty() || platform::makeDirAll(directory_)) return;
  publishFile(joinPath(directory_, stamp), "", ".stamp-");
}

Result<LanguageResult> formatWithStamps(LanguageRequest request, EngineTeardown teardown) {
  FormatStamps stamps = FormatStamps::open();
  // Taken before the list is reduced, since the result must count the skipped files too.
  int64_t count = static_cast<int64_t>(request.Files.size());
  std::vector<std::string> unstamped;
  std::vector<std::optional<std::string>> before;
  for (std::string& file : request.Files) {
    std::optional<std::string> stamp = stamps.stampOf(file);
    if (stamp && stamps.has(*stamp)) continue;
    unstamped.push_back(std::move(file));
    // Kept in step with unstamped: before[i] belongs to request.Files[i] after the list is
    // replaced below.
    before.push_back(std::move(stamp));
  }
  request.Files = std::move(unstamped);
  Result<LanguageResult> result = LanguageResult{};
  // When every file has a stamp, no compiler is started and the empty result stands.
  if (!request.Files.empty()) result = formatOnCores(request, teardown);
  // After an error no stamps are written, not even for files that were already in order.
  if (!result || !result->Error.empty()) return result;
  result->Count = count;
  // A file the formatter left as it was is stamped when its content is the
  // same before and after the run, so that the stamp is of what it read.
  std::set<std::string> edited;
  for (const FormatEdit& edit : result->Edits) edited.insert(edit.Path);
  for (size_t i = 0; i < request.Files.size(); ++i) {
    if (!before[i] || edited.count(request.Files[i])) continue;
    // The file is read and digested again. If it changed or became unreadable during the run, the
    // values differ and no stamp is added.
    if (stamps.stampOf(request.Files[i]) == before[i]) stamps.add(*before[i]);
  }
  return result;
}

}  // namespace qv
