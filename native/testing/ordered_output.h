// Output of test files that run side by side, printed as if they had run one
// after another: each file's heading, then its lines, files in list order.
// The earliest unfinished file writes straight through, so its lines show as
// they are made (also when it never ends); the others are held until its turn.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session.h"

namespace qv {

class OrderedOutput {
 public:
  // Writes text to standard error (toError) or standard output.
  using Writer = std::function<void(bool toError, std::string_view text)>;

  // One slot per file, each opened by its heading (printed on standard output
  // when the file's turn comes). The first heading is printed at once.
  OrderedOutput(std::vector<std::string> headings, Writer writer);
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  // The console of the file at index, for its engine session.
  ConsoleSink& slot(size_t index) { return slots_[index]; }

  // The file at index has written all it will write.
  void finish(size_t index);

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
  struct Held {
    bool toError;
    std::string text;
  };

  void write(size_t index, bool toError, std::string_view text);
  // Moves the turn past every finished file, printing what the next one holds.
  void advance();

  std::vector<std::string> headings_;
  Writer writer_;
  std::vector<Slot> slots_;
  std::mutex mutex_;  // guards everything below, and the order of writes
  size_t turn_ = 0;   // the file whose lines go straight through
  std::vector<bool> finished_;
  std::vector<std::vector<Held>> held_;
};

// Writes to this process's standard streams, flushing each text.
void writeToStandardStreams(bool toError, std::string_view text);

}  // namespace qv
