/*
 * Looks up the libcrypto functions by name in the shared library at run time and stores their
 * addresses in one table of typed pointers. The first call of cryptoLibrary constructs a static
 * loader from the library's name and the fill function; later calls read that same loader. Callers
 * get a pointer to the table or the error, so they must check the result before calling through a
 * member.
 */
#include "node/crypto_library.h"

#include "platform/dynamic_library.h"

namespace qv::node {

namespace {

MaybeError fill(const DynamicLibrary& lib, CryptoLibrary& api) {
  // Each row pairs an exported name with the member that receives its address. The casts drop the
  // member's type, so the compiler can't notice a name paired with the wrong slot; a new member
  // needs its row here.
  const std::pair<const char*, void**> symbols[] = {
      {"EVP_get_digestbyname", reinterpret_cast<void**>(&api.digestByName)},
      {"EVP_MD_CTX_new", reinterpret_cast<void**>(&api.mdNew)},
      {"EVP_MD_CTX_free", reinterpret_cast<void**>(&api.mdFree)},
      {"EVP_MD_CTX_copy_ex", reinterpret_cast<void**>(&api.mdCopy)},
      {"EVP_DigestInit_ex", reinterpret_cast<void**>(&api.digestInit)},
      {"EVP_DigestUpdate", reinterpret_cast<void**>(&api.digestUpdate)},
      {"EVP_DigestFinal_ex", reinterpret_cast<void**>(&api.digestFinal)},
      {"EVP_MAC_fetch", reinterpret_cast<void**>(&api.macFetch)},
      {"EVP_MAC_free", reinterpret_cast<void**>(&api.macFree)},
      {"EVP_MAC_CTX_new", reinterpret_cast<void**>(&api.macNew)},
      {"EVP_MAC_CTX_free", reinterpret_cast<void**>(&api.macCtxFree)},
      {"EVP_MAC_init", reinterpret_cast<void**>(&api.macInit)},
      {"EVP_MAC_update", reinterpret_cast<void**>(&api.macUpdate)},
      {"EVP_MAC_final", reinterpret_cast<void**>(&api.macFinal)},
      {"OSSL_PARAM_construct_utf8_string", reinterpret_cast<void**>(&api.paramString)},
      {"OSSL_PARAM_construct_end", reinterpret_cast<void**>(&api.paramEnd)},
      {"PKCS5_PBKDF2_HMAC", reinterpret_cast<void**>(&api.pbkdf2)},
      {"EVP_PBE_scrypt", reinterpret_cast<void**>(&api.scrypt)},
      {"EVP_get_cipherbyname", reinterpret_cast<void**>(&api.cipherByName)},
      {"EVP_CIPHER_CTX_new", reinterpret_cast<void**>(&api.cipherNew)},
      {"EVP_CIPHER_CTX_free", reinterpret_cast<void**>(&api.cipherFree)},
      {"EVP_CipherInit_ex", reinterpret_cast<void**>(&api.cipherInit)},
      {"EVP_CipherUpdate", reinterpret_cast<void**>(&api.cipherUpdate)},
      {"EVP_CipherFinal_ex", reinterpret_cast<void**>(&api.cipherFinal)},
      {"EVP_CIPHER_CTX_ctrl", reinterpret_cast<void**>(&api.cipherCtrl)},
      {"EVP_CIPHER_CTX_set_padding", reinterpret_cast<void**>(&api.cipherPadding)},
      {"EVP_CIPHER_get_key_length", reinterpret_cast<void**>(&api.cipherKeyLength)},
      {"EVP_CIPHER_get_iv_length", reinterpret_cast<void**>(&api.cipherIvLength)},
  };
  for (const auto& [name, slot] : symbols) {
    void* address = nullptr;
    // The first name that fails to resolve ends the loop with its error, leaving the later slots
    // unwritten.
    if (MaybeError err = lib.resolve(name, address)) return err;
    *slot = address;
  }
  return std::nullopt;
}

}  // namespace

Result<const CryptoLibrary*> cryptoLibrary() {
  // C++ initializes a function's static once, even when several threads make the first call
  // together.
  static const LoadedApi<CryptoLibrary> loaded(QV_LIBCRYPTO_SONAME, fill);
  return loaded.get();
}

}  // namespace qv::node
