/*
 * These tests ask one host about two worlds: a library directory served from the archive and the
 * embedded declarations, and real files in a scratch directory. They pin down the kind numbers,
 * the difference between a missing file and a failed read, and the exact JSON of a listing, since
 * the calling script depends on all three.
 */
#include "language/compiler_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/embedded.h"
#include "base/scratch_dir.h"

namespace qv {
namespace {

constexpr const char* kLib = "/__qv_typescript__";

// The member order matters: host_ keeps a reference to archive_, so archive_ has to be constructed
// before it and destroyed after it.
class CompilerFilesTest : public ::testing::Test {
 protected:
  CompilerFilesTest()
      : archive_(LibraryArchive::open().value()),
        host_(kLib, archive_, requireEmbeddedFile("starter/qv.d.ts")) {}

  TestScratchDir scratch_;
  LibraryArchive archive_;
  CompilerFiles host_;
};

TEST_F(CompilerFilesTest, LibraryDirectoryLivesInTheArchive) {
  EXPECT_EQ(host_.kind(kLib), 2);
  EXPECT_EQ(host_.kind(std::string(kLib) + "/qv.d.ts"), 1);
  EXPECT_EQ(host_.kind(std::string(kLib) + "/lib.es5.d.ts"), 1);
  EXPECT_EQ(host_.kind(std::string(kLib) + "/typescript.js"), 0);
  // The library prefix is matched with exact case, so this path is looked up on the disk.
  EXPECT_EQ(host_.kind("/__QV_TYPESCRIPT__/lib.es5.d.ts"), 0);
  EXPECT_EQ(**host_.read(std::string(kLib) + "/qv.d.ts"), requireEmbeddedFile("starter/qv.d.ts"));
  auto es5 = host_.read(std::string(kLib) + "/lib.es5.d.ts");
  ASSERT_TRUE(es5 && *es5);
  EXPECT_NE((*es5)->find("interface Array<T>"), std::string::npos);
  EXPECT_FALSE(*host_.read(std::string(kLib) + "/typescript.js"));
  // Listings come from the disk, where the library directory does not exist, hence the empty
  // listing rather than an error.
  EXPECT_EQ(host_.entries(kLib).value(), R"({"directories":[],"files":[]})");
  EXPECT_EQ(host_.realpath(std::string(kLib) + "/lib.d.ts"), std::string(kLib) + "/lib.d.ts");
}

TEST_F(CompilerFilesTest, NodeDeclarationsLiveUnderTheLibraryModules) {
  const std::string lib = kLib;
  for (const char* dir : {"/node_modules", "/node_modules/@types", "/node_modules/@types/node",
                          "/node_modules/@types/node/fs", "/node_modules/undici-types"}) {
    EXPECT_EQ(host_.kind(lib + dir), 2) << dir;
  }
  EXPECT_EQ(host_.kind(lib + "/node_modules/@types/node/index.d.ts"), 1);
  EXPECT_EQ(host_.kind(lib + "/node_modules/undici-types/index.d.ts"), 1);
  EXPECT_EQ(host_.kind(lib + "/node_modules/@types/node/ts5.6"), 0);
  // A mere prefix of the directory name "node" must not count as a directory.
  EXPECT_EQ(host_.kind(lib + "/node_modules/@types/nod"), 0);
  // Beside Node's declarations the runtime's own keep their modules and drop the
  // globals that Node's give too.
  std::string_view whole = requireEmbeddedFile("starter/qv.d.ts");
  std::string beside = **host_.read(lib + "/qv-beside-node.d.ts");
  // The shorter declarations are a cut of the whole text, not a rewrite, so they must be its exact
  // beginning.
  EXPECT_TRUE(whole.starts_with(beside));
  EXPECT_NE(beside.find("declare module \"qv:web\""), std::string::npos);
  EXPECT_EQ(beside.find("declare const console"), std::string::npos);
}

TEST_F(CompilerFilesTest, RealFiles) {
  std::string file = scratch_.write("a.ts", "let a = 1;\n");
  std::string dir = scratch_.make("sub");
  EXPECT_EQ(**host_.read(file), "let a = 1;\n");
  EXPECT_FALSE(*host_.read(scratch_.path() + "/missing.ts"));
  // A directory exists but has no text: the read must fail with an error other than "not exist",
  // which would have turned into a missing file.
  auto ofDir = host_.read(dir);
  ASSERT_FALSE(ofDir);
  EXPECT_FALSE(ofDir.error().isNotExist());
  EXPECT_EQ(host_.kind(file), 1);
  EXPECT_EQ(host_.kind(dir), 2);
  EXPECT_EQ(host_.kind(scratch_.path() + "/missing.ts"), 0);
  // A path that cannot be resolved comes back unchanged.
  EXPECT_EQ(host_.realpath(scratch_.path() + "/missing.ts"), scratch_.path() + "/missing.ts");
}

TEST_F(CompilerFilesTest, EntriesFollowLinksAndDropDanglingOnes) {
  scratch_.write("b.ts", "");
  scratch_.write("a.ts", "");
  std::string dir = scratch_.make("real");
  // The scratch directory now holds one entry of each sort: plain files, a directory, a link to
  // it, a dangling link and a pipe. The last two must not appear in the listing.
  ASSERT_EQ(::symlink(dir.c_str(), (scratch_.path() + "/linked").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (scratch_.path() + "/dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo((scratch_.path() + "/pipe").c_str(), 0644), 0);
  EXPECT_EQ(host_.entries(scratch_.path()).value(),
            R"({"directories":["linked","real"],"files":["a.ts","b.ts"]})");
  EXPECT_EQ(host_.entries(scratch_.path() + "/missing").value(),
            R"({"directories":[],"files":[]})");
  EXPECT_EQ(host_.realpath(scratch_.path() + "/linked"), dir);
}

}  // namespace
}  // namespace qv
