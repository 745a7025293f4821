#include "bundler/crash_report.h"

#include <array>

namespace qv::bundler {

namespace {

// How the first line of a crash report of the Go runtime begins.
constexpr std::array<std::string_view, 7> kCrashStarts = {
    "panic: ",   "fatal error: ", "runtime: ",  "unexpected fault address ",
    "SIGSEGV: ", "SIGBUS: ",      "goroutine ",
};

// The lines that state the reason; the text after the prefix is the reason.
constexpr std::array<std::string_view, 2> kReasonPrefixes = {"fatal error: ", "panic: "};

}  // namespace

void CrashReportFilter::feed(std::string_view bytes) {
  for (;;) {
    size_t end = bytes.find('\n');
    if (end == std::string_view::npos) break;
    partial_.append(bytes.substr(0, end));
    line(partial_);
    partial_.clear();
    bytes.remove_prefix(end + 1);
  }
  partial_.append(bytes);
}

void CrashReportFilter::finish() {
  if (!partial_.empty()) line(partial_);
  partial_.clear();
}

void CrashReportFilter::line(std::string_view text) {
  if (!crashed_) {
    for (std::string_view start : kCrashStarts) crashed_ = crashed_ || text.starts_with(start);
    if (!crashed_) {
      forward_(text);
      return;
    }
    reason_ = text;  // the first line, until a line that states the reason comes
  }
  if (reasonFinal_) return;
  for (std::string_view prefix : kReasonPrefixes) {
    if (text.starts_with(prefix)) {
      reason_ = text.substr(prefix.size());
      reasonFinal_ = true;
      return;
    }
  }
}

std::string describeCrash(std::string_view reason, std::string_view exit) {
  std::string suffix = exit.empty() ? "" : " (" + std::string(exit) + ")";
  // The parser and printer recurse once per level of nesting in the source.
  if (reason == "stack overflow") {
    return "esbuild ran out of stack: the source is nested too deeply" + suffix;
  }
  return "esbuild crashed: " + std::string(reason) + suffix;
}

}  // namespace qv::bundler
