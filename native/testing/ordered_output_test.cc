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

// Held output that outgrows its memory moves to a temporary file, which is
// not to be seen in what is printed: the same writes come out in the same order.
TEST(OrderedOutputTest, HeldOutputBeyondItsMemoryIsPrintedAsIfItHadStayed) {
  auto scenario = [](size_t heldInMemory) {
    Recorder recorder;
    OrderedOutput output({"a\n", "b\n", "c\n"}, recorder.writer(), heldInMemory);
    for (int i = 0; i < 50; i++) {
      output.slot(2).write(i % 3 == 0, std::to_string(i) + "c\n");
      output.slot(1).write(i % 2 == 0, std::string(i + 1, 'b') + "\n");
      EXPECT_LE(output.heldInMemory(), heldInMemory);
    }
    output.slot(0).write(false, "a1\n");
    output.finish(2);
    output.finish(0);
    output.slot(1).write(false, "b-last\n");
    output.finish(1);
    EXPECT_EQ(output.heldInMemory(), 0u);
    return recorder.writes;
  };
  Writes unspilled = scenario(OrderedOutput::kHeldInMemory);
  EXPECT_EQ(unspilled.size(), 1 + 1 + 1 + 50 + 1 + 1 + 50u);
  for (size_t heldInMemory : {0, 64, 1000}) EXPECT_EQ(scenario(heldInMemory), unspilled);
}

// A run cut short prints, in file order, what the files after the one in
// turn hold (a file that has shown nothing, and has not finished, stays
// unnamed), and nothing after that.
TEST(OrderedOutputTest, FlushHeldPrintsWhatLaterFilesHoldAndEndsTheOutput) {
  Recorder recorder;
  OrderedOutput output({"a\n", "b\n", "c\n", "d\n", "e\n"}, recorder.writer(), 8);
  output.slot(0).write(false, "a1\n");
  output.slot(3).write(true, "  fail d\n");
  output.slot(1).write(false, "  pass b\n");
  output.finish(1);
  output.finish(2);
  output.flushHeld();
  EXPECT_EQ(recorder.writes, Writes({"out:a\n", "out:a1\n", "out:b\n", "out:  pass b\n", "out:c\n",
                                     "out:d\n", "err:  fail d\n"}));
  size_t printed = recorder.writes.size();
  output.slot(0).write(false, "a2\n");
  output.finish(0);
  output.flushHeld();
  EXPECT_EQ(recorder.writes.size(), printed);
}

TEST(OrderedOutputTest, NoFilesWritesNothing) {
  Recorder recorder;
  OrderedOutput output({}, recorder.writer());
  EXPECT_TRUE(recorder.writes.empty());
}

}  // namespace
}  // namespace qv
