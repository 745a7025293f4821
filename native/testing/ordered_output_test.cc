#include "testing/ordered_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Everything written, one entry per write: "out:" or "err:" and the text.
struct Recorder {
  std::vector<std::string> writes;
  OrderedOutput::Writer writer() {
    return [this](bool toError, std::string_view text) {
      writes.push_back((toError ? "err:" : "out:") + std::string(text));
    };
  }
};

using Writes = std::vector<std::string>;

TEST(OrderedOutputTest, TheFileWhoseTurnItIsWritesThroughAndLaterFilesWaitTheirTurn) {
  Recorder recorder;
  OrderedOutput output({"a\n", "b\n", "c\n"}, recorder.writer());
  EXPECT_EQ(recorder.writes, Writes({"out:a\n"}));

  output.slot(2).write(false, "c1\n");
  output.slot(1).write(true, "b1\n");
  output.slot(0).write(false, "a1\n");
  output.slot(1).write(false, "b2\n");
  EXPECT_EQ(recorder.writes, Writes({"out:a\n", "out:a1\n"}));

  // c finishing first changes nothing visible: b has not had its turn.
  output.finish(2);
  EXPECT_EQ(recorder.writes.size(), 2u);

  output.finish(0);
  EXPECT_EQ(recorder.writes, Writes({"out:a\n", "out:a1\n", "out:b\n", "err:b1\n", "out:b2\n"}));
  output.slot(1).write(true, "b3\n");
  EXPECT_EQ(recorder.writes.back(), "err:b3\n");

  output.finish(1);
  EXPECT_EQ(recorder.writes, Writes({"out:a\n", "out:a1\n", "out:b\n", "err:b1\n", "out:b2\n",
                                     "err:b3\n", "out:c\n", "out:c1\n"}));
}

TEST(OrderedOutputTest, NoFilesWritesNothing) {
  Recorder recorder;
  OrderedOutput output({}, recorder.writer());
  EXPECT_TRUE(recorder.writes.empty());
}

}  // namespace
}  // namespace qv
