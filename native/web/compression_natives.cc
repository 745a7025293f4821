// zlib streams behind CompressionStream and DecompressionStream: a handle
// object owns one stream; each push runs the bytes given through it.
#include <memory>
#include <string>
#include <string_view>

#include "engine/value.h"
#include "platform/zlib.h"
#include "web/natives.h"

namespace qv::web {

namespace {

class ZlibStream {
 public:
  ZlibStream(bool compress, int windowBits) {
    ok_ = (compress
               ? stream_.startCompressing(Z_DEFAULT_COMPRESSION, windowBits, 8, Z_DEFAULT_STRATEGY)
               : stream_.startDecompressing(windowBits)) == Z_OK;
  }

  bool ok() const { return ok_; }

  // Runs input through the stream, appending what comes out to output; finish
  // ends the stream. Returns an error text, empty on success.
  std::string push(std::string_view input, bool finish, std::string& output) {
    stream_.setInput(input.data(), input.size());
    const bool compress = stream_.compressing();
    char buffer[16384];
    for (;;) {
      if (ended_ && stream_.inputLeft() > 0) return "Junk found after end of compressed data.";
      if (ended_) return {};
      stream_.setOutput(buffer, sizeof buffer);
      int status = stream_.run(compress && finish ? Z_FINISH : Z_NO_FLUSH);
      output.append(buffer, sizeof buffer - stream_.outputLeft());
      if (status == Z_STREAM_END) {
        ended_ = true;
        continue;
      }
      if (status == Z_BUF_ERROR || (status == Z_OK && stream_.outputLeft() != 0)) {
        // No progress possible without more input.
        if (!compress && finish) return "Unexpected end of compressed data.";
        if (stream_.inputLeft() == 0) return {};
        continue;
      }
      if (status != Z_OK)
        return stream_.message() ? stream_.message() : "The compressed data is invalid.";
    }
  }

 private:
  zlib::Stream stream_;
  bool ok_ = false;
  bool ended_ = false;
};

JSClassID zlibClassId = 0;

void finalize(JSRuntime*, JSValue value) {
  delete static_cast<ZlibStream*>(JS_GetOpaque(value, zlibClassId));
}

JSClassDef zlibClassDef() {
  JSClassDef definition{};
  definition.class_name = "ZlibStream";
  definition.finalizer = finalize;
  return definition;
}

// zlibStream(format, compress) → a handle; format is "gzip", "deflate" or
// "deflate-raw".
JSValue open(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string format = toStdString(ctx, argv[0]);
  bool compress = JS_ToBool(ctx, argv[1]);
  int windowBits = format == "gzip" ? 15 + 16 : format == "deflate" ? 15 : -15;
  JSRuntime* rt = JS_GetRuntime(ctx);
  static const JSClassDef definition = zlibClassDef();
  if (!JS_IsRegisteredClass(rt, zlibClassId) && JS_NewClass(rt, zlibClassId, &definition) < 0) {
    return JS_EXCEPTION;
  }
  auto stream = std::make_unique<ZlibStream>(compress, windowBits);
  if (!stream->ok()) return JS_ThrowInternalError(ctx, "zlib could not be initialised");
  JSValue handle = JS_NewObjectClass(ctx, static_cast<int>(zlibClassId));
  if (JS_IsException(handle)) return handle;
  JS_SetOpaque(handle, stream.release());
  return handle;
}

// zlibPush(handle, bytes, finish) → a Uint8Array of the output; a TypeError
// for invalid compressed data.
JSValue push(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  auto* stream = static_cast<ZlibStream*>(JS_GetOpaque2(ctx, argv[0], zlibClassId));
  if (!stream) return JS_EXCEPTION;
  auto bytes = uint8ArrayBytes(ctx, argv[1]);
  if (!bytes) return JS_EXCEPTION;
  std::string output;
  std::string error =
      stream->push(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                   JS_ToBool(ctx, argv[2]), output);
  if (!error.empty()) return JS_ThrowTypeError(ctx, "%s", error.c_str());
  return JS_NewUint8ArrayCopy(ctx, reinterpret_cast<const uint8_t*>(output.data()), output.size());
}

}  // namespace

void bindCompression(JSContext* ctx, JSValueConst natives) {
  if (zlibClassId == 0) JS_NewClassID(JS_GetRuntime(ctx), &zlibClassId);
  bind(ctx, natives, "zlibStream", 2, open);
  bind(ctx, natives, "zlibPush", 3, push);
}

}  // namespace qv::web
