// The table of embedded files that the build generates.
#pragma once

#include <cstddef>

namespace qv {

struct EmbeddedEntry {
  const char* name;
  const char* begin;
  const char* end;
};

extern const EmbeddedEntry kEmbeddedEntries[];
extern const size_t kEmbeddedCount;

}  // namespace qv
