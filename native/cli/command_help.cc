/*
 * Answers a help request for one command by joining that command's line of the caller's usage text
 * to a table of its arguments and options. commandHelp finds the word in the table, lets
 * asksForHelp decide whether the arguments request help, then adds one line per table entry below
 * the line that usageLine finds. The command words therefore have to match between the table and
 * the usage text.
 */
#include "cli/command_help.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qv {

namespace {

using Term = std::pair<std::string_view, std::string_view>;

struct CommandTerms {
  std::string_view word;
  // A pair with an empty first part continues the description of the pair before it.
  std::vector<Term> terms;
};

const std::vector<CommandTerms>& commands() {
  // Built on the first call and shared afterwards; the views point into string literals, so they
  // outlive any use.
  static const std::vector<CommandTerms> kCommands = {
      {"run",
       {{"<file>", "The JavaScript or TypeScript program to run"},
        {"--watch", "Run it again whenever one of its sources changes"},
        {"--", "Pass the arguments after it to the script as they are"},
        {"args...", "The script's arguments (QV.args)"}}},
      {"build",
       {{"<file>", "The entry point to bundle"},
        {"--outfile <file>", "Where to write the bundle, one ES module"},
        {"--watch", "Build again whenever one of the sources changes"}}},
      {"fmt",
       {{"paths...", "Files and directories to format (default: .)"},
        {"--check", "Write nothing: list the files that need formatting"},
        {"", "and fail when there are any"},
        {"--", "Take every later argument as a path"}}},
      {"check",
       {{"files...", "The files to check (default: the project of the"},
        {"", "nearest tsconfig.json, else every source below .)"},
        {"-p, --project <path>", "A tsconfig.json, or the directory holding it"},
        {"--", "Take every later argument as a file"}}},
      {"test",
       {{"files...", "The test files to run (default: every *.test.* and"},
        {"", "*.spec.* file below the current directory)"}}},
      {"init", {{"<directory>", "The new project's directory; it must not exist yet"}}},
      {"install", {{"--offline", "Install from the module caches only, downloading nothing"}}},
      {"doctor", {}},
  };
  return kCommands;
}

// Descriptions start where the usage text has them, after 39 characters.
constexpr size_t kDescriptionColumn = 39;

bool isHelpFlag(std::string_view arg) { return arg == "--help" || arg == "-h"; }

bool asksForHelp(std::string_view word, const std::vector<std::string>& args) {
  if (word == "run") {
    // With `run --watch --help` the file's place is index 1 and help is shown; with `run app.js
    // --help` only app.js is looked at, so the flag stays the script's.
    size_t file = !args.empty() && args.front() == "--watch" ? 1 : 0;
    return file < args.size() && isHelpFlag(args[file]);
  }
  for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    // The project option takes the next argument whatever it looks like.
    if (word == "check" && (args[i] == "-p" || args[i] == "--project")) {
      // So `check -p --help` names a project and shows no help. When -p comes last, the index
      // passes the end and the loop stops.
      ++i;
    } else if (isHelpFlag(args[i])) {
      return true;
    }
  }
  return false;
}

// The usage line of word, without its line feed.
std::string_view usageLine(std::string_view usage, std::string_view word) {
  std::string prefix = "  qv " + std::string(word);
  while (!usage.empty()) {
    size_t end = usage.find('\n');
    std::string_view line = usage.substr(0, end);
    // The character after the prefix must be a space or the line's end, or "in" would match the
    // line of "init".
    if (line.starts_with(prefix) && (line.size() == prefix.size() || line[prefix.size()] == ' ')) {
      return line;
    }
    usage.remove_prefix(end == std::string_view::npos ? usage.size() : end + 1);
  }
  return {};
}

void appendTerm(std::string& out, const Term& term) {
  std::string line = "  " + std::string(term.first);
  // "--offline" with its indent is 11 characters and gets 28 spaces; a term that reaches column 39
  // still gets one space before its description.
  line.resize(std::max(kDescriptionColumn, line.size() + 1), ' ');
  out += line;
  out += term.second;
  out += '\n';
}

}  // namespace

std::optional<std::string> commandHelp(std::string_view usage, std::string_view word,
                                       const std::vector<std::string>& args) {
  auto command = std::find_if(commands().begin(), commands().end(),
                              [&](const CommandTerms& c) { return c.word == word; });
  if (command == commands().end() || !asksForHelp(word, args)) return std::nullopt;
  std::string help(usageLine(usage, word));
  help += "\n\n";
  for (const Term& term : command->terms) appendTerm(help, term);
  appendTerm(help, {"-h, --help", "Show this help"});
  return help;
}

}  // namespace qv
