#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace qv::platform {
namespace {

// What the child prints on its standard output, to its end.
std::string outputOf(ChildProcess& child) {
  std::string output;
  char buffer[256];
  for (;;) {
    auto n = child.readStdout(buffer, sizeof buffer);
    if (!n || *n == 0) return output;
    output.append(buffer, *n);
  }
}

TEST(ChildProcessTest, EnvironmentEntriesAddToAndReplaceTheInheritedOnes) {
  ::setenv("QV_TEST_INHERITED", "kept", 1);
  ::setenv("QV_TEST_REPLACED", "old", 1);
  ::setenv("QV_TEST_REPLACED_LONGER", "untouched", 1);
  auto child = ChildProcess::start(
      "/bin/sh",
      {"sh", "-c",
       "echo \"$QV_TEST_INHERITED $QV_TEST_REPLACED $QV_TEST_REPLACED_LONGER $QV_TEST_ADDED\"; "
       "env | grep -c '^QV_TEST_REPLACED='"},
      {.pipeStdout = true}, {"QV_TEST_REPLACED=new", "QV_TEST_ADDED=added"});
  ASSERT_TRUE(child.ok()) << child.error().text();
  EXPECT_EQ(outputOf(**child), "kept new untouched added\n1\n");
  EXPECT_FALSE((*child)->wait());
}

}  // namespace
}  // namespace qv::platform
