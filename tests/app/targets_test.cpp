/*
 * Tests the monitored-target list that a Desktop keeps, and how it shows up in state and in the
 * settings file: adding targets from the catalogue or by a typed part number, removing and
 * clearing them, refusing changes while monitoring runs, trimming the log, and reloading after a
 * restart. Each test gets a desktop started over a freshly written catalogue cache. A second
 * Start() plays the part of a restart over the same settings file. DesktopTestPeer sets the
 * running flag, the alert and log lines directly, which the public calls shown here cannot do.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/desktop.h"
#include "base/endpoints.h"
#include "desktop_fixture.h"
#include "support/scoped_endpoints.h"

namespace pickwell {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

using Stores = std::vector<std::string>;

class TargetsTest : public DesktopFixture {
 protected:
  // The catalogue cache is written before Start, so that the stores T901/T902 and the products
  // MT001CH/A and MT002CH/A are known when targets are added.
  void SetUp() override {
    WriteCatalogCache();
    desktop = Start();
  }

  // Returns the target ids in list order, so checks on them also check ordering.
  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const Target& target : desktop->GetState().items) ids.push_back(target.id);
    return ids;
  }

  // One call of an add operation per case, in order, each on the list the
  // cases before it left; a refused call must not write the settings file.
  struct AddCase {
    const char* name;
    std::string area;
    Stores stores;
    std::string part;
    Result<int> want;
    std::vector<std::string> wantIds;  // the whole list afterwards
  };
  using AddOperation = Result<int> (Desktop::*)(const std::string&, const std::vector<std::string>&,
                                                const std::string&);
  // The cases share one desktop, so each wantIds repeats the previous list when a call changes
  // nothing. The settings file is deleted before every call, which makes its presence afterwards
  // show whether that call saved. On failure only the message text is compared.
  void RunAddCases(AddOperation add, const std::vector<AddCase>& cases) {
    for (const AddCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::filesystem::remove(SettingsFile());
      // Calls the chosen Desktop member through the pointer-to-member, so both add operations run
      // the same table.
      auto got = ((*desktop).*add)(c.area, c.stores, c.part);
      if (c.want) {
        ASSERT_TRUE(got) << got.error().message();
        EXPECT_EQ(*got, *c.want);
        // Written every time, also when nothing was added.
        EXPECT_THAT(ReadSettings(), HasSubstr(c.wantIds.back()));
      } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), c.want.error().message());
        EXPECT_FALSE(std::filesystem::exists(SettingsFile())) << "nothing saved on refusal";
      }
      // Checked in both branches, so a refused call must also leave the list untouched.
      EXPECT_THAT(Ids(), ElementsAreArray(c.wantIds));
    }
  }

  std::unique_ptr<Desktop> desktop;
};

// A fresh desktop reports empty items and logs, nextAt 0, not running, no Bark, and a null alert.
TEST_F(TargetsTest, FreshStateIsEmptyListsAndNoAlert) {
  EXPECT_EQ(StateJson(*desktop),
            R"({"items":[],"running":false,"phase":"已暂停","nextAt":0,"barkConfigured":false,)"
            R"("logs":[],"alert":null})");
}

TEST_F(TargetsTest, AddTargetsBuildsTargetsFromTheCatalogue) {
  auto added = desktop->AddTargets("cn", {"T902", "T901"}, "MT001CH/A");
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(*added, 2);
  State state = desktop->GetState();
  ASSERT_EQ(state.items.size(), 2u);
  // Stores are added in the order given (T902 before T901), not sorted. A new target starts with
  // empty checkedAt and detail.
  EXPECT_EQ(DumpJson(ToJson(state.items[0])),
            R"({"id":"cn:T902:MT001CH/A",)"
            R"("area":{"Title":"中国大陆","Locale":"zh_CN","ShortCode":"cn"},)"
            R"("store":{"StoreNumber":"T902","CityStoreName":"测试-二号","Province":"测试省",)"
            R"("City":"测试市","District":"二区"},)"
            R"("product":{"Title":"iPhone T 256GB 夜空色","Type":"iphonet","Code":"MT001CH/A",)"
            R"("PurchasePath":""},"status":"等待","checkedAt":"","detail":""})");
  EXPECT_EQ(state.items[1].id, "cn:T901:MT001CH/A");
  EXPECT_THAT(ReadSettings(), HasSubstr("cn:T901:MT001CH/A"));
}

TEST_F(TargetsTest, AddTargetsCases) {
  // Worked through: {T901,T901,T902} adds 2 because a repeat inside one call counts once.
  // Repeating the call adds 0 but still succeeds. T901 with MT002CH/A adds 1 because the id
  // includes the part. One bad store ("X999", or "R409 " from another area) refuses the whole
  // call, so T902:MT002CH/A is not added. The product is checked before the stores. The area code
  // must match exactly, so "CN" is refused.
  const std::vector<AddCase> cases = {
      {"twice in one call",
       "cn",
       {"T901", "T901", "T902"},
       "MT001CH/A",
       2,
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A"}},
      {"already monitored",
       "cn",
       {"T902", "T901"},
       "MT001CH/A",
       0,
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A"}},
      {"same store, other product",
       "cn",
       {"T901"},
       "MT002CH/A",
       1,
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}},
      {"no stores",
       "cn",
       {},
       "MT002CH/A",
       0,
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}},
      {"one unknown store fails all",
       "cn",
       {"T902", "X999", "T901"},
       "MT002CH/A",
       Fail("门店不属于所选地区"),
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}},
      {"a store of another area",
       "cn",
       {"T902", "R409 "},
       "MT002CH/A",
       Fail("门店不属于所选地区"),
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}},
      {"unknown product is checked first",
       "cn",
       {"X999"},
       "NOPE/A",
       Fail("请先选择产品"),
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}},
      {"empty part number",
       "cn",
       {"T902"},
       "",
       Fail("请先选择产品"),
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}},
      {"unknown area",
       "xx",
       {"T902"},
       "MT001CH/A",
       Fail("不支持的地区"),
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}},
      {"area code in upper case",
       "CN",
       {"T902"},
       "MT001CH/A",
       Fail("不支持的地区"),
       {"cn:T901:MT001CH/A", "cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}},
  };
  RunAddCases(&Desktop::AddTargets, cases);
}

// A typed part number: the catalogue need not know it, everything else is
// as for AddTargets.
TEST_F(TargetsTest, AddTargetsByPartNumberCases) {
  // The part is trimmed and upper-cased: " mt009ch/a " becomes MT009CH/A, and "mt001ch/a" matches
  // the catalogue entry added just before. It must end in the area's suffix and have a valid body
  // ("MT009" is refused). Unknown stores are still refused. Empty stores succeed with 0 and still
  // save.
  const std::vector<AddCase> cases = {
      {"unknown to the catalogue",
       "cn",
       {"T901", "T902"},
       " mt009ch/a ",
       2,
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A"}},
      {"duplicates skipped",
       "cn",
       {"T902", "T902"},
       "MT009CH/A",
       0,
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A"}},
      {"known to the catalogue",
       "cn",
       {"T901"},
       "mt001ch/a",
       1,
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A", "cn:T901:MT001CH/A"}},
      {"same as picked",
       "cn",
       {"T901"},
       "MT001CH/A",
       0,
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A", "cn:T901:MT001CH/A"}},
      {"another area's code",
       "cn",
       {"T901"},
       "MT009ZA/A",
       Fail("型号代码 MT009ZA/A 不是中国大陆的型号：中国大陆的型号代码以 CH/A 结尾"),
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A", "cn:T901:MT001CH/A"}},
      {"malformed",
       "cn",
       {"T901"},
       "MT009",
       Fail("型号代码格式不正确：应为 4 到 6 个字母或数字，后接中国大陆的后缀 CH/A"),
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A", "cn:T901:MT001CH/A"}},
      {"empty",
       "cn",
       {"T901"},
       "",
       Fail("请输入型号代码"),
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A", "cn:T901:MT001CH/A"}},
      {"unknown store",
       "cn",
       {"T901", "R999"},
       "MT008CH/A",
       Fail("门店不属于所选地区"),
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A", "cn:T901:MT001CH/A"}},
      {"no stores, still saved",
       "cn",
       {},
       "MT008CH/A",
       0,
       {"cn:T901:MT009CH/A", "cn:T902:MT009CH/A", "cn:T901:MT001CH/A"}},
  };
  RunAddCases(&Desktop::AddTargetsByPartNumber, cases);

  State state = desktop->GetState();
  // A part unknown to the catalogue gets its code as the title and empty type and path. The store
  // details still come from the catalogue.
  EXPECT_EQ(state.items[0].product, (Product{"MT009CH/A", "", "MT009CH/A", ""}));
  EXPECT_EQ(state.items[0].store.CityStoreName, "测试-一号");
  // A typed part that the catalogue knows gets the full catalogue product, the same as picking it.
  EXPECT_EQ(state.items[2].product, (Product{"iPhone T 256GB 夜空色", "iphonet", "MT001CH/A", ""}));

  // Saved and read back on the next start.
  auto restarted = Start();
  // A second desktop started over the same settings file must rebuild an identical list.
  EXPECT_EQ(DumpJson(ToJsonArray(restarted->GetState().items)), DumpJson(ToJsonArray(state.items)));

  // The running refusal is checked after the table, because every case needs a stopped desktop.
  DesktopTestPeer::SetRunning(*desktop, true);
  auto refused = desktop->AddTargetsByPartNumber("cn", {"T901"}, "MT007CH/A");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "请先暂停监控");
}

TEST_F(TargetsTest, PartNumberTargetOpensTheAreasProductPage) {
  // The overridden store address lasts for the scope; the desktop is rebuilt so that it picks the
  // address up.
  testing::ScopedEndpoints endpoints{[](Endpoints& e) { e.appleStoreCN = "https://cn.example"; }};
  desktop = Start();  // a Desktop takes the addresses when it is made
  ASSERT_TRUE(desktop->AddTargetsByPartNumber("cn", {"T901"}, "MT009CH/A"));
  ASSERT_TRUE(desktop->OpenPurchase("cn:T901:MT009CH/A"));
  // The purchase page is the area's store address followed by /shop/product/ and the part code.
  EXPECT_EQ(shell.opened(),
            (std::vector<std::string>{"https://cn.example/shop/product/MT009CH/A"}));
}

TEST_F(TargetsTest, RemoveAndClear) {
  ASSERT_TRUE(desktop->AddTargets("cn", {"T901", "T902"}, "MT001CH/A"));
  ASSERT_TRUE(desktop->AddTargets("cn", {"T901"}, "MT002CH/A"));

  // Removing an id that is not in the list succeeds and leaves all three targets.
  ASSERT_TRUE(desktop->RemoveTarget("cn:T999:MT001CH/A"));  // not there: no failure
  EXPECT_EQ(Ids().size(), 3u);
  ASSERT_TRUE(desktop->RemoveTarget("cn:T901:MT001CH/A"));
  EXPECT_THAT(Ids(), ElementsAreArray({"cn:T902:MT001CH/A", "cn:T901:MT002CH/A"}));
  EXPECT_THAT(ReadSettings(), Not(HasSubstr("cn:T901:MT001CH/A")));

  // Clearing keeps an alert that is showing.
  Target alert = desktop->GetState().items[0];
  DesktopTestPeer::SetAlert(*desktop, alert);
  // Clearing empties the items and the saved list but leaves the alert in state.
  ASSERT_TRUE(desktop->ClearTargets());
  std::string json = StateJson(*desktop);
  EXPECT_THAT(json, HasSubstr(R"({"items":[],)"));
  EXPECT_THAT(json, HasSubstr(R"("alert":{"id":"cn:T902:MT001CH/A",)"));
  EXPECT_THAT(ReadSettings(), HasSubstr(R"("items": [],)"));
}

// While running, adding, removing and clearing all fail with the same message. Neither the state
// JSON nor the settings file may change.
TEST_F(TargetsTest, ListChangesAreRefusedWhileRunning) {
  ASSERT_TRUE(desktop->AddTargets("cn", {"T901"}, "MT001CH/A"));
  DesktopTestPeer::SetRunning(*desktop, true);
  const std::string before = StateJson(*desktop);
  const std::string fileBefore = ReadSettings();
  for (const Result<void>& refused :
       {WithoutValue(desktop->AddTargets("cn", {"T902"}, "MT001CH/A")),
        desktop->RemoveTarget("cn:T901:MT001CH/A"), desktop->ClearTargets()}) {
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "请先暂停监控");
  }
  EXPECT_EQ(StateJson(*desktop), before);
  EXPECT_EQ(ReadSettings(), fileBefore);
}

TEST_F(TargetsTest, LogKeepsTheLastHundredLines) {
  for (int i = 1; i <= 105; ++i) DesktopTestPeer::AddLog(*desktop, "line " + std::to_string(i));
  State state = desktop->GetState();
  ASSERT_EQ(state.logs.size(), 100u);
  EXPECT_EQ(state.logs.front().message, "line 6");
  EXPECT_EQ(state.logs.back().message, "line 105");
  // Each entry gets an HH:MM:SS time stamp.
  EXPECT_THAT(state.logs.front().time, MatchesRegex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"));
  EXPECT_EQ(DumpJson(ToJson(state.logs.back())),
            R"({"time":")" + state.logs.back().time + R"(","message":"line 105"})");
}

TEST_F(TargetsTest, RestartReloadsTheList) {
  ASSERT_TRUE(desktop->AddTargets("cn", {"T902", "T901"}, "MT001CH/A"));
  // A saved Bark setting survives the restart as well, showing up as barkConfigured.
  ASSERT_TRUE(desktop->SaveBark("https://api.day.app/KEY"));
  auto restarted = Start();
  State state = restarted->GetState();
  EXPECT_EQ(DumpJson(ToJsonArray(state.items)), DumpJson(ToJsonArray(desktop->GetState().items)));
  EXPECT_TRUE(state.barkConfigured);
}

}  // namespace
}  // namespace pickwell
