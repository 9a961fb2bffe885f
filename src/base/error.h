// Error values: a message plus an optional wrapped cause.
//
// Operations return Result<T> (std::expected<T, Error>); nothing throws across
// an operation boundary. An error's message() is its full text, causes
// included where the pattern printed them. Sentinel errors are recognised by
// identity through the whole chain of causes with Is().
//
// Errorf uses printf-style patterns: %s, %d and %v print a value, %w prints an
// Error and records it as the cause, %% is a literal percent sign.
//
// Thread safety: Error is an immutable value; copies share their nodes and may
// be used from any thread.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/args.h>
#include <fmt/format.h>

namespace pickwell {

class Error {
 public:
  // An error with a message and no cause.
  explicit Error(std::string message);
  // An error with a message that wraps `cause`.
  Error(std::string message, Error cause);

  // A distinct error recognised by identity (compare with Is).
  static Error Sentinel(std::string message) { return Error(std::move(message)); }

  const std::string& message() const { return node_->message; }
  // The wrapped cause, or nullptr.
  const Error* cause() const { return node_->cause ? &*node_->cause : nullptr; }
  // True when this error or any cause in its chain is `target` itself.
  bool Is(const Error& target) const;

 private:
  struct Node {
    std::string message;
    std::unique_ptr<Error> cause;
  };
  std::shared_ptr<const Node> node_;
};

template <typename T>
using Result = std::expected<T, Error>;

// An unexpected value, for `return Fail(...)` in functions returning Result.
inline std::unexpected<Error> Fail(Error error) {
  return std::unexpected<Error>(std::move(error));
}
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}

namespace detail {

// One argument of Errorf after conversion for fmt.
struct ErrorfArg {
  std::string text;  // used when the argument is a string-like value or an Error
  const Error* error = nullptr;
};

// Rewrites the printf-style pattern into an fmt pattern; returns the index of
// the %w argument, or -1.
std::string TranslatePattern(std::string_view pattern, int* wrapIndex);

template <typename Arg>
void PushArg(fmt::dynamic_format_arg_store<fmt::format_context>& store, const Arg& arg,
             const Error** errors, int index) {
  using D = std::decay_t<Arg>;
  if constexpr (std::is_same_v<D, Error>) {
    store.push_back(arg.message());
    errors[index] = &arg;
  } else if constexpr (std::is_same_v<D, bool>) {
    store.push_back(arg ? "true" : "false");
  } else {
    store.push_back(arg);
  }
}

}  // namespace detail

// Builds an error from a printf-style pattern; an Error given for %w becomes
// the cause.
template <typename... Args>
Error Errorf(std::string_view pattern, const Args&... args) {
  int wrapIndex = -1;
  std::string fmtPattern = detail::TranslatePattern(pattern, &wrapIndex);
  fmt::dynamic_format_arg_store<fmt::format_context> store;
  const Error* errors[sizeof...(Args) + 1] = {};
  int index = 0;
  (detail::PushArg(store, args, errors, index++), ...);
  std::string message = fmt::vformat(fmtPattern, store);
  if (wrapIndex >= 0 && wrapIndex < static_cast<int>(sizeof...(Args)) && errors[wrapIndex]) {
    return Error(std::move(message), *errors[wrapIndex]);
  }
  return Error(std::move(message));
}

// Formats a printf-style pattern (%s, %d, %v, %%) into a string.
template <typename... Args>
std::string Sprintf(std::string_view pattern, const Args&... args) {
  return Errorf(pattern, args...).message();
}

}  // namespace pickwell
