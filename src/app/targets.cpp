// Desktop: the state snapshot, the log and the target list.
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/desktop.h"
#include "app/messages.h"
#include "catalog/areas.h"
#include "catalog/part_numbers.h"

namespace pickwell {

namespace {

// Only the newest entries up to this count are kept in state.logs.
constexpr size_t kMaxLogEntries = 100;

// Returns a pointer into `catalog`, valid only while that catalogue lives; an empty part number
// never matches, even against an entry with an empty Code.
const ProductInfo* findProduct(const Catalog& catalog, const std::string& partNumber) {
  for (const ProductInfo& candidate : catalog.Products) {
    if (!partNumber.empty() && candidate.Code == partNumber) return &candidate;
  }
  return nullptr;
}

}  // namespace

void Desktop::addLog(const std::string& message) {
  MutexLock lock(mu);
  // logLocked expects `mu` to be held already, which is why this wrapper takes it.
  logLocked(message);
}

void Desktop::logLocked(const std::string& message) {
  state.logs.push_back(Entry{FormatTimeOfDay(clock_.Now()), message});
  if (state.logs.size() > kMaxLogEntries) {
    // Drops the oldest entries, so 101 entries lose the first one and the newest 100 remain.
    state.logs.erase(state.logs.begin(), state.logs.end() - kMaxLogEntries);
  }
}

State Desktop::GetState() {
  MutexLock lock(mu);
  // The caller gets a copy, so it can read it after the lock is released.
  return state;
}

JsonText Desktop::GetStateJson() {
  // stateTextMu is taken before mu and mu is held only while Update copies the state, so writers
  // of `state` wait only for that copy and not for the JSON writing.
  MutexLock textLock(stateTextMu);
  {
    MutexLock lock(mu);
    stateText.Update(state);
  }
  return JsonText{stateText.Text()};
}

Result<int> Desktop::AddTargets(const std::string& areaCode,
                                const std::vector<std::string>& storeNumbers,
                                const std::string& partNumber) {
  // The catalogue work comes first and without `mu`: only GetCatalog takes
  // the catalogue's own lock.
  auto catalog = GetCatalog(areaCode);
  if (!catalog) return Fail(catalog.error());
  const ProductInfo* info = findProduct(*catalog, partNumber);
  // A part missing from the catalogue is refused here; AddTargetsByPartNumber is the path that
  // accepts unknown parts.
  if (info == nullptr) return Fail("请先选择产品");
  return addTargets(*catalog, areaCode, storeNumbers, ProductOf(*info));
}

Result<int> Desktop::AddTargetsByPartNumber(const std::string& areaCode,
                                            const std::vector<std::string>& storeNumbers,
                                            const std::string& partNumber) {
  auto catalog = GetCatalog(areaCode);
  if (!catalog) return Fail(catalog.error());
  auto code = ParsePartNumber(areaCode, partNumber);
  // From here on the parsed code, not the raw text, is looked up and used in the target ids.
  if (!code) return Fail(code.error());
  // A part the catalogue knows gets its full record, as if picked.
  const ProductInfo* info = findProduct(*catalog, *code);
  return addTargets(*catalog, areaCode, storeNumbers,
                    info != nullptr ? ProductOf(*info) : PartNumberProduct(*code));
}

Result<int> Desktop::addTargets(const Catalog& catalog, const std::string& areaCode,
                                const std::vector<std::string>& storeNumbers,
                                const Product& product) {
  auto area = areaFor(areaCode);
  if (!area) return Fail(area.error());

  std::unordered_map<std::string, const Store*> storesByNumber;
  // When two catalogue stores share a number, the later one wins.
  for (const Store& store : catalog.Stores) storesByNumber[store.StoreNumber] = &store;
  std::vector<Target> candidates;
  candidates.reserve(storeNumbers.size());
  for (const std::string& number : storeNumbers) {
    auto found = storesByNumber.find(number);
    // One unknown store number fails the whole call before the list is touched.
    if (found == storesByNumber.end()) return Fail("门店不属于所选地区");
    candidates.push_back(
        NewTarget(targetID(areaCode, number, product.Code), *area, *found->second, product));
  }

  MutexLock lock(mu);
  // The list is not changed while monitoring runs.
  if (state.running) return Fail(message::kPauseFirst);
  size_t before = state.items.size();
  // Candidates whose id is already listed, or repeated within this request, are skipped.
  int added = appendNewTargetsLocked(std::move(candidates));
  // Saved even when nothing was added.
  if (auto saved = saveLocked(); !saved) {
    // New targets are only appended, so cutting back to the old size undoes exactly this call's
    // additions.
    state.items.resize(before);
    return Fail(saved.error());
  }
  // Zero when every requested store was already listed.
  return added;
}

void Desktop::adoptCatalogProducts(const std::string& areaCode,
                                   const std::vector<ProductInfo>& products) {
  std::unordered_map<std::string, const ProductInfo*> byCode;
  // emplace keeps the first record when a code appears twice.
  for (const ProductInfo& info : products) byCode.emplace(info.Code, &info);
  MutexLock lock(mu);
  // While monitoring runs the adoption is skipped without any report.
  if (state.running) return;
  std::vector<Target> previous = state.items;
  bool adopted = false;
  for (Target& target : state.items) {
    // Only this area's targets that still hold a bare part-number record are candidates.
    if (target.area.ShortCode != areaCode || !IsPartNumberProduct(target.product)) continue;
    if (auto found = byCode.find(target.product.Code); found != byCode.end()) {
      target.product = ProductOf(*found->second);
      adopted = true;
    }
  }
  // With nothing replaced there is nothing to save.
  if (!adopted) return;
  // Without a save the titles would only last until the next start, so a
  // failed save leaves everything as it was.
  if (auto saved = saveLocked(); !saved) state.items = std::move(previous);
}

int Desktop::appendNewTargetsLocked(std::vector<Target> candidates) {
  std::unordered_set<std::string> ids;
  for (const Target& target : state.items) ids.insert(target.id);
  int added = 0;
  for (Target& candidate : candidates) {
    // insert reports false for an id already present, so the first occurrence wins.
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
  // An id that matches nothing removes nothing, and the save still runs and succeeds as usual.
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
  // The list becomes empty while the old one is kept for the rollback below.
  std::vector<Target> previous = std::exchange(state.items, {});
  if (auto saved = saveLocked(); !saved) {
    state.items = std::move(previous);
    return saved;
  }
  return {};
}

}  // namespace pickwell
