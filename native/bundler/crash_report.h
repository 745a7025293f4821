// The bundler service's standard error. Its own log lines (watch mode logs
// there) pass through; a crash report of its runtime (a panic or fatal error
// followed by the stacks of every goroutine, hundreds of lines) is held back
// and only its reason is kept, for the one line that qv reports.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace qv::bundler {

class CrashReportFilter {
 public:
  // forward receives each line to pass on, without its line feed.
  explicit CrashReportFilter(std::function<void(std::string_view line)> forward)
      : forward_(std::move(forward)) {}

  // Takes the next bytes of the stream.
  void feed(std::string_view bytes);
  // The stream has ended: a last line without a line feed is taken as well.
  void finish();

  // What the crash report says went wrong ("stack overflow", "runtime error:
  // index out of range"), or empty when no crash report was seen.
  const std::string& crashReason() const { return reason_; }

 private:
  void line(std::string_view text);

  std::function<void(std::string_view)> forward_;
  std::string partial_;
  bool crashed_ = false;
  bool reasonFinal_ = false;
  std::string reason_;
};

// The one line that tells a user how the service crashed, from the reason
// and the way it exited ("exit status 2").
std::string describeCrash(std::string_view reason, std::string_view exit);

}  // namespace qv::bundler
