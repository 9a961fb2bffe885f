/*
 * Runs each piece of work on its own thread and keeps the threads in a list guarded by mu_. Each
 * thread sets a shared flag when its work returns, so Spawn can join and drop it later.
 */
#include "base/thread_group.h"

#include <utility>

namespace pickwell {

ThreadGroup::~ThreadGroup() {
  JoinAll();
}

void ThreadGroup::Spawn(std::function<void()> work) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  MutexLock lock(mu_);
  // A thread whose work has returned only has to leave; joining it is quick.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  workers_.push_back(Worker{std::thread([work = std::move(work), finished] {
                              work();
                              finished->store(true);
                            }),
                            finished});
}

void ThreadGroup::JoinAll() {
  for (;;) {
    std::list<Worker> running;
    {
      MutexLock lock(mu_);
      // The list is swapped out under the lock and joined outside it, so running work can still
      // call Spawn. The loop then collects any threads added meanwhile.
      running.swap(workers_);
    }
    if (running.empty()) return;
    for (Worker& worker : running) worker.thread.join();
  }
}

}  // namespace pickwell
