#include "bundler/binary.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/embedded.h"
#include "base/file.h"
#include "base/path.h"
#include "base/sha256.h"
#include "platform/cache_paths.h"
#include "platform/system.h"
#include "versions.h"

#ifndef QV_ESBUILD_SHA256
#error "QV_ESBUILD_SHA256 must hold the SHA-256 digest of the embedded esbuild binary"
#endif

namespace qv {

namespace {

// The digest computed when qv was built, so start-up does not hash 10 MB.
constexpr std::string_view kEmbeddedDigest = QV_ESBUILD_SHA256;

}  // namespace

std::string esbuildBinaryPathIn(const std::string& cacheDir) {
  std::string name =
      "esbuild-" + std::string(kEsbuildVersion) + "-" + std::string(kEmbeddedDigest.substr(0, 16));
  return joinPath(joinPath(runtimeCacheDir(cacheDir), "bin"), name);
}

Result<std::string> esbuildBinaryPath() {
  auto cacheDir = platform::userCacheDir();
  if (!cacheDir) return cacheDir.error();
  std::string path = esbuildBinaryPathIn(*cacheDir);
  std::string_view binary = requireEmbeddedFile("esbuild");

  // The name holds the digest, so a copy of the right size is the right copy
  // unless someone edited it in place.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<size_t>(info.st_size) == binary.size() && (info.st_mode & S_IXUSR)) {
    return path;
  }

  Result<std::string> embeddedDigest = sha256Hex(binary);
  if (!embeddedDigest) return embeddedDigest.error();
  if (*embeddedDigest != kEmbeddedDigest) {
    return Error("the embedded esbuild binary does not match its SHA-256 digest");
  }
  if (auto err = platform::makeDirAll(parentDir(path))) return *err;
  if (auto err = publishFile(path, binary, ".esbuild-", 0755)) return *err;
  // Check what reached the disk, not only what was meant to.
  auto written = readFile(path);
  if (!written) return written.error();
  Result<std::string> writtenDigest = sha256Hex(*written);
  if (!writtenDigest) return writtenDigest.error();
  if (*writtenDigest != kEmbeddedDigest) {
    ::unlink(path.c_str());
    return Error("SHA-256 mismatch: " + path);
  }
  return path;
}

}  // namespace qv
