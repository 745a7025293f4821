/*
 * Checks the cutting and the joining as pure functions, without starting a compiler. Sizes are
 * given in units of the smallest shard, so the cases stay valid if that constant changes.
 */
#include "language/format_shards.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr uint64_t kShard = kMinFormatShardBytes;

TEST(FormatShards, CutsContiguousRunsOfAboutEqualBytes) {
  struct Case {
    std::vector<uint64_t> sizes;
    size_t maxShards;
    // The number of files expected in each shard, in order.
    std::vector<size_t> shardLengths;
  };
  // With four halves of kShard and two shards, the boundary is one kShard. The second file's
  // midpoint lies at three quarters of it and stays; the third's lies at one and a quarter and
  // starts the new shard.
  const std::vector<Case> cases = {
      {{}, 4, {0}},                   // nothing to format
      {{10, 20, 30}, 4, {3}},         // too little for a second compiler
      {{kShard, kShard}, 1, {2}},     // one core
      {{kShard, kShard}, 4, {1, 1}},  // two shards' worth
      {{kShard / 2, kShard / 2, kShard / 2, kShard / 2}, 2, {2, 2}},
      {{2 * kShard, 1, 1, 1}, 2, {1, 3}},  // a large file alone
      {{1, 1, 1, 2 * kShard}, 2, {3, 1}},
      {{kShard, kShard, kShard, kShard, kShard, kShard}, 3, {2, 2, 2}},
      {{4 * kShard}, 4, {1}},  // never an empty shard
  };
  for (const Case& c : cases) {
    std::vector<std::string> files;
    // Each file is named by its index, so comparing the rejoined list with files reveals a lost,
    // repeated or reordered file.
    for (size_t i = 0; i < c.sizes.size(); ++i) files.push_back(std::to_string(i));
    std::vector<std::vector<std::string>> shards = formatShards(files, c.sizes, c.maxShards);
    std::vector<size_t> lengths;
    std::vector<std::string> rejoined;
    for (const auto& shard : shards) {
      lengths.push_back(shard.size());
      rejoined.insert(rejoined.end(), shard.begin(), shard.end());
    }
    EXPECT_EQ(lengths, c.shardLengths) << "files: " << c.sizes.size() << " max " << c.maxShards;
    EXPECT_EQ(rejoined, files);
  }
}

TEST(FormatShards, JoinsResultsAsOneServiceWould) {
  // Builds a shard's result with one edit per path; the edits' other two values are the same
  // throughout, as only the paths are compared.
  auto result = [](std::string error, int64_t count, std::vector<std::string> paths) {
    LanguageResult r{std::move(error), count, {}};
    for (std::string& path : paths) r.Edits.push_back({path, "b", "a"});
    return r;
  };
  auto paths = [](const LanguageResult& r) {
    std::vector<std::string> list;
    for (const FormatEdit& edit : r.Edits) list.push_back(edit.Path);
    return list;
  };

  // Counts add up to 2 + 3 = 5 independently of the number of edits, which is three here.
  LanguageResult all = joinFormatResults({result("", 2, {"a"}), result("", 3, {"c", "e"})});
  EXPECT_EQ(all.Error, "");
  EXPECT_EQ(all.Count, 5);
  EXPECT_EQ(paths(all), (std::vector<std::string>{"a", "c", "e"}));

  // The earliest shard's error stands alone, as the first failing file does.
  LanguageResult failed =
      joinFormatResults({result("", 2, {"a"}), result("second", 0, {}), result("third", 0, {})});
  EXPECT_EQ(failed.Error, "second");
  // The first shard succeeded with an edit of "a", yet that edit must not come along with the
  // second shard's error.
  EXPECT_TRUE(failed.Edits.empty());
}

}  // namespace
}  // namespace qv
