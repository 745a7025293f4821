// The engine session: runs one program text to its end.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv {

// A program to run: its text and, when the bundler made it, the base64 payload
// of its source map, which maps the positions of printed stacks back to the
// original files; empty when the text is the user's own file.
struct Program {
  std::string text;
  std::string sourceMap;
};

// Takes a session's console lines in place of the process's standard streams.
// Called on the session's engine thread.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // One line, its line feed included, for standard error (toError) or output.
  virtual void write(bool toError, std::string_view line) = 0;
};

// A module that a program may import by its exact name: source text, or
// engine bytecode that was compiled under that name.
struct ImportableModule {
  std::string code;
  bool bytecode = false;
  // When set, source text is compiled into bytecode here as the module loads,
  // so that a later session can load the module without compiling it; left
  // empty when that fails.
  std::string* compiled = nullptr;
  // The base64 payload of the module's inline source map, which maps its
  // positions in printed stacks; empty: none.
  std::string sourceMap;
};
using ModuleTable = std::map<std::string, ImportableModule, std::less<>>;

struct SessionSetup {
  ConsoleSink* console = nullptr;        // null: standard output and error
  const ModuleTable* modules = nullptr;  // null: the program imports nothing
  // The module whose positions the program's source map describes, by its
  // name; empty: the program itself.
  std::string mappedModule;
  // A test file's run: the test API is global too.
  bool testRun = false;
};

MaybeError evalProgram(const std::string& scriptName, const Program& program,
                       const std::vector<std::string>& scriptArgs, const SessionSetup& setup = {});

// Gives the program to run, or the error that ends the command instead.
using ProgramLoader = std::function<Result<Program>()>;

// Runs the program that load gives, called once the engine is ready: the
// engine starts while the program is still being made elsewhere (a bundle,
// above all). An error of load wins over one of the engine's start.
MaybeError evalProgram(const std::string& scriptName, const ProgramLoader& load,
                       const std::vector<std::string>& scriptArgs, const SessionSetup& setup = {});

// The console sink of the session running on this thread; null when it
// writes to the standard streams.
ConsoleSink* sessionConsole();

}  // namespace qv
