// Engine objects that own a native value of type T (a libcrypto or zlib
// context): the value is deleted when the engine collects the object.
#pragma once

#include <quickjs.h>

#include <memory>

namespace qv::node {

// A class id that no other class of any runtime has: the engine numbers
// classes per runtime, so the ids of owned objects are numbered process-wide
// past the engine's own classes.
JSClassID newOwnedClassId(JSRuntime* rt);

template <class T>
class OwnedObject {
 public:
  // A new engine object of the class named name that owns value.
  static JSValue wrap(JSContext* ctx, const char* name, std::unique_ptr<T> value) {
    JSRuntime* rt = JS_GetRuntime(ctx);
    JSClassID id = classId(rt);
    if (!JS_IsRegisteredClass(rt, id)) {
      JSClassDef definition{};
      definition.class_name = name;
      definition.finalizer = finalize;
      if (JS_NewClass(rt, id, &definition) < 0) return JS_EXCEPTION;
    }
    JSValue object = JS_NewObjectClass(ctx, static_cast<int>(id));
    if (JS_IsException(object)) return object;
    JS_SetOpaque(object, value.release());
    return object;
  }

  // The value that object owns, or null with a TypeError pending.
  static T* unwrap(JSContext* ctx, JSValueConst object) {
    return static_cast<T*>(JS_GetOpaque2(ctx, object, classId(JS_GetRuntime(ctx))));
  }

 private:
  // One class id for every runtime, registered in each under that number.
  static JSClassID classId(JSRuntime* rt) {
    static const JSClassID id = newOwnedClassId(rt);
    return id;
  }
  static void finalize(JSRuntime* rt, JSValue object) {
    delete static_cast<T*>(JS_GetOpaque(object, classId(rt)));
  }
};

}  // namespace qv::node
