/*
 * Checks activation on a fake disk by comparing directory trees, error texts and the log of
 * operations with what each scenario should leave behind. The fixture rebuilds the disk in
 * prepare, so a test sets its faults and extra files after that call and before run. A fault is
 * written as the text of one operation with its arguments, which ties these tests to the exact
 * calls that activation makes. Trees are compared whole, so a forgotten lock, backup or old file
 * fails a test too.
 */
#include "activate/activate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/fake_disk.h"

namespace qv {
namespace {

// A directory tree as text (see FakeDisk::Tree); a top-level ".backup-…" is
// shown as ".backup-*".
using Tree = FakeDisk::Tree;

class Activate : public testing::Test {
 protected:
  void SetUp() override { prepare({}); }

  // A fresh disk without faults: a staging directory with the new items and
  // an installation directory holding `installed`.
  void prepare(const Tree& installed) {
    disk = FakeDisk(root);
    disk.add(staging, kNewItems);
    // The installation directory must exist even when nothing is installed, because activation
    // creates its lock inside it and does not create the directory first.
    disk.makeDirs(inst);
    disk.add(inst, installed);
  }

  Tree snapshot(const std::string& dir) const {
    Tree tree;
    for (const auto& [path, value] : disk.snapshot(dir)) {
      std::string name = path;
      if (name.starts_with(".backup-")) {
        size_t slash = name.find('/');
        name = ".backup-*" + (slash == std::string::npos ? "" : name.substr(slash));
      }
      tree[name] = value;
    }
    return tree;
  }

  MaybeError run() { return activate(staging, inst, disk); }

  // A name ending in a slash is a directory and has an empty value.
  static inline const Tree kNewItems = {{"bin/", ""},
                                        {"bin/qv", "new qv"},
                                        {"LICENSE.md", "new licence"},
                                        {"licenses/", ""},
                                        {"licenses/a.txt", "new a"}};
  // licenses/b.txt exists only here, so it would survive in the result if the new directory were
  // merged into the old one instead of replacing it.
  static inline const Tree kOldItems = {
      {"bin/", ""},      {"bin/qv", "old qv"},        {"LICENSE.md", "old licence"},
      {"licenses/", ""}, {"licenses/a.txt", "old a"}, {"licenses/b.txt", "old b"}};

  // What the staging directory holds after the first `moved` items went into place.
  static Tree stagingAfter(size_t moved) {
    // Listed in the order in which activation moves the items. "bin/" is absent because only the
    // file in it is moved, so the empty directory stays in staging; with moved = 2, "bin/" and the
    // two licenses entries are left.
    static const std::vector<std::string> kEntriesOfItem[] = {
        {"bin/qv"}, {"LICENSE.md"}, {"licenses/", "licenses/a.txt"}};
    Tree left = kNewItems;
    for (size_t i = 0; i < moved; ++i) {
      for (const std::string& name : kEntriesOfItem[i]) left.erase(name);
    }
    return left;
  }

  // Members are initialised in the order of declaration, so root must stay ahead of the paths and
  // the disk that are built from it.
  const std::string root = "/opt", staging = root + "/staging", inst = root + "/inst";
  FakeDisk disk{root};
};

TEST_F(Activate, FirstActivationMovesItemsInWithoutBackups) {
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(snapshot(inst), kNewItems);
  EXPECT_EQ(snapshot(staging), (Tree{{"bin/", ""}}));
  // The slash matters: removing the empty backup directory logs "<temp>" alone, while moving an
  // old item would log "<temp>/" and its index.
  for (const std::string& line : disk.log) EXPECT_EQ(line.find("<temp>/"), std::string::npos);
  // The "inst" entry arises because the parent of LICENSE.md and licenses is the installation
  // directory itself, and activation asks for each item's parent with mode 0755.
  EXPECT_EQ(disk.dirModes, (std::map<std::string, unsigned>{
                               {"inst/.install-lock", 0700}, {"inst/bin", 0755}, {"inst", 0755}}));
  EXPECT_EQ(disk.mode(inst + "/bin"), 0755u);
}

TEST_F(Activate, ReplacesAllItemsAndRemovesBackupAndLock) {
  prepare(kOldItems);
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(snapshot(inst), kNewItems);
  EXPECT_EQ(snapshot(staging), (Tree{{"bin/", ""}}));
}

TEST_F(Activate, MissingStagedItemChangesNothing) {
  prepare(kOldItems);
  // licenses is the last item checked, so this also shows that nothing is moved while an earlier
  // item has already passed.
  disk.remove(staging + "/licenses");
  Tree staged = snapshot(staging);
  MaybeError err = run();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "stat " + staging + "/licenses: No such file or directory");
  EXPECT_EQ(snapshot(inst), kOldItems);
  EXPECT_EQ(snapshot(staging), staged);
  // The failed check is the last operation, so the lock was not even tried.
  EXPECT_EQ(disk.log.back(), "stat staging/licenses");
}

TEST_F(Activate, LeftoverLockBlocksUntilRemoved) {
  prepare(kOldItems);
  disk.makeDirs(inst + "/.install-lock");
  // The second attempt shows that a failed run leaves a lock it did not take: the object that
  // removes the lock is built only after makeDir succeeds.
  for (int attempt = 0; attempt < 2; ++attempt) {
    MaybeError err = run();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text(), "acquiring install lock: mkdir " + inst + "/.install-lock: File exists");
    // The number comes from the wrapped mkdir error, found through the chain of causes.
    EXPECT_EQ(err->sysErrno(), EEXIST);
  }
  Tree blocked = kOldItems;
  blocked[".install-lock/"] = "";
  EXPECT_EQ(snapshot(inst), blocked);
  EXPECT_EQ(snapshot(staging), kNewItems);

