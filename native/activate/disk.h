// The file-system operations that activating an installation performs, behind a
// narrow interface so that tests can make any one of them fail.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

class ActivationDisk {
 public:
  virtual ~ActivationDisk() = default;

  // Status of path, following symbolic links; only the failure matters.
  virtual MaybeError stat(const std::string& path) = 0;
  // Status of path itself, a symbolic link included; only the failure matters.
  virtual MaybeError lstat(const std::string& path) = 0;
  // Creates one directory; fails when anything of that name exists.
  virtual MaybeError makeDir(const std::string& path, unsigned mode) = 0;
  // Creates a directory and every missing ancestor.
  virtual MaybeError makeDirAll(const std::string& path, unsigned mode) = 0;
  // Creates a new owner-only directory in dir named prefix plus a random suffix.
  virtual Result<std::string> makeTempDir(const std::string& dir, std::string_view prefix) = 0;
  // Renames from to to, replacing to where the platform allows it.
  virtual MaybeError rename(const std::string& from, const std::string& to) = 0;
  // Removes path and everything below it without following symbolic links;
  // a path that does not exist counts as removed.
  virtual MaybeError removeAll(const std::string& path) = 0;
};

// The operating system's file system.
class SystemDisk : public ActivationDisk {
 public:
  MaybeError stat(const std::string& path) override;
  MaybeError lstat(const std::string& path) override;
  MaybeError makeDir(const std::string& path, unsigned mode) override;
  MaybeError makeDirAll(const std::string& path, unsigned mode) override;
  Result<std::string> makeTempDir(const std::string& dir, std::string_view prefix) override;
  MaybeError rename(const std::string& from, const std::string& to) override;
  MaybeError removeAll(const std::string& path) override;
};

}  // namespace qv
