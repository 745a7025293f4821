// A temporary file without a name: it takes bytes that should not stay in
// memory, and nothing of it is left behind however the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv::platform {

class UnnamedFile {
 public:
  // A new empty file in the system's temporary directory ($TMPDIR or /tmp).
  static Result<UnnamedFile> create();

  UnnamedFile(UnnamedFile&& other) noexcept;
  UnnamedFile& operator=(UnnamedFile&& other) noexcept;
  ~UnnamedFile();

  // Appends data at the end; returns where it starts.
  Result<uint64_t> append(std::string_view data);
  // Reads size bytes from offset, which append gave.
  Result<std::string> read(uint64_t offset, size_t size) const;

 private:
  explicit UnnamedFile(int fd) : fd_(fd) {}

  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace qv::platform
