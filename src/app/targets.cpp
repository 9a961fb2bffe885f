// Desktop: the state snapshot, the log and the target list.
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/desktop.h"
#include "app/messages.h"
#include "catalog/areas.h"

namespace pickwell {

namespace {

constexpr size_t kMaxLogEntries = 100;

// The product record of a target from its catalogue entry.
Product productOf(const ProductInfo& info) {
  return Product{info.Model + " " + info.Capacity + " " + info.Color, info.Type, info.Code,
                 info.PurchasePath};
}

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

Result<int> Desktop::AddTargets(const std::string& areaCode,
                                const std::vector<std::string>& storeNumbers,
                                const std::string& partNumber) {
  // The catalogue work comes first and without `mu`: only GetCatalog takes
  // the catalogue's own lock.
  auto catalog = GetCatalog(areaCode);
  if (!catalog) return Fail(catalog.error());
  auto area = areaFor(areaCode);
  if (!area) return Fail(area.error());

  const ProductInfo* info = nullptr;
  for (const ProductInfo& candidate : catalog->Products) {
    if (!partNumber.empty() && candidate.Code == partNumber) {
      info = &candidate;
      break;
    }
  }
  if (info == nullptr) return Fail("请先选择产品");
  const Product product = productOf(*info);

  std::unordered_map<std::string, const Store*> storesByNumber;
  for (const Store& store : catalog->Stores) storesByNumber[store.StoreNumber] = &store;
  std::vector<const Store*> stores;
  stores.reserve(storeNumbers.size());
  for (const std::string& number : storeNumbers) {
    auto found = storesByNumber.find(number);
    if (found == storesByNumber.end()) return Fail("门店不属于所选地区");
    stores.push_back(found->second);
  }

  std::vector<Target> candidates;
  candidates.reserve(stores.size());
  for (const Store* store : stores) {
    candidates.push_back(
        NewTarget(targetID(areaCode, store->StoreNumber, partNumber), *area, *store, product));
  }

  MutexLock lock(mu);
  if (state.running) return Fail(message::kPauseFirst);
  size_t before = state.items.size();
  int added = appendNewTargetsLocked(std::move(candidates));
  // Saved even when nothing was added.
  if (auto saved = saveLocked(); !saved) {
    state.items.resize(before);
    return Fail(saved.error());
  }
  return added;
}

int Desktop::appendNewTargetsLocked(std::vector<Target> candidates) {
  std::unordered_set<std::string> ids;
  for (const Target& target : state.items) ids.insert(target.id);
  int added = 0;
  for (Target& candidate : candidates) {
    if (!ids.insert(candidate.id).second) continue;
    state.items.push_back(std::move(candidate));
    ++added;
  }
  return added;
}

Result<void> Desktop::RemoveTarget(const std::string& id) {
  MutexLock lock(mu);
  if (state.running) return Fail(message::kPauseFirst);
  std::vector<Target> previous = state.items;
  std::erase_if(state.items, [&](const Target& target) { return target.id == id; });
  if (auto saved = saveLocked(); !saved) {
    state.items = std::move(previous);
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
