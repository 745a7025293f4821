// Formatting many files on several cores: the files are cut into contiguous
// shards, each formatted by a compiler service of its own, and the shards'
// results are joined in file order, so the outcome is the one a single
// service gives for the whole list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "language/service.h"

namespace qv {

// Each extra service loads its own compiler; a shard must carry at least this
// much source to be worth that.
inline constexpr uint64_t kMinFormatShardBytes = 128 * 1024;

// Cuts files (with their sizes in bytes) into at most maxShards contiguous,
// non-empty runs of about equal bytes, none smaller than kMinFormatShardBytes
// unless there is only one.
std::vector<std::vector<std::string>> formatShards(const std::vector<std::string>& files,
                                                   const std::vector<uint64_t>& sizes,
                                                   size_t maxShards);

// The result of formatting the shards' files one after another: the first
// shard's error in file order wins, otherwise the counts add up and the edits
// follow each other.
LanguageResult joinFormatResults(std::vector<LanguageResult> results);

// Runs a "fmt" request, split over the machine's cores when it is large enough.
Result<LanguageResult> formatOnCores(const LanguageRequest& request, EngineTeardown teardown);

}  // namespace qv
