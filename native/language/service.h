// The compiler service: runs the embedded TypeScript compiler in an engine of
// its own on one request, formatting files or type-checking a project.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "language/compiler_files.h"

namespace qv {

struct LanguageRequest {
  std::string Command{};  // "fmt" or "check"
  std::vector<std::string> Files{};
  std::string Project{};
  std::string Cwd{};
  std::string Lib{};
  bool CaseSensitive = true;
  bool Verify = false;
  // A check's build information from an earlier check, which spares the
  // files that did not change; empty: none.
  std::string BuildInfo{};
};

struct FormatEdit {
  std::string Path;
  std::string Before;
  std::string After;
};

struct LanguageResult {
  std::string Error;
  int64_t Count = 0;
  std::vector<FormatEdit> Edits;
  std::string BuildInfo{};  // a check's, for the next one
};

// What becomes of the engine after a run. Freeing it object by object takes a
// noticeable share of a large check; a command that exits right afterwards may
// leave it to the operating system, which takes the whole heap back at once.
// Builds that look for leaks (Debug, Sanitize) free it in either case.
enum class EngineTeardown { free, leaveToExit };

// Runs one request. The error is set only when the service itself fails;
// what the compiler reports comes back in the result's Error. With facts, the
// host records into them what it told the compiler about the disk, and clears
// complete when it could not record everything.
Result<LanguageResult> runLanguageService(const LanguageRequest& request,
                                          EngineTeardown teardown = EngineTeardown::free,
                                          HostFacts* facts = nullptr, bool* complete = nullptr);

// The request as the JSON text the service script receives.
std::string requestJson(const LanguageRequest& request);

// Decodes the service script's result; keys are matched without regard to case.
Result<LanguageResult> decodeLanguageResult(std::string_view json);

}  // namespace qv
