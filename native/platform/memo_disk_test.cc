/*
 * Checks the cache by what reaches the disk beneath it: FakeDisk logs the questions it is asked,
 * so a round of askEverything that adds nothing to the log was answered from memory, and one that
 * logs the full list was asked afresh.
 */
#include "platform/memo_disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake_disk.h"

namespace qv {
namespace {

using Log = std::vector<std::string>;

// Asks every question of the interface about the tree below the fake's root.
void askEverything(Disk& disk, const FakeDisk& fake) {
  std::string root = fake.root();
  (void)disk.status(root + "/a.txt", Links::follow);
  (void)disk.status(root + "/a.txt", Links::noFollow);
  (void)disk.status(root + "/missing", Links::follow);
  (void)disk.realPath(root + "/link");
  (void)disk.linkTarget(root + "/link");
  (void)disk.readRegularFile(root + "/a.txt", 100);
  (void)disk.readRegularFile(root + "/missing", 100);
  (void)disk.listDir(root);
}

// Has to follow the order of the calls in askEverything, as the log is compared whole. Questions
// that fail are logged too, such as those about missing.
const Log kEveryQuestion = {"stat a.txt",    "lstat a.txt", "stat missing", "realpath link",
                            "readlink link", "read a.txt",  "read missing", "list /fake"};

const FakeDisk::Tree kTree = {{"a.txt", "one"}, {"link", "-> a.txt"}};

class MemoDiskTest : public ::testing::Test {
 protected:
  MemoDiskTest() { fake.add(fake.root(), kTree); }
  FakeDisk fake;
  // Declared after fake, since it is built from a reference to it and has to be destroyed first.
  MemoDisk memo{fake};
};

TEST_F(MemoDiskTest, AsksEachQuestionOnceAndAnswersAsTheDiskDid) {
  askEverything(memo, fake);
  askEverything(memo, fake);
  // Two rounds were asked, but the second added nothing to the log.
  EXPECT_EQ(fake.log, kEveryQuestion);
  // A later change behind its back does not show: the first answer stands,
  // failures included.
  fake.write("a.txt", "changed");
  fake.write("missing", "now here");
  EXPECT_EQ(*memo.readRegularFile(fake.root() + "/a.txt", 100), "one");
  EXPECT_FALSE(memo.readRegularFile(fake.root() + "/missing", 100));
  // 3 is the length of "one"; the file now holds "changed", which is 7 bytes.
  EXPECT_EQ(memo.status(fake.root() + "/a.txt", Links::follow)->size, 3u);
  // Still a.txt and link, although missing exists by now.
  EXPECT_EQ(memo.listDir(fake.root())->size(), 2u);
  // The same file read with another limit is another question.
  EXPECT_EQ(*memo.readRegularFile(fake.root() + "/a.txt", 2), "cha");
}

TEST_F(MemoDiskTest, ForgetAndEveryChangeMakeItLookAgain) {
  using Change = std::function<void(MemoDisk&, const std::string&)>;
  const std::vector<std::pair<std::string, Change>> changes = {
      {"forget", [](MemoDisk& m, const std::string&) { m.forget(); }},
      {"publish",
       [](MemoDisk& m, const std::string& r) { (void)m.publishFile(r + "/b", "x", ".t"); }},
      {"mkdir", [](MemoDisk& m, const std::string& r) { (void)m.makeDir(r + "/d", 0755); }},
      {"mkdirall", [](MemoDisk& m, const std::string& r) { (void)m.makeDirAll(r + "/e/f", 0755); }},
      {"mkdtemp", [](MemoDisk& m, const std::string& r) { (void)m.makeTempDir(r, "t-"); }},
      {"rename", [](MemoDisk& m, const std::string& r) { (void)m.rename(r + "/a.txt", r + "/c"); }},
      {"removeall", [](MemoDisk& m, const std::string& r) { (void)m.removeAll(r + "/link"); }},
  };
  for (const auto& [name, changeThrough] : changes) {
    SCOPED_TRACE(name);
    // A fresh disk and cache for each change, as some of them take a.txt or link out of the tree.
    FakeDisk disk;
    disk.add(disk.root(), kTree);
    MemoDisk memoised(disk);
    askEverything(memoised, disk);
    changeThrough(memoised, disk.root());
    // Drops the entries of the first round and of the change itself, leaving the second round to
    // be compared.
    disk.log.clear();
    askEverything(memoised, disk);
    EXPECT_EQ(disk.log, kEveryQuestion);
  }
}

TEST_F(MemoDiskTest, AFailedChangeStillMakesItLookAgain) {
  askEverything(memo, fake);
  fake.faults = {"removeall a.txt"};
  EXPECT_TRUE(memo.removeAll(fake.root() + "/a.txt"));
  fake.log.clear();
  askEverything(memo, fake);
  EXPECT_EQ(fake.log, kEveryQuestion);
}

}  // namespace
}  // namespace qv
