// Build-time tool: compiles a classic script (or, with --module, an ES
// module) to engine bytecode, so that qv loads it without parsing it.
//
//   bytecode_compiler [--module] <script.js> <output> <name recorded in the bytecode>
#include <quickjs.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "bytecode_compiler: %s\n", message.c_str());
  return 1;
}

struct RuntimeDeleter {
  void operator()(JSRuntime* rt) const { JS_FreeRuntime(rt); }
};
struct ContextDeleter {
  void operator()(JSContext* ctx) const { JS_FreeContext(ctx); }
};

}  // namespace

int main(int argc, char** argv) {
  bool module = argc > 1 && std::string(argv[1]) == "--module";
  if (module) {
    argc--;
    argv++;
  }
  if (argc != 4) return fail("usage: bytecode_compiler [--module] <script.js> <output> <name>");
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) return fail(std::string("cannot read ") + argv[1]);
  std::string source{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};

  std::unique_ptr<JSRuntime, RuntimeDeleter> rt(JS_NewRuntime());
  std::unique_ptr<JSContext, ContextDeleter> ctx(JS_NewContext(rt.get()));
  if (!ctx) return fail("cannot create an engine context");
  JSValue function =
      JS_Eval(ctx.get(), source.c_str(), source.size(), argv[3],
              (module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL) | JS_EVAL_FLAG_COMPILE_ONLY);
  if (JS_IsException(function)) {
    JSValue exception = JS_GetException(ctx.get());
    const char* text = JS_ToCString(ctx.get(), exception);
    std::string message = std::string(argv[1]) + ": " + (text ? text : "does not compile");
    JS_FreeCString(ctx.get(), text);
    JS_FreeValue(ctx.get(), exception);
    return fail(message);
  }
  size_t size = 0;
  uint8_t* bytes = JS_WriteObject(ctx.get(), &size, function, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(ctx.get(), function);
  if (!bytes) return fail("cannot serialise the bytecode");
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  js_free(ctx.get(), bytes);
  if (!output.flush()) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
