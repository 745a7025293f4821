/*
 * Connects the Node built-ins to the engine and holds the helpers that host functions share for
 * errors, bytes, integers and strings. Scripts get three entry points on the bindings object: one
 * evaluates an embedded bytecode script by name, one collects the host functions of the areas in a
 * new object, and one passes the table of globals with the script's loader to the engine. The
 * helpers that can fail leave an exception pending in the context, so callers must check for it
 * before they use a result.
 */
#include "node/natives.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "base/embedded.h"
#include "engine/bytecode_script.h"
#include "engine/lazy_globals.h"
#include "engine/session_record.h"
#include "engine/value.h"
#include "node/owned_object.h"

namespace qv::node {

namespace {

// The Node globals and the group whose exports hold each.
constexpr LazyGlobal kNodeGlobals[] = {
    {"process", "process"},       {"Buffer", "buffer"},        {"global", "global"},
    {"setInterval", "timers"},    {"clearInterval", "timers"}, {"setImmediate", "timers"},
    {"clearImmediate", "timers"},
};

// The messages that Node gives for the codes a file system call can fail with.
struct CodeMessage {
  int error;
  const char* message;
};
constexpr CodeMessage kMessages[] = {
    {EACCES, "permission denied"},
    {EADDRINUSE, "address already in use"},
    {EAGAIN, "resource temporarily unavailable"},
    {EBADF, "bad file descriptor"},
    {EBUSY, "resource busy or locked"},
    {ECHILD, "no child processes"},
    {EEXIST, "file already exists"},
    {EFBIG, "file too large"},
    {EINTR, "interrupted system call"},
    {EINVAL, "invalid argument"},
    {EIO, "i/o error"},
    {EISDIR, "illegal operation on a directory"},
    {ELOOP, "too many symbolic links encountered"},
    {EMFILE, "too many open files"},
    {ENAMETOOLONG, "name too long"},
    {ENFILE, "file table overflow"},
    {ENODEV, "no such device"},
    {ENOENT, "no such file or directory"},
    {ENOMEM, "not enough memory"},
    {ENOSPC, "no space left on device"},
    {ENOSYS, "function not implemented"},
    {ENOTDIR, "not a directory"},
    {ENOTEMPTY, "directory not empty"},
    {ENOTSUP, "operation not supported on socket"},
    {ENXIO, "no such device or address"},
    {EPERM, "operation not permitted"},
    {EPIPE, "broken pipe"},
    {EROFS, "read-only file system"},
    {ESPIPE, "invalid seek"},
    {ESRCH, "no such process"},
    {ETXTBSY, "text file is busy"},
    {EXDEV, "cross-device link not permitted"},
};

// Codes outside the table fall back to the C library's text. The table comes first because the
// wording differs: ENOENT gives "no such file or directory", where strerror starts with a capital.
std::string errorMessage(int error) {
  for (const CodeMessage& entry : kMessages) {
    if (entry.error == error) return entry.message;
  }
  return std::strerror(error);
}

// strerrorname_np is a glibc extension that turns a number into its symbol, such as "ENOENT", and
// returns null for a number it does not know.
std::string errorCode(int error) {
  const char* name = strerrorname_np(error);
  return name ? name : "UNKNOWN";
}

// loadNode(name) → the function that builds the built-in `name`.
JSValue loadNode(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string name = toStdString(ctx, argv[0]);
  if (JS_HasException(ctx)) return JS_EXCEPTION;
  // The name "fs" looks up "modules/node/fs.js.bytecode"; a name with no embedded file ends in a
  // ReferenceError that shows this path.
  std::string file = "modules/node/" + name + ".js.bytecode";
  std::optional<std::string_view> bytecode = embeddedFile(file);
  if (!bytecode) return JS_ThrowReferenceError(ctx, "no built-in script %s", file.c_str());
  return evalBytecodeScript(ctx, *bytecode);
}

// nodeNatives() → a new object with the built-ins' host functions.
JSValue nodeNatives(JSContext* ctx, JSValueConst, JSValueConst*) {
  // Nothing is cached here: each call builds another object, which the caller owns.
  JSValue natives = JS_NewObject(ctx);
  if (JS_IsException(natives)) return natives;
  bindProcess(ctx, natives);
  bindProcessHooks(ctx, natives);
  bindBuffer(ctx, natives);
  bindFs(ctx, natives);
  bindFsWatch(ctx, natives);
  bindCrypto(ctx, natives);
  bindZlib(ctx, natives);
  bindBrotli(ctx, natives);
  bindChildProcess(ctx, natives);
  return natives;
}

// defineLazyNodeGlobals(load): process, Buffer and the rest, each made on first use.
JSValue defineLazyNodeGlobals(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  return defineLazyGlobals(ctx, kNodeGlobals, argv[0]);
}

}  // namespace

MaybeError installNodeArea(SessionRecord& record, JSValueConst bindings) {
  bind(record.ctx, bindings, "loadNode", 1, loadNode);
  bind(record.ctx, bindings, "nodeNatives", 0, nodeNatives);
  bind(record.ctx, bindings, "defineLazyNodeGlobals", 1, defineLazyNodeGlobals);
  return std::nullopt;
}

// The text grows by the parts that are given: EXDEV from "rename" with both paths reads "EXDEV:
// cross-device link not permitted, rename '/a' -> '/b'". A null path or dest also leaves out its
// property.
JSValue throwSystemError(JSContext* ctx, int error, const char* syscall, const std::string* path,
                         const std::string* dest) {
  std::string code = errorCode(error);
  std::string message = code + ": " + errorMessage(error) + ", " + syscall;
  if (path) message += " '" + *path + "'";
  if (dest) message += " -> '" + *dest + "'";
  JsValue object(ctx, JS_NewError(ctx));
  JSValueConst target = object.get();
  // Defined without the enumerable flag, as on errors made by script, while the properties set
  // below are enumerable.
  JS_DefinePropertyValueStr(ctx, target, "message", JS_NewString(ctx, message.c_str()),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  // Callers pass the positive errno; Node's convention is the negative, so 2 is stored as -2.
  JS_SetPropertyStr(ctx, target, "errno", JS_NewInt32(ctx, -error));
  JS_SetPropertyStr(ctx, target, "code", JS_NewString(ctx, code.c_str()));
  JS_SetPropertyStr(ctx, target, "syscall", JS_NewString(ctx, syscall));
  if (path)
    JS_SetPropertyStr(ctx, target, "path", JS_NewStringLen(ctx, path->data(), path->size()));
  if (dest)
    JS_SetPropertyStr(ctx, target, "dest", JS_NewStringLen(ctx, dest->data(), dest->size()));
  // JS_Throw takes over the reference, so release() must give it up or it would be freed twice.
  return JS_Throw(ctx, object.release());
}

// Unlike throwSystemError, this stores errorNumber as given, without changing its sign.
JSValue throwCodedError(JSContext* ctx, const char* message, int errorNumber, const char* code) {
  JsValue error(ctx, JS_NewError(ctx));
  JS_SetPropertyStr(ctx, error.get(), "message", JS_NewString(ctx, message));
  JS_SetPropertyStr(ctx, error.get(), "errno", JS_NewInt32(ctx, errorNumber));
  JS_SetPropertyStr(ctx, error.get(), "code", JS_NewString(ctx, code));
  return JS_Throw(ctx, error.release());
}

// The span points into the engine's own memory and holds no reference, so it may be used only
// while the buffer lives and is neither detached nor resized.
std::optional<std::span<uint8_t>> viewBytes(JSContext* ctx, JSValueConst value) {
  size_t offset = 0, length = 0, elementSize = 0;
  JsValue buffer(ctx, JS_GetTypedArrayBuffer(ctx, value, &offset, &length, &elementSize));
  if (buffer.isException()) {
    // Takes the failed attempt's exception and frees it at once, so that value can be tried as a
    // plain ArrayBuffer.
    JsValue(ctx, JS_GetException(ctx));
    size_t size = 0;
    uint8_t* bytes = JS_GetArrayBuffer(ctx, &size, value);
    if (bytes) return std::span<uint8_t>(bytes, size);
    JsValue(ctx, JS_GetException(ctx));
    JS_ThrowTypeError(ctx, "expected an ArrayBuffer view");
    return std::nullopt;
  }
  size_t size = 0;
  uint8_t* bytes = JS_GetArrayBuffer(ctx, &size, buffer.get());
  if (!bytes) return std::span<uint8_t>();
  // The pointer is to the start of the whole buffer: a 4-byte view at offset 8 gives bytes + 8 and
  // length 4, whatever the buffer's size.
  return std::span<uint8_t>(bytes + offset, length);
}

// Conversion comes before clamping, so NaN turns into 0 and, with a range of 1 to 10, ends as 1.
// min must not exceed max.
bool toClampedInt(JSContext* ctx, int64_t& out, JSValueConst value, int64_t min, int64_t max) {
  if (JS_ToInt64(ctx, &out, value)) return false;
  out = std::clamp(out, min, max);
  return true;
}

// The engine picks the first id and later ones count up from it: after 70 come 71 and 72. The
// mutex is needed because different owned types can ask for their ids on different threads.
JSClassID newOwnedClassId(JSRuntime* rt) {
  static std::mutex mutex;
  static JSClassID last = 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (last == 0) return JS_NewClassID(rt, &last);
  return ++last;
}

std::vector<std::string> stringList(JSContext* ctx, JSValueConst array) {
  std::vector<std::string> items;
  int64_t length = 0;
  // An empty list can mean an empty array or a length that could not be read; only the pending
  // exception tells them apart.
  if (JS_GetLength(ctx, array, &length)) return items;
  for (int64_t i = 0; i < length; ++i) {
    // An element that throws does not end the loop, so the list may be unusable even at full
    // length.
    JsValue item(ctx, JS_GetPropertyInt64(ctx, array, i));
    items.push_back(toStdString(ctx, item.get()));
  }
  return items;
}

// The pointers lead into the strings of items, which must outlive the result and stay unchanged.
// Two items give three pointers, and no items give just the null.
std::vector<char*> nullTerminated(std::vector<std::string>& items) {
  std::vector<char*> result;
  for (std::string& item : items) result.push_back(item.data());
  result.push_back(nullptr);
  return result;
}

JSValue newUint8Array(JSContext* ctx, std::string_view bytes) {
  return JS_NewUint8ArrayCopy(ctx, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace qv::node
