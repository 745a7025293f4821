/*
 * Maps the first command-line argument to the function that carries it out and hands that function
 * the remaining arguments. Usage, version and help requests are answered before any command runs.
 * Each path ends in a MaybeError: empty on success, otherwise the message that the entry point
 * prints. run and build share the leading --watch flag, which sends them to the watcher instead of
 * a single execution or bundle.
 */
#include "cli/dispatch.h"

#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <string_view>

#include "activate/activate.h"
#include "base/embedded.h"
#include "base/file.h"
#include "base/text.h"
#include "bundler/client.h"
#include "cli/command_help.h"
#include "cli/scaffold.h"
#include "engine/session.h"
#include "engine/source_map.h"
#include "install/install.h"
#include "language/command.h"
#include "platform/system.h"
#include "program/program.h"
#include "testing/runner.h"
#include "watch/watch.h"

namespace qv {

namespace {

using Args = std::vector<std::string>;

// commandHelp searches this text for lines that start with two spaces, "qv" and the command word,
// so a command's entry must keep that form and stay on one line.
constexpr std::string_view kUsage =
    "ZI Didivur (Quovane Runtime)\n"
    "\n"
    "  qv run [--watch] <file> [--] [args...]    Run JavaScript or TypeScript\n"
    "  qv build [--watch] <file> --outfile <file>     Bundle an application or ES module\n"
    "  qv fmt [--check] [paths...]          Format source or check formatting in CI\n"
    "  qv check [files... | -p project]     Check TypeScript types without executing code\n"
    "  qv test [files...]                   Run tests in isolated JS contexts\n"
    "  qv init <directory>                  Create an QV Web application with tests\n"
    "  qv install [--offline]               Install pinned ES modules from qv.json\n"
    "  qv doctor                            Show the runtime version and platform\n"
    "  qv --version                         Print the version\n";

// Written by length, because a string_view need not end in a null character.
void writeOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// "ZI Didivur v1.4.0" and a line feed: the version line, also doctor's first.
std::string versionLine() { return "ZI Didivur v" + versionText() + "\n"; }

MaybeError printDoctor() {
  std::string text = versionLine();
  text += "Platform " + std::string(platform::osName()) + "/" + std::string(platform::archName()) +
          "\n";
  text += "JavaScript QuickJS-NG\n";
  text += "Compiler " + bundlerName() + "\n";
  writeOut(text);
  return std::nullopt;
}

// Drops a leading "--watch" and reports whether it was there.
bool takeWatchFlag(Args& args) {
  // Only the first place counts: in `qv run app.js --watch` the flag belongs to the script.
  if (args.empty() || args.front() != "--watch") return false;
  args.erase(args.begin());
  return true;
}

MaybeError runCommand(Args args) {
  bool watching = takeWatchFlag(args);
  if (args.empty()) return Error("usage: qv run [--watch] <file> [--] [args...]");
  std::string file = args.front();
  Args scriptArgs(std::next(args.begin()), args.end());
  // Drops one separator only, so `run a.js -- -- x` passes "--" and "x" to the script.
  if (!scriptArgs.empty() && scriptArgs.front() == "--") scriptArgs.erase(scriptArgs.begin());
  if (watching) return watch(file, "", scriptArgs);
  return execute(file, scriptArgs, false);
}

MaybeError buildCommand(Args args) {
  bool watching = takeWatchFlag(args);
  // Once the flag is gone, exactly the file, --outfile and the output must remain, in that order;
  // `build --outfile out.js a.ts` gets the usage error.
  if (args.size() != 3 || args[1] != "--outfile") {
    return Error("usage: qv build [--watch] <file> --outfile <file>");
  }
  if (watching) return watch(args[0], args[2], {});
  auto built = bundle(args[0], args[2], false);
  // The bundle was written to the given path, so just the error of the result matters here.
  if (!built) return built.error();
  return std::nullopt;
}

// Runs a program read whole from standard input. The first argument is the name it runs under, not
// a file to open, and the rest are the script's arguments.
MaybeError runCompiled(const Args& rest) {
  if (rest.empty()) return Error("missing script name");
  Result<std::string> program = readAll(STDIN_FILENO, "/dev/stdin");
  if (!program) return program.error();
  // A bundle with its map inline has its stacks mapped like any bundled run.
  std::string sourceMap = takeInlineSourceMap(*program);
  // The map has to be taken out before this line, which moves the program text away.
  return evalProgram(rest.front(), Program{std::move(*program), std::move(sourceMap)},
                     Args(std::next(rest.begin()), rest.end()));
}

}  // namespace

MaybeError command(const Args& args) {
  if (args.empty()) {
    writeOut(kUsage);
    return std::nullopt;
  }
  const std::string& word = args.front();
  // A copy, so commands can consume their arguments while word still refers into args.
  Args rest(std::next(args.begin()), args.end());

  if (word == "-h" || word == "help" || word == "--help") {
    writeOut(kUsage);
    return std::nullopt;
  }
  if (word == "-v" || word == "--version") {
    writeOut(versionLine());
    return std::nullopt;
  }
  // Has to come before the commands: otherwise `qv init --help` would create a project in a
  // directory named "--help".
  if (std::optional<std::string> help = commandHelp(kUsage, word, rest)) {
    writeOut(*help);
    return std::nullopt;
  }
  if (word == "doctor") return printDoctor();
  if (word == "run") return runCommand(std::move(rest));
  if (word == "build") return buildCommand(std::move(rest));
  // Both words share one handler, which receives the word to tell them apart.
  if (word == "fmt" || word == "check") return languageCommand(word, rest);
  if (word == "test") return testFiles(rest);
  if (word == "init") {
    if (rest.size() != 1) return Error("usage: qv init <new directory>");
    return scaffold(rest.front());
  }
  if (word == "install") {
    // The argument is the offline switch; anything but a lone --offline is refused rather than
    // ignored.
    if (rest.empty()) return installModules(false);
    if (rest.size() == 1 && rest.front() == "--offline") return installModules(true);
    return Error("usage: qv install [--offline]");
  }
  // This word and __run-compiled are absent from the usage text and have no help entry, so a
  // --help after them is an ordinary argument.
  if (word == "__activate") {
    if (rest.size() != 2) return Error("expected staging and installation directories");
    return activate(rest[0], rest[1]);
  }
  if (word == "__run-compiled") return runCompiled(rest);
  return Error("unknown command " + quote(word) + " (see qv --help)");
}

}  // namespace qv
