// Test support: a fresh directory under the system's temporary directory,
// removed with everything in it when the object goes away. Unique per object,
// so tests that ctest runs side by side never share one.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/error.h"
#include "base/file.h"

namespace qv {

class TestScratchDir {
 public:
  explicit TestScratchDir(const std::string& prefix = "qv-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    path_ = ::mkdtemp(pattern.data());
  }
  TestScratchDir(const TestScratchDir&) = delete;
  TestScratchDir& operator=(const TestScratchDir&) = delete;
  ~TestScratchDir() { std::filesystem::remove_all(path_); }

  const std::string& path() const { return path_; }

  // Creates a directory below, with its parents; returns its path.
  std::string make(const std::string& relative) const {
    std::filesystem::create_directories(path_ + "/" + relative);
    return path_ + "/" + relative;
  }

  // Writes a file below, creating its directory; returns its path.
  std::string write(const std::string& relative, const std::string& text) const {
    std::string file = path_ + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_FALSE(writeFile(file, text));
    return file;
  }

 private:
  std::string path_;
};

}  // namespace qv
