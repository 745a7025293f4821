// The engine object of a script's request, made on the engine thread.
#pragma once

#include <quickjs.h>

#include "engine/atom.h"
#include "http/request.h"

namespace qv {

// Makes the engine objects of requests, with the names of their five members
// made into atoms once. Lives on the engine thread and must be destroyed
// before the context is freed.
class RequestObjectMaker {
 public:
  explicit RequestObjectMaker(JSContext* ctx);

  // A new plain object with the members body, headers, method, path and
  // query, in that order; headers and query map each name to an array of its
  // texts. The same object that JSON.parse would make of the request as JSON
  // text. JS_EXCEPTION when the engine runs out of memory.
  JSValue make(const ScriptRequest& request);

 private:
  JSContext* ctx_;
  JsAtom body_, headers_, method_, path_, query_;
};

}  // namespace qv
