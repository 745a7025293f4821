/*
 * Runs sample streams through the crash filter and checks both the lines it passes on and the
 * reason it keeps, then checks the sentence made from a reason. A helper cuts a stream into
 * pieces, feeds them in order and ends it. Each stream of the table can thus run at several piece
 * sizes with one expected result.
 */
#include "bundler/crash_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::bundler {
namespace {

struct Filtered {
  std::vector<std::string> forwarded;
  std::string reason;
};

// Feeds text in pieces of `step` bytes, as reads from a pipe arrive.
Filtered filter(std::string_view text, size_t step) {
  Filtered out;
  CrashReportFilter filter([&](std::string_view line) { out.forwarded.emplace_back(line); });
  for (size_t i = 0; i < text.size(); i += step) filter.feed(text.substr(i, step));
  filter.finish();
  out.reason = filter.crashReason();
  return out;
}

TEST(CrashReportFilter, LogLinesPassAndCrashReportsAreHeldBack) {
  // In the second stream the "runtime: " line starts the report and is the reason until "fatal
  // error: stack overflow" replaces it; the later "panic: " line changes nothing. In the last one
  // no line states a reason, so the whole first line stays.
  struct Case {
    std::string stream;
    std::vector<std::string> forwarded;
    std::string reason;
  };
  const Case cases[] = {
      {"[watch] build finished\n\xE2\x9C\x98 [ERROR] Unexpected \";\"\nlast without feed",
       {"[watch] build finished", "\xE2\x9C\x98 [ERROR] Unexpected \";\"", "last without feed"},
       ""},
      {"[watch] build started\n"
       "runtime: goroutine stack exceeds 1000000000-byte limit\n"
       "runtime: sp=0xc0200e0390 stack=[0xc0200e0000, 0xc0400e0000]\n"
       "fatal error: stack overflow\n\nruntime stack:\nruntime.throw({0x9ad5d1?, 0x0?})\n"
       "goroutine 7 [running]:\ngithub.com/evanw/esbuild/internal/js_parser.(*parser).parseExpr\n"
       "panic: not the first reason\n",
       {"[watch] build started"},
       "stack overflow"},
      {"panic: runtime error: index out of range [3] with length 2\n\ngoroutine 1 [running]:\n",
       {},
       "runtime error: index out of range [3] with length 2"},
      {"SIGSEGV: segmentation violation\nPC=0x46b1c1 m=0 sigcode=1\n",
       {},
       "SIGSEGV: segmentation violation"},
  };
  for (const Case& c : cases) {
    // Steps of 1 and 7 cut lines and prefixes apart; the full size feeds everything at once. No
    // stream may be empty, since a step of 0 is no valid piece size.
    for (size_t step : {size_t{1}, size_t{7}, c.stream.size()}) {
      Filtered out = filter(c.stream, step);
      EXPECT_EQ(out.forwarded, c.forwarded) << c.stream << " in steps of " << step;
      EXPECT_EQ(out.reason, c.reason) << c.stream << " in steps of " << step;
    }
  }
}

TEST(CrashReportFilter, DescribesTheCrashInOneLine) {
  EXPECT_EQ(describeCrash("stack overflow", "exit status 2"),
            "esbuild ran out of stack: the source is nested too deeply (exit status 2)");
  EXPECT_EQ(describeCrash("runtime error: invalid memory address", "exit status 2"),
            "esbuild crashed: runtime error: invalid memory address (exit status 2)");
}

}  // namespace
}  // namespace qv::bundler
