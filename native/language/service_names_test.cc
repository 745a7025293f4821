/*
 * Checks that names survive the trip into the service and back, and that what crosses is valid
 * UTF-8 without backslashes. No engine is needed, as both conversions are plain functions on
 * strings.
 */
#include "language/service_names.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace qv {
namespace {

TEST(ServiceNames, OrdinaryNamesCrossUnchanged) {
  for (std::string_view path : {"/home/u/app.ts", "/tmp/ünï cödé/日本.tsx", ""}) {
    EXPECT_EQ(toServiceName(path), path);
    EXPECT_EQ(fromServiceName(path), path);
  }
}

TEST(ServiceNames, BackslashesAndInvalidBytesRoundTripAsValidTextWithoutBackslashes) {
  const std::string cases[] = {
      "/d/x\\y.ts",
      "/d/caf\xe9.ts",                // Latin-1
      "/d/\xed\xa0\x80.ts",           // an encoded surrogate
      "/d/\xef\xb7\x90\xef\xb7\xa5",  // the escape characters themselves
      "/d/\xc3",                      // a sequence cut short
  };
  for (const std::string& path : cases) {
    // In the first case the backslash, 0x5C, becomes U+FDD5 and U+FDEC, while the characters
    // around it stay as they are.
    std::string name = toServiceName(path);
    EXPECT_TRUE(isValidUtf8(name)) << path;
    EXPECT_EQ(name.find('\\'), std::string::npos) << path;
    EXPECT_TRUE(name.starts_with("/d/")) << path;
    EXPECT_EQ(fromServiceName(name), path);
  }
}

TEST(ServiceNames, TextsAroundNamesAreKept) {
  std::string name = toServiceName("x\\y.ts");
  EXPECT_EQ(fromServiceName(name + "(1,7): error TS1109: Expression expected."),
            "x\\y.ts(1,7): error TS1109: Expression expected.");
}

}  // namespace
}  // namespace qv
