/*
 * Hashes through the function table that cryptoApi() provides, passing on its error when there is
 * none, and turns the raw digest bytes into hexadecimal text.
 */
#include "platform/sha256.h"

#include "base/text.h"
#include "platform/crypto_api.h"

namespace qv {

Result<std::string> sha256Hex(std::string_view data) {
  Result<const CryptoApi*> crypto = cryptoApi();
  if (!crypto) return crypto.error();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!(*crypto)->digest(data.data(), data.size(), digest, &length, (*crypto)->sha256(), nullptr)) {
    return Error("SHA-256 digest failed");
  }
  return hexText({digest, length});
}

void loadDigestLibrary() { (void)cryptoApi(); }

}  // namespace qv
