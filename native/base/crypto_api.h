// The libcrypto functions behind SHA-256 digests, loaded on first use.
#pragma once

#include <openssl/evp.h>

#include "base/error.h"

namespace qv {

struct CryptoApi {
  decltype(&EVP_Digest) digest;
  decltype(&EVP_sha256) sha256;
};

Result<const CryptoApi*> cryptoApi();

}  // namespace qv
