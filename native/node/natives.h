// The host functions behind the Node built-ins. They are gathered in one
// object that only the built-ins' own scripts receive, built the first time a
// script needs one, so a session that never touches a built-in pays nothing.
#pragma once

#include <quickjs.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv {
class SessionRecord;
}

namespace qv::node {

// The session's set-up hook of the Node built-ins: installs loadNode(name)
// (the function that builds the built-in `name` from its embedded script),
// nodeNatives() and defineLazyNodeGlobals(load) on the bindings object.
MaybeError installNodeArea(SessionRecord& record, JSValueConst bindings);

// The exit status that a program on the standard streams asked for through
// process.exitCode; 0 when it set none.
int requestedExitStatus();

// The parts of the natives object, one per area.
void bindProcess(JSContext* ctx, JSValueConst natives);
void bindProcessHooks(JSContext* ctx, JSValueConst natives);
void bindBuffer(JSContext* ctx, JSValueConst natives);
void bindFs(JSContext* ctx, JSValueConst natives);
void bindFsWatch(JSContext* ctx, JSValueConst natives);
void bindCrypto(JSContext* ctx, JSValueConst natives);
void bindZlib(JSContext* ctx, JSValueConst natives);
void bindBrotli(JSContext* ctx, JSValueConst natives);
void bindChildProcess(JSContext* ctx, JSValueConst natives);
void bindChildProcessStreams(JSContext* ctx, JSValueConst natives);
void bindIpcChannel(JSContext* ctx, JSValueConst natives);

// Throws Node's error for a failed system call: "ENOENT: no such file or
// directory, open 'path'" with errno (negative), code, syscall and, when
// given, path and dest. Returns JS_EXCEPTION.
JSValue throwSystemError(JSContext* ctx, int error, const char* syscall,
                         const std::string* path = nullptr, const std::string* dest = nullptr);

// Throws an Error with message, errno and code (a compression library's failure).
// Returns JS_EXCEPTION.
JSValue throwCodedError(JSContext* ctx, const char* message, int errorNumber, const char* code);

// The bytes of an ArrayBuffer view (a Buffer, any typed array, a DataView),
// or nothing with a TypeError pending.
std::optional<std::span<uint8_t>> viewBytes(JSContext* ctx, JSValueConst value);

// The integer value of value clamped to [min, max]; false with the
// exception pending when the conversion throws.
bool toClampedInt(JSContext* ctx, int64_t& out, JSValueConst value, int64_t min, int64_t max);

// The string conversions of the elements of an array (a pending exception
// when one throws).
std::vector<std::string> stringList(JSContext* ctx, JSValueConst array);

// Pointers to the texts of items followed by a null pointer: an argv or envp.
std::vector<char*> nullTerminated(std::vector<std::string>& items);

// A new Uint8Array holding a copy of bytes.
JSValue newUint8Array(JSContext* ctx, std::string_view bytes);

}  // namespace qv::node
