// The pinned ES modules of qv.json: installation into the module caches.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "install/download.h"
#include "install/manifest.h"

namespace qv {

// Ensures every module of the nearest manifest is valid in the project module
// cache, then prints "Verified %d modules". Offline, only the shared module
// cache is consulted.
MaybeError installModules(bool offline);

// Installs the modules of names (sorted), one per distinct digest, with up to
// 4 downloads at once. cacheDir is the user's cache root. The failures are
// joined in name order.
MaybeError installDependencies(const std::vector<std::string>& names,
                               const std::map<std::string, Dependency>& dependencies,
                               const std::string& projectDir, const std::string& cacheDir,
                               const DownloadClient& client, bool offline);

// Makes one module valid at projectPath: from the project copy, the shared
// copy, or (unless offline) a verified download that fills both caches.
MaybeError fetchModule(const DownloadClient& client, const std::string& url,
                       const std::string& digest, const std::string& sharedPath,
                       const std::string& projectPath, bool offline);

// Whether data's SHA-256, in lower-case hexadecimal, is exactly digest.
bool matches(std::string_view data, std::string_view digest);

// Creates or replaces path atomically: a temporary ".install-*" file in the
// same directory, renamed into place.
MaybeError publishModule(const std::string& path, std::string_view data);

}  // namespace qv
