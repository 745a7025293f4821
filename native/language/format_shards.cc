/*
 * Splits a format request by bytes, runs one compiler service per shard and joins the results in
 * file order. The calling thread formats the first shard itself, and a request that yields one
 * shard goes to the service unsplit, with no extra thread.
 */
#include "language/format_shards.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

namespace qv {

std::vector<std::vector<std::string>> formatShards(const std::vector<std::string>& files,
                                                   const std::vector<uint64_t>& sizes,
                                                   size_t maxShards) {
  uint64_t total = 0;
  for (uint64_t size : sizes) total += size;
  // One shard per full kMinFormatShardBytes, at least one and at most maxShards: 300 KiB in total
  // gives 300 / 128, so 2. A maxShards of 0 counts as 1.
  size_t count =
      std::clamp<uint64_t>(total / kMinFormatShardBytes, 1, std::max<size_t>(maxShards, 1));
  count = std::min(count, std::max<size_t>(files.size(), 1));

  std::vector<std::vector<std::string>> shards(1);
  uint64_t done = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    // A file goes to the next shard when most of it lies past the current
    // shard's share of the bytes.
    uint64_t boundary = total * shards.size() / count;
    // Compares the file's midpoint with the boundary, both doubled to avoid fractions. For sizes
    // 1, 1, 1, 262144 and two shards the boundary is 131073; at the last file 2 * 3 + 262144
    // exceeds 262146, so it starts the second shard.
    if (!shards.back().empty() && shards.size() < count && 2 * done + sizes[i] > 2 * boundary) {
      shards.emplace_back();
    }
    shards.back().push_back(files[i]);
    done += sizes[i];
  }
  return shards;
}

LanguageResult joinFormatResults(std::vector<LanguageResult> results) {
  LanguageResult joined;
  for (LanguageResult& result : results) {
    // The failing shard's result is returned as it is; counts and edits gathered from earlier
    // shards are dropped.
    if (!result.Error.empty()) return std::move(result);
    joined.Count += result.Count;
    std::move(result.Edits.begin(), result.Edits.end(), std::back_inserter(joined.Edits));
  }
  return joined;
}

Result<LanguageResult> formatOnCores(const LanguageRequest& request, EngineTeardown teardown) {
  std::vector<uint64_t> sizes;
  sizes.reserve(request.Files.size());
  for (const std::string& file : request.Files) {
    std::error_code ignored;
    uint64_t size = std::filesystem::file_size(file, ignored);
    // A file whose size cannot be read weighs nothing but still goes to a shard.
    sizes.push_back(ignored ? 0 : size);
  }
  std::vector<std::vector<std::string>> shards =
      formatShards(request.Files, sizes, std::thread::hardware_concurrency());
  if (shards.size() == 1) return runLanguageService(request, teardown);

  std::vector<std::optional<Result<LanguageResult>>> outcomes(shards.size());
  {
    // Each thread writes only its own slot of outcomes, which is never resized, so no lock is
    // needed. The jthreads join at the end of this block, before the slots are read.
    std::vector<std::jthread> others;
    for (size_t i = 1; i < shards.size(); ++i) {
      others.emplace_back([&, i] {
        LanguageRequest part = request;
        part.Files = std::move(shards[i]);
        outcomes[i] = runLanguageService(part, teardown);
      });
    }
    LanguageRequest first = request;
    first.Files = std::move(shards[0]);
    outcomes[0] = runLanguageService(first, teardown);
  }

  std::vector<LanguageResult> results;
  for (std::optional<Result<LanguageResult>>& outcome : outcomes) {
    if (!*outcome) return outcome->error();
    results.push_back(std::move(**outcome));
  }
  return joinFormatResults(std::move(results));
}

}  // namespace qv
