/*
 * Carries out the check and fmt commands on JavaScript and TypeScript sources. languageCommand
 * parses the arguments, turns the paths into a sorted list of real files and fills one
 * LanguageRequest, which goes to the cached check, the stamped verification or the formatter. It
 * then either lists the files that need formatting or applies the edits and prints a count. The
 * first failure at any step ends the command with its error.
 */
#include "language/command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "base/file.h"
#include "base/path.h"
#include "base/source_files.h"
#include "base/text.h"
#include "language/apply_format.h"
#include "language/check_cache.h"
#include "language/format_shards.h"
#include "language/format_stamps.h"
#include "language/service.h"
#include "platform/disk.h"
#include "platform/file_walk.h"
#include "platform/path_status.h"
#include "platform/system.h"

namespace qv {

namespace {

// The compiler's own files live in this directory, which exists only inside the service.
constexpr std::string_view kLibraryDirName = "__qv_typescript__";

// Adds the source files below dir, which is walked whatever its name; hidden,
// dependency, build output and coverage directories are not.
MaybeError walkSources(const std::string& dir, std::set<std::string>& found) {
  Result<std::vector<std::string>> files =
      walkFiles(systemDisk(), dir, {{"node_modules", "dist", "build", "coverage"}, sourceFile});
  if (!files) return files.error();
  // The set drops duplicates when arguments overlap, such as a directory and a file inside it.
  found.insert(files->begin(), files->end());
  return std::nullopt;
}

// Resolving links makes different spellings of one file equal in the set, and gives applyFormat,
// which refuses links, the real file.
Result<std::string> resolvePath(const std::string& path) {
  Result<std::string> absolute = platform::absolutePath(path);
  if (!absolute) return absolute.error();
  return platform::realPath(*absolute);
}

void writeLine(std::FILE* stream, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
}

// hasProject is kept apart from project so that an empty --project value still counts as given.
struct Arguments {
  std::vector<std::string> paths;
  std::string project;
  bool hasProject = false;
  bool verify = false;
};

// Options belong to one command: "--check" is accepted for fmt, but after check it ends up as an
// unknown option.
Result<Arguments> parseArguments(const std::string& command, const std::vector<std::string>& args) {
  Arguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Everything after "--" is a path, so a file named "-a.ts" can be given.
    if (arg == "--") {
      parsed.paths.insert(parsed.paths.end(), args.begin() + i + 1, args.end());
      break;
    }
    if (command == "fmt" && arg == "--check") {
      parsed.verify = true;
    } else if (command == "check" && (arg == "--project" || arg == "-p")) {
      // Refuses a second project as well as an option with no value after it.
      if (parsed.hasProject || i + 1 == args.size()) {
        return Error("usage: qv check --project <tsconfig.json or directory>");
      }
      parsed.hasProject = true;
      // Takes the next argument as it stands, even one that begins with a dash, and moves past it.
      parsed.project = args[++i];
    } else if (arg.starts_with('-')) {
      return Error("unknown " + command + " option " + arg);
    } else {
      parsed.paths.push_back(arg);
    }
  }
  // Tested after the loop, so the order of the project option and the paths does not matter.
  if (parsed.hasProject && !parsed.paths.empty()) {
    return Error("choose a project or source files for qv check");
  }
  return parsed;
}

// Rewrites the edited files in order; the first failure stops the rest.
MaybeError applyEdits(const std::string& cwd, const std::vector<FormatEdit>& edits) {
  // Files rewritten before a failure stay rewritten, and each is reported only once its
  // replacement has succeeded.
  for (const FormatEdit& edit : edits) {
    if (MaybeError err = applyFormat(edit.Path, edit.Before, edit.After)) return err;
    writeLine(stdout, "Formatted " + displayPath(cwd, edit.Path));
  }
  return std::nullopt;
}

}  // namespace

bool sourceFile(std::string_view path) { return isSourceExtension(extensionOf(path), true); }

// A directory contributes just the source files found in it, while a file named directly must have
// a source extension or the whole call fails. The result is sorted and free of duplicates.
Result<std::vector<std::string>> languageFiles(const std::vector<std::string>& paths) {
  std::set<std::string> found;
  for (const std::string& path : paths) {
    Result<std::string> resolved = resolvePath(path);
    if (!resolved) return resolved.error();
    struct stat status;
    if (::lstat(resolved->c_str(), &status) != 0) return systemError("lstat", *resolved, errno);
    if (S_ISDIR(status.st_mode)) {
      if (MaybeError err = walkSources(*resolved, found)) return *err;
    } else if (S_ISREG(status.st_mode) && sourceFile(*resolved)) {
      found.insert(*resolved);
    } else {
      return Error("unsupported source file " + path);
    }
  }
  return std::vector<std::string>(found.begin(), found.end());
}

std::string displayPath(const std::string& cwd, const std::string& path) {
  // With cwd /w/app, /w/app/src/a.ts becomes src/a.ts and /w/lib/b.ts becomes ../lib/b.ts. The
  // result is empty when no relative form exists, and the path is then shown unchanged.
  std::filesystem::path relative = std::filesystem::path(path).lexically_relative(cwd);
  if (relative.empty()) return path;
  return relative.string();
}

MaybeError languageCommand(const std::string& command, const std::vector<std::string>& args) {
  Result<std::string> cwd = platform::absolutePath(".");
  if (!cwd) return cwd.error();
  Result<Arguments> parsed = parseArguments(command, args);
  if (!parsed) return parsed.error();

  LanguageRequest request;
  request.Command = command;
  request.Project = parsed->project;
  request.Cwd = *cwd;
  request.Lib = "/" + std::string(kLibraryDirName);
  request.CaseSensitive = true;
  request.Verify = parsed->verify;

  std::vector<std::string>& paths = parsed->paths;
  // Only fmt defaults to the current directory; check without paths sends an empty file list along
  // with the project, if one was given.
  if (command == "fmt" && paths.empty()) paths.push_back(".");
  Result<std::vector<std::string>> files = languageFiles(paths);
  if (!files) return files.error();
  // An empty list is an error only when paths were given, so that a check by project can pass.
  if (!paths.empty() && files->empty()) return Error("no JavaScript or TypeScript files found");
  request.Files = std::move(*files);

  // The command is the process's last work: the engine is left to its exit.
  constexpr EngineTeardown teardown = EngineTeardown::leaveToExit;
  // checkWithCache gets a copy of the request, so the build information it adds does not show up
  // here. Verify is set only by "fmt --check", which picks between the last two.
  Result<LanguageResult> result = command == "check" ? checkWithCache(request, teardown)
                                  : request.Verify   ? formatWithStamps(request, teardown)
                                                     : formatOnCores(request, teardown);
  if (!result) return result.error();
  // The call can succeed and still carry an error message from the service, so both levels are
  // tested before the edits are used.
  if (!result->Error.empty()) return Error(result->Error);
  // Verification writes no source file: the paths go to stderr and the count into the error, such
  // as "3 file(s) need formatting".
  if (request.Verify && !result->Edits.empty()) {
    for (const FormatEdit& edit : result->Edits) writeLine(stderr, displayPath(*cwd, edit.Path));
    return Error(std::to_string(result->Edits.size()) + " file(s) need formatting");
  }
  if (MaybeError err = applyEdits(*cwd, result->Edits)) return err;
  // Reached only after every edit was applied, so a partly finished fmt prints no total.
  writeLine(stdout, "Checked " + std::to_string(result->Count) + " source file(s)");
  return std::nullopt;
}

}  // namespace qv
