/*
 * Hashes bytes with OpenSSL's one-shot digest and spells the result as 64 lowercase hex digits.
 */
#include "sha256.h"

#include <openssl/evp.h>

namespace qv {

std::string sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first: byte 0x4F becomes "4f".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}

}  // namespace qv
