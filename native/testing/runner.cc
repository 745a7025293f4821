#include "testing/runner.h"

#include <cstdio>

#include "build/program.h"
#include "testing/discovery.h"

namespace qv {

MaybeError testFiles(const std::vector<std::string>& args) {
  std::vector<std::string> files = args;
  if (files.empty()) {
    auto found = discoverTests();
    if (!found) return found.error();
    if (found->empty()) return Error("no test files found (use *.test.ts or pass a filename)");
    files = std::move(*found);
  }
  std::vector<Error> failures;
  for (const std::string& file : files) {
    std::fputs((file + "\n").c_str(), stdout);
    // The path shows before the file's own output, even when a test never ends.
    std::fflush(stdout);
    if (auto err = execute(file, {}, true)) failures.push_back(Error::wrap(file, *err));
  }
  if (failures.empty()) return std::nullopt;
  return Error::join(failures);
}

}  // namespace qv
