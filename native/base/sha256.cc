/*
 * Hashes bytes with SHA-256 through the interface that cryptoApi() supplies and returns lower-case
 * hexadecimal text.
 */
#include "base/sha256.h"

#include "base/crypto_api.h"

namespace qv {

Result<std::string> sha256Hex(std::string_view data) {
  Result<const CryptoApi*> crypto = cryptoApi();
  if (!crypto) return crypto.error();
  // Sized for the largest digest; length tells how many bytes count.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!(*crypto)->digest(data.data(), data.size(), digest, &length, (*crypto)->sha256(), nullptr)) {
    return Error("SHA-256 digest failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so 0xAF becomes "af".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}

}  // namespace qv
