#include "cli/scaffold.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "base/embedded.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"

namespace qv {

namespace {

constexpr std::string_view kStarterPrefix = "starter/";

}  // namespace

MaybeError scaffold(const std::string& directory) {
  // One level only: an existing name or a missing parent refuses the project,
  // and nothing is written.
  if (::mkdir(directory.c_str(), 0755) != 0) return systemError("mkdir", directory, errno);
  for (std::string_view name : embeddedFilesUnder(kStarterPrefix)) {
    std::string target = joinPath(directory, name.substr(kStarterPrefix.size()));
    if (auto err = writeFile(target, requireEmbeddedFile(name), 0644)) return err;
  }
  std::string text =
      "Created " + directory + "\n  cd " + quote(directory) + "\n  qv test\n  qv run server.ts\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::nullopt;
}

}  // namespace qv
