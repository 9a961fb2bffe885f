// Context: cancellation that waits and transfers can observe.
//
// A Context is a cheap handle to a shared cancellation scope. A child made
// with WithCancel or WithTimeout ends when its cancel function runs, when its
// deadline passes, or when its parent ends. Ended contexts stay ended; Err()
// then tells why (ErrCanceled or ErrDeadlineExceeded, compare with Is()).
//
// Thread safety: all members may be called from any thread; callbacks run on
// the thread that ends the context, outside the context's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/error.h"

namespace pickwell {

extern const Error ErrCanceled;          // "context canceled"
extern const Error ErrDeadlineExceeded;  // "context deadline exceeded"

class Clock;
class Context;
using CancelFunc = std::function<void()>;

class Context {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;

  // The root context; it never ends.
  static Context Background();
  // A child that ends when the returned function is called or the parent ends.
  static std::pair<Context, CancelFunc> WithCancel(const Context& parent);
  // Like WithCancel, and also ends `timeout` from now as `clock` measures it
  // (borrowed; it must outlive the context or its cancellation).
  static std::pair<Context, CancelFunc> WithTimeout(const Context& parent,
                                                    std::chrono::nanoseconds timeout, Clock& clock);

  bool Done() const;
  // Why the context ended; empty while it has not.
  std::optional<Error> Err() const;

  // Runs `fn` once when the context ends (at once, on this thread, when it has
  // ended already). Returns an id for RemoveOnDone.
  uint64_t OnDone(std::function<void()> fn) const;
  void RemoveOnDone(uint64_t id) const;

  // Blocks until the context ends or `until` passes; true when it ended.
  bool WaitUntil(SteadyTime until) const;

  struct State;

 private:
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace pickwell
