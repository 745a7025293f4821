// Build-time tool: compiles a classic script (or, with --module, an ES
// module) to engine bytecode, so that qv loads it without parsing it.
//
//   bytecode_compiler [--module] [--strip | --strip-source] [--gzip] <script.js> <output>
//   <file name recorded in the bytecode>
//
// --strip leaves out the source text and the debug information (line tables,
// variable names of closures stay), --strip-source the source text alone (the
// functions' text), --gzip compresses the output as one gzip stream.
#include <quickjs.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime.h"
#include "platform/zlib.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "bytecode_compiler: %s\n", message.c_str());
  return 1;
}

// One gzip stream of data at the best compression; the header carries no time,
// so equal input gives equal output.
bool gzip(std::string_view data, std::string& out) {
  qv::zlib::Stream stream;
  if (stream.startCompressing(Z_BEST_COMPRESSION, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  stream.setInput(data.data(), data.size());
  out.clear();
  int status = Z_OK;
  while (status == Z_OK) {
    size_t used = out.size();
    out.resize(used + data.size() / 2 + 4096);
    stream.setOutput(out.data() + used, out.size() - used);
    status = stream.run(Z_FINISH);
    out.resize(out.size() - stream.outputLeft());
  }
  return status == Z_STREAM_END;
}

}  // namespace

int main(int argc, char** argv) {
  bool module = false;
  bool strip = false;
  bool stripSource = false;
  bool compress = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--module") == 0) {
      module = true;
    } else if (std::strcmp(argv[i], "--strip") == 0) {
      strip = true;
    } else if (std::strcmp(argv[i], "--strip-source") == 0) {
      stripSource = true;
    } else if (std::strcmp(argv[i], "--gzip") == 0) {
      compress = true;
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (positional.size() != 3) {
    return fail(
        "usage: bytecode_compiler [--module] [--strip | --strip-source] [--gzip] <script.js> "
        "<output> <file name>");
  }
  const std::string& scriptPath = positional[0];
  const std::string& outputPath = positional[1];
  std::ifstream input(scriptPath, std::ios::binary);
  if (!input) return fail("cannot read " + scriptPath);
  std::string source{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};

  qv::RuntimeOwner rt(JS_NewRuntime());
  // Large scripts nest deeply; the main thread's stack is the only limit here.
  JS_SetMaxStackSize(rt.get(), 0);
  qv::ContextOwner ctx(JS_NewContext(rt.get()));
  if (!ctx) return fail("cannot create an engine context");
  JSValue function =
      JS_Eval(ctx.get(), source.c_str(), source.size(), positional[2].c_str(),
              (module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL) | JS_EVAL_FLAG_COMPILE_ONLY);
  if (JS_IsException(function)) {
    JSValue exception = JS_GetException(ctx.get());
    const char* text = JS_ToCString(ctx.get(), exception);
    std::string message = scriptPath + ": " + (text ? text : "does not compile");
    JS_FreeCString(ctx.get(), text);
    JS_FreeValue(ctx.get(), exception);
    return fail(message);
  }
  int flags = JS_WRITE_OBJ_BYTECODE;
  if (strip || stripSource) flags |= JS_WRITE_OBJ_STRIP_SOURCE;
  if (strip) flags |= JS_WRITE_OBJ_STRIP_DEBUG;
  size_t size = 0;
  uint8_t* bytes = JS_WriteObject(ctx.get(), &size, function, flags);
  JS_FreeValue(ctx.get(), function);
  if (!bytes) return fail("cannot serialise the bytecode");
  std::string bytecode(reinterpret_cast<const char*>(bytes), size);
  js_free(ctx.get(), bytes);

  std::string compressed;
  if (compress && !gzip(bytecode, compressed)) return fail("cannot compress the bytecode");
  const std::string& data = compress ? compressed : bytecode;
  std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
  output.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!output.flush()) return fail("cannot write " + outputPath);
  return 0;
}
