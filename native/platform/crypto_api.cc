/*
 * Fills a table of libcrypto function pointers by symbol name and hands out one shared copy of it.
 */
#include "platform/crypto_api.h"

#include "platform/dynamic_library.h"

namespace qv {

namespace {

// Stops at the first symbol that fails to resolve, so the table is complete only when no error is
// returned.
MaybeError fill(const DynamicLibrary& lib, CryptoApi& api) {
  if (MaybeError err = lib.resolve("EVP_Digest", api.digest)) return err;
  if (MaybeError err = lib.resolve("EVP_sha1", api.sha1)) return err;
  if (MaybeError err = lib.resolve("EVP_sha256", api.sha256)) return err;
  if (MaybeError err = lib.resolve("EVP_sha384", api.sha384)) return err;
  if (MaybeError err = lib.resolve("EVP_sha512", api.sha512)) return err;
  return lib.resolve("EVP_DecodeBlock", api.decodeBase64);
}

}  // namespace

Result<const CryptoApi*> cryptoApi() {
  static const LoadedApi<CryptoApi> loaded(QV_LIBCRYPTO_SONAME, fill);
  return loaded.get();
}

}  // namespace qv
