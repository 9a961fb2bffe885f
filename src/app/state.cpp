#include "app/state.h"

namespace pickwell {

std::string targetID(const std::string& areaCode, const std::string& storeNumber,
                     const std::string& partNumber) {
  return areaCode + ":" + storeNumber + ":" + partNumber;
}

Product ProductOf(const ProductInfo& info) {
  return Product{info.Model + " " + info.Capacity + " " + info.Color, info.Type, info.Code,
                 info.PurchasePath};
}

Product PartNumberProduct(const std::string& partNumber) {
  return Product{partNumber, "", partNumber, ""};
}

bool IsPartNumberProduct(const Product& product) {
  return product.Type.empty() && product.PurchasePath.empty() && product.Title == product.Code;
}

Target NewTarget(std::string id, const Area& area, const Store& store, const Product& product) {
  Target target;
  target.id = std::move(id);
  target.area = area;
  target.store = store;
  target.product = product;
  target.status = status::kWaiting;
  return target;
}

OrderedJson ToJson(const Target& target) {
  return OrderedJson{{"id", target.id},
                     {"area", ToJson(target.area)},
                     {"store", ToJson(target.store)},
                     {"product", ToJson(target.product)},
                     {"status", target.status},
                     {"checkedAt", target.checkedAt},
                     {"detail", target.detail}};
}

Result<void> FromJson(const Json& value, Target& out) {
  return FieldReader(value, "Target")
      .Field("id", out.id)
      .Field("area", out.area)
      .Field("store", out.store)
      .Field("product", out.product)
      .Field("status", out.status)
      .Field("checkedAt", out.checkedAt)
      .Field("detail", out.detail)
      .Finish();
}

OrderedJson ToJson(const Entry& entry) {
  return OrderedJson{{"time", entry.time}, {"message", entry.message}};
}

OrderedJson ToJson(const State& state) {
  return OrderedJson{{"items", ToJsonArray(state.items)},
                     {"running", state.running},
                     {"phase", state.phase},
                     {"nextAt", state.nextAt},
                     {"barkConfigured", state.barkConfigured},
                     {"logs", ToJsonArray(state.logs)},
                     {"alert", state.alert ? ToJson(*state.alert) : OrderedJson(nullptr)}};
}

void WriteJson(JsonWriter& w, const Target& target) {
  w.BeginObject();
  w.Member("id", target.id);
  w.Key("area");
  WriteJson(w, target.area);
  w.Key("store");
  WriteJson(w, target.store);
  w.Key("product");
  WriteJson(w, target.product);
  w.Member("status", target.status);
  w.Member("checkedAt", target.checkedAt);
  w.Member("detail", target.detail);
  w.EndObject();
}

void WriteJson(JsonWriter& w, const Entry& entry) {
  w.BeginObject();
  w.Member("time", entry.time);
  w.Member("message", entry.message);
  w.EndObject();
}

void WriteJson(JsonWriter& w, const State& state) {
  // A target takes about 400 bytes and a log line about 100: growing the
  // text step by step would copy it several times over.
  w.Reserve(512 * state.items.size() + 128 * state.logs.size() + 1024);
  w.BeginObject();
  w.Key("items");
  w.BeginArray();
  for (const Target& target : state.items) WriteJson(w, target);
  w.EndArray();
  w.Key("running");
  w.Bool(state.running);
  w.Member("phase", state.phase);
  w.Key("nextAt");
  w.Integer(state.nextAt);
  w.Key("barkConfigured");
  w.Bool(state.barkConfigured);
  w.Key("logs");
  w.BeginArray();
  for (const Entry& entry : state.logs) WriteJson(w, entry);
  w.EndArray();
  w.Key("alert");
  if (state.alert) {
    WriteJson(w, *state.alert);
  } else {
    w.Null();
  }
  w.EndObject();
}

}  // namespace pickwell
