#include "testing/ordered_output.h"

#include <cstdio>

#include "platform/output.h"

namespace qv {

OrderedOutput::OrderedOutput(std::vector<std::string> headings, Writer writer)
    : headings_(std::move(headings)),
      writer_(std::move(writer)),
      finished_(headings_.size(), false),
      held_(headings_.size()) {
  slots_.reserve(headings_.size());
  for (size_t i = 0; i < headings_.size(); i++) slots_.emplace_back(*this, i);
  if (!headings_.empty()) writer_(false, headings_.front());
}

void OrderedOutput::write(size_t index, bool toError, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (index == turn_) {
    writer_(toError, text);
  } else {
    held_[index].push_back({toError, std::string(text)});
  }
}

void OrderedOutput::finish(size_t index) {
  std::lock_guard lock(mutex_);
  finished_[index] = true;
  advance();
}

void OrderedOutput::advance() {
  while (turn_ < finished_.size() && finished_[turn_]) {
    if (++turn_ == finished_.size()) return;
    writer_(false, headings_[turn_]);
    for (const Held& held : held_[turn_]) writer_(held.toError, held.text);
    held_[turn_] = {};
  }
}

void writeToStandardStreams(bool toError, std::string_view text) {
  platform::writeStandard(toError ? stderr : stdout, text);
}

}  // namespace qv
