// The libbrotlienc and libbrotlidec functions behind the zlib built-in's
// brotli forms, loaded on first use.
#pragma once

#include <brotli/decode.h>
#include <brotli/encode.h>

#include "base/error.h"

namespace qv::node {

struct BrotliLibrary {
  decltype(&BrotliEncoderCreateInstance) encoderCreate;
  decltype(&BrotliEncoderSetParameter) encoderSetParameter;
  decltype(&BrotliEncoderCompressStream) encoderCompress;
  decltype(&BrotliEncoderHasMoreOutput) encoderHasMoreOutput;
  decltype(&BrotliEncoderDestroyInstance) encoderDestroy;
  decltype(&BrotliDecoderCreateInstance) decoderCreate;
  decltype(&BrotliDecoderSetParameter) decoderSetParameter;
  decltype(&BrotliDecoderDecompressStream) decoderDecompress;
  decltype(&BrotliDecoderGetErrorCode) decoderErrorCode;
  decltype(&BrotliDecoderDestroyInstance) decoderDestroy;
};

Result<const BrotliLibrary*> brotliLibrary();

}  // namespace qv::node
