// Program loading: turns a source file into one program text and runs it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "bundler/client.h"
#include "engine/session.h"
#include "install/manifest.h"
#include "program/input_fingerprint.h"

namespace qv {

// Decides whether an import of a built-in module ("qv:fs", "qv:web",
// "qv:test") stays an import in the output rather than being bundled in.
using KeepBuiltinImport = std::function<bool(const bundler::ResolveArgs&)>;

// The options of every build of entry: the built-in modules (kept as imports
// exactly when an output file is given), the project's module aliases and, for
// a test run, the generated test entry. configs, when given, finds the
// project's manifest for the options of many entries.
Result<bundler::BuildOptions> buildOptions(const std::string& entry, const std::string& outfile,
                                           bool test, ConfigFinder* configs = nullptr);

// The plugin that serves the built-in modules from embedded files.
bundler::Plugin builtinModulesPlugin(KeepBuiltinImport keep);

// The plugin that bundles in the built-in modules other than external, which
// it leaves to the bundler (the build names it external); it sees no import
// of any other name. With "qv:test" external (a test run's batch), the names
// under which files written for other runners import the test API lead to
// it as well.
bundler::Plugin builtinModulesPluginWithout(std::string_view external);

// Loads file and evaluates it in a fresh engine session; a new bundle is kept
// in the bundle cache meanwhile.
MaybeError execute(const std::string& file, const std::vector<std::string>& scriptArgs, bool test);

// The program of file: its text unchanged, transformed alone, or bundled; the
// latter two with their source maps.
Result<Program> loadProgram(const std::string& file, bool test);

// The names under which a build's metafile lists the built-in modules.
std::set<std::string> builtinInputNames();

// The built-in modules as a build's metafile names them, as inputs and as
// imports left in the bundle.
ServedModules servedModules();

// Bundles entry; with an output file the bundle is written there and the text is empty.
Result<std::string> bundle(const std::string& entry, const std::string& outfile, bool test);

// A program made by the bundler: its output with the inline map taken off.
Program bundlerProgram(std::string output);

// The extension of path: from the last "." after the last "/" or "\", or empty.
std::string_view extensionOf(std::string_view path);

// Whether data contains any of the texts that make a file need bundling.
bool hasModuleMarker(std::string_view data);

// The source of the generated entry that runs the test file at absolute path.
std::string testEntrySource(const std::string& testFile);

}  // namespace qv
