// The host side of the crypto built-in: digests, HMAC, PBKDF2, scrypt and
// ciphers from libcrypto, random bytes from the kernel. A running digest,
// HMAC or cipher is an engine object that frees its libcrypto context when
// collected.
#include <sys/random.h>

#include <cerrno>
#include <memory>
#include <string>

#include "engine/value.h"
#include "node/crypto_library.h"
#include "node/natives.h"
#include "node/owned_object.h"

namespace qv::node {

namespace {

// One running digest, HMAC or cipher.
struct CryptoContext {
  // Needed by the destructor, so it is set before a libcrypto context is stored in the members
  // below.
  const CryptoLibrary* api = nullptr;
  EVP_MD_CTX* digest = nullptr;
  EVP_MAC_CTX* mac = nullptr;
  EVP_CIPHER_CTX* cipher = nullptr;
  // The New and Copy functions set one of the three pointers and leave the others null. Because
  // they hold the context in a unique_ptr, a return on a failed init comes through here too and
  // frees what was allocated.
  ~CryptoContext() {
    if (digest) api->mdFree(digest);
    if (mac) api->macCtxFree(mac);
    if (cipher) api->cipherFree(cipher);
  }
};

// Turns a load failure into an exception in ctx; on null the caller has only to return
// JS_EXCEPTION.
const CryptoLibrary* library(JSContext* ctx) {
  Result<const CryptoLibrary*> api = cryptoLibrary();
  if (!api) {
    throwError(ctx, api.error());
    return nullptr;
  }
  return *api;
}

using Contexts = OwnedObject<CryptoContext>;

// Ownership passes to the engine object, so the caller must not keep the raw pointer.
JSValue wrap(JSContext* ctx, std::unique_ptr<CryptoContext> context) {
  return Contexts::wrap(ctx, "CryptoContext", std::move(context));
}

CryptoContext* unwrap(JSContext* ctx, JSValueConst value) { return Contexts::unwrap(ctx, value); }

JSValue cryptoFailure(JSContext* ctx, const char* what) {
  return JS_ThrowTypeError(ctx, "%s failed", what);
}

// hashNew(name) → a digest context; undefined for an unknown digest
JSValue hashNew(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string name = toStdString(ctx, argv[0]);
  // toStdString returns a plain string with no failure value, so a failed conversion shows only as
  // a pending exception.
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  const CryptoLibrary* api = library(ctx);
  if (!api) return JS_EXCEPTION;
  const EVP_MD* md = api->digestByName(name.c_str());
  if (!md) return JS_UNDEFINED;
  auto context = std::make_unique<CryptoContext>();
  context->api = api;
  context->digest = api->mdNew();
  if (!context->digest || !api->digestInit(context->digest, md, nullptr))
    return cryptoFailure(ctx, "digest init");
  return wrap(ctx, std::move(context));
}

// hashCopy(context) → a new context in the same state
JSValue hashCopy(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  CryptoContext* from = unwrap(ctx, argv[0]);
  if (!from) return JS_EXCEPTION;
  // The copy gets its own EVP_MD_CTX, and the two then run independently: after "ab" was fed, the
  // original can be finished while the copy takes "c" and yields the digest of "abc".
  auto context = std::make_unique<CryptoContext>();
  context->api = from->api;
  context->digest = from->api->mdNew();
  if (!context->digest || !from->api->mdCopy(context->digest, from->digest))
    return cryptoFailure(ctx, "digest copy");
  return wrap(ctx, std::move(context));
}

// hmacNew(name, key) → an HMAC context; undefined for an unknown digest
JSValue hmacNew(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string name = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  auto key = viewBytes(ctx, argv[1]);
  if (!key) return JS_EXCEPTION;
  const CryptoLibrary* api = library(ctx);
  if (!api) return JS_EXCEPTION;
  // The lookup result is used only to tell an unknown digest from a failure; the HMAC itself gets
  // the digest by name through the parameters below.
  if (!api->digestByName(name.c_str())) return JS_UNDEFINED;
  EVP_MAC* mac = api->macFetch(nullptr, "HMAC", nullptr);
  if (!mac) return cryptoFailure(ctx, "HMAC fetch");
  auto context = std::make_unique<CryptoContext>();
  context->api = api;
  context->mac = api->macNew(mac);
  // The new context holds its own reference to the EVP_MAC, so the fetched one can be dropped
  // here, also when macNew failed.
  api->macFree(mac);
  // A size of 0 makes libcrypto measure the name with strlen. The parameter points into name,
  // which therefore has to live until macInit has returned.
  OSSL_PARAM params[] = {api->paramString(OSSL_MAC_PARAM_DIGEST, name.data(), 0), api->paramEnd()};
  static const unsigned char kNoKey = 0;
  // EVP_MAC_init takes a null key as "no key given" rather than as an empty key. An empty view
  // therefore passes the address of a dummy byte with length 0.
  const unsigned char* keyBytes = key->empty() ? &kNoKey : key->data();
  if (!context->mac || !api->macInit(context->mac, keyBytes, key->size(), params))
    return cryptoFailure(ctx, "HMAC init");
  return wrap(ctx, std::move(context));
}

// digestUpdate(context, bytes): feeds a digest or HMAC.
JSValue digestUpdate(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  CryptoContext* context = unwrap(ctx, argv[0]);
  if (!context) return JS_EXCEPTION;
  auto bytes = viewBytes(ctx, argv[1]);
  if (!bytes) return JS_EXCEPTION;
  // A context without a digest is taken as an HMAC, so both kinds share this function and
  // digestFinal.
  bool ok = context->digest
                ? context->api->digestUpdate(context->digest, bytes->data(), bytes->size())
                : context->api->macUpdate(context->mac, bytes->data(), bytes->size());
  if (!ok) return cryptoFailure(ctx, "digest update");
  return JS_UNDEFINED;
}

// digestFinal(context) → the digest or HMAC as a Uint8Array
JSValue digestFinal(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  CryptoContext* context = unwrap(ctx, argv[0]);
  if (!context) return JS_EXCEPTION;
  // EVP_MAX_MD_SIZE bounds the output of every libcrypto digest, and an HMAC is as long as its
  // digest.
  unsigned char out[EVP_MAX_MD_SIZE];
  size_t length = 0;
  bool ok;
  if (context->digest) {
    // EVP_DigestFinal_ex reports its length as an unsigned int while EVP_MAC_final uses a size_t,
    // hence the separate variable. For SHA-256 size becomes 32 and the script gets the first 32
    // bytes of out.
    unsigned int size = 0;
    ok = context->api->digestFinal(context->digest, out, &size);
    length = size;
  } else {
    ok = context->api->macFinal(context->mac, out, &length, sizeof out);
  }
  if (!ok) return cryptoFailure(ctx, "digest final");
  return JS_NewUint8ArrayCopy(ctx, out, length);
}

// pbkdf2(password, salt, iterations, length, digest) → Uint8Array; undefined
// for an unknown digest
JSValue pbkdf2(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto password = viewBytes(ctx, argv[0]);
  if (!password) return JS_EXCEPTION;
  auto salt = viewBytes(ctx, argv[1]);
  if (!salt) return JS_EXCEPTION;
  int64_t iterations = 0, length = 0;
  // JS_ToInt64 returns nonzero with an exception pending when a value can't be converted, so the
  // first bad argument ends the call.
  if (JS_ToInt64(ctx, &iterations, argv[2]) || JS_ToInt64(ctx, &length, argv[3]))
    return JS_EXCEPTION;
  std::string name = toStdString(ctx, argv[4]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  const CryptoLibrary* api = library(ctx);
  if (!api) return JS_EXCEPTION;
  const EVP_MD* md = api->digestByName(name.c_str());
  if (!md) return JS_UNDEFINED;
  // The buffer's size is the derived length: asking for 32 gives a 32-byte string that libcrypto
  // fills completely.
  std::string out(static_cast<size_t>(length), '\0');
  if (!api->pbkdf2(reinterpret_cast<const char*>(password->data()),
                   static_cast<int>(password->size()), salt->data(), static_cast<int>(salt->size()),
                   static_cast<int>(iterations), md, static_cast<int>(length),
                   reinterpret_cast<unsigned char*>(out.data())))
    return cryptoFailure(ctx, "pbkdf2");
  return newUint8Array(ctx, out);
}

// scrypt(password, salt, N, r, p, maxmem, length) → Uint8Array
JSValue scrypt(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto password = viewBytes(ctx, argv[0]);
  if (!password) return JS_EXCEPTION;
  auto salt = viewBytes(ctx, argv[1]);
  if (!salt) return JS_EXCEPTION;
  // n is the cost, r the block size and p the parallelism. Memory grows with about 128 * n * r
  // bytes: n = 16384 and r = 8 need slightly more than 16 MiB, which maxmem must allow.
  int64_t n = 0, r = 0, p = 0, maxmem = 0, length = 0;
  if (JS_ToInt64(ctx, &n, argv[2]) || JS_ToInt64(ctx, &r, argv[3]) ||
      JS_ToInt64(ctx, &p, argv[4]) || JS_ToInt64(ctx, &maxmem, argv[5]) ||
      JS_ToInt64(ctx, &length, argv[6]))
    return JS_EXCEPTION;
  const CryptoLibrary* api = library(ctx);
  if (!api) return JS_EXCEPTION;
  std::string out(static_cast<size_t>(length), '\0');
  if (!api->scrypt(reinterpret_cast<const char*>(password->data()), password->size(), salt->data(),
                   salt->size(), static_cast<uint64_t>(n), static_cast<uint64_t>(r),
                   static_cast<uint64_t>(p), static_cast<uint64_t>(maxmem),
                   reinterpret_cast<unsigned char*>(out.data()), out.size()))
    return JS_ThrowRangeError(ctx, "Invalid scrypt params: memory limit exceeded");
  return newUint8Array(ctx, out);
}

// cipherNew(name, key, iv, encrypt) → a cipher context; undefined for an
// unknown cipher; a RangeError names a key or IV of the wrong length.
JSValue cipherNew(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string name = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  auto key = viewBytes(ctx, argv[1]);
  if (!key) return JS_EXCEPTION;
  auto iv = viewBytes(ctx, argv[2]);
  if (!iv) return JS_EXCEPTION;
  int encrypt = JS_ToBool(ctx, argv[3]);
  const CryptoLibrary* api = library(ctx);
  if (!api) return JS_EXCEPTION;
  const EVP_CIPHER* cipher = api->cipherByName(name.c_str());
  if (!cipher) return JS_UNDEFINED;
  auto context = std::make_unique<CryptoContext>();
  context->api = api;
  context->cipher = api->cipherNew();
  // This first init only picks the cipher and the direction. Key and IV follow in a second call,
  // because the IV length of a GCM cipher has to be set in between.
  if (!context->cipher ||
      !api->cipherInit(context->cipher, cipher, nullptr, nullptr, nullptr, encrypt))
    return cryptoFailure(ctx, "cipher init");
  // GCM is recognized by the cipher's name, in lower or upper case. It accepts IVs of varying
  // length, so the context is told the length instead of comparing it with the default.
  bool aead = name.find("gcm") != std::string::npos || name.find("GCM") != std::string::npos;
  if (aead && !api->cipherCtrl(context->cipher, EVP_CTRL_AEAD_SET_IVLEN,
                               static_cast<int>(iv->size()), nullptr))
    return JS_ThrowRangeError(ctx, "Invalid initialization vector");
  // EVP_CipherInit_ex takes no lengths and reads as many bytes as the cipher expects, so both
  // sizes must be checked before the pointers are passed. For "aes-256-cbc" that means a 32-byte
  // key and a 16-byte IV; a 12-byte IV throws here, while "aes-256-gcm" takes it.
  if (api->cipherKeyLength(cipher) != static_cast<int>(key->size()))
    return JS_ThrowRangeError(ctx, "Invalid key length");
  if (!aead && api->cipherIvLength(cipher) != static_cast<int>(iv->size()))
    return JS_ThrowRangeError(ctx, "Invalid initialization vector");
  // The null cipher keeps the one chosen above. Modes without an IV, such as ECB, have an IV
  // length of 0 and get a null pointer.
  if (!api->cipherInit(context->cipher, nullptr, nullptr, key->data(),
                       iv->empty() ? nullptr : iv->data(), encrypt))
    return cryptoFailure(ctx, "cipher init");
  return wrap(ctx, std::move(context));
}

// cipherUpdate(context, bytes, aad) → the output so far (nothing for AAD)
JSValue cipherUpdate(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  CryptoContext* context = unwrap(ctx, argv[0]);
  if (!context || !context->cipher) return JS_EXCEPTION;
  auto bytes = viewBytes(ctx, argv[1]);
  if (!bytes) return JS_EXCEPTION;
  bool aad = JS_ToBool(ctx, argv[2]);
  // A block cipher can release bytes held back from an earlier call, so the output may exceed the
  // input by up to a block. With AES-CBC encryption, 20 bytes give 16 and keep 4; the next 12 give
  // 16 again.
  std::string out(bytes->size() + EVP_MAX_BLOCK_LENGTH, '\0');
  int length = 0;
  // A null output pointer is how libcrypto is told that the bytes are additional authenticated
  // data. They have to be fed before the text itself.
  if (!context->api->cipherUpdate(context->cipher,
                                  aad ? nullptr : reinterpret_cast<unsigned char*>(out.data()),
                                  &length, bytes->data(), static_cast<int>(bytes->size())))
    return cryptoFailure(ctx, "cipher update");
  // For AAD libcrypto still reports a length, the number of bytes taken in, though nothing was
  // written; the result is therefore forced to be empty.
  out.resize(aad ? 0 : static_cast<size_t>(length));
  return newUint8Array(ctx, out);
}

// cipherFinal(context) → the last output; throws when decryption fails
JSValue cipherFinal(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  CryptoContext* context = unwrap(ctx, argv[0]);
  if (!context || !context->cipher) return JS_EXCEPTION;
  unsigned char out[EVP_MAX_BLOCK_LENGTH];
  int length = 0;
  // Encryption with padding writes the last block here: 20 bytes under AES-CBC end with a second
  // 16-byte block holding 4 bytes of text and 12 of padding. Decryption checks the padding, or for
  // GCM the tag, and fails on a mismatch.
  if (!context->api->cipherFinal(context->cipher, out, &length))
    return JS_ThrowTypeError(ctx, "Unsupported state or unable to authenticate data");
  return JS_NewUint8ArrayCopy(ctx, out, static_cast<size_t>(length));
}

// cipherTag(context, tag): sets the expected tag (decryption) when tag is
// given, else returns the tag of a finished encryption.
JSValue cipherTag(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  CryptoContext* context = unwrap(ctx, argv[0]);
  if (!context || !context->cipher) return JS_EXCEPTION;
  if (JS_IsUndefined(argv[1])) {
    // 16 bytes is the full length of a GCM tag. It exists only once cipherFinal has run on the
    // encrypting context.
    unsigned char tag[16];
    if (!context->api->cipherCtrl(context->cipher, EVP_CTRL_AEAD_GET_TAG, sizeof tag, tag))
      return cryptoFailure(ctx, "getAuthTag");
    return JS_NewUint8ArrayCopy(ctx, tag, sizeof tag);
  }
  auto tag = viewBytes(ctx, argv[1]);
  if (!tag) return JS_EXCEPTION;
  // The tag must be set before cipherFinal, which does the comparison. This call only stores it
  // and fails on a length libcrypto doesn't accept.
  if (!context->api->cipherCtrl(context->cipher, EVP_CTRL_AEAD_SET_TAG,
                                static_cast<int>(tag->size()), tag->data()))
    return JS_ThrowTypeError(ctx, "Invalid authentication tag length: %zu", tag->size());
  return JS_UNDEFINED;
}

// cipherPadding(context, on)
JSValue cipherPadding(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  CryptoContext* context = unwrap(ctx, argv[0]);
  if (!context || !context->cipher) return JS_EXCEPTION;
  // With padding off, the whole input must be a multiple of the block size, or cipherFinal fails.
  // The setting matters only until then, so it has to come before cipherFinal.
  context->api->cipherPadding(context->cipher, JS_ToBool(ctx, argv[1]));
  return JS_UNDEFINED;
}

// randomFill(view): fills the bytes of any ArrayBuffer view from the kernel.
JSValue randomFill(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto bytes = viewBytes(ctx, argv[0]);
  if (!bytes) return JS_EXCEPTION;
  size_t filled = 0;
  while (filled < bytes->size()) {
    // getrandom may return fewer bytes than asked for, so each turn continues behind what is
    // filled: if 1000 are wanted and 256 arrive, the next call asks for 744 at offset 256. A
    // signal before any byte arrived just repeats the call, and an empty view never enters the
    // loop.
    ssize_t got = getrandom(bytes->data() + filled, bytes->size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return throwSystemError(ctx, errno, "getrandom");
    filled += static_cast<size_t>(got);
  }
  return JS_UNDEFINED;
}

}  // namespace

void bindCrypto(JSContext* ctx, JSValueConst natives) {
  // Each number is the count of arguments the function reads. The functions index argv without
  // looking at how many were passed, so a new parameter must be counted here as well.
  bind(ctx, natives, "hashNew", 1, hashNew);
  bind(ctx, natives, "hashCopy", 1, hashCopy);
  bind(ctx, natives, "hmacNew", 2, hmacNew);
  bind(ctx, natives, "digestUpdate", 2, digestUpdate);
  bind(ctx, natives, "digestFinal", 1, digestFinal);
  bind(ctx, natives, "pbkdf2", 5, pbkdf2);
  bind(ctx, natives, "scrypt", 7, scrypt);
  bind(ctx, natives, "cipherNew", 4, cipherNew);
  bind(ctx, natives, "cipherUpdate", 3, cipherUpdate);
  bind(ctx, natives, "cipherFinal", 1, cipherFinal);
  bind(ctx, natives, "cipherTag", 2, cipherTag);
  bind(ctx, natives, "cipherPadding", 2, cipherPadding);
  bind(ctx, natives, "randomFill", 1, randomFill);
}

}  // namespace qv::node
