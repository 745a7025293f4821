// Where qv keeps files: the project module cache ".qv/modules" under a project
// directory, and "qv-runtime" under the user's cache directory, which holds
// the shared module cache, the bundler binary and cached transforms.
#pragma once

#include <string>

namespace qv {

// The file of a pinned module in the project module cache: "<digest>.mjs".
std::string projectModulePath(const std::string& projectDir, const std::string& digest);

// The tool's directory under the user's cache directory.
std::string runtimeCacheDir(const std::string& userCacheDir);

// The file of a pinned module in the shared module cache.
std::string sharedModulePath(const std::string& userCacheDir, const std::string& digest);

// This very executable, for the keys of cached results: its path, size and
// modification time. What qv builds in (modules, plugins, declarations, the
// compiler) is part of it, and a rebuilt qv may change that under one version.
// Empty when the executable cannot be found.
std::string executableIdentity();

}  // namespace qv
