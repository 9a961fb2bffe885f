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

}  // namespace pickwell
