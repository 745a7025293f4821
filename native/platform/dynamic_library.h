// Shared libraries opened on first use. Most commands never download anything
// or compute a digest, and loading libcurl and libcrypto with their own
// dependencies at every start would cost more than running a small script.
#pragma once

#include <memory>
#include <string>

#include "base/error.h"

namespace qv {

class DynamicLibrary {
 public:
  // Opens the library by its soname, e.g. "libcurl.so.4".
  static Result<std::unique_ptr<DynamicLibrary>> open(const std::string& soname);

  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  // Looks up a function; the pointer's type comes from the library's header.
  template <class Function>
  MaybeError resolve(const char* name, Function*& function) const {
    void* address = lookup(name);
    if (!address) return missingSymbol(name);
    function = reinterpret_cast<Function*>(address);
    return std::nullopt;
  }

 private:
  DynamicLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
  void* lookup(const char* name) const;
  Error missingSymbol(const char* name) const;

  void* handle_;
  std::string soname_;
};

// A library's function table, filled once when the library is first needed.
// `fill` resolves every function and may initialise the library.
template <class Api>
class LoadedApi {
 public:
  using Fill = MaybeError (*)(const DynamicLibrary& library, Api& api);

  LoadedApi(const std::string& soname, Fill fill) {
    auto library = DynamicLibrary::open(soname);
    if (!library) {
      error_ = library.error();
    } else if ((error_ = fill(**library, api_)), !error_) {
      library_ = std::move(*library);
    }
  }

  Result<const Api*> get() const {
    if (error_) return *error_;
    return &api_;
  }

 private:
  std::unique_ptr<DynamicLibrary> library_;
  Api api_{};
  MaybeError error_;
};

}  // namespace qv
