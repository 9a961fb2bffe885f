// The state the page polls: written straight to text, it reads exactly as
// the tree form did.
#include <gtest/gtest.h>

#include "app/state.h"
#include "base/json_writer.h"

namespace pickwell {
namespace {

// Every target it returns is built from the same id arguments and differs only in detail, so the
// sample lists hold repeated ids.
Target TargetWith(std::string text) {
  Target t = NewTarget(targetID("cn", "R320", "MYW63CH/A"), Area{"中国大陆", "zh_CN", "cn"},
                       Store{"R320", "北京-三里屯", "北京", "北京", "朝阳区"},
                       Product{"iPhone 17 Pro 256GB 星宇橙色", "iphone17pro", "MYW63CH/A", ""});
  t.detail = std::move(text);
  t.checkedAt = "2026-09-19T08:00:01+08:00";
  return t;
}

// States with every member set, and with none.
struct SampleStates {
  // Default-constructed State, with nothing set.
  State empty;
  // Every member set, with texts chosen to need escaping.
  State full;
  // Only a single log entry with empty strings, plus a negative nextAt.
  State logsOnly;
  SampleStates();
};

SampleStates::SampleStates() {
  full.running = true;
  full.phase = phase::kPartlyCooling;
  full.nextAt = 1789000000123;
  full.barkConfigured = true;
  // The details cover quotes, a backslash, a tab, a newline, control bytes 0x01 and 0x1f, raw high
  // bytes, and an empty string; both writers must escape them alike.
  full.items = {TargetWith("plain"), TargetWith("\"quoted\" \\ back\tslash\n\x01\x1f"),
                TargetWith("bad \xff\xe4\xb8 bytes"), TargetWith("")};
  full.items[1].product = PartNumberProduct("MT009CH/A");
  // The second message mixes markup characters with U+2028, which both forms must write the same
  // way.
  full.logs = {Entry{"08:00:01", "第 1 轮查询完成"}, Entry{"08:00:02", "</script>&\u2028"}};
  full.alert = TargetWith("有货 🍏");
  logsOnly.logs = {Entry{"", ""}};
  logsOnly.nextAt = -1;
}

// Writes through the streaming JsonWriter into a fresh string.
std::string Written(const State& state) {
  std::string written;
  JsonWriter w(written);
  WriteJson(w, state);
  return written;
}

TEST(StateJsonTest, WriterMatchesTreeForm) {
  SampleStates s;
  for (const State* state : {&s.empty, &s.full, &s.logsOnly}) {
    // The tree form, ToJson then DumpJson, is the reference text.
    EXPECT_EQ(Written(*state), DumpJson(ToJson(*state)));
  }
}

// The kept text follows every change, whatever changed between two calls.
TEST(StateJsonTest, KeptTextFollowsEveryChange) {
  SampleStates s;
  // Each derived state starts from the one before: a status change, then the first item removed,
  // then one item added with the alert cleared.
  State statusChanged = s.full;
  statusChanged.items[2].status = status::kInStock;
  statusChanged.items[2].checkedAt = "2026-09-19T08:00:09+08:00";
  statusChanged.phase = phase::kStockFound;
  State firstRemoved = statusChanged;
  firstRemoved.items.erase(firstRemoved.items.begin());
  State oneAdded = firstRemoved;
  oneAdded.items.push_back(TargetWith("new"));
  oneAdded.alert.reset();

  StateText kept;
  // s.full appears twice in a row to cover an unchanged state, and again at the end to cover going
  // back to full after the empty and log-only states.
  for (const State* state : {&s.full, &s.full, &statusChanged, &firstRemoved, &oneAdded, &s.empty,
                             &s.logsOnly, &s.full}) {
    kept.Update(*state);
    EXPECT_EQ(kept.Text(), Written(*state));
  }
}

}  // namespace
}  // namespace pickwell
