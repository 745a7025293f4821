// Output of test files that run side by side, printed as if they had run one
// after another: each file's heading, then its lines, files in list order.
// The earliest unfinished file writes straight through, so its lines show as
// they are made (also when it never ends); the others are held until its turn.
// Held output beyond a few megabytes moves to an unnamed temporary file, so
// that a file that never ends does not make the others' output fill memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/session.h"
#include "platform/unnamed_file.h"

namespace qv {

class OrderedOutput {
 public:
  // Writes text to standard error (toError) or standard output.
  using Writer = std::function<void(bool toError, std::string_view text)>;

  // Held output kept in memory, at most; more goes to a temporary file.
  static constexpr size_t kHeldInMemory = size_t{4} << 20;

  // One slot per file, each opened by its heading (printed on standard output
  // when the file's turn comes). The first heading is printed at once.
  OrderedOutput(std::vector<std::string> headings, Writer writer,
                size_t heldInMemory = kHeldInMemory);
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  // The console of the file at index, for its engine session.
  ConsoleSink& slot(size_t index) { return slots_[index]; }

  // The file at index has written all it will write.
  void finish(size_t index);

  // Prints at once what the files after the one in turn hold, in file order,
  // each under its heading, and lets nothing be written after it: for a run
  // cut short, whose held output would otherwise be lost.
  void flushHeld();

  // Bytes of held output in memory.
  size_t heldInMemory();

 private:
  class Slot : public ConsoleSink {
   public:
    Slot(OrderedOutput& owner, size_t index) : owner_(owner), index_(index) {}
    void write(bool toError, std::string_view text) override {
      owner_.write(index_, toError, text);
    }

   private:
    OrderedOutput& owner_;
    size_t index_;
  };
  // A file's held writes, the older ones in the spill file: each record is
  // the stream (one byte), the text's length and the text.
  struct Held {
    std::vector<std::pair<uint64_t, size_t>> spilled;  // ranges of the spill file
    std::string records;
  };

  void write(size_t index, bool toError, std::string_view text);
  // Moves the turn past every finished file, printing what the next one holds.
  void advance();
  // Writes what held holds and empties it.
  void replay(Held& held);
  // Moves every held record in memory to the spill file, when it can.
  void spill();

  std::vector<std::string> headings_;
  Writer writer_;
  std::vector<Slot> slots_;
  std::mutex mutex_;  // guards everything below, and the order of writes
  size_t turn_ = 0;   // the file whose lines go straight through
  std::vector<bool> finished_;
  std::vector<Held> held_;
  size_t heldInMemory_ = 0;
  size_t heldInMemoryLimit_;
  std::optional<platform::UnnamedFile> spillFile_;
  bool spillFailed_ = false;  // memory it is, then
  bool closed_ = false;       // by flushHeld
};

// Writes to this process's standard streams, flushing each text.
void writeToStandardStreams(bool toError, std::string_view text);

}  // namespace qv
