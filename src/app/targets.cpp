// Desktop: the state snapshot, the log and the target list.
#include <unordered_set>
#include <utility>

#include "app/desktop.h"
#include "app/messages.h"

namespace pickwell {

namespace {

constexpr size_t kMaxLogEntries = 100;

}  // namespace

void Desktop::addLog(const std::string& message) {
  MutexLock lock(mu);
  logLocked(message);
}

void Desktop::logLocked(const std::string& message) {
  state.logs.push_back(Entry{FormatTimeOfDay(clock_.Now()), message});
  if (state.logs.size() > kMaxLogEntries) {
    state.logs.erase(state.logs.begin(), state.logs.end() - kMaxLogEntries);
  }
}

State Desktop::GetState() {
  MutexLock lock(mu);
  return state;
}

Result<void> Desktop::RemoveTarget(const std::string& id) {
  MutexLock lock(mu);
  if (state.running) return Fail(message::kPauseFirst);
  std::vector<Target> kept;
  kept.reserve(state.items.size());
  for (const Target& target : state.items) {
    if (target.id != id) kept.push_back(target);
  }
  std::swap(state.items, kept);
  if (auto saved = saveLocked(); !saved) {
    state.items = std::move(kept);
    return saved;
  }
  return {};
}

Result<void> Desktop::ClearTargets() {
  MutexLock lock(mu);
  if (state.running) return Fail(message::kPauseFirst);
  std::vector<Target> previous = std::exchange(state.items, {});
  if (auto saved = saveLocked(); !saved) {
    state.items = std::move(previous);
    return saved;
  }
  return {};
}

}  // namespace pickwell
