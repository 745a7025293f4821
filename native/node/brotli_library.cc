/*
 * Builds one table of Brotli function pointers out of two shared libraries, on the first call to
 * brotliLibrary. The constructor of a static object opens both and fills the encoder half, then
 * the decoder half. The first error is stored instead of thrown, and later calls return it again
 * without another try.
 */
#include "node/brotli_library.h"

#include <memory>
#include <utility>

#include "platform/dynamic_library.h"

namespace qv::node {

namespace {

using Symbols = std::initializer_list<std::pair<const char*, void**>>;

MaybeError resolveAll(const DynamicLibrary& lib, Symbols symbols) {
  for (const auto& [name, slot] : symbols) {
    void* address = nullptr;
    // Resolved into a local first, so a failed lookup leaves its slot untouched; slots before it
    // stay filled.
    if (MaybeError err = lib.resolve(name, address)) return err;
    *slot = address;
  }
  return std::nullopt;
}

MaybeError fillEncoder(const DynamicLibrary& lib, BrotliLibrary& api) {
  return resolveAll(
      lib, {
               {"BrotliEncoderCreateInstance", reinterpret_cast<void**>(&api.encoderCreate)},
               {"BrotliEncoderSetParameter", reinterpret_cast<void**>(&api.encoderSetParameter)},
               {"BrotliEncoderCompressStream", reinterpret_cast<void**>(&api.encoderCompress)},
               {"BrotliEncoderHasMoreOutput", reinterpret_cast<void**>(&api.encoderHasMoreOutput)},
               {"BrotliEncoderDestroyInstance", reinterpret_cast<void**>(&api.encoderDestroy)},
           });
}

MaybeError fillDecoder(const DynamicLibrary& lib, BrotliLibrary& api) {
  return resolveAll(
      lib, {
               {"BrotliDecoderCreateInstance", reinterpret_cast<void**>(&api.decoderCreate)},
               {"BrotliDecoderSetParameter", reinterpret_cast<void**>(&api.decoderSetParameter)},
               {"BrotliDecoderDecompressStream", reinterpret_cast<void**>(&api.decoderDecompress)},
               {"BrotliDecoderGetErrorCode", reinterpret_cast<void**>(&api.decoderErrorCode)},
               {"BrotliDecoderDestroyInstance", reinterpret_cast<void**>(&api.decoderDestroy)},
           });
}

// Both libraries, each filling its half of the table.
class LoadedBrotli {
 public:
  LoadedBrotli() {
    auto encoder = DynamicLibrary::open(QV_LIBBROTLIENC_SONAME);
    auto decoder = DynamicLibrary::open(QV_LIBBROTLIDEC_SONAME);
    // Both opens have already run here; if both failed, the encoder's error is the one reported.
    if (!encoder) {
      error_ = encoder.error();
    } else if (!decoder) {
      error_ = decoder.error();
    } else if (!(error_ = fillEncoder(**encoder, api_)) &&
               !(error_ = fillDecoder(**decoder, api_))) {
      // The handles are kept only once both halves are filled, and then live as long as the table
      // of addresses taken from them.
      encoder_ = std::move(*encoder);
      decoder_ = std::move(*decoder);
    }
  }
  Result<const BrotliLibrary*> get() const {
    // Checked first because a failure can leave api_ partly filled, or all null.
    if (error_) return *error_;
    return &api_;
  }

 private:
  std::unique_ptr<DynamicLibrary> encoder_;
  std::unique_ptr<DynamicLibrary> decoder_;
  BrotliLibrary api_{};
  MaybeError error_;
};

}  // namespace

Result<const BrotliLibrary*> brotliLibrary() {
  static const LoadedBrotli loaded;
  return loaded.get();
}

}  // namespace qv::node
