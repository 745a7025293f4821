/*
 * Wraps dlopen, dlsym and dlclose. Destroying the object closes its handle, so functions resolved
 * from it must not be called afterwards.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace qv {

Result<std::unique_ptr<DynamicLibrary>> DynamicLibrary::open(const std::string& soname) {
  // RTLD_NOW reports unresolved functions here rather than at their first call; RTLD_LOCAL keeps
  // the library's symbols from libraries loaded later.
  void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Error("load " + soname + ": " + ::dlerror());
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, soname));
}

DynamicLibrary::~DynamicLibrary() { ::dlclose(handle_); }

void* DynamicLibrary::lookup(const char* name) const { return ::dlsym(handle_, name); }

Error DynamicLibrary::missingSymbol(const char* name) const {
  return Error("load " + soname_ + ": missing symbol " + name);
}

}  // namespace qv
