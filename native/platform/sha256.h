// SHA-256 digests as lower-case hexadecimal text.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

// The SHA-256 digest of data as 64 lower-case hexadecimal digits; fails only
// when the digest library cannot be loaded.
Result<std::string> sha256Hex(std::string_view data);

// Loads the digest library ahead of the first digest, on a thread that would
// otherwise wait idle (for a build, say), so that the load does not fall on
// a path that waits for the digest.
void loadDigestLibrary();

}  // namespace qv
