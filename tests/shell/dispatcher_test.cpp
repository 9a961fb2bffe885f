// The bridge dispatcher: argument decoding, result encoding, refusals, the
// start-up gate and the set of operations offered to the page.
#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/desktop.h"
#include "shell/bindings.h"
#include "support/fake_shell.h"

namespace pickwell {
namespace {

// Fields are declared B before A and ToJson keeps that order, so an alphabetically sorted encoding
// would fail the Describe check.
struct Record {
  std::string B;
  std::string A;
};
OrderedJson ToJson(const Record& r) {
  return OrderedJson{{"B", r.B}, {"A", r.A}};
}

// An object with one method of each shape the bindings use.
struct Sample {
  int touched = 0;
  void Touch() { ++touched; }
  bool Flag() { return true; }
  // The result is the number of stores plus the length of part: two stores and "MG" give 4.
  Result<long long> Count(const std::string& area, const std::vector<std::string>& stores,
                          const std::string& part) {
    if (area.empty()) return Fail("请先选择地区");
    return static_cast<long long>(stores.size()) + static_cast<long long>(part.size());
  }
  // The page must get the joined text of the wrapped error, not only the outer part.
  Result<void> Refuse() { return Fail(Errorf("外层：%w", Error("inner cause"))); }
  Result<Record> Describe() { return Record{"b", "a"}; }
  // std::map iterates in key order, so area comes before city.
  std::string Join(const std::map<std::string, std::string>& filters) {
    std::string out;
    for (const auto& [k, v] : filters) out += k + "=" + v + ";";
    return out;
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Calls made before Open wait at the gate, so without Open each Call in these tests would block.
  void SetUp() override {
    d.Bind("Touch", sample, &Sample::Touch);
    d.Bind("Flag", sample, &Sample::Flag);
    d.Bind("Count", sample, &Sample::Count);
    d.Bind("Refuse", sample, &Sample::Refuse);
    d.Bind("Describe", sample, &Sample::Describe);
    d.Bind("Join", sample, &Sample::Join);
    d.Open();
  }
  // Any outcome other than a result fails the check and prints the outcome's text.
  std::string ResultText(std::string_view name, std::string_view args) {
    CallOutcome out = d.Call(name, args);
    EXPECT_EQ(out.kind, CallOutcome::Kind::kResult) << name << " " << args << ": " << out.text;
    return DumpJson(out.result);
  }
  Sample sample;
  Dispatcher d;
};

TEST_F(DispatcherTest, ResultsAreEncodedAsJson) {
  EXPECT_EQ(ResultText("Touch", "[]"), "null");
  EXPECT_EQ(sample.touched, 1);
  EXPECT_EQ(ResultText("Touch", ""), "null");  // an empty body means no arguments
  EXPECT_EQ(ResultText("Flag", "[]"), "true");
  EXPECT_EQ(ResultText("Count", R"(["cn",["R320","R388"],"MG"])"), "4");
  EXPECT_EQ(ResultText("Describe", "[]"), R"({"B":"b","A":"a"})");  // key order kept
  EXPECT_EQ(ResultText("Join", R"([{"city":"上海","area":"cn"}])"), R"("area=cn;city=上海;")");
}

TEST_F(DispatcherTest, FailuresCarryTheirFullMessage) {
  CallOutcome out = d.Call("Count", R"(["",[],""])");
  EXPECT_EQ(out.kind, CallOutcome::Kind::kFailure);
  EXPECT_EQ(out.text, "请先选择地区");
  out = d.Call("Refuse", "[]");
  EXPECT_EQ(out.kind, CallOutcome::Kind::kFailure);
  EXPECT_EQ(out.text, "外层：inner cause");
}

// Argument count and element types are checked before the method runs: each case is kBadArguments,
// and touched staying 0 shows Touch never ran.
TEST_F(DispatcherTest, MalformedArgumentsAreRefusedWithoutRunning) {
  struct Case {
    const char* name;
    const char* args;
  };
  for (const Case& c : std::vector<Case>{
           {"Touch", "[1]"},                    // extra argument
           {"Count", R"(["cn",["R320"]])"},     // missing argument
           {"Count", R"([1,["R320"],"MG"])"},   // number for a text
           {"Count", R"(["cn","R320","MG"])"},  // text for a list
           {"Count", R"(["cn",[1],"MG"])"},     // number inside the list
           {"Join", R"([["a"]])"},              // list for a map
           {"Join", R"([{"a":1}])"},            // number as a map value
           {"Touch", "{}"},                     // not an array
           {"Touch", "[1,"},                    // not JSON
       }) {
    CallOutcome out = d.Call(c.name, c.args);
    EXPECT_EQ(out.kind, CallOutcome::Kind::kBadArguments) << c.name << " " << c.args;
    EXPECT_FALSE(out.text.empty());
  }
  EXPECT_EQ(sample.touched, 0);
}

// Names match exactly, with no case folding or trimming.
TEST_F(DispatcherTest, UnknownNamesAreRefused) {
  for (const char* name : {"Nope", "touch", "", "Touch "}) {
    EXPECT_EQ(d.Call(name, "[]").kind, CallOutcome::Kind::kUnknown) << name;
  }
}

// AwaitWaitingCalls returns once one call is waiting at the gate, so the check that Probe has not
// run happens while the caller is blocked; Open releases it.
TEST(DispatcherGateTest, CallsWaitUntilTheGateOpens) {
  Dispatcher d;
  std::atomic<bool> ran{false};
  d.Register("Probe", [&](const Json&) {
    ran = true;
    return CallOutcome::Result(nullptr);
  });
  std::thread caller([&] { d.Call("Probe", "[]"); });
  EXPECT_TRUE(d.AwaitWaitingCalls(1, std::chrono::seconds(10)));
  EXPECT_FALSE(ran);
  d.Open();
  caller.join();
  EXPECT_TRUE(ran);
}

// Internal and lifecycle names are not offered in either case. OpenFeedback succeeds and asks the
// shell to open one link.
TEST(DesktopBindingsTest, OnlyPublicOperationsAreOffered) {
  testing::FakeShell shell;
  Desktop desktop(shell);
  Dispatcher d;
  RegisterDesktopOperations(d, desktop);
  d.Open();
  for (const char* internal : {"startup", "shutdown", "addLog", "logLocked", "saveLocked",
                               "stockFound", "Startup", "Shutdown"}) {
    EXPECT_EQ(d.Call(internal, "[]").kind, CallOutcome::Kind::kUnknown) << internal;
  }
  CallOutcome info = d.Call("GetAppInfo", "[]");
  ASSERT_EQ(info.kind, CallOutcome::Kind::kResult);
  EXPECT_EQ(DumpJson(info.result),
            R"({"platform":"windows","version":"2.0.29","repository":"Norvane/pickwell-15"})");
  CallOutcome install = d.Call("InstallUpdate", "[]");
  EXPECT_EQ(install.kind, CallOutcome::Kind::kFailure);
  EXPECT_EQ(install.text, "请到官网下载新版 Windows 安装包");
  EXPECT_EQ(d.Call("OpenFeedback", "[]").kind, CallOutcome::Kind::kResult);
  EXPECT_EQ(shell.opened().size(), 1u);
}

}  // namespace
}  // namespace pickwell
