// The error value and results: errors are values, never exceptions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

// An error is a value: a text, optionally the error it wraps, and for system
// failures the errno that caused it. Wrapping keeps the cause reachable so a
// caller can still ask, for example, whether a file was missing.
class Error {
 public:
  explicit Error(std::string text, int sys_errno = 0) : text_(std::move(text)), errno_(sys_errno) {}

  // "%s: %w" — the context, a colon, a blank and the cause's text.
  static Error wrap(std::string_view context, Error cause);
  // An error with a text of its own that still wraps cause, for formats that
  // put the cause's text somewhere else than after a context ("%w; ...").
  static Error withCause(std::string text, Error cause);
  // Several independent failures, one per line, in the order given.
  static Error join(const std::vector<Error>& errors);

  const std::string& text() const { return text_; }
  const Error* cause() const { return cause_.get(); }
  // The errno of the innermost system error in the chain, 0 when there is none.
  int sysErrno() const;
  bool isNotExist() const;

 private:
  std::string text_;
  int errno_ = 0;
  std::shared_ptr<const Error> cause_;
};

// The line that reports a command's error on standard error: "qv: " and the
// error's text.
std::string failureLine(const Error& error);

// The outcome of an operation that returns nothing: no value means success.
using MaybeError = std::optional<Error>;

// The outcome of an operation that returns a value or fails with an error.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace qv
