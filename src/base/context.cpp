#include "base/context.h"

#include <vector>

#include "base/clock.h"
#include "base/thread_annotations.h"

namespace pickwell {

const Error ErrCanceled = Error::Sentinel("context canceled");
const Error ErrDeadlineExceeded = Error::Sentinel("context deadline exceeded");

struct Context::State {
  CondVar ended;

  // State below is guarded by mu.
  Mutex mu;
  std::optional<Error> err GUARDED_BY(mu);  // set once, when the context ends
  uint64_t nextId GUARDED_BY(mu) = 1;
  std::vector<std::pair<uint64_t, std::function<void()>>> callbacks GUARDED_BY(mu);

  void End(const Error& why) {
    std::vector<std::pair<uint64_t, std::function<void()>>> toRun;
    {
      MutexLock lock(mu);
      if (err) return;
      err = why;
      toRun.swap(callbacks);
    }
    ended.NotifyAll();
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
  uint64_t id = parent.OnDone([weak, parentWeak] {
    auto child = weak.lock();
    auto parentState = parentWeak.lock();
    if (!child || !parentState) return;
    std::optional<Error> why;
    {
      MutexLock lock(parentState->mu);
      why = parentState->err;
    }
    child->End(why ? *why : ErrCanceled);
  });
  Context child(state);
  CancelFunc cancel = [state, parent, id] {
    state->End(ErrCanceled);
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
  MutexLock lock(state_->mu);
  return state_->err.has_value();
}

std::optional<Error> Context::Err() const {
  MutexLock lock(state_->mu);
  return state_->err;
}

uint64_t Context::OnDone(std::function<void()> fn) const {
  {
    MutexLock lock(state_->mu);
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
  MutexLock lock(state_->mu);
  auto& callbacks = state_->callbacks;
  for (auto it = callbacks.begin(); it != callbacks.end(); ++it) {
    if (it->first == id) {
      callbacks.erase(it);
      return;
    }
  }
}

bool Context::WaitUntil(SteadyTime until) const {
  MutexLock lock(state_->mu);
  while (!state_->err && state_->ended.WaitUntil(state_->mu, until)) {
  }
  return state_->err.has_value();
}

}  // namespace pickwell
