// Desktop: starting and pausing monitoring, and the monitoring loop.
#include <map>
#include <optional>
#include <unordered_map>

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

bool CoolsDown(const std::string& status) {
  return status == status::kRestricted || status == status::kVerification;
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
    return Sprintf("本轮发送 %d 次请求，%d 秒后重试", requests, WholeSeconds(wait.length));
  }
  return Sprintf("本轮发送 %d 次请求，%d 个门店单独冷却，%d 秒后继续", requests, wait.cooling,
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
  MutexLock lock(mu);
  if (!currentLocked(session)) return false;
  for (Target& target : state.items) {
    if (target.id != id) continue;
    target.status = status;
    target.detail = detail;
    if (status != status::kQuerying) target.checkedAt = FormatRFC3339Local(clock_.Now());
    return true;
  }
  return false;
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
        update(session, target->id, status::kQuerying, "");
        products.push_back(target->product);
      }
      auto answer = query(monitorCtx, first.area, first.store, products);
      // Pause has put the group back to "等待"; nothing of this answer counts.
      if (monitorCtx.Done()) return;
      ++requests;

      if (!answer) {
        std::string status = queryErrorStatus(answer.error());
        std::string detail = answer.error().message();
        if (CoolsDown(status)) {
          auto length = StartCoolDown(cooldowns, key, clock_.Now());
          detail =
              Sprintf("%s；仅该门店冷却 %d 秒，其他门店继续监控", detail, WholeSeconds(length));
        }
        for (const Target* target : group) update(session, target->id, status, detail);
        MutexLock lock(mu);
        if (currentLocked(session)) logLocked(first.store.CityStoreName + "：" + detail);
        continue;
      }

      // One answer may settle other stores of the area as well.
      cooldowns.erase(key);
      std::optional<Target> hit;
      for (const Target& target : targets) {
        if (target.area.ShortCode != first.area.ShortCode) continue;
        auto found = answer->find(stockResultKey(target.store.StoreNumber, target.product.Code));
        if (found == answer->end()) continue;
        bool available = found->second;
        cooldowns.erase(monitorGroupKey(target));
        roundResults[target.id] = available;
        update(session, target.id, available ? status::kInStock : status::kOutOfStock, "");
        if (available && !hit) hit = target;
      }
      for (const Target* target : group) {
        if (!roundResults.contains(target->id)) {
          update(session, target->id, status::kNotReturned, kNotReturnedDetail);
        }
      }
      if (hit) {
        if (onStock) {
          onStock(monitorCtx, session, *hit);
        } else {
          stockFound(monitorCtx, session, *hit);
        }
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
