// Dispatcher: the bridge between the page and Desktop's bound operations.
//
// A call names an operation and carries its arguments as a JSON array; the
// outcome is the operation's result as JSON, its failure text, or one of two
// refusals (bad arguments, unknown operation). Both shells — the window and
// browser mode — publish exactly the registered operations to the page, so
// only operations registered here are reachable; lifecycle hooks and internal
// steps never are.
//
// Calls wait at a gate until Open() is called, which the shells do once
// Desktop::startup has finished, so no operation runs before the settings are
// loaded.
//
// Thread safety: register everything before the first call; after that Call,
// Names and Open may be used from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/json_writer.h"
#include "base/thread_annotations.h"

namespace pickwell {

struct CallOutcome {
  enum class Kind {
    kResult,        // `result` holds the answer (null for operations without one)
    kFailure,       // the operation failed; `text` is its message
    kBadArguments,  // arguments missing, extra, of the wrong type or not JSON; `text` says which
    kUnknown,       // no operation of that name is offered to the page
  };
  Kind kind = Kind::kResult;
  OrderedJson result;
  std::string text;
  // The result already written as JSON text, by operations whose answer is
  // large and read often (the state); `result` is then unused. Call turns it
  // into `result`; the shells send it as it is (CallForAnswer).
  std::string resultJson;

  static CallOutcome Result(OrderedJson value) { return {Kind::kResult, std::move(value), {}, {}}; }
  static CallOutcome ResultJson(std::string json) {
    return {Kind::kResult, nullptr, {}, std::move(json)};
  }
  static CallOutcome Failure(std::string message) {
    return {Kind::kFailure, {}, std::move(message), {}};
  }
  static CallOutcome BadArguments(std::string why) {
    return {Kind::kBadArguments, {}, std::move(why), {}};
  }
};

namespace bridge_detail {

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<std::expected<T, Error>> : std::true_type {
  using Value = T;
};

// Values with a WriteJson of their own are written as text, without a tree.
template <typename T>
concept WritesJson = requires(JsonWriter& w, const T& value) {
  WriteJson(w, value);
};

template <typename T>
CallOutcome EncodeResult(const T& value) {
  if constexpr (WritesJson<T>) {
    std::string json;
    JsonWriter w(json);
    WriteJson(w, value);
    return CallOutcome::ResultJson(std::move(json));
  } else {
    return CallOutcome::Result(EncodeValue(value));
  }
}

// Turns an operation's return value into a call outcome; a failed Result
// becomes its message text.
template <typename R>
CallOutcome Encode(const R& returned) {
  if constexpr (IsResult<R>::value) {
    if (!returned) return CallOutcome::Failure(returned.error().message());
    if constexpr (std::is_void_v<typename IsResult<R>::Value>) {
      return CallOutcome::Result(nullptr);
    } else {
      return EncodeResult(*returned);
    }
  } else {
    return EncodeResult(returned);
  }
}

// Decodes every element of the argument array into its parameter type,
// stopping at the first value of the wrong JSON type.
template <typename... T, size_t... I>
Result<std::tuple<T...>> DecodeArguments(const Json& args, std::index_sequence<I...>) {
  std::tuple<T...> out;
  Result<void> status;
  ((status = status ? DecodeValue(args[I], std::get<I>(out), "argument " + std::to_string(I + 1))
                    : status),
   ...);
  if (!status) return Fail(status.error());
  return out;
}

}  // namespace bridge_detail

class Dispatcher {
 public:
  // An operation receives the decoded JSON array of its arguments.
  using Operation = std::function<CallOutcome(const Json& args)>;

  // Offers `operation` to the page under `name`.
  void Register(std::string name, Operation operation);

  // Offers `method` of `object` under `name`, decoding each argument from the
  // JSON array (texts, lists of texts, maps of texts, booleans, integers) and
  // encoding the result (records through ToJson; nothing → null; a failed
  // Result → its message).
  template <typename Object, typename R, typename... Args>
  void Bind(std::string name, Object& object, R (Object::*method)(Args...)) {
    Register(std::move(name), [&object, method](const Json& args) -> CallOutcome {
      if (args.size() != sizeof...(Args)) {
        return CallOutcome::BadArguments(
            Sprintf("expected %d arguments, got %d", sizeof...(Args), args.size()));
      }
      auto decoded = bridge_detail::DecodeArguments<std::decay_t<Args>...>(
          args, std::index_sequence_for<Args...>());
      if (!decoded) return CallOutcome::BadArguments(decoded.error().message());
      auto invoke = [&](auto&... values) { return (object.*method)(values...); };
      if constexpr (std::is_void_v<R>) {
        std::apply(invoke, *decoded);
        return CallOutcome::Result(nullptr);
      } else {
        return bridge_detail::Encode(std::apply(invoke, *decoded));
      }
    });
  }

  // Lets calls through; until then Call waits.
  void Open();
  // Blocks (in real time, up to `timeout`) until at least `count` calls wait
  // at the closed gate; true when they do.
  bool AwaitWaitingCalls(size_t count, std::chrono::milliseconds timeout);

  // Runs operation `name` with `argsJson`, a JSON array ("" counts as []);
  // the result is always in `result`.
  CallOutcome Call(std::string_view name, std::string_view argsJson);
  // The same, leaving a result written as text in `resultJson`: for the
  // shells, which pass it on through AnswerJson.
  CallOutcome CallForAnswer(std::string_view name, std::string_view argsJson);

  // The registered names, sorted.
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Operation, std::less<>> operations_;  // fixed after registration
  CondVar gateChanged_;  // the gate opened, or a call came to wait at it

  // State below is guarded by gateMu_.
  Mutex gateMu_;
  bool open_ GUARDED_BY(gateMu_) = false;
  size_t waiting_ GUARDED_BY(gateMu_) = 0;  // calls waiting at the closed gate
};

// The page's answer to a call that ran (a result or a failure):
// {"result":...} or {"error":"..."}, compact.
std::string AnswerJson(const CallOutcome& outcome);

}  // namespace pickwell
