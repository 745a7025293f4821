/*
 * Checks the exact texts that system errors, wrapping and joining produce, and that a wrapped
 * error still exposes its cause.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/file.h"

namespace qv {
namespace {

TEST(Error, WrapKeepsCauseAndJoinSeparatesLines) {
  Error missing = systemError("open", "/nope", ENOENT);
  EXPECT_EQ(missing.text(), "open /nope: No such file or directory");
  EXPECT_EQ(systemError("mkdir", "", ENOENT).text(), "mkdir : No such file or directory");
  EXPECT_EQ(systemError("getwd", ENOENT).text(), "getwd: No such file or directory");
  // missing is copied here, not moved, because it is compared again below.
  Error wrapped = Error::wrap("/p/qv.json", missing);
  EXPECT_EQ(wrapped.text(), "/p/qv.json: open /nope: No such file or directory");
  // The wrapper itself carries errno 0, so this holds only because the chain is followed to
  // ENOENT.
  EXPECT_TRUE(wrapped.isNotExist());
  ASSERT_NE(wrapped.cause(), nullptr);
  EXPECT_EQ(wrapped.cause()->text(), missing.text());
  EXPECT_FALSE(Error("plain").isNotExist());
  EXPECT_EQ(Error::join({Error("a"), Error("b"), Error("c")}).text(), "a\nb\nc");
}

}  // namespace
}  // namespace qv
