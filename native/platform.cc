#include "platform.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace qv::platform {

std::string_view osName() { return "linux"; }

std::string_view archName() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

std::string_view executableItem() { return "bin/qv"; }

Result<std::string> userCacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg) {
    if (xdg[0] != '/') return Error("path in $XDG_CACHE_HOME is relative");
    return std::string(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home && *home) return joinPath(home, ".cache");
  return Error("neither $XDG_CACHE_HOME nor $HOME are defined");
}

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

Result<std::string> absolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return cleanPath(path);
  std::vector<char> buffer(4096);
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return systemError("getwd", "", errno);
    buffer.resize(buffer.size() * 2);
  }
  return cleanPath(joinPath(buffer.data(), path));
}

std::string parentDir(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string baseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string joinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

std::string toSlash(std::string_view path) { return std::string(path); }
std::string fromSlash(std::string_view path) { return std::string(path); }

Result<std::string> executablePath() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n < 0) return systemError("readlink", "/proc/self/exe", errno);
  return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace qv::platform
