#include "install/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "base/file.h"
#include "base/index_handoff.h"
#include "base/scratch_dir.h"
#include "base/text.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// SHA-256 of "abc".
const std::string kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(InstallMatches, ComparesTheLowerCaseDigestExactly) {
  EXPECT_TRUE(matches("abc", kAbcDigest));
  EXPECT_FALSE(matches("abd", kAbcDigest));
  std::string upper = kAbcDigest;
  for (char& c : upper) c = asciiUpper(c);
  EXPECT_FALSE(matches("abc", upper));
  EXPECT_FALSE(matches("abc", kAbcDigest + "\n"));
  EXPECT_TRUE(matches("", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

class PublishModule : public ::testing::Test {
 protected:
  std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename());
    }
    return names;
  }
  TestScratchDir scratch_{"qv-install"};
  const std::string& dir_ = scratch_.path();
};

TEST_F(PublishModule, CreatesParentsAndReplacesTheTarget) {
  std::string target = dir_ + "/a/b/m.mjs";
  ASSERT_FALSE(publishModule(target, "first"));
  ASSERT_FALSE(publishModule(target, "second"));
  EXPECT_EQ(*readFile(target), "second");
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((dir_ + "/a/b").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(namesIn(dir_ + "/a/b"), std::vector<std::string>{"m.mjs"});
}

TEST_F(PublishModule, FailedRenameRemovesTheTemporaryFile) {
  std::string target = dir_ + "/m.mjs";
  fs::create_directories(target + "/occupied");
  auto err = publishModule(target, "data");
  ASSERT_TRUE(err);
  EXPECT_TRUE(err->text().starts_with("rename " + dir_ + "/.install-")) << err->text();
  std::vector<std::string> expected{"m.mjs"};
  EXPECT_EQ(namesIn(dir_), expected);
}

TEST(IndexHandoff, EveryIndexReachesExactlyOneWorker) {
  IndexHandoff handoff;
  std::vector<std::vector<size_t>> taken(3);
  {
    std::vector<std::jthread> workers;
    for (auto& list : taken) {
      workers.emplace_back([&handoff, &list] {
        while (auto index = handoff.receive()) list.push_back(*index);
      });
    }
    for (size_t i = 0; i < 100; ++i) handoff.send(i);
    handoff.close();
  }
  std::multiset<size_t> all;
  for (const auto& list : taken) all.insert(list.begin(), list.end());
  ASSERT_EQ(all.size(), 100u);
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(all.count(i), 1u);
}

}  // namespace
}  // namespace qv
