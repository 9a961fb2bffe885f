/*
 * Implements cancellation scopes as a shared State that holds a once-set error, a condition
 * variable for waiters and a list of callbacks keyed by id. Ending a State runs its callbacks
 * once, outside its lock. WithCancel links a child by registering such a callback on the parent,
 * and WithTimeout adds a clock timer that ends the child. Every query locks the State's mutex, so
 * handles may be copied and used across threads.
 */
#include "base/context.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/clock.h"

namespace pickwell {

const Error ErrCanceled = Error::Sentinel("context canceled");
const Error ErrDeadlineExceeded = Error::Sentinel("context deadline exceeded");

struct Context::State {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<Error> err;  // set once, when the context ends
  uint64_t nextId = 1;
  std::vector<std::pair<uint64_t, std::function<void()>>> callbacks;

  void End(const Error& why) {
    std::vector<std::pair<uint64_t, std::function<void()>>> toRun;
    {
      std::lock_guard<std::mutex> lock(mu);
      // A second End keeps the first reason, so a timeout after a cancel still reports
      // ErrCanceled.
      if (err) return;
      err = why;
      toRun.swap(callbacks);
    }
    cv.notify_all();
    // Callbacks run after the lock is released, so they may call Done, Err or OnDone on this
    // context without deadlocking.
    for (auto& [id, fn] : toRun) fn();
  }
};

Context Context::Background() {
  static const Context background(std::make_shared<State>());
  return background;
}

std::pair<Context, CancelFunc> Context::WithCancel(const Context& parent) {
  auto state = std::make_shared<State>();
  std::weak_ptr<State> weak = state;
  std::weak_ptr<State> parentWeak = parent.state_;
  // Both pointers are weak, so the parent's callback list does not keep the child alive. If the
  // parent has already ended, OnDone runs this at once and returns id 0.
  uint64_t id = parent.OnDone([weak, parentWeak] {
    auto child = weak.lock();
    auto parentState = parentWeak.lock();
    if (!child || !parentState) return;
    std::optional<Error> why;
    {
      std::lock_guard<std::mutex> lock(parentState->mu);
      why = parentState->err;
    }
    // The child takes the parent's reason, so a parent's deadline shows as ErrDeadlineExceeded in
    // the child.
    child->End(why ? *why : ErrCanceled);
  });
  Context child(state);
  CancelFunc cancel = [state, parent, id] {
    state->End(ErrCanceled);
    // Unlinking keeps a long-lived parent from collecting callbacks of finished children. Id 0
    // matches nothing, because ids start at 1.
    parent.RemoveOnDone(id);
  };
  return {child, cancel};
}

std::pair<Context, CancelFunc> Context::WithTimeout(const Context& parent,
                                                    std::chrono::nanoseconds timeout,
                                                    Clock& clock) {
  auto [child, cancel] = WithCancel(parent);
  // The timer is dropped as soon as the context ends some other way.
  std::weak_ptr<State> state = child.state_;
  clock.AfterFunc(child, timeout, [state] {
    if (auto alive = state.lock()) alive->End(ErrDeadlineExceeded);
  });
  return {child, cancel};
}

bool Context::Done() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->err.has_value();
}

std::optional<Error> Context::Err() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->err;
}

uint64_t Context::OnDone(std::function<void()> fn) const {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (!state_->err) {
      uint64_t id = state_->nextId++;
      state_->callbacks.emplace_back(id, std::move(fn));
      return id;
    }
  }
  fn();
  return 0;
}

void Context::RemoveOnDone(uint64_t id) const {
  std::lock_guard<std::mutex> lock(state_->mu);
  auto& callbacks = state_->callbacks;
  for (auto it = callbacks.begin(); it != callbacks.end(); ++it) {
    if (it->first == id) {
      callbacks.erase(it);
      return;
    }
  }
}

bool Context::WaitUntil(SteadyTime until) const {
  std::unique_lock<std::mutex> lock(state_->mu);
  // The predicate's value is returned, so the result is true when the context ended, even if the
  // deadline also passed.
  return state_->cv.wait_until(lock, until, [&] { return state_->err.has_value(); });
}

}  // namespace pickwell
