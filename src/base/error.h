// Error values: a message plus an optional wrapped cause.
//
// Operations return Result<T> (std::expected<T, Error>); nothing throws across
// an operation boundary. An error's message() is its full text, causes
// included where the pattern printed them. Sentinel errors are recognised by
// identity through the whole chain of causes with Is().
//
// Errorf and Sprintf (and Logf in base/log.h) take printf-style patterns:
// %s and %v print any value, %d an integer (%0Nd: at least N digits, zeros in
// front), %w an Error that also becomes the cause (at most one per pattern),
// %% a literal percent sign. The pattern must be a constant and is checked
// against the arguments when compiling: a missing or extra argument, an
// unknown verb or %w on something other than an Error does not compile, so
// formatting never fails at run time.
//
// Thread safety: Error is an immutable value; copies share their nodes and may
// be used from any thread.
#pragma once

#include <concepts>
#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// What a verb may print.
enum class ArgKind { kValue, kInteger, kError };

template <typename T>
consteval ArgKind KindOf() {
  if constexpr (std::is_same_v<T, Error>) {
    return ArgKind::kError;
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                       !std::is_same_v<T, char>) {
    return ArgKind::kInteger;
  } else {
    return ArgKind::kValue;
  }
}

// One verb of a pattern: the letter and, for %0Nd, the digit count N.
struct Verb {
  char letter = 0;
  int width = 0;
};

// Reads the verb after the '%' at pattern[at] and sets *next past it; an
// unknown verb comes back with letter 0.
constexpr Verb ReadVerb(std::string_view pattern, size_t at, size_t* next) {
  std::string_view rest = pattern.substr(at + 1);
  if (rest.size() >= 3 && rest[0] == '0' && rest[1] >= '1' && rest[1] <= '9' && rest[2] == 'd') {
    *next = at + 4;
    return Verb{'d', rest[1] - '0'};
  }
  *next = at + 2;
  if (rest.empty()) return Verb{};
  char c = rest[0];
  if (c == 's' || c == 'd' || c == 'v' || c == 'w' || c == '%') return Verb{c, 0};
  return Verb{};
}

// Reached only while a pattern is checked at compile time: calling it stops
// the compilation, at the line that says what is wrong with the pattern.
void InvalidPattern(const char* reason);

// Checks `pattern` against the kinds of its arguments; returns the index of
// the %w argument, or -1.
consteval int CheckPattern(std::string_view pattern, std::span<const ArgKind> args) {
  size_t used = 0;
  int wrapIndex = -1;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '%') {
      ++i;
      continue;
    }
    Verb verb = ReadVerb(pattern, i, &i);
    if (verb.letter == 0) InvalidPattern("unknown verb: use %s, %d, %0Nd, %v, %w or %%");
    if (verb.letter == '%') continue;
    if (used == args.size()) InvalidPattern("more verbs than arguments");
    ArgKind kind = args[used];
    if (verb.letter == 'd' && kind != ArgKind::kInteger) InvalidPattern("%d takes an integer");
    if (verb.letter == 'w') {
      if (kind != ArgKind::kError) InvalidPattern("%w takes an Error");
      if (wrapIndex >= 0) InvalidPattern("more than one %w");
      wrapIndex = static_cast<int>(used);
    }
    ++used;
  }
  if (used != args.size()) InvalidPattern("more arguments than verbs");
  return wrapIndex;
}

// Fills the pattern's verbs with the arguments' texts (already checked).
std::string Render(std::string_view pattern, std::span<const std::string> args);

template <typename T>
std::string ArgText(const T& arg) {
  if constexpr (std::is_same_v<T, Error>) {
    return arg.message();
  } else if constexpr (std::is_same_v<T, bool>) {
    return arg ? "true" : "false";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(arg));
  } else {
    return fmt::format("{}", arg);
  }
}

template <typename T>
const Error* AsError(const T& arg) {
  if constexpr (std::is_same_v<T, Error>) {
    return &arg;
  } else {
    return nullptr;
  }
}

}  // namespace detail

// A printf-style pattern checked against the argument types Args when
// compiling (the way fmt::format_string checks fmt's own patterns).
template <typename... Args>
class FormatPattern {
 public:
  template <typename S>
  requires std::convertible_to<const S&, std::string_view>
  consteval FormatPattern(const S& pattern) : text_(pattern) {
    constexpr detail::ArgKind kinds[] = {detail::KindOf<Args>()..., detail::ArgKind::kValue};
    wrapIndex_ = detail::CheckPattern(text_, std::span(kinds, sizeof...(Args)));
  }

  std::string_view text() const { return text_; }
  // Index of the argument printed by %w, or -1.
  int wrapIndex() const { return wrapIndex_; }

 private:
  std::string_view text_;
  int wrapIndex_ = -1;
};

// The pattern type for arguments `Args` (not deduced from the pattern).
template <typename... Args>
using Pattern = FormatPattern<std::type_identity_t<Args>...>;

// Formats a printf-style pattern into a string.
template <typename... Args>
std::string Sprintf(Pattern<Args...> pattern, const Args&... args) {
  const std::string texts[] = {detail::ArgText(args)..., std::string()};
  return detail::Render(pattern.text(), std::span(texts, sizeof...(Args)));
}

// Builds an error from a printf-style pattern; the Error given for %w becomes
// the cause.
template <typename... Args>
Error Errorf(Pattern<Args...> pattern, const Args&... args) {
  std::string message = Sprintf<Args...>(pattern, args...);
  const Error* errors[] = {detail::AsError(args)..., nullptr};
  if (pattern.wrapIndex() >= 0) return Error(std::move(message), *errors[pattern.wrapIndex()]);
  return Error(std::move(message));
}

}  // namespace pickwell
