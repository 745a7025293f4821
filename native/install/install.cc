#include "install/install.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "base/file.h"
#include "base/index_handoff.h"
#include "base/path.h"
#include "platform/cache_paths.h"
#include "platform/sha256.h"
#include "platform/system.h"

namespace qv {

namespace {

constexpr size_t kMaxWorkers = 4;
constexpr size_t kModuleSizeLimit = 16 * 1024 * 1024;
constexpr std::chrono::seconds kDownloadTimeLimit(30);
constexpr char kTemporaryPrefix[] = ".install-";

// Downloads a module, checks it and publishes it to both caches, shared first.
MaybeError downloadModule(const DownloadClient& client, const std::string& url,
                          const std::string& digest, const std::string& sharedPath,
                          const std::string& projectPath) {
  Result<DownloadResponse> response = client.get(url, kModuleSizeLimit);
  if (!response) return response.error();
  if (response->status != 200) return Error("download returned " + response->statusText);
  if (response->body.size() > kModuleSizeLimit) return Error("module exceeds 16 MiB");
  if (!matches(response->body, digest)) return Error("SHA-256 mismatch");
  if (auto err = publishModule(sharedPath, response->body)) return err;
  return publishModule(projectPath, response->body);
}

}  // namespace

bool matches(std::string_view data, std::string_view digest) {
  Result<std::string> actual = sha256Hex(data);
  return actual && *actual == digest;
}

MaybeError publishModule(const std::string& path, std::string_view data) {
  if (auto err = platform::makeDirAll(parentDir(path), 0755)) return err;
  return publishFile(path, data, kTemporaryPrefix, 0644);
}

MaybeError fetchModule(const DownloadClient& client, const std::string& url,
                       const std::string& digest, const std::string& sharedPath,
                       const std::string& projectPath, bool offline) {
  // A cache holds regular files of at most the size limit; anything else
  // there (a link to a device, a named pipe) is an invalid copy.
  Result<std::string> projectCopy = readRegularFile(projectPath, kModuleSizeLimit);
  if (projectCopy && matches(*projectCopy, digest)) return std::nullopt;
  Result<std::string> sharedCopy = readRegularFile(sharedPath, kModuleSizeLimit);
  if (sharedCopy && matches(*sharedCopy, digest)) return publishModule(projectPath, *sharedCopy);
  if (offline) return Error("verified module missing from the offline cache");
  return downloadModule(client, url, digest, sharedPath, projectPath);
}

MaybeError installDependencies(const std::vector<std::string>& names,
                               const std::map<std::string, Dependency>& dependencies,
                               const std::string& projectDir, const std::string& cacheDir,
                               const DownloadClient& client, bool offline) {
  // One item per digest, under the first name that pins it.
  std::vector<std::string> work;
  std::set<std::string> seen;
  for (const std::string& name : names) {
    if (seen.insert(dependencies.at(name).sha256).second) work.push_back(name);
  }
  std::vector<MaybeError> slots(work.size());
  IndexHandoff handoff;
  auto worker = [&] {
    while (std::optional<size_t> index = handoff.receive()) {
      const std::string& name = work[*index];
      const Dependency& dependency = dependencies.at(name);
      if (auto err = fetchModule(client, dependency.url, dependency.sha256,
                                 sharedModulePath(cacheDir, dependency.sha256),
                                 projectModulePath(projectDir, dependency.sha256), offline)) {
        slots[*index] = Error::wrap(name, *err);
      }
    }
  };
  {
    std::vector<std::jthread> workers;
    for (size_t i = 0; i < std::min(work.size(), kMaxWorkers); ++i) workers.emplace_back(worker);
    for (size_t i = 0; i < work.size(); ++i) handoff.send(i);
    handoff.close();
  }  // The workers are joined here.
  std::vector<Error> failures;
  for (const MaybeError& slot : slots) {
    if (slot) failures.push_back(*slot);
  }
  if (failures.empty()) return std::nullopt;
  return Error::join(failures);
}

MaybeError installModules(bool offline) {
  Result<std::string> workingDir = platform::absolutePath(".");
  if (!workingDir) return workingDir.error();
  Result<std::optional<FoundProject>> found = findConfig(*workingDir);
  if (!found) return found.error();
  if (!found->has_value()) return Error("qv.json not found (create a project with qv init)");
  const FoundProject& project = **found;
  Result<std::string> cacheDir = platform::userCacheDir();
  if (!cacheDir) return cacheDir.error();
  DownloadClient client(kDownloadTimeLimit);
  std::vector<std::string> names;
  for (const auto& entry : project.project.dependencies) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  if (auto err = installDependencies(names, project.project.dependencies, project.directory,
                                     *cacheDir, client, offline)) {
    return err;
  }
  std::printf("Verified %zu modules\n", names.size());
  return std::nullopt;
}

}  // namespace qv
