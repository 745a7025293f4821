// The libcrypto functions behind the crypto built-in (digests, HMAC, key
// derivation, ciphers), loaded on first use.
#pragma once

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "base/error.h"

namespace qv::node {

// Taking decltype of each function's address copies its exact signature from the OpenSSL headers
// without evaluating the expression, so the declarations create no link-time reference to
// libcrypto. The members have no initializers: they hold usable addresses only after fill in
// crypto_library.cc has run through.
struct CryptoLibrary {
  decltype(&EVP_get_digestbyname) digestByName;
  decltype(&EVP_MD_CTX_new) mdNew;
  decltype(&EVP_MD_CTX_free) mdFree;
  decltype(&EVP_MD_CTX_copy_ex) mdCopy;
  decltype(&EVP_DigestInit_ex) digestInit;
  decltype(&EVP_DigestUpdate) digestUpdate;
  decltype(&EVP_DigestFinal_ex) digestFinal;
  // A fetched EVP_MAC is owned by the caller and given back with macFree; contexts made from it
  // are freed separately with macCtxFree.
  decltype(&EVP_MAC_fetch) macFetch;
  decltype(&EVP_MAC_free) macFree;
  decltype(&EVP_MAC_CTX_new) macNew;
  decltype(&EVP_MAC_CTX_free) macCtxFree;
  decltype(&EVP_MAC_init) macInit;
  decltype(&EVP_MAC_update) macUpdate;
  decltype(&EVP_MAC_final) macFinal;
  decltype(&OSSL_PARAM_construct_utf8_string) paramString;
  decltype(&OSSL_PARAM_construct_end) paramEnd;
  decltype(&PKCS5_PBKDF2_HMAC) pbkdf2;
  decltype(&EVP_PBE_scrypt) scrypt;
  decltype(&EVP_get_cipherbyname) cipherByName;
  decltype(&EVP_CIPHER_CTX_new) cipherNew;
  decltype(&EVP_CIPHER_CTX_free) cipherFree;
  decltype(&EVP_CipherInit_ex) cipherInit;
  decltype(&EVP_CipherUpdate) cipherUpdate;
  decltype(&EVP_CipherFinal_ex) cipherFinal;
  decltype(&EVP_CIPHER_CTX_ctrl) cipherCtrl;
  decltype(&EVP_CIPHER_CTX_set_padding) cipherPadding;
  decltype(&EVP_CIPHER_get_key_length) cipherKeyLength;
  decltype(&EVP_CIPHER_get_iv_length) cipherIvLength;
};

Result<const CryptoLibrary*> cryptoLibrary();

}  // namespace qv::node