  disk.remove(inst + "/.install-lock");
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(snapshot(inst), kNewItems);
}

TEST_F(Activate, MissingInstallationDirectoryFailsAtTheLock) {
  disk.remove(inst);
  MaybeError err = run();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(),
            "acquiring install lock: mkdir " + inst + "/.install-lock: No such file or directory");
  // Taking the lock creates a single directory, not its parents, so a wrong installation path is
  // not brought into being.
  EXPECT_FALSE(disk.exists(inst));
  EXPECT_EQ(snapshot(staging), kNewItems);
}

// A failure at any step before all three items are in place puts every old item
// back; the staged items that had been moved are gone, as the roll-back removes them.
TEST_F(Activate, FailedStepRollsBackToTheOldInstallation) {
  struct Case {
    std::string fault;
    // Staged items already renamed into place when the fault strikes. A fault at the lstat of
    // LICENSE.md gives 1, since bin/qv went in before it.
    size_t staged_moved;
  } cases[] = {
      {"mkdtemp inst/.backup-", 0},
      {"mkdirall inst/bin", 0},
      {"lstat inst/LICENSE.md", 1},
      {"rename inst/bin/qv <temp>/0", 0},
      {"rename inst/licenses <temp>/2", 2},
      {"rename staging/bin/qv inst/bin/qv", 0},
      {"rename staging/LICENSE.md inst/LICENSE.md", 1},
      {"rename staging/licenses inst/licenses", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    prepare(kOldItems);
    disk.faults = {c.fault};
    MaybeError err = run();
    ASSERT_TRUE(err);
    // After a complete roll-back the original failure comes back unchanged, without the hint about
    // restoring.
    EXPECT_EQ(err->text(), c.fault + ": Permission denied");
    EXPECT_EQ(err->sysErrno(), EACCES);
    EXPECT_EQ(snapshot(inst), kOldItems);
    EXPECT_EQ(snapshot(staging), stagingAfter(c.staged_moved));
  }
}

TEST_F(Activate, RollBackRestoresTheLastMoveFirst) {
  prepare(kOldItems);
  disk.faults = {"rename staging/licenses inst/licenses"};
  ASSERT_TRUE(run());
  // Nine entries: the failing rename, a removal and a rename for each of three items, then the
  // removal of the backup directory and of the lock. The lock goes last because its destructor
  // runs as activation returns.
  std::vector<std::string> tail(disk.log.end() - 9, disk.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "rename staging/licenses inst/licenses",
                      "removeall inst/licenses",
                      "rename <temp>/2 inst/licenses",
                      "removeall inst/LICENSE.md",
                      "rename <temp>/1 inst/LICENSE.md",
                      "removeall inst/bin/qv",
                      "rename <temp>/0 inst/bin/qv",
                      "removeall <temp>",
                      "removeall inst/.install-lock",
                  }));
}

TEST_F(Activate, FailedFirstActivationKeepsOnlyTheCreatedParent) {
  // With no old items there is nothing to rename back, so the roll-back only removes. It undoes
  // recorded item moves, and the creation of bin is not one of them.
  disk.faults = {"rename staging/licenses inst/licenses"};
  MaybeError err = run();
  ASSERT_TRUE(err);
  EXPECT_EQ(snapshot(inst), (Tree{{"bin/", ""}}));
  EXPECT_EQ(snapshot(staging), stagingAfter(2));
}

