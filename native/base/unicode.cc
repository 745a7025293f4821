#include "base/unicode.h"

#include <libunicode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qv {

namespace {

void* reallocate(void*, void* block, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

// The printable code points as sorted interval bounds: [b0, b1), [b2, b3), ...
// Built once from the general categories L, M, N, P and S, plus the space.
std::vector<uint32_t> printableBounds() {
  CharRange all, category;
  cr_init(&all, nullptr, reallocate);
  cr_init(&category, nullptr, reallocate);
  bool ok = cr_union_interval(&all, ' ', ' ') == 0;
  for (const char* name : {"L", "M", "N", "P", "S"}) {
    category.len = 0;
    ok = ok && unicode_general_category(&category, name) == 0 &&
         cr_op1(&all, category.points, category.len, CR_OP_UNION) == 0;
  }
  std::vector<uint32_t> bounds;
  if (ok) bounds.assign(all.points, all.points + all.len);
  cr_free(&category);
  cr_free(&all);
  return bounds;  // empty only when memory ran out: nothing beyond ASCII then counts
}

}  // namespace

bool isPrintable(char32_t cp) {
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  static const std::vector<uint32_t> bounds = printableBounds();
  // Inside an interval when an odd number of bounds lie at or below cp.
  auto above = std::upper_bound(bounds.begin(), bounds.end(), static_cast<uint32_t>(cp));
  return (above - bounds.begin()) % 2 == 1;
}

}  // namespace qv
