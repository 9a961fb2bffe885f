#include "stats_service/group_commit.h"

#include <algorithm>
#include <vector>

namespace pickwell::stats_service {

struct GroupCommit::Waiter {
  explicit Waiter(const Observation& o) : observation(o) {}
  const Observation& observation;
  CondVar wake;
  bool done = false;
  Result<AddOutcome> result = AddOutcome::kDuplicate;
};

Result<AddOutcome> GroupCommit::Add(const Observation& observation) {
  Waiter self(observation);
  MutexLock lock(mu_);
  queue_.push_back(&self);
  while (!self.done && queue_.front() != &self) self.wake.Wait(mu_);
  if (self.done) return self.result;

  // First in line: commit the finds waiting now, own one first.
  std::vector<Waiter*> batch(queue_.begin(), queue_.begin() + std::min(queue_.size(), kMaxBatch));
  std::vector<Observation> observations;
  observations.reserve(batch.size());
  for (const Waiter* waiter : batch) observations.push_back(waiter->observation);
  // The store is written without mu_, so the next finds can queue meanwhile;
  // only the front waiter touches the batch's entries until it marks them done.
  mu_.unlock();
  auto outcomes = store_.AddAll(observations);
  mu_.lock();

  for (size_t i = 0; i < batch.size(); ++i) {
    Waiter* waiter = batch[i];
    waiter->result = outcomes ? Result<AddOutcome>((*outcomes)[i]) : Fail(outcomes.error());
    waiter->done = true;
    queue_.pop_front();
    if (waiter != &self) waiter->wake.NotifyOne();
  }
  if (!queue_.empty()) queue_.front()->wake.NotifyOne();  // the next one commits
  return self.result;
}

}  // namespace pickwell::stats_service
