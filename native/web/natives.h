// The host functions behind the web globals (URL, TextEncoder/TextDecoder,
// crypto, ...). They are gathered in one object that only the globals' own
// scripts receive, built the first time a script needs it, so a session that
// never touches a web global pays nothing for them.
#pragma once

#include <quickjs.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"

namespace qv {

class SessionRecord;
class Timers;

namespace web {

// The session's set-up hook of the web globals: installs loadGlobal(name),
// webNatives() and defineLazyGlobals(load) on the bindings object.
MaybeError installWebArea(SessionRecord& record, JSValueConst bindings);

// A new object holding every web host function.
JSValue newNatives(JSContext* ctx, Timers& timers);

// Evaluates the embedded script of the web global group `name` (e.g. "url")
// and returns its value: a function (natives, load) → the group's exports.
JSValue loadGlobalScript(JSContext* ctx, std::string_view name);

// The bytes of a Uint8Array (possibly none), or nothing with the exception
// pending when value is not a usable Uint8Array.
std::optional<std::span<uint8_t>> uint8ArrayBytes(JSContext* ctx, JSValueConst value);

// The parts of newNatives, one per area.
void bindUrl(JSContext* ctx, JSValueConst natives);
void bindTextCodec(JSContext* ctx, JSValueConst natives);
void bindCrypto(JSContext* ctx, JSValueConst natives);
void bindFetch(JSContext* ctx, JSValueConst natives);
void bindClone(JSContext* ctx, JSValueConst natives);
void bindCompression(JSContext* ctx, JSValueConst natives);

}  // namespace web
}  // namespace qv
