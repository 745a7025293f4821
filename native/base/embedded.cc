/*
 * Finds files in a table built into the executable by scanning it in order, and hands out views of
 * the stored bytes rather than copies. A required file that is absent ends the program.
 */
#include "base/embedded.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/embedded_table.h"
#include "base/text.h"

namespace qv {

std::optional<std::string_view> embeddedFile(std::string_view name) {
  for (size_t i = 0; i < kEmbeddedCount; ++i) {
    const EmbeddedEntry& entry = kEmbeddedEntries[i];
    if (name == entry.name) {
      return std::string_view(entry.begin, static_cast<size_t>(entry.end - entry.begin));
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> embeddedFilesUnder(std::string_view prefix) {
  std::vector<std::string_view> names;
  for (size_t i = 0; i < kEmbeddedCount; ++i) {
    std::string_view name = kEmbeddedEntries[i].name;
    if (name.starts_with(prefix)) names.push_back(name);
  }
  // Sorting makes the result independent of the table's order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string_view requireEmbeddedFile(std::string_view name) {
  if (auto file = embeddedFile(name)) return *file;
  std::fprintf(stderr, "qv: embedded file %s is missing from this build\n",
               std::string(name).c_str());
  std::abort();
}

const std::string& versionText() {
  // Trimmed and copied once, on the first call; later calls return the same string.
  static const std::string version(trimSpace(requireEmbeddedFile("VERSION")));
  return version;
}

}  // namespace qv
