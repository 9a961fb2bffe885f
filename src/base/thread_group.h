// ThreadGroup: threads that must not outlive their owner.
//
// An object that starts threads touching itself (a loop, a background push)
// keeps them in a group and calls JoinAll before it goes away, so no thread
// is left running on a destroyed object or on objects torn down at exit.
// Threads that have finished are joined (reaped) whenever a new one starts,
// so a long-lived group holds only the threads still running.
//
// Thread safety: Spawn may be called from any thread, also from a thread of
// the group; JoinAll must not be called from a thread of the group.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "base/thread_annotations.h"

namespace pickwell {

class ThreadGroup {
 public:
  ThreadGroup() = default;
  // Joins whatever still runs.
  ~ThreadGroup();
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Runs `work` on a new thread of the group.
  void Spawn(std::function<void()> work) EXCLUDES(mu_);
  // Waits for every thread of the group, including threads that the joined
  // ones start while it waits. The caller makes them end (e.g. by cancelling
  // their context).
  void JoinAll() EXCLUDES(mu_);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  // State below is guarded by mu_.
  Mutex mu_;
  std::list<Worker> workers_ GUARDED_BY(mu_);
};

}  // namespace pickwell
