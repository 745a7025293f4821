// The host side of the zlib built-in's brotli forms on libbrotlienc and
// libbrotlidec. Each call takes one chunk and returns what the codec made of
// it; corrupt data fails with Node's "Decompression failed" and the decoder's
// error as the code, data that stops early with "unexpected end of file".
#include <cstdint>
#include <memory>
#include <string>

#include "engine/value.h"
#include "node/brotli_library.h"
#include "node/natives.h"
#include "node/owned_object.h"

namespace qv::node {

namespace {

constexpr int kBufError = -5;  // zlib's Z_BUF_ERROR, which Node gives for a truncated stream

struct BrotliStream {
  const BrotliLibrary* api = nullptr;
  BrotliEncoderState* encoder = nullptr;
  BrotliDecoderState* decoder = nullptr;
  bool ended = false;
  ~BrotliStream() {
    if (encoder) api->encoderDestroy(encoder);
    if (decoder) api->decoderDestroy(decoder);
  }
};

using Streams = OwnedObject<BrotliStream>;

// brotliNew(encode, [key, value, ...]) → a stream
JSValue brotliNew(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  Result<const BrotliLibrary*> api = brotliLibrary();
  if (!api) return throwError(ctx, api.error());
  bool encode = JS_ToBool(ctx, argv[0]);
  auto stream = std::make_unique<BrotliStream>();
  stream->api = *api;
  if (encode)
    stream->encoder = (*api)->encoderCreate(nullptr, nullptr, nullptr);
  else
    stream->decoder = (*api)->decoderCreate(nullptr, nullptr, nullptr);
  if (!stream->encoder && !stream->decoder)
    return throwCodedError(ctx, "Initialization failed", 0, "ERR_ZLIB_INITIALIZATION_FAILED");
  int64_t length = 0;
  if (JS_GetLength(ctx, argv[1], &length)) return JS_EXCEPTION;
  for (int64_t i = 0; i + 1 < length; i += 2) {
    JsValue key(ctx, JS_GetPropertyInt64(ctx, argv[1], i));
    JsValue value(ctx, JS_GetPropertyInt64(ctx, argv[1], i + 1));
    uint32_t number = 0, setting = 0;
    if (JS_ToUint32(ctx, &number, key.get()) || JS_ToUint32(ctx, &setting, value.get()))
      return JS_EXCEPTION;
    BROTLI_BOOL set =
        encode ? (*api)->encoderSetParameter(stream->encoder,
                                             static_cast<BrotliEncoderParameter>(number), setting)
               : (*api)->decoderSetParameter(stream->decoder,
                                             static_cast<BrotliDecoderParameter>(number), setting);
    if (!set)
      return throwCodedError(ctx, "Initialization failed", 0, "ERR_ZLIB_INITIALIZATION_FAILED");
  }
  return Streams::wrap(ctx, "BrotliStream", std::move(stream));
}

// Engine thread: the output grew past the caller's limit.
JSValue throwTooLarge(JSContext* ctx, double limit) {
  std::string message = "Cannot create a Buffer larger than " +
                        std::to_string(static_cast<int64_t>(limit)) + " bytes";
  JsValue error(ctx, JS_NewRangeError(ctx, "%s", message.c_str()));
  JS_SetPropertyStr(ctx, error.get(), "code", JS_NewString(ctx, "ERR_BUFFER_TOO_LARGE"));
  return JS_Throw(ctx, error.release());
}

// brotliProcess(stream, chunk, operation, limit) → the output made from chunk.
// operation is one of BROTLI_OPERATION_PROCESS, FLUSH or FINISH (a
// decompression ends when its data does); the output may not grow past limit
// bytes. Input past the end of the compressed data is ignored, as Node does.
JSValue brotliProcess(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  BrotliStream* stream = Streams::unwrap(ctx, argv[0]);
  if (!stream) return JS_EXCEPTION;
  auto input = viewBytes(ctx, argv[1]);
  int32_t operation = 0;
  double limit = 0;
  if (!input || JS_ToInt32(ctx, &operation, argv[2]) || JS_ToFloat64(ctx, &limit, argv[3]))
    return JS_EXCEPTION;
  const BrotliLibrary& api = *stream->api;
  std::string out;
  if (stream->ended) return newUint8Array(ctx, out);
  size_t availableIn = input->size();
  const uint8_t* nextIn = input->data();
  size_t chunk = std::max<size_t>(64 * 1024, input->size());
  for (;;) {
    size_t used = out.size();
    if (static_cast<double>(used) > limit) return throwTooLarge(ctx, limit);
    out.resize(used + chunk);
    size_t availableOut = chunk;
    uint8_t* nextOut = reinterpret_cast<uint8_t*>(out.data() + used);
    if (stream->encoder) {
      BROTLI_BOOL ok =
          api.encoderCompress(stream->encoder, static_cast<BrotliEncoderOperation>(operation),
                              &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
      out.resize(out.size() - availableOut);
      if (!ok)
        return throwCodedError(ctx, "Compression failed", 0, "ERR_BROTLI_COMPRESSION_FAILED");
      if (availableIn == 0 && !api.encoderHasMoreOutput(stream->encoder)) {
        stream->ended = operation == BROTLI_OPERATION_FINISH;
        break;
      }
      continue;
    }
    BrotliDecoderResult result = api.decoderDecompress(stream->decoder, &availableIn, &nextIn,
                                                       &availableOut, &nextOut, nullptr);
    out.resize(out.size() - availableOut);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      stream->ended = true;
      break;
    }
    if (result == BROTLI_DECODER_RESULT_ERROR) {
      // The script names the code after the error's constant.
      BrotliDecoderErrorCode code = api.decoderErrorCode(stream->decoder);
      return throwCodedError(ctx, "Decompression failed", code, "");
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      if (operation == BROTLI_OPERATION_FINISH)
        return throwCodedError(ctx, "unexpected end of file", kBufError, "Z_BUF_ERROR");
      break;
    }
  }
  if (static_cast<double>(out.size()) > limit) return throwTooLarge(ctx, limit);
  return newUint8Array(ctx, out);
}

}  // namespace

void bindBrotli(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "brotliNew", 2, brotliNew);
  bind(ctx, natives, "brotliProcess", 4, brotliProcess);
}

}  // namespace qv::node
