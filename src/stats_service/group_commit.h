// Group commit: many threads add finds one at a time, and the store sees them
// in batches, one transaction each.
//
// A commit costs about the same for one find as for a hundred (SQLite writes
// its pages to the log once per transaction, PostgreSQL flushes its log once),
// so under a burst of uploads the finds that arrive while a commit is under way
// wait for it and then go together in the next one. The first waiting thread
// commits for all of them; no thread of its own, no timer: a lone upload is
// committed at once.
//
// Thread safety: Add may be called from any thread at the same time.
#pragma once

#include <condition_variable>
#include <deque>

#include "base/thread_annotations.h"
#include "stats_service/store.h"

namespace pickwell::stats_service {

class GroupCommit {
 public:
  // `store` must outlive this.
  explicit GroupCommit(ObservationStore& store) : store_(store) {}
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // Stores the find as ObservationStore::AddAll would, in a transaction it may
  // share with finds added by other threads at the same time. A failed
  // transaction fails every find in it.
  Result<AddOutcome> Add(const Observation& observation);

 private:
  struct Waiter;

  // Enough to take a burst in a few commits, small enough that one commit
  // keeps no upload waiting long.
  static constexpr size_t kMaxBatch = 256;

  ObservationStore& store_;

  // State below is guarded by mu_.
  Mutex mu_;
  std::deque<Waiter*> queue_ GUARDED_BY(mu_);  // the front one commits
};

}  // namespace pickwell::stats_service
