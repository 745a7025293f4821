// The compiler service: runs the embedded TypeScript compiler in an engine of
// its own on one request, formatting files or type-checking a project.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv {

struct LanguageRequest {
  std::string Command{};  // "fmt" or "check"
  std::vector<std::string> Files{};
  std::string Project{};
  std::string Cwd{};
  std::string Lib{};
  bool CaseSensitive = true;
  bool Verify = false;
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
};

// What becomes of the engine after a run. Freeing it object by object takes a
// noticeable share of a large check; a command that exits right afterwards may
// leave it to the operating system, which takes the whole heap back at once.
// Builds that look for leaks (Debug, Sanitize) free it in either case.
enum class EngineTeardown { free, leaveToExit };

// Runs one request. The error is set only when the service itself fails;
// what the compiler reports comes back in the result's Error.
Result<LanguageResult> runLanguageService(const LanguageRequest& request,
                                          EngineTeardown teardown = EngineTeardown::free);

// The request as the JSON text the service script receives.
std::string requestJson(const LanguageRequest& request);

// Decodes the service script's result; keys are matched without regard to case.
Result<LanguageResult> decodeLanguageResult(std::string_view json);

}  // namespace qv
