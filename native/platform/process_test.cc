#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <thread>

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

TEST(ChildProcessTest, StandardInputReadsTheGivenBytesToTheirEnd) {
  std::string bytes(200000, 'x');
  bytes += std::string("\0end", 4);
  ChildProcess::Stdio stdio{.pipeStdout = true, .stdinBytes = bytes};
  auto child = ChildProcess::start("/bin/cat", {"cat"}, stdio);
  ASSERT_TRUE(child.ok()) << child.error().text();
  EXPECT_EQ(outputOf(**child), bytes);
  EXPECT_FALSE((*child)->wait());
}

TEST(ChildProcessTest, ExitsAreDescribed) {
  struct Case {
    std::string script;
    std::string result;
  };
  for (const Case& c : {Case{"exit 0", ""}, Case{"exit 3", "exit status 3"},
                        Case{"kill -TERM $$", "signal: terminated"}}) {
    auto child = ChildProcess::start("/bin/sh", {"sh", "-c", c.script}, {});
    ASSERT_TRUE(child.ok()) << child.error().text();
    MaybeError result = (*child)->wait();
    EXPECT_EQ(result ? result->text() : "", c.result) << c.script;
  }
}

// A child is killed when its parent ends; the system counts the thread that
// started it as that parent, so a thread that ends must not take it along.
TEST(ChildProcessTest, AChildOutlivesTheThreadThatStartedIt) {
  std::unique_ptr<ChildProcess> child;
  std::thread starter([&] {
    auto started = ChildProcess::start("/bin/sh", {"sh", "-c", "echo ready; sleep 0.3; echo alive"},
                                       {.pipeStdout = true});
    ASSERT_TRUE(started.ok()) << started.error().text();
    child = std::move(*started);
    // The child runs its program, so it has taken its parent-death signal.
    char ready[6];
    for (size_t got = 0; got < sizeof ready;) {
      auto n = child->readStdout(ready + got, sizeof ready - got);
      ASSERT_TRUE(n && *n > 0);
      got += *n;
    }
  });
  starter.join();
  ASSERT_TRUE(child);
  EXPECT_EQ(outputOf(*child), "alive\n");
  EXPECT_FALSE(child->wait());
}

TEST(ChildProcessTest, KillEndsAChildThatAnotherThreadWaitsFor) {
  auto child = ChildProcess::start("/bin/sleep", {"sleep", "60"}, {});
  ASSERT_TRUE(child.ok()) << child.error().text();
  MaybeError result;
  std::thread waiter([&] { result = (*child)->wait(); });
  (*child)->kill();
  waiter.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text(), "signal: killed");
  (*child)->kill();  // after the reaping: nothing to signal
  EXPECT_EQ((*child)->wait()->text(), "signal: killed");
}

TEST(ChildProcessTest, AnAbandonedChildIsNotWaitedFor) {
  // The child's own child keeps the output pipe open after the child is
  // gone, so reads that waited for the pipe's end would wait for it too.
  auto child =
      ChildProcess::start("/bin/sh", {"sh", "-c", "sleep 60 & printf written; echo $! >&2; wait"},
                          {.pipeStdout = true, .pipeStderr = true});
  ASSERT_TRUE(child.ok()) << child.error().text();
  std::string grandchild;
  for (char c = 0;;) {
    auto n = (*child)->readStderr(&c, 1);
    if (!n || *n == 0 || c == '\n') break;
    grandchild += c;
  }
  ASSERT_FALSE(grandchild.empty());
  (*child)->abandon();
  // What was written before is still read, then the end.
  EXPECT_EQ(outputOf(**child), "written");
  EXPECT_EQ((*child)->wait()->text(), "signal: killed");
  ::kill(std::stoi(grandchild), SIGKILL);
}

}  // namespace
}  // namespace qv::platform
