#include "language/apply_format.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/file.h"
#include "base/text.h"
#include "platform/interrupts_held.h"

namespace qv {

MaybeError applyFormat(const std::string& path, const std::string& before,
                       const std::string& after) {
  std::string target = path;
  struct stat status;
  if (::lstat(target.c_str(), &status) != 0) return systemError("lstat", target, errno);
  if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0) {
    return Error(target + " is not a writable regular file");
  }
  // Compared last, right before the rename: a change made while the compiler
  // was working wins over the formatted text.
  auto unchanged = [&]() -> MaybeError {
    Result<std::string> current = readFile(target);
    if (!current) return current.error();
    if (*current == before) return std::nullopt;
    // The service read such bytes as U+FFFD, so its text cannot replace them.
    if (!isValidUtf8(*current)) return Error(target + " is not UTF-8 text");
    return Error(target + " changed during formatting");
  };
  // An interrupt or termination takes effect once the temporary file has been
  // renamed or removed, never in between.
  platform::InterruptsHeld held;
  return publishFile(target, after, ".qv-fmt-", status.st_mode & 0777, unchanged);
}

}  // namespace qv
