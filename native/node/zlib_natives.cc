// The host side of the zlib built-in: deflate, inflate, gzip and their raw
// and automatic forms on zlib's streams. Each call takes one chunk and
// returns what zlib made of it; malformed data fails with zlib's message and
// Node's code (Z_DATA_ERROR, ...).
#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "engine/value.h"
#include "node/natives.h"
#include "node/owned_object.h"
#include "platform/zlib.h"

namespace qv::node {

namespace {

// The modes, numbered as the zlib script numbers them.
enum Mode { kDeflate = 1, kInflate, kGzip, kGunzip, kDeflateRaw, kInflateRaw, kUnzip };

struct ZlibStream {
  zlib::Stream stream;
  Mode mode = kDeflate;
  // The preset dictionary, empty for none.
  std::string dictionary;
  bool ended = false;
};

using Streams = OwnedObject<ZlibStream>;

const char* codeName(int status) {
  switch (status) {
    case Z_NEED_DICT:
      return "Z_NEED_DICT";
    case Z_ERRNO:
      return "Z_ERRNO";
    case Z_STREAM_ERROR:
      return "Z_STREAM_ERROR";
    case Z_DATA_ERROR:
      return "Z_DATA_ERROR";
    case Z_MEM_ERROR:
      return "Z_MEM_ERROR";
    case Z_BUF_ERROR:
      return "Z_BUF_ERROR";
    case Z_VERSION_ERROR:
      return "Z_VERSION_ERROR";
    default:
      return "Z_UNKNOWN";
  }
}

// Throws Node's error for a zlib failure: message, errno (zlib's status) and code.
JSValue throwZlibError(JSContext* ctx, int status, const char* message) {
  return throwCodedError(ctx, message, status, codeName(status));
}

// zlibNew(mode, level, windowBits, memLevel, strategy, dictionary) → a stream;
// dictionary is undefined or a Uint8Array.
JSValue zlibNew(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int mode = 0, level = 0, windowBits = 0, memLevel = 0, strategy = 0;
  if (JS_ToInt32(ctx, &mode, argv[0]) || JS_ToInt32(ctx, &level, argv[1]) ||
      JS_ToInt32(ctx, &windowBits, argv[2]) || JS_ToInt32(ctx, &memLevel, argv[3]) ||
      JS_ToInt32(ctx, &strategy, argv[4]))
    return JS_EXCEPTION;
  auto stream = std::make_unique<ZlibStream>();
  stream->mode = static_cast<Mode>(mode);
  if (!JS_IsUndefined(argv[5])) {
    auto dictionary = viewBytes(ctx, argv[5]);
    if (!dictionary) return JS_EXCEPTION;
    stream->dictionary.assign(dictionary->begin(), dictionary->end());
  }
  bool compress = mode == kDeflate || mode == kGzip || mode == kDeflateRaw;
  int bits = mode == kGzip || mode == kGunzip             ? windowBits + 16
             : mode == kDeflateRaw || mode == kInflateRaw ? -windowBits
             : mode == kUnzip                             ? windowBits + 32
                                                          : windowBits;
  int status = compress ? stream->stream.startCompressing(level, bits, memLevel, strategy)
                        : stream->stream.startDecompressing(bits);
  if (status != Z_OK) return throwZlibError(ctx, status, "Init error");
  // As in Node, gzip takes no dictionary; a zlib stream's decompressor takes
  // its one when the data asks for it.
  const std::string& dictionary = stream->dictionary;
  bool presetNow = mode == kDeflate || mode == kDeflateRaw || mode == kInflateRaw;
  if (presetNow && !dictionary.empty() &&
      stream->stream.setDictionary(dictionary.data(), dictionary.size()) != Z_OK) {
    return throwZlibError(ctx, Z_STREAM_ERROR, "Failed to set dictionary");
  }
  return Streams::wrap(ctx, "ZlibStream", std::move(stream));
}

// Whether gunzip (or unzip of gzip data) goes on past the end of a gzip
// member: as in Node, input left that does not start with a zero byte (zeros
// are padding) is read as the next member, and anything else fails as a bad
// header.
bool startsAnotherMember(const ZlibStream& owner, std::span<const uint8_t> input) {
  size_t left = owner.stream.inputLeft();
  return owner.mode == kGunzip && left > 0 && input[input.size() - left] != 0;
}

// zlibProcess(stream, chunk, flush) → the output made from chunk; with flush
// Z_FINISH, the end of the data. Input past the end of a compressed stream is
// ignored, as Node does, except for gunzip's further members.
JSValue zlibProcess(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  ZlibStream* owner = Streams::unwrap(ctx, argv[0]);
  if (!owner) return JS_EXCEPTION;
  auto input = viewBytes(ctx, argv[1]);
  int flush = 0;
  if (!input || JS_ToInt32(ctx, &flush, argv[2])) return JS_EXCEPTION;
  zlib::Stream& stream = owner->stream;
  std::string out;
  stream.setInput(input->data(), input->size());
  // Unzip reads gzip data as gunzip does; gzip's first byte tells it apart.
  if (owner->mode == kUnzip && !input->empty())
    owner->mode = (*input)[0] == 0x1f ? kGunzip : kInflate;
  if (owner->ended) {
    if (!startsAnotherMember(*owner, *input)) return newUint8Array(ctx, out);
    stream.reset();
    owner->ended = false;
  }
  size_t chunk = std::max<size_t>(16 * 1024, input->size() / 2);
  for (;;) {
    size_t used = out.size();
    out.resize(used + chunk);
    stream.setOutput(out.data() + used, chunk);
    int status = stream.run(flush);
    out.resize(out.size() - stream.outputLeft());
    if (status == Z_STREAM_END) {
      if (startsAnotherMember(*owner, *input)) {
        stream.reset();
        continue;
      }
      owner->ended = true;
      break;
    }
    if (status == Z_NEED_DICT) {
      const std::string& dictionary = owner->dictionary;
      if (dictionary.empty()) return throwZlibError(ctx, Z_NEED_DICT, "Missing dictionary");
      if (stream.setDictionary(dictionary.data(), dictionary.size()) != Z_OK) {
        return throwZlibError(ctx, Z_NEED_DICT, "Bad dictionary");
      }
      continue;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      return throwZlibError(ctx, status, stream.message() ? stream.message() : "zlib error");
    }
    // A full output may have more behind it (zlib reports a decompression
    // with Z_FINISH that fills the output as Z_BUF_ERROR): each new piece is
    // as large as all the output so far.
    if (stream.outputLeft() == 0) {
      chunk = std::max(chunk, out.size());
      continue;
    }
    // zlib made all it could of the input; at the end of the data a
    // decompression must have reached the end of its stream.
    if (flush == Z_FINISH && !stream.compressing()) {
      return throwZlibError(ctx, Z_BUF_ERROR, "unexpected end of file");
    }
    break;
  }
  return newUint8Array(ctx, out);
}

// crc32(bytes, value) → the CRC-32 of bytes continuing from value
JSValue crc32(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto bytes = viewBytes(ctx, argv[0]);
  uint32_t value = 0;
  if (!bytes || JS_ToUint32(ctx, &value, argv[1])) return JS_EXCEPTION;
  std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return JS_NewUint32(ctx, zlib::crc32(value, view));
}

}  // namespace

void bindZlib(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "zlibNew", 6, zlibNew);
  bind(ctx, natives, "zlibProcess", 3, zlibProcess);
  bind(ctx, natives, "crc32", 2, crc32);
}

}  // namespace qv::node
