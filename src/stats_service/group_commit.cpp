/*
 * Batches finds from concurrent callers into shared store transactions. Each caller queues a
 * Waiter on its own stack and sleeps until another thread fills in its result or it reaches the
 * front; the front thread then commits the batch for everyone.
 */
#include "stats_service/group_commit.h"

#include <algorithm>
#include <vector>

namespace pickwell::stats_service {

struct GroupCommit::Waiter {
  explicit Waiter(const Observation& o) : observation(o) {}
  const Observation& observation;
  std::condition_variable wake;
  bool done = false;
  Result<AddOutcome> result = AddOutcome::kDuplicate;
};

Result<AddOutcome> GroupCommit::Add(const Observation& observation) {
  Waiter self(observation);
  std::unique_lock lock(mu_.native());
  queue_.push_back(&self);
  self.wake.wait(lock, [&] { return self.done || queue_.front() == &self; });
  if (self.done) return self.result;

  // First in line: commit the finds waiting now, own one first.
  std::vector<Waiter*> batch(queue_.begin(), queue_.begin() + std::min(queue_.size(), kMaxBatch));
  // Unlocked during the commit so later finds can queue for the next one; their observations stay
  // valid because their threads block until done.
  lock.unlock();
  std::vector<Observation> observations;
  observations.reserve(batch.size());
  for (const Waiter* waiter : batch) observations.push_back(waiter->observation);
  auto outcomes = store_.AddAll(observations);
  lock.lock();

  for (size_t i = 0; i < batch.size(); ++i) {
    Waiter* waiter = batch[i];
    waiter->result = outcomes ? Result<AddOutcome>((*outcomes)[i]) : Fail(outcomes.error());
    waiter->done = true;
    queue_.pop_front();
    if (waiter != &self) waiter->wake.notify_one();
  }
  if (!queue_.empty()) queue_.front()->wake.notify_one();  // the next one commits
  return self.result;
}

}  // namespace pickwell::stats_service
