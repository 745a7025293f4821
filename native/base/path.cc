/*
 * Computes paths from their text alone, with "/" as the only separator.
 */
#include "base/path.h"

#include <vector>

namespace qv {

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  // A trailing slash gives one last empty part at i == size(), which is skipped; i then passes
  // size() and the loop ends.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // A ".." removes the name before it but never a kept "..": "../x/.." pushes "..", pushes and
      // pops x, and leaves "..". Above the root it is dropped.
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
  // Empty only when a relative path cancels out, as "a/.." does.
  return out.empty() ? "." : out;
}

std::string parentDir(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Cutting at 0 would return an empty string instead of the root.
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
  // Without this, an empty a would be a precondition failure at back().
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

std::string resolvePath(std::string_view base, std::string_view path) {
  return cleanPath(path.starts_with('/') ? std::string(path) : joinPath(base, path));
}

}  // namespace qv
