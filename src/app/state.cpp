/*
 * Builds target ids, product records and new targets, and turns Target, Entry and State into JSON
 * through one field table per type, so reading, tree output and streamed output share the same
 * keys in the same order. StateText is used in pairs: Update copies the live state and drops the
 * cached text of every target that changed, then Text writes only those targets again and joins
 * every cached target text into one state text.
 */
#include "app/state.h"

namespace pickwell {

std::string targetID(const std::string& areaCode, const std::string& storeNumber,
                     const std::string& partNumber) {
  // For example ("hk", "R409", "ABC") gives "hk:R409:ABC"; appendNewTargetsLocked relies on this
  // text to spot duplicates.
  return areaCode + ":" + storeNumber + ":" + partNumber;
}

Product ProductOf(const ProductInfo& info) {
  return Product{info.Model + " " + info.Capacity + " " + info.Color, info.Type, info.Code,
                 info.PurchasePath};
}

Product PartNumberProduct(const std::string& partNumber) {
  // The part number is both Title and Code, with Type and PurchasePath empty, which is the exact
  // shape IsPartNumberProduct tests for.
  return Product{partNumber, "", partNumber, ""};
}

bool IsPartNumberProduct(const Product& product) {
  // adoptCatalogProducts uses this test to find targets whose bare record can be replaced by a
  // catalogue record.
  return product.Type.empty() && product.PurchasePath.empty() && product.Title == product.Code;
}

Target NewTarget(std::string id, const Area& area, const Store& store, const Product& product) {
  Target target;
  target.id = std::move(id);
  target.area = area;
  target.store = store;
  target.product = product;
  // checkedAt and detail stay empty until the target is first queried.
  target.status = status::kWaiting;
  return target;
}

namespace {

// The field order here is the key order of every JSON form of a Target.
constexpr FieldTable kTargetFields("Target", Field("id", &Target::id), Field("area", &Target::area),
                                   Field("store", &Target::store),
                                   Field("product", &Target::product),
                                   Field("status", &Target::status),
                                   Field("checkedAt", &Target::checkedAt),
                                   Field("detail", &Target::detail));

constexpr FieldTable kEntryFields("Entry", Field("time", &Entry::time),
                                  Field("message", &Entry::message));

// Text looks up the "items" entry of this table by name, so renaming it here changes what Text
// must pass.
constexpr FieldTable kStateFields("State", Field("items", &State::items),
                                  Field("running", &State::running), Field("phase", &State::phase),
                                  Field("nextAt", &State::nextAt),
                                  Field("barkConfigured", &State::barkConfigured),
                                  Field("logs", &State::logs), Field("alert", &State::alert));

}  // namespace

Result<void> FromJson(const Json& value, Target& out) {
  return ReadFields(value, kTargetFields, out);
}

OrderedJson ToJson(const Target& target) {
  return WriteFields(kTargetFields, target);
}
OrderedJson ToJson(const Entry& entry) {
  return WriteFields(kEntryFields, entry);
}
OrderedJson ToJson(const State& state) {
  return WriteFields(kStateFields, state);
}

void WriteJson(JsonWriter& w, const Target& target) {
  WriteFields(w, kTargetFields, target);
}
void WriteJson(JsonWriter& w, const Entry& entry) {
  WriteFields(w, kEntryFields, entry);
}
void WriteJson(JsonWriter& w, const State& state) {
  // A target takes about 400 bytes and a log line about 100: growing the
  // text step by step would copy it several times over.
  w.Reserve(512 * state.items.size() + 128 * state.logs.size() + 1024);
  WriteFields(w, kStateFields, state);
}

void StateText::Update(const State& state) {
  // Shrinking drops the cached texts of removed positions; growing appends slots with empty json,
  // which the next check always refills.
  items_.resize(state.items.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    // An empty json marks a slot that was never written or was invalidated; otherwise the
    // defaulted Target == decides whether the cached text is stale.
    if (items_[i].json.empty() || !(items_[i].target == state.items[i])) {
      items_[i].target = state.items[i];
      items_[i].json.clear();
    }
  }
  rest_.running = state.running;
  rest_.phase = state.phase;
  rest_.nextAt = state.nextAt;
  rest_.barkConfigured = state.barkConfigured;
  // Logs are not cached per entry, so they are copied in full and written in full on every Text
  // call.
  rest_.logs = state.logs;
  rest_.alert = state.alert;
}

std::string StateText::Text() {
  size_t itemBytes = 0;
  for (Item& item : items_) {
    if (item.json.empty()) {
      JsonWriter itemWriter(item.json);
      WriteJson(itemWriter, item.target);
    }
    // The extra byte per item allows for the separator between array items in the reserve
    // estimate.
    itemBytes += item.json.size() + 1;
  }
  std::string text;
  JsonWriter w(text);
  w.Reserve(itemBytes + 128 * rest_.logs.size() + 1024);
  // rest_.items is always empty, so the callback writes the value of "items" itself, placing each
  // cached target text into the array unchanged while the other fields come from rest_.
  WriteFields(w, kStateFields, rest_, "items", [&](JsonWriter& items) {
    items.BeginArray();
    for (const Item& item : items_) items.Raw(item.json);
    items.EndArray();
  });
  return text;
}

}  // namespace pickwell
