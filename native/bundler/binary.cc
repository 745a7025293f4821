#include "bundler/binary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/embedded.h"
#include "base/file.h"
#include "base/path.h"
#include "platform/cache_paths.h"
#include "platform/disk.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "versions.h"

#ifndef QV_ESBUILD_SHA256
#error "QV_ESBUILD_SHA256 must hold the SHA-256 digest of the embedded esbuild binary"
#endif

namespace qv {

namespace {

// The digest computed when qv was built, so start-up does not hash 10 MB.
constexpr std::string_view kEmbeddedDigest = QV_ESBUILD_SHA256;

std::string binaryName() {
  return "esbuild-" + std::string(kEsbuildVersion) + "-" +
         std::string(kEmbeddedDigest.substr(0, 16));
}

// Writes the embedded binary to path and checks what reached the disk, not
// only what was meant to.
MaybeError writeBinary(const std::string& path, std::string_view binary) {
  Result<std::string> embeddedDigest = sha256Hex(binary);
  if (!embeddedDigest) return embeddedDigest.error();
  if (*embeddedDigest != kEmbeddedDigest) {
    return Error("the embedded esbuild binary does not match its SHA-256 digest");
  }
  if (auto err = publishFile(path, binary, ".esbuild-", 0755)) return *err;
  auto written = readRegularFile(path, binary.size());
  if (!written) return written.error();
  Result<std::string> writtenDigest = sha256Hex(*written);
  if (!writtenDigest) return writtenDigest.error();
  if (*writtenDigest != kEmbeddedDigest) {
    ::unlink(path.c_str());
    return Error("SHA-256 mismatch: " + path);
  }
  return std::nullopt;
}

// A new directory only this user can enter, in the system's temporary directory.
Result<std::string> makePrivateDir() {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  return systemDisk().makeTempDir(ec ? "/tmp" : tmp.string(), "qv-esbuild-");
}

}  // namespace

std::string esbuildBinaryPathIn(const std::string& cacheDir) {
  return joinPath(joinPath(runtimeCacheDir(cacheDir), "bin"), binaryName());
}

Result<EsbuildBinary> EsbuildBinary::materialise() {
  std::string_view binary = requireEmbeddedFile("esbuild");
  auto privateCopy = [&]() -> Result<EsbuildBinary> {
    auto dir = makePrivateDir();
    if (!dir) return dir.error();
    EsbuildBinary copy(joinPath(*dir, binaryName()), *dir);
    if (auto err = writeBinary(copy.path(), binary)) return *err;
    return copy;
  };
  auto cacheDir = platform::userCacheDir();
  if (!cacheDir) return privateCopy();
  std::string path = esbuildBinaryPathIn(*cacheDir);
  // The name holds the digest, so a copy of the right size is the right copy
  // unless someone edited it in place.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<size_t>(info.st_size) == binary.size() && (info.st_mode & S_IXUSR)) {
    return EsbuildBinary(path, "");
  }
  // A cache directory that cannot take the copy (read-only, another user's,
  // not a directory) only costs a private copy.
  if (platform::makeDirAll(parentDir(path)) || writeBinary(path, binary)) return privateCopy();
  return EsbuildBinary(path, "");
}

EsbuildBinary::EsbuildBinary(EsbuildBinary&& other) noexcept
    : path_(std::move(other.path_)), privateDir_(std::exchange(other.privateDir_, {})) {}

EsbuildBinary::~EsbuildBinary() {
  if (!privateDir_.empty()) systemDisk().removeAll(privateDir_);
}

}  // namespace qv
