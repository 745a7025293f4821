// The libcrypto functions behind digests (installs and crypto.subtle) and base64
// decoding, loaded on first use.
#pragma once

#include <openssl/evp.h>

#include "base/error.h"

namespace qv {

struct CryptoApi {
  decltype(&EVP_Digest) digest;
  decltype(&EVP_sha1) sha1;
  decltype(&EVP_sha256) sha256;
  decltype(&EVP_sha384) sha384;
  decltype(&EVP_sha512) sha512;
  decltype(&EVP_DecodeBlock) decodeBase64;
};

Result<const CryptoApi*> cryptoApi();

}  // namespace qv
