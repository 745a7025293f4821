// An engine atom owned for the lifetime of an object on the engine thread.
#pragma once

#include <quickjs.h>

namespace qv {

// Interns name once and frees it on destruction; must be destroyed before
// its context is freed.
class JsAtom {
 public:
  JsAtom(JSContext* ctx, const char* name) : ctx_(ctx), atom_(JS_NewAtom(ctx, name)) {}
  JsAtom(const JsAtom&) = delete;
  JsAtom& operator=(const JsAtom&) = delete;
  ~JsAtom() { JS_FreeAtom(ctx_, atom_); }

  JSAtom get() const { return atom_; }

 private:
  JSContext* ctx_;
  JSAtom atom_;
};

}  // namespace qv