// When the roll-back itself fails, the moves before the failing step stay as
// they were left and the backup directory keeps what it still holds.
TEST_F(Activate, FailedRollBackKeepsTheBackupAndNamesIt) {
  struct Case {
    std::string rollback_fault;
    // In the first case licenses is already restored and the new LICENSE.md removed when its
    // backup cannot be renamed, so that file is missing from the installation and backups 0 and 1
    // remain. In the second, LICENSE.md is restored as well and only backup 0 remains.
    Tree left;
  } cases[] = {
      {"rename <temp>/1 inst/LICENSE.md",
       {{"bin/", ""},
        {"bin/qv", "new qv"},
        {"licenses/", ""},
        {"licenses/a.txt", "old a"},
        {"licenses/b.txt", "old b"},
        {".backup-*/", ""},
        {".backup-*/0", "old qv"},
        {".backup-*/1", "old licence"}}},
      {"removeall inst/bin/qv",
       {{"bin/", ""},
        {"bin/qv", "new qv"},
        {"LICENSE.md", "old licence"},
        {"licenses/", ""},
        {"licenses/a.txt", "old a"},
        {"licenses/b.txt", "old b"},
        {".backup-*/", ""},
        {".backup-*/0", "old qv"}}},
  };
  // Failing at the last item leaves the roll-back all three moves to undo, so a second fault can
  // stop it midway.
  const std::string failure = "rename staging/licenses inst/licenses";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rollback_fault);
    prepare(kOldItems);
    disk.faults = {failure, c.rollback_fault};
    MaybeError err = run();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text(), failure + ": Permission denied; restore from " + disk.tempDir + ": " +
                               c.rollback_fault + ": Permission denied");
    // The cause is the failure that started the roll-back; the roll-back's own error appears only
    // in the text.
    ASSERT_NE(err->cause(), nullptr);
    EXPECT_EQ(err->cause()->text(), failure + ": Permission denied");
    EXPECT_EQ(snapshot(inst), c.left);
  }
}

TEST_F(Activate, BackupRemovalFailureIsReported) {
  // After success: the removal error alone, the new installation in place.
  prepare(kOldItems);
  disk.faults = {"removeall <temp>"};
  MaybeError err = run();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "removeall <temp>: Permission denied");
  // The backup directory outlives this run, so its owner-only mode can still be read.
  EXPECT_EQ(disk.mode(disk.tempDir), 0700u);
  Tree expected = kNewItems;
  expected.insert({{".backup-*/", ""},
                   {".backup-*/0", "old qv"},
                   {".backup-*/1", "old licence"},
                   {".backup-*/2/", ""},
                   {".backup-*/2/a.txt", "old a"},
                   {".backup-*/2/b.txt", "old b"}});
  EXPECT_EQ(snapshot(inst), expected);

  // After a complete roll-back: the item failure and the removal error, one per line.
  prepare(kOldItems);
  // The first fault strikes after the old licence was backed up, and the second only once the
  // roll-back has finished.
  disk.faults = {"rename staging/LICENSE.md inst/LICENSE.md", "removeall <temp>"};
  err = run();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(),
            "rename staging/LICENSE.md inst/LICENSE.md: Permission denied\n"
            "removeall <temp>: Permission denied");
  expected = kOldItems;
  // The directory is empty because the roll-back renamed every backup out of it.
  expected[".backup-*/"] = "";
  EXPECT_EQ(snapshot(inst), expected);
}

TEST_F(Activate, SymbolicLinkAtTargetIsMovedAsTheLink) {
  // Replaced: the link goes to the backup and is removed with it; what it
  // points at is untouched. A dangling link counts as an item too.
  const Tree links = {{"LICENSE.md", "-> ../outside.txt"}, {"licenses", "-> nowhere"}};
  prepare(links);
  // Written beside the installation directory, where "../outside.txt" leads from inside it.
  disk.write(root + "/outside.txt", "outside");
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(snapshot(inst), kNewItems);
  EXPECT_EQ(snapshot(root)["outside.txt"], "outside");
  // Had the check of the target followed links, the dangling one would have looked absent and no
  // backup rename would be logged.
  EXPECT_NE(std::find(disk.log.begin(), disk.log.end(), "rename inst/licenses <temp>/2"),
            disk.log.end());

  // Rolled back: the same links come back.
  prepare(links);
  disk.faults = {"rename staging/licenses inst/licenses"};
  ASSERT_TRUE(run());
  Tree restored = links;
  restored["bin/"] = "";  // made on the way, stays
  EXPECT_EQ(snapshot(inst), restored);
}

}  // namespace
}  // namespace qv
