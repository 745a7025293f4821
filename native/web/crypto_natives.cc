// Randomness and digests for the crypto global: random bytes from the
// kernel, digests from libcrypto (loaded on the first digest).
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <string>

#include "base/file.h"
#include "engine/value.h"
#include "platform/crypto_api.h"
#include "web/natives.h"

namespace qv::web {

namespace {

// randomFill(bytes): fills a Uint8Array with random bytes.
JSValue randomFill(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto bytes = uint8ArrayBytes(ctx, argv[0]);
  if (!bytes) return JS_EXCEPTION;
  size_t filled = 0;
  while (filled < bytes->size()) {
    ssize_t got = getrandom(bytes->data() + filled, bytes->size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return throwError(ctx, systemError("getrandom", "", errno));
    }
    filled += static_cast<size_t>(got);
  }
  return JS_UNDEFINED;
}

// digest(name, bytes) → an ArrayBuffer; name is "SHA-1", "SHA-256", "SHA-384"
// or "SHA-512" (the script normalises it).
JSValue digest(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string name = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  auto bytes = uint8ArrayBytes(ctx, argv[1]);
  if (!bytes) return JS_EXCEPTION;
  Result<const CryptoApi*> crypto = cryptoApi();
  if (!crypto) return throwError(ctx, crypto.error());
  const CryptoApi& api = **crypto;
  const EVP_MD* md = name == "SHA-1"     ? api.sha1()
                     : name == "SHA-256" ? api.sha256()
                     : name == "SHA-384" ? api.sha384()
                     : name == "SHA-512" ? api.sha512()
                                         : nullptr;
  if (!md) return JS_ThrowTypeError(ctx, "unknown digest %s", name.c_str());
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!api.digest(bytes->data(), bytes->size(), out, &length, md, nullptr)) {
    return throwError(ctx, Error("digest " + name + " failed"));
  }
  return JS_NewArrayBufferCopy(ctx, out, length);
}

}  // namespace

void bindCrypto(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "randomFill", 1, randomFill);
  bind(ctx, natives, "digest", 2, digest);
}

}  // namespace qv::web
