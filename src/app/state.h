// The monitoring state the page reads: Target, Entry and State, with the
// status and phase texts and their JSON forms.
//
// Thread safety: plain values and pure functions; Desktop guards its State
// with its lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/records.h"

namespace pickwell {

// Status texts of a target.
namespace status {
inline constexpr const char kWaiting[] = "等待";
inline constexpr const char kQuerying[] = "查询中";
inline constexpr const char kInStock[] = "有货";
inline constexpr const char kOutOfStock[] = "无货";
inline constexpr const char kNotReturned[] = "未返回库存";
inline constexpr const char kRestricted[] = "触发风控，冷却中，稍后再尝试";
inline constexpr const char kVerification[] = "需官网验证";
inline constexpr const char kFailed[] = "查询失败";
}  // namespace status

// Phase texts of monitoring.
namespace phase {
inline constexpr const char kPaused[] = "已暂停";
inline constexpr const char kQuerying[] = "正在查询";
inline constexpr const char kWaitingNextRound[] = "等待下一轮";
inline constexpr const char kPartlyCooling[] = "部分门店冷却中，其他门店继续监控";
inline constexpr const char kAllCooling[] = "触发风控，冷却中，稍后再尝试";
inline constexpr const char kStockFound[] = "发现有货，已暂停";
}  // namespace phase

// One monitored (area, store, product) triple.
struct Target {
  std::string id;  // area code ":" store number ":" part number
  Area area;
  Store store;
  Product product;
  std::string status;
  std::string checkedAt;  // RFC 3339 with local offset; empty until checked
  std::string detail;
  bool operator==(const Target&) const = default;
};

// One log line.
struct Entry {
  std::string time;  // local HH:MM:SS
  std::string message;
};

// What the page reads.
struct State {
  std::vector<Target> items;
  bool running = false;
  std::string phase = phase::kPaused;
  long long nextAt = 0;  // ms since 1970-01-01 UTC; 0 when no round is scheduled
  bool barkConfigured = false;
  std::vector<Entry> logs;
  std::optional<Target> alert;
};

// The id of a target: area code ":" store number ":" part number.
std::string targetID(const std::string& areaCode, const std::string& storeNumber,
                     const std::string& partNumber);

// A target just added to the list: status "等待", not yet checked.
Target NewTarget(std::string id, const Area& area, const Store& store, const Product& product);

// The product record of a catalogue entry: Title "Model Capacity Color".
Product ProductOf(const ProductInfo& info);
// The product record of a part number the catalogue does not know yet: the
// code as title, no type and no purchase path.
Product PartNumberProduct(const std::string& partNumber);
bool IsPartNumberProduct(const Product& product);

// Keys id, area, store, product, status, checkedAt, detail.
OrderedJson ToJson(const Target& target);
Result<void> FromJson(const Json& value, Target& out);
// Keys time, message.
OrderedJson ToJson(const Entry& entry);
// Keys items, running, phase, nextAt, barkConfigured, logs, alert; the lists
// are always arrays and a missing alert is null.
OrderedJson ToJson(const State& state);

// The same texts as DumpJson(ToJson(...)), written without building a tree:
// the page reads the state several times a second.
void WriteJson(JsonWriter& w, const Target& target);
void WriteJson(JsonWriter& w, const Entry& entry);
void WriteJson(JsonWriter& w, const State& state);

// The state's JSON text, kept from one call to the next so that a call writes
// only the targets that changed since the previous one: the page asks every
// 800 ms, and between two asks at most the stores just queried have changed.
//
// Thread safety: none; the owner serialises calls.
class StateText {
 public:
  // Takes `state`, copying only the targets that differ from the last call's.
  void Update(const State& state);
  // WriteJson of the state last given to Update, byte for byte.
  std::string Text();

 private:
  struct Item {
    Target target;
    std::string json;  // empty until written
  };
  std::vector<Item> items_;
  State rest_;  // the state's other members; its items stay empty
};

}  // namespace pickwell
