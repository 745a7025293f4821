/*
 * Puts the output of concurrent writers into list order. A write by the file in turn goes straight
 * to the writer; others are appended to that file's records, which move to a shared spill file
 * once the total passes the limit. Finishing the file in turn advances to the next, printing its
 * heading and replaying its records. The writer is called with the mutex held, so it must not call
 * back into the same object.
 */
#include "testing/ordered_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/output.h"

namespace qv {

namespace {

// A record costs nine bytes beyond its text: "c1\n" takes 1 + 8 + 3 = 12, and all of them count
// towards the limit.
void appendRecord(std::string& records, bool toError, std::string_view text) {
  uint64_t size = text.size();
  records.push_back(toError ? 'e' : 'o');
  records.append(reinterpret_cast<const char*>(&size), sizeof size);
  records.append(text);
}

// Writes each record of records.
void writeRecords(std::string_view records, const OrderedOutput::Writer& writer) {
  while (records.size() > sizeof(uint64_t)) {
    uint64_t size = 0;
    std::memcpy(&size, records.data() + 1, sizeof size);
    writer(records.front() == 'e', records.substr(1 + sizeof size, size));
    records.remove_prefix(std::min<size_t>(records.size(), 1 + sizeof size + size));
  }
}

}  // namespace

OrderedOutput::OrderedOutput(std::vector<std::string> headings, Writer writer, size_t heldInMemory)
    : headings_(std::move(headings)),
      writer_(std::move(writer)),
      finished_(headings_.size(), false),
      held_(headings_.size()),
      heldInMemoryLimit_(heldInMemory) {
  // slot() hands out references into this vector, which must therefore not grow after
  // construction.
  slots_.reserve(headings_.size());
  for (size_t i = 0; i < headings_.size(); i++) slots_.emplace_back(*this, i);
  if (!headings_.empty()) writer_(false, headings_.front());
}

void OrderedOutput::write(size_t index, bool toError, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  if (index == turn_) {
    writer_(toError, text);
    return;
  }
  std::string& records = held_[index].records;
  size_t before = records.size();
  appendRecord(records, toError, text);
  heldInMemory_ += records.size() - before;
  if (heldInMemory_ > heldInMemoryLimit_) spill();
}

void OrderedOutput::spill() {
  if (spillFailed_) return;
  if (!spillFile_) {
    auto file = platform::UnnamedFile::create();
    if (!file) {
      spillFailed_ = true;
      return;
    }
    spillFile_.emplace(std::move(*file));
  }
  // Each file's records go out as one range, and later ranges are listed after earlier ones, so
  // its write order survives. If an append fails, what was not yet moved stays in memory.
  for (Held& held : held_) {
    if (held.records.empty()) continue;
    auto offset = spillFile_->append(held.records);
    if (!offset) {
      spillFailed_ = true;
      return;
    }
    held.spilled.emplace_back(*offset, held.records.size());
    heldInMemory_ -= held.records.size();
    // Swapping with an empty string releases the buffer, where clear() could keep its capacity.
    std::string().swap(held.records);
  }
}

// Spilled ranges are older than the records in memory, so they must be written first.
void OrderedOutput::replay(Held& held) {
  for (auto [offset, size] : held.spilled) {
    // A spill file that cannot be read back loses only what it holds.
    if (auto records = spillFile_->read(offset, size)) writeRecords(*records, writer_);
  }
  writeRecords(held.records, writer_);
  heldInMemory_ -= held.records.size();
  held = {};
}

void OrderedOutput::finish(size_t index) {
  std::lock_guard lock(mutex_);
  finished_[index] = true;
  if (!closed_) advance();
}

void OrderedOutput::advance() {
  while (turn_ < finished_.size() && finished_[turn_]) {
    // Past the last file there is no heading to print.
    if (++turn_ == finished_.size()) return;
    writer_(false, headings_[turn_]);
    // With files 1 and 2 finished while 0 runs, finishing 0 prints both in one go.
    replay(held_[turn_]);
  }
}

void OrderedOutput::flushHeld() {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  closed_ = true;
  // The file in turn is left out because its lines were already written directly.
  for (size_t i = turn_ + 1; i < held_.size(); i++) {
    Held& held = held_[i];
    // Files that have not started, or have shown nothing yet, print nothing.
    if (!finished_[i] && held.spilled.empty() && held.records.empty()) continue;
    writer_(false, headings_[i]);
    replay(held);
  }
}

size_t OrderedOutput::heldInMemory() {
  std::lock_guard lock(mutex_);
  return heldInMemory_;
}

void writeToStandardStreams(bool toError, std::string_view text) {
  platform::writeStandard(toError ? stderr : stdout, text);
}

}  // namespace qv
