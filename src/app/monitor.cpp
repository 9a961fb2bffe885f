// Desktop: starting and pausing monitoring, and the monitoring loop.
#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "app/desktop.h"

namespace pickwell {

namespace {

using namespace std::chrono_literals;

constexpr auto kRequestGap = 3s;
constexpr auto kRoundWait = 30s;
constexpr const char kEmptyListMessage[] = "请先添加要监控的产品和门店";
constexpr const char kNotReturnedDetail[] = "返回结果未包含所选门店 / SKU";

// The targets of one request: same area, same store.
std::string monitorGroupKey(const Target& target) {
  return target.area.ShortCode + ":" + target.store.StoreNumber;
}

long long WholeSeconds(std::chrono::nanoseconds duration) {
  return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

const char* FailureStatus(PickupFailure::Kind kind) {
  switch (kind) {
    case PickupFailure::Kind::kRestricted:
      return status::kRestricted;
    case PickupFailure::Kind::kBrowserVerification:
      return status::kVerification;
    case PickupFailure::Kind::kFailed:
      break;
  }
  return status::kFailed;
}

// Refusals cool the store down; a plain failure is simply tried next round.
bool CoolsDown(PickupFailure::Kind kind) {
  return kind != PickupFailure::Kind::kFailed;
}

// The cool-down of one store group: not asked before retryAt; backoff is the
// length last applied. The table belongs to one session's loop.
struct storeCooldown {
  SystemTime retryAt;
  std::chrono::nanoseconds backoff{0};
};
using CooldownTable = std::unordered_map<std::string, storeCooldown>;

bool CoolingAt(const CooldownTable& cooldowns, const std::string& key, SystemTime now) {
  auto it = cooldowns.find(key);
  return it != cooldowns.end() && it->second.retryAt > now;
}

// Cools group `key` down after a refusal, longer each time; the new length.
std::chrono::nanoseconds StartCoolDown(CooldownTable& cooldowns, const std::string& key,
                                       SystemTime now) {
  storeCooldown& entry = cooldowns[key];  // a new entry has no previous length
  entry.backoff = StockRetryBackoff(entry.backoff);
  entry.retryAt = now + entry.backoff;
  return entry.backoff;
}

// Targets of one request, keyed by monitorGroupKey; std::map orders the keys
// byte-wise, so an area's groups are together.
using StoreGroups = std::map<std::string, std::vector<const Target*>>;

// One round's view of the session's list, built once per round so that an
// answer costs what it holds, not what the list holds.
struct RoundIndex {
  // Target id → position of the first target with that id (where updates go).
  std::unordered_map<std::string, size_t> positionOfID;
  // Area code → stockResultKey → positions of the targets it answers.
  std::unordered_map<std::string, std::unordered_map<std::string, std::vector<size_t>>>
      positionsOfResult;
};

RoundIndex IndexRound(const std::vector<Target>& targets) {
  RoundIndex index;
  index.positionOfID.reserve(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    const Target& target = targets[i];
    index.positionOfID.try_emplace(target.id, i);
    std::string resultKey = stockResultKey(target.store.StoreNumber, target.product.Code);
    index.positionsOfResult[target.area.ShortCode][resultKey].push_back(i);
  }
  return index;
}

// The targets of the area that an answer settles, in list order, with their
// availability.
std::vector<std::pair<size_t, bool>> SettledByAnswer(const RoundIndex& index,
                                                     const std::string& areaCode,
                                                     const PickupAvailability& answer) {
  std::vector<std::pair<size_t, bool>> settled;
  auto area = index.positionsOfResult.find(areaCode);
  if (area == index.positionsOfResult.end()) return settled;
  for (const auto& [resultKey, available] : answer) {
    auto found = area->second.find(resultKey);
    if (found == area->second.end()) continue;
    for (size_t position : found->second) settled.emplace_back(position, available);
  }
  std::sort(settled.begin(), settled.end());
  return settled;
}

// How long the loop waits after a round, and why.
struct RoundWait {
  std::chrono::nanoseconds length = kRoundWait;
  int cooling = 0;  // groups cooling down at the end of the round
  bool allCooling = false;
};

// 30 s, or, when every group cools down, until the first cool-down ends.
RoundWait PlanRoundWait(const StoreGroups& groups, const CooldownTable& cooldowns, SystemTime now) {
  RoundWait wait;
  std::optional<SystemTime> earliest;
  for (const auto& [key, group] : groups) {
    if (!CoolingAt(cooldowns, key, now)) continue;
    ++wait.cooling;
    SystemTime retryAt = cooldowns.at(key).retryAt;
    if (!earliest || retryAt < *earliest) earliest = retryAt;
  }
  wait.allCooling = wait.cooling > 0 && wait.cooling == static_cast<int>(groups.size());
  if (wait.allCooling) wait.length = std::max(std::chrono::nanoseconds(0), *earliest - now);
  return wait;
}

const char* RoundPhase(const RoundWait& wait) {
  if (wait.allCooling) return phase::kAllCooling;
  if (wait.cooling > 0) return phase::kPartlyCooling;
  return phase::kWaitingNextRound;
}

std::string RoundLogLine(int requests, const RoundWait& wait) {
  if (wait.cooling == 0) {
    return fmt::format("本轮发送 {} 次请求，{} 秒后重试", requests, WholeSeconds(wait.length));
  }
  return fmt::format("本轮发送 {} 次请求，{} 个门店单独冷却，{} 秒后继续", requests, wait.cooling,
                     WholeSeconds(wait.length));
}

}  // namespace

Result<void> Desktop::Start() {
  MutexLock lock(mu);
  if (state.running) return {};
  if (state.items.empty()) return Fail(kEmptyListMessage);
  // The previous session has ended already (paused or stock found); let its
  // context go too.
  if (cancel) cancel();
  auto [monitorCtx, cancelMonitor] = Context::WithCancel(ctx);
  cancel = std::move(cancelMonitor);
  uint64_t session = ++generation;
  state.running = true;
  state.alert.reset();
  state.nextAt = 0;
  state.phase = phase::kQuerying;
  logLocked("开始监控");
  threads_.Spawn([this, monitorCtx, session] { run(monitorCtx, session); });
  return {};
}

void Desktop::Pause() {
  MutexLock lock(mu);
  pauseLocked();
}

void Desktop::pauseLocked() {
  if (cancel) cancel();
  ++generation;
  state.running = false;
  state.nextAt = 0;
  state.phase = phase::kPaused;
  for (Target& target : state.items) {
    if (target.status == status::kQuerying) target.status = status::kWaiting;
  }
}

bool Desktop::currentLocked(uint64_t session) {
  return session == generation && state.running;
}

bool Desktop::update(uint64_t session, const std::string& id, const std::string& status,
                     const std::string& detail) {
  size_t position = 0;
  {
    MutexLock lock(mu);
    auto found = std::find_if(state.items.begin(), state.items.end(),
                              [&](const Target& target) { return target.id == id; });
    if (found == state.items.end()) return false;
    position = found - state.items.begin();
  }
  return updateAt(session, position, id, status, detail);
}

bool Desktop::updateAt(uint64_t session, size_t position, const std::string& id,
                       const std::string& status, const std::string& detail) {
  MutexLock lock(mu);
  // The list cannot change while a session runs; the id check is cheap.
  if (!currentLocked(session) || position >= state.items.size()) return false;
  Target& target = state.items[position];
  if (target.id != id) return false;
  target.status = status;
  target.detail = detail;
  if (status != status::kQuerying) target.checkedAt = FormatRFC3339Local(clock_.Now());
  return true;
}

bool Desktop::sleepContext(const Context& ctx, std::chrono::nanoseconds duration) {
  return clock_.Sleep(ctx, duration);
}

void Desktop::run(const Context& monitorCtx, uint64_t session) {
  // Only this thread touches the cool-downs; a new session starts without.
  CooldownTable cooldowns;

  while (!monitorCtx.Done()) {
    std::vector<Target> targets;
    {
      MutexLock lock(mu);
      if (!currentLocked(session)) return;
      targets = state.items;  // the list cannot change while a session runs
      state.nextAt = 0;
      state.phase = phase::kQuerying;
    }

    StoreGroups groups;
    for (const Target& target : targets) groups[monitorGroupKey(target)].push_back(&target);
    const RoundIndex index = IndexRound(targets);
    auto updateTarget = [&](const Target& target, const std::string& status,
                            const std::string& detail) {
      updateAt(session, index.positionOfID.at(target.id), target.id, status, detail);
    };
    std::unordered_map<std::string, bool> roundResults;  // target id → available
    int requests = 0;

    for (const auto& [key, group] : groups) {
      if (monitorCtx.Done()) return;
      if (CoolingAt(cooldowns, key, clock_.Now())) continue;
      bool settled = true;
      for (const Target* target : group) settled = settled && roundResults.contains(target->id);
      if (settled) continue;
      if (requests > 0 && !sleepContext(monitorCtx, kRequestGap)) return;

      const Target& first = *group.front();
      std::vector<Product> products;
      for (const Target* target : group) {
        updateTarget(*target, status::kQuerying, "");
        products.push_back(target->product);
      }
      PickupOutcome answer = pickup_->Ask(monitorCtx, first.area, first.store, products);
      // Pause has put the group back to "等待"; nothing of this answer counts.
      if (monitorCtx.Done()) return;
      ++requests;

      if (!answer) {
        const PickupFailure& failure = answer.error();
        std::string detail = failure.detail;
        if (CoolsDown(failure.kind)) {
          auto length = StartCoolDown(cooldowns, key, clock_.Now());
          detail =
              fmt::format("{}；仅该门店冷却 {} 秒，其他门店继续监控", detail, WholeSeconds(length));
        }
        for (const Target* target : group) {
          updateTarget(*target, FailureStatus(failure.kind), detail);
        }
        MutexLock lock(mu);
        if (currentLocked(session)) logLocked(first.store.CityStoreName + "：" + detail);
        continue;
      }

      // One answer may settle other stores of the area as well.
      cooldowns.erase(key);
      std::optional<Target> hit;
      for (auto [position, available] : SettledByAnswer(index, first.area.ShortCode, *answer)) {
        const Target& target = targets[position];
        cooldowns.erase(monitorGroupKey(target));
        roundResults[target.id] = available;
        updateTarget(target, available ? status::kInStock : status::kOutOfStock, "");
        if (available && !hit) hit = target;
      }
      for (const Target* target : group) {
        if (!roundResults.contains(target->id)) {
          updateTarget(*target, status::kNotReturned, kNotReturnedDetail);
        }
      }
      if (hit) {
        stockFound(monitorCtx, session, *hit);
        return;
      }
    }
    if (monitorCtx.Done()) return;

    SystemTime now = clock_.Now();
    RoundWait wait = PlanRoundWait(groups, cooldowns, now);
    {
      MutexLock lock(mu);
      if (!currentLocked(session)) return;
      state.nextAt = UnixMillis(now + wait.length);
      state.phase = RoundPhase(wait);
      logLocked(RoundLogLine(requests, wait));
    }
    if (!sleepContext(monitorCtx, wait.length)) return;
  }
}

}  // namespace pickwell
