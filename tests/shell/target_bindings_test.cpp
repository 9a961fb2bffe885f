// The target list and settings operations as the page reaches them: through
// the dispatcher, with JSON arguments and results.
#include <gtest/gtest.h>

#include "app/desktop.h"
#include "shell/bindings.h"
#include "shell/dispatcher.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

TEST(TargetBindingsTest, OperationsTakeAndGiveJson) {
  testing::TempDir config;
  config.Write("Norvane/Dunhuo2/catalogs/cn.json",
               R"({"area_code": "cn", "cache_format": 2, "products": {"T": [
      {"Model": "iPhone T", "Capacity": "256GB", "Color": "夜空色", "Code": "MT001CH/A"}]}})");
  config.Write("Norvane/Dunhuo2/catalogs/cn-stores.json", R"([{"StoreNumber": "T901"}])");
  testing::FakeShell shell;
  Desktop desktop(shell);
  // The config folder and both data folders point at the temporary directory, so startup reads the
  // catalogue and store list written just above.
  desktop.configDirOverride = config.path();
  desktop.dataFolders = {config.path(), config.path()};
  desktop.startup(Context::Background());
  Dispatcher d;
  RegisterDesktopOperations(d, desktop);
  d.Open();

  // The store number is given twice but yields one target, so the result counts targets actually
  // added: 1.
  CallOutcome added = d.Call("AddTargets", R"(["cn", ["T901", "T901"], "MT001CH/A"])");
  ASSERT_EQ(added.kind, CallOutcome::Kind::kResult) << added.text;
  EXPECT_EQ(DumpJson(added.result), "1");

  CallOutcome state = d.Call("GetState", "[]");
  ASSERT_EQ(state.kind, CallOutcome::Kind::kResult);
  // A target's id joins area, store number and part code with colons, and its title joins the
  // catalogue entry's Model, Capacity and Color with spaces.
  EXPECT_EQ(state.result["items"][0]["id"], "cn:T901:MT001CH/A");
  EXPECT_EQ(state.result["items"][0]["product"]["Title"], "iPhone T 256GB 夜空色");

  // A bare string where the array of store numbers belongs is reported as bad arguments, not as a
  // failure of the operation.
  EXPECT_EQ(d.Call("AddTargets", R"(["cn", "T901", "MT001CH/A"])").kind,
            CallOutcome::Kind::kBadArguments);

  // The typed code is trimmed and upper-cased, and although the catalogue lacks it the target is
  // still added, with the code itself as its title.
  CallOutcome typed = d.Call("AddTargetsByPartNumber", R"(["cn", ["T901"], " mt009ch/a "])");
  ASSERT_EQ(typed.kind, CallOutcome::Kind::kResult) << typed.text;
  EXPECT_EQ(DumpJson(typed.result), "1");
  EXPECT_EQ(d.Call("GetState", "[]").result["items"][1]["product"]["Title"], "MT009CH/A");
  // A code with a different regional suffix is refused for area cn, and the message names the
  // expected suffix.
  CallOutcome foreign = d.Call("AddTargetsByPartNumber", R"(["cn", ["T901"], "MT009ZA/A"])");
  EXPECT_EQ(foreign.kind, CallOutcome::Kind::kFailure);
  EXPECT_EQ(foreign.text, "型号代码 MT009ZA/A 不是中国大陆的型号：中国大陆的型号代码以 CH/A 结尾");
  // Only HTTPS push addresses are saved: the plain-HTTP one fails, while the HTTPS one gives null.
  CallOutcome refused = d.Call("SaveBark", R"(["http://api.day.app/KEY"])");
  EXPECT_EQ(refused.kind, CallOutcome::Kind::kFailure);
  EXPECT_EQ(refused.text, "请输入 Bark 提供的 HTTPS 推送地址");
  EXPECT_EQ(DumpJson(d.Call("SaveBark", R"(["https://api.day.app/KEY"])").result), "null");
  EXPECT_EQ(DumpJson(d.Call("ImportLegacy", "[]").result), "0");  // dialog cancelled
  // Removing one target by its id and then clearing the rest leaves the list empty.
  EXPECT_EQ(DumpJson(d.Call("RemoveTarget", R"(["cn:T901:MT001CH/A"])").result), "null");
  EXPECT_EQ(DumpJson(d.Call("ClearTargets", "[]").result), "null");
  EXPECT_EQ(DumpJson(d.Call("GetState", "[]").result["items"]), "[]");
}

}  // namespace
}  // namespace pickwell
