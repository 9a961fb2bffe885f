#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "app/desktop.h"
#include "desktop_fixture.h"

namespace pickwell {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

constexpr char kStoredTarget[] = R"({
  "id": "cn:R320:MYEV3CH/A",
  "area": {"Title": "中国大陆", "Locale": "zh_CN", "ShortCode": "cn"},
  "store": {"StoreNumber": "R320", "CityStoreName": "北京-三里屯", "Province": "北京",
            "City": "北京", "District": "朝阳区"},
  "product": {"Title": "iPhone Duo 256GB 夜空色", "Type": "iphoneduo", "Code": "MYEV3CH/A",
              "PurchasePath": ""},
  "status": "有货", "checkedAt": "2026-03-14T09:30:05+08:00", "detail": "x"})";

std::string SettingsWith(const std::string& items, const std::string& bark) {
  return R"({"items": [)" + items + R"(], "bark": ")" + bark + R"("})";
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Files in the settings folder whose name starts with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsTest : public DesktopFixture {};

TEST_F(SettingsTest, FirstStartLoadsNothingAndLogsNothing) {
  auto desktop = Start();
  EXPECT_EQ(StateJson(*desktop),
            R"({"items":[],"running":false,"phase":"已暂停","nextAt":0,"barkConfigured":false,)"
            R"("logs":[],"alert":null})");
  EXPECT_EQ(DesktopTestPeer::SettingsPath(*desktop), SettingsFile());
  EXPECT_FALSE(std::filesystem::exists(SettingsDir()));  // nothing written at start-up
}

TEST_F(SettingsTest, LoadResetsStatusesAndKeepsEverythingElseAsStored) {
  WriteSettings(SettingsWith(kStoredTarget, "https://api.day.app/KEY/"));
  auto desktop = Start();
  State state = desktop->GetState();
  ASSERT_EQ(state.items.size(), 1u);
  const Target& target = state.items[0];
  EXPECT_EQ(target.id, "cn:R320:MYEV3CH/A");
  EXPECT_EQ(target.status, "等待");
  EXPECT_EQ(target.checkedAt, "");
  EXPECT_EQ(target.detail, "");
  EXPECT_EQ(target.area, (Area{"中国大陆", "zh_CN", "cn"}));
  EXPECT_EQ(target.store, (Store{"R320", "北京-三里屯", "北京", "北京", "朝阳区"}));
  EXPECT_EQ(target.product, (Product{"iPhone Duo 256GB 夜空色", "iphoneduo", "MYEV3CH/A", ""}));
  EXPECT_TRUE(state.barkConfigured);
  EXPECT_EQ(state.phase, "已暂停");
  EXPECT_FALSE(state.running);
  EXPECT_TRUE(state.logs.empty());
  EXPECT_EQ(DesktopTestPeer::Bark(*desktop), "https://api.day.app/KEY/");
}

TEST_F(SettingsTest, OddRecordsAreLoadedAsStored) {
  // Keys in another letter case, unknown keys, a null entry, a repeated id
  // and a null item list inside an object are all taken as they come.
  WriteSettings(R"({"ITEMS": [
      {"ID": "hk:R409:X", "Store": {"storenumber": "R409"}, "extra": [1, 2]},
      null,
      {"id": "hk:R409:X"}],
    "Bark": "", "unknown": {"a": 1}})");
  auto desktop = Start();
  State state = desktop->GetState();
  ASSERT_EQ(state.items.size(), 3u);
  EXPECT_EQ(state.items[0].id, "hk:R409:X");
  EXPECT_EQ(state.items[0].store.StoreNumber, "R409");
  EXPECT_EQ(state.items[1].id, "");
  EXPECT_EQ(state.items[1].status, "等待");
  EXPECT_EQ(state.items[2].id, "hk:R409:X");
  EXPECT_FALSE(state.barkConfigured);
  EXPECT_TRUE(state.logs.empty());
  // The repeated id goes as a whole.
  ASSERT_TRUE(desktop->RemoveTarget("hk:R409:X"));
  EXPECT_EQ(desktop->GetState().items.size(), 1u);
}

TEST_F(SettingsTest, NullItemsLoadAnEmptyList) {
  WriteSettings(R"({"items": null, "bark": "https://b.example/k"})");
  auto desktop = Start();
  EXPECT_THAT(StateJson(*desktop), HasSubstr(R"("items":[])"));
  EXPECT_TRUE(desktop->GetState().barkConfigured);
}

// A file that cannot be loaded gets its log line, loads nothing, and is moved
// aside under a dated name before any save can replace it.
TEST_F(SettingsTest, DamagedFileIsPreservedAndReported) {
  struct Case {
    const char* name;
    std::string content;
    const char* logPrefix;
    const char* reason;  // part of the failure text
  };
  const std::vector<Case> cases = {
      {"not JSON", "{", "配置文件损坏，未加载：", "parse"},
      {"items not a list", R"({"items": "R320", "bark": ""})", "配置文件损坏，未加载：",
       "savedSettings.items"},
      {"bark not text", R"({"items": [], "bark": 7})", "配置文件损坏，未加载：",
       "savedSettings.bark"},
      {"store not an object", R"({"items": [{"id": "a", "store": 3}]})", "配置文件损坏，未加载：",
       "Target.store"},
      {"top level a list", "[]", "配置文件损坏，未加载：", "savedSettings"},
      {"huge", "{\"items\": [], \"bark\": \"" + std::string(17 << 20, 'a') + "\"}",
       "读取配置失败：", "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(config.Sub("Norvane"));
    WriteSettings(c.content);
    auto desktop = Start();
    State state = desktop->GetState();
    EXPECT_TRUE(state.items.empty());
    EXPECT_FALSE(state.barkConfigured);
    ASSERT_EQ(state.logs.size(), 2u);
    EXPECT_THAT(state.logs[0].message, StartsWith(c.logPrefix));
    EXPECT_THAT(state.logs[0].message, HasSubstr(c.reason));

    auto copies = FilesStartingWith(SettingsDir(), "settings.json.damaged-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_THAT(copies[0], MatchesRegex(R"(settings\.json\.damaged-[0-9]{8}-[0-9]{6})"));
    std::string copyPath = SettingsDir() + "/" + copies[0];
    EXPECT_EQ(state.logs[1].message, "已将损坏的配置文件保留为：" + copyPath);
    EXPECT_EQ(ReadFile(copyPath, size_t(64) << 20).value_or(""), c.content);

    // The next save writes a fresh file and leaves the copy alone.
    ASSERT_TRUE(desktop->SaveBark("https://api.day.app/NEW"));
    EXPECT_THAT(ReadSettings(), HasSubstr("https://api.day.app/NEW"));
    EXPECT_EQ(ReadFile(copyPath, size_t(64) << 20).value_or(""), c.content);
  }
}

TEST_F(SettingsTest, DamagedCopiesNeverReplaceEachOther) {
  WriteSettings("{ first");
  Start();
  WriteSettings("{ second");
  Start();  // same second on the fake clock
  auto copies = FilesStartingWith(SettingsDir(), "settings.json.damaged-");
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1], copies[0] + "-2");
  EXPECT_EQ(ReadFile(SettingsDir() + "/" + copies[0]).value_or(""), "{ first");
  EXPECT_EQ(ReadFile(SettingsDir() + "/" + copies[1]).value_or(""), "{ second");
}

TEST_F(SettingsTest, SavedFileFormatAndPermissions) {
  auto fresh = Start();
  ASSERT_TRUE(fresh->SaveBark("https://api.day.app/KEY"));
  EXPECT_EQ(ReadSettings(), "{\n  \"items\": [],\n  \"bark\": \"https://api.day.app/KEY\"\n}");
  EXPECT_EQ(ModeOf(SettingsFile()), 0600u);
  EXPECT_EQ(ModeOf(SettingsDir()), 0700u);
  EXPECT_EQ(ModeOf(config.Sub("Norvane")), 0700u);
  EXPECT_FALSE(std::filesystem::exists(SettingsFile() + ".tmp"));

  WriteSettings(SettingsWith(kStoredTarget, ""));
  auto loaded = Start();
  ASSERT_TRUE(loaded->SaveBark(""));
  EXPECT_EQ(ReadSettings(), R"({
  "items": [
    {
      "id": "cn:R320:MYEV3CH/A",
      "area": {
        "Title": "中国大陆",
        "Locale": "zh_CN",
        "ShortCode": "cn"
      },
      "store": {
        "StoreNumber": "R320",
        "CityStoreName": "北京-三里屯",
        "Province": "北京",
        "City": "北京",
        "District": "朝阳区"
      },
      "product": {
        "Title": "iPhone Duo 256GB 夜空色",
        "Type": "iphoneduo",
        "Code": "MYEV3CH/A",
        "PurchasePath": ""
      },
      "status": "等待",
      "checkedAt": "",
      "detail": ""
    }
  ],
  "bark": ""
})");
}

TEST_F(SettingsTest, ConfigurationDirectoryFromTheEnvironment) {
  struct Case {
    const char* name;
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::string wantPath;
    const char* wantLog;
  };
  const std::vector<Case> cases = {
      {"XDG_CONFIG_HOME", "/xdg/conf", "/home/u", "/xdg/conf/Norvane/Dunhuo2/settings.json", ""},
      {"empty XDG_CONFIG_HOME", "", "/home/u", "/home/u/.config/Norvane/Dunhuo2/settings.json", ""},
      {"HOME only", nullptr, "/home/u", "/home/u/.config/Norvane/Dunhuo2/settings.json", ""},
      {"relative XDG_CONFIG_HOME", "conf", "/home/u", "",
       "无法定位配置目录：path in $XDG_CONFIG_HOME is relative"},
      {"neither", nullptr, nullptr, "",
       "无法定位配置目录：neither $XDG_CONFIG_HOME nor $HOME are defined"},
  };
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  };
  auto oldXdg = saved("XDG_CONFIG_HOME");
  auto oldHome = saved("HOME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore("XDG_CONFIG_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
    restore("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
    Desktop desktop(shell, clock);  // no override: the environment decides
    desktop.startup(Context::Background());
    EXPECT_EQ(DesktopTestPeer::SettingsPath(desktop), c.wantPath);
    State state = desktop.GetState();
    if (*c.wantLog == '\0') {
      EXPECT_TRUE(state.logs.empty());
    } else {
      ASSERT_EQ(state.logs.size(), 1u);
      EXPECT_EQ(state.logs[0].message, c.wantLog);
      // Without a folder every saving operation fails and changes nothing.
      auto bark = desktop.SaveBark("https://api.day.app/KEY");
      ASSERT_FALSE(bark);
      EXPECT_EQ(bark.error().message(), "配置目录不可用");
      EXPECT_EQ(DesktopTestPeer::Bark(desktop), "");
      EXPECT_FALSE(desktop.GetState().barkConfigured);
      EXPECT_EQ(desktop.ClearTargets().error().message(), "配置目录不可用");
    }
  }
  restore("XDG_CONFIG_HOME", oldXdg);
  restore("HOME", oldHome);
}

TEST_F(SettingsTest, SaveBarkAcceptsOnlyHttpsAddressesWithAHost) {
  auto desktop = Start();
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"  https://api.day.app/KEY/ \t\n", "https://api.day.app/KEY/"},
      {"HTTPS://API.day.app/x", "HTTPS://API.day.app/x"},
      {"https://api.day.app/KEY/标题?group=监控#top",
       "https://api.day.app/KEY/标题?group=监控#top"},
      {"https://bark.example:8443/KEY/a b", "https://bark.example:8443/KEY/a b"},
      {"https://[::1]:8080/KEY", "https://[::1]:8080/KEY"},
      {"https://host.example", "https://host.example"},
  };
  for (const auto& [input, stored] : accepted) {
    SCOPED_TRACE(input);
    ASSERT_TRUE(desktop->SaveBark(input));
    EXPECT_EQ(DesktopTestPeer::Bark(*desktop), stored);
    EXPECT_THAT(ReadSettings(), HasSubstr("\"bark\": \"" + stored + "\""));
    EXPECT_TRUE(desktop->GetState().barkConfigured);
  }

  const std::vector<std::string> refused = {
      "http://api.day.app/KEY",  // not https
      "ftp://api.day.app/KEY",   // not https
      "https://",                // no host
      "https:///KEY",            // no host
      "https:api.day.app/KEY",   // no authority
      "https://:443/KEY",        // port without host
      "api.day.app/KEY",         // not absolute
      "//api.day.app/KEY",       // not absolute
      "https://user@api.day.app/KEY",
      "https://user:secret@api.day.app/KEY",
      "https://:secret@api.day.app/KEY",
      "https://@api.day.app/KEY",
      "https://api.day.app:port/KEY",  // port not a number
      "https://api day.app/KEY",       // space in the host
      "https://api.day.app/KEY\nX-Injected: 1",
      "https://api.day.app/%zz",  // broken escape
      "https\u3000://api.day.app/KEY",
  };
  for (const std::string& input : refused) {
    SCOPED_TRACE(input);
    auto result = desktop->SaveBark(input);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "请输入 Bark 提供的 HTTPS 推送地址");
    EXPECT_EQ(DesktopTestPeer::Bark(*desktop), "https://host.example");  // unchanged
  }

  // Only white space removes the address; this works while monitoring runs.
  DesktopTestPeer::SetRunning(*desktop, true);
  ASSERT_TRUE(desktop->SaveBark(" \t "));
  EXPECT_EQ(DesktopTestPeer::Bark(*desktop), "");
  EXPECT_FALSE(desktop->GetState().barkConfigured);
  EXPECT_THAT(ReadSettings(), HasSubstr(R"("bark": "")"));
  ASSERT_TRUE(desktop->SaveBark("https://api.day.app/AGAIN"));
  EXPECT_TRUE(desktop->GetState().barkConfigured);
}

constexpr char kLegacyFile[] = R"({
  "selected_area": "香港",
  "selected_store": "R409",
  "selected_product": "whatever",
  "bark_notify_url": "https://api.day.app/OLD",
  "listen_items": {
    "a": {"Store": {"StoreNumber": "R409", "CityStoreName": "香港-Causeway Bay"},
          "Product": {"Title": "iPhone Duo 256GB 夜空色", "Type": "iphoneduo",
                      "Code": "MK1F4ZA/A"},
          "Status": "有货", "Time": "2025-09-20 10:00:00"},
    "b": {"Store": {"StoreNumber": "R409"}, "Product": {"Code": "MK1F4ZA/A"},
          "Time": "not a time"},
    "c": {"Store": {"StoreNumber": ""}, "Product": {"Code": "MK1F4ZA/A"}, "Time": 12},
    "d": {"Store": {"StoreNumber": "R428"}, "Product": {"Code": ""}},
    "e": {"store": {"storenumber": "R428"}, "product": {"code": "MK1G4ZA/A"}},
    "f": {"Store": {"StoreNumber": "R320"}, "Product": {"Code": "MYEV3CH/A"}}
  }
})";

TEST_F(SettingsTest, ImportLegacyChoosesTheAreaSkipsAndDeduplicates) {
  WriteSettings(SettingsWith(kStoredTarget, "https://api.day.app/CURRENT"));
  std::string legacy = config.Write("old/user_settings.json", kLegacyFile);
  // An existing target with the id an import would give is kept once.
  std::string existing = R"({"id": "hk:R320:MYEV3CH/A"})";
  WriteSettings(SettingsWith(std::string(kStoredTarget) + "," + existing, "https://x.example/c"));
  auto desktop = Start();
  shell.SetChosenFile(legacy);

  auto imported = desktop->ImportLegacy();
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_EQ(*imported, 2);  // a (b is its twin), e; c and d lack a number; f exists

  auto calls = shell.dialogs();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, "选择旧版 user_settings.json");
  ASSERT_EQ(calls[0].filters.size(), 1u);
  EXPECT_EQ(calls[0].filters[0].displayName, "旧版监控配置");
  EXPECT_EQ(calls[0].filters[0].pattern, "*.json");

  State state = desktop->GetState();
  ASSERT_EQ(state.items.size(), 4u);
  EXPECT_EQ(state.items[0].id, "cn:R320:MYEV3CH/A");
  EXPECT_EQ(state.items[1].id, "hk:R320:MYEV3CH/A");
  const Target& a = state.items[2];
  EXPECT_EQ(a.id, "hk:R409:MK1F4ZA/A");
  EXPECT_EQ(a.area, (Area{"香港", "zh_HK", "hk"}));
  EXPECT_EQ(a.store, (Store{"R409", "香港-Causeway Bay", "", "", ""}));
  EXPECT_EQ(a.product, (Product{"iPhone Duo 256GB 夜空色", "iphoneduo", "MK1F4ZA/A", ""}));
  EXPECT_EQ(a.status, "等待");
  EXPECT_EQ(a.checkedAt, "");
  EXPECT_EQ(state.items[3].id, "hk:R428:MK1G4ZA/A");
  EXPECT_TRUE(state.barkConfigured);
  EXPECT_EQ(DesktopTestPeer::Bark(*desktop), "https://api.day.app/OLD");
  EXPECT_THAT(ReadSettings(), HasSubstr("hk:R428:MK1G4ZA/A"));
  EXPECT_THAT(ReadSettings(), HasSubstr("https://api.day.app/OLD"));

  // The same file again adds nothing.
  EXPECT_EQ(desktop->ImportLegacy().value_or(-1), 0);
  EXPECT_EQ(desktop->GetState().items.size(), 4u);
}

TEST_F(SettingsTest, ImportLegacyAreaAndBarkCases) {
  struct Case {
    const char* name;
    const char* file;
    int wantCount;
    const char* wantId;  // of the first imported target, or ""
    const char* wantBark;
  };
  const std::vector<Case> cases = {
      {"unknown area title",
       R"({"selected_area": "火星", "bark_notify_url": "https://n.example/k",
           "listen_items": {"x": {"Store": {"StoreNumber": "R1"}, "Product": {"Code": "P"}}}})",
       1, "cn:R1:P", "https://n.example/k"},
      {"no area",
       R"({"listen_items": {"x": {"Store": {"StoreNumber": "R1"}, "Product": {"Code": "P"}}}})", 1,
       "cn:R1:P", ""},
      {"area title in other case is not a title", R"({"selected_area": "JAPAN ",
           "listen_items": {"x": {"Store": {"StoreNumber": "R1"}, "Product": {"Code": "P"}}}})",
       1, "cn:R1:P", ""},
      {"area by title", R"({"selected_area": "日本",
           "listen_items": {"x": {"Store": {"StoreNumber": "R1"}, "Product": {"Code": "P"}}}})",
       1, "jp:R1:P", ""},
      {"no listen_items", R"({"selected_area": "日本", "bark_notify_url": "http://old/k"})", 0, "",
       "http://old/k"},
      {"null listen_items", R"({"listen_items": null, "bark_notify_url": ""})", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(config.Sub("Norvane"));
    auto desktop = Start();
    ASSERT_TRUE(desktop->SaveBark("https://api.day.app/CURRENT"));
    shell.SetChosenFile(config.Write("legacy.json", c.file));
    auto imported = desktop->ImportLegacy();
    ASSERT_TRUE(imported) << imported.error().message();
    EXPECT_EQ(*imported, c.wantCount);
    State state = desktop->GetState();
    ASSERT_EQ(state.items.size(), static_cast<size_t>(c.wantCount));
    if (c.wantCount > 0) {
      EXPECT_EQ(state.items[0].id, c.wantId);
    }
    EXPECT_EQ(DesktopTestPeer::Bark(*desktop), c.wantBark);
    EXPECT_EQ(state.barkConfigured, *c.wantBark != '\0');
    EXPECT_THAT(ReadSettings(), HasSubstr("\"bark\": \"" + std::string(c.wantBark) + "\""));
  }
}

TEST_F(SettingsTest, ImportLegacyFailuresChangeNothing) {
  WriteSettings(SettingsWith(kStoredTarget, "https://api.day.app/CURRENT"));
  auto desktop = Start();
  const std::string before = StateJson(*desktop);
  const std::string fileBefore = ReadSettings();

  struct Case {
    const char* name;
    Result<std::string> dialog;
    const char* wantError;  // part of the failure text
  };
  const std::vector<Case> cases = {
      {"dialog fails", Fail("dialog is broken"), "dialog is broken"},
      {"file missing", config.Sub("nowhere.json"), "no such file or directory"},
      {"not JSON", config.Write("bad1.json", "{\"listen_items\": "), "parse"},
      {"listen_items a list", config.Write("bad2.json", R"({"listen_items": []})"),
       "UserSettings.listen_items"},
      {"bark a number", config.Write("bad3.json", R"({"bark_notify_url": 1})"),
       "UserSettings.bark_notify_url"},
      {"store a text",
       config.Write("bad4.json", R"({"listen_items": {"x": {"Store": "R1", "Product": {}}}})"),
       "ListenItem.Store"},
      {"huge",
       config.Write("bad5.json", "{\"selected_store\": \"" + std::string(17 << 20, 'x') + "\"}"),
       "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.dialog) {
      shell.SetChosenFile(*c.dialog);
    } else {
      shell.FailFileDialog(c.dialog.error().message());
    }
    auto imported = desktop->ImportLegacy();
    ASSERT_FALSE(imported);
    EXPECT_THAT(imported.error().message(), HasSubstr(c.wantError));
    EXPECT_EQ(StateJson(*desktop), before);
    EXPECT_EQ(ReadSettings(), fileBefore);
  }

  // Cancelling answers 0 and changes nothing.
  shell.SetChosenFile("");
  EXPECT_EQ(desktop->ImportLegacy().value_or(-1), 0);
  EXPECT_EQ(StateJson(*desktop), before);
  EXPECT_EQ(ReadSettings(), fileBefore);

  // While monitoring runs the file is read but nothing is taken from it.
  shell.SetChosenFile(config.Write("ok.json", kLegacyFile));
  DesktopTestPeer::SetRunning(*desktop, true);
  auto running = desktop->ImportLegacy();
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().message(), "请先暂停监控");
  EXPECT_EQ(DesktopTestPeer::Bark(*desktop), "https://api.day.app/CURRENT");
  EXPECT_EQ(ReadSettings(), fileBefore);
}

// Browser mode hands over the chosen file's text instead of a path: the
// merge, the answer, the saved file and the failure texts are the file's.
TEST_F(SettingsTest, ImportLegacyTextMergesExactlyAsTheFile) {
  const std::string initial = SettingsWith(kStoredTarget, "https://api.day.app/CURRENT");
  struct Outcome {
    Result<int> answer;
    std::string state;
    std::string file;
  };
  auto importWith = [&](const std::function<Result<int>(Desktop&)>& import) {
    std::filesystem::remove_all(config.Sub("Norvane"));
    WriteSettings(initial);
    auto desktop = Start();
    Result<int> answer = import(*desktop);
    return Outcome{answer, StateJson(*desktop), ReadSettings()};
  };
  auto byFile = [&](const std::string& text) {
    return importWith([&](Desktop& d) {
      shell.SetChosenFile(config.Write("legacy.json", text));
      return d.ImportLegacy();
    });
  };
  auto byText = [&](const std::string& text) {
    return importWith([&](Desktop& d) { return d.ImportLegacyText(text); });
  };

  for (const char* text : {kLegacyFile, "{\"listen_items\": ", R"({"bark_notify_url": 1})",
                           R"({"bark_notify_url": ""})"}) {
    SCOPED_TRACE(text);
    Outcome file = byFile(text);
    Outcome page = byText(text);
    ASSERT_EQ(page.answer.has_value(), file.answer.has_value());
    if (file.answer) {
      EXPECT_EQ(*page.answer, *file.answer);
    } else {
      EXPECT_EQ(page.answer.error().message(), file.answer.error().message());
    }
    EXPECT_EQ(page.state, file.state);
    EXPECT_EQ(page.file, file.file);
  }
  EXPECT_EQ(byText(kLegacyFile).answer.value_or(-1), 3);  // a (b is its twin), e, f

  // Up to 4 MiB is read; one byte more is refused and changes nothing.
  std::string padded = "{\"listen_items\": {}}";
  padded.resize(size_t(4) << 20, ' ');
  EXPECT_EQ(byText(padded).answer.value_or(-1), 0);
  Outcome tooLarge = byText(padded + " ");
  ASSERT_FALSE(tooLarge.answer);
  EXPECT_EQ(tooLarge.answer.error().message(), "所选文件超过 4 MiB，不是旧版配置文件");
  EXPECT_EQ(tooLarge.file, initial);
  EXPECT_THAT(tooLarge.state, HasSubstr("\"barkConfigured\":true"));
  EXPECT_THAT(tooLarge.state, HasSubstr("cn:R320:MYEV3CH/A"));
}

// Ways the file system refuses a save, even to root.
struct SaveFault {
  const char* name;
  std::function<void(const DesktopFixture&)> arrange;
  std::string wantError;  // relative to the configuration folder
};

class SaveFailureTest : public DesktopFixture {
 protected:
  std::vector<SaveFault> Faults() {
    const std::string dir = SettingsDir();
    return {
        {"settings folder is a file",
         [dir](const DesktopFixture&) {
           std::filesystem::remove_all(dir);
           std::ofstream(dir) << "in the way";
         },
         "mkdir " + dir + ": not a directory"},
        {"temporary file is a folder",
         [dir](const DesktopFixture&) {
           std::filesystem::create_directories(dir + "/settings.json.tmp");
         },
         "open " + dir + "/settings.json.tmp: is a directory"},
        {"settings file is a folder",
         [dir](const DesktopFixture&) {
           std::filesystem::remove(dir + "/settings.json");
           std::filesystem::create_directories(dir + "/settings.json/inside");
         },
         "rename " + dir + "/settings.json.tmp " + dir + "/settings.json: is a directory"},
    };
  }

  void Repair() {
    std::filesystem::remove_all(SettingsDir());
    std::filesystem::create_directories(SettingsDir());
  }
};

TEST_F(SaveFailureTest, EveryOperationPutsBackExactlyWhatItChanged) {
  WriteSettings(SettingsWith(kStoredTarget, "https://api.day.app/CURRENT"));
  WriteCatalogCache();
  auto desktop = Start();
  ASSERT_TRUE(desktop->GetCatalog("cn"));  // kept in memory when the folder breaks
  shell.SetChosenFile(config.Write("legacy.json", kLegacyFile));

  const std::vector<std::pair<const char*, std::function<Result<void>()>>> operations = {
      {"AddTargets",
       [&] {
         return WithoutValue(desktop->AddTargets("cn", {"T902", "T901"}, "MT001CH/A"));
       }},
      {"SaveBark", [&] { return desktop->SaveBark("https://api.day.app/NEW"); }},
      {"SaveBark empty", [&] { return desktop->SaveBark(""); }},
      {"RemoveTarget", [&] { return desktop->RemoveTarget("cn:R320:MYEV3CH/A"); }},
      {"ClearTargets", [&] { return desktop->ClearTargets(); }},
      {"ImportLegacy", [&] { return WithoutValue(desktop->ImportLegacy()); }},
      {"ImportLegacyText", [&] { return WithoutValue(desktop->ImportLegacyText(kLegacyFile)); }},
  };
  for (const SaveFault& fault : Faults()) {
    for (const auto& [name, operation] : operations) {
      SCOPED_TRACE(std::string(fault.name) + " / " + name);
      const std::string before = StateJson(*desktop);
      fault.arrange(*this);
      auto result = operation();
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message(), fault.wantError);
      EXPECT_EQ(StateJson(*desktop), before);
      EXPECT_EQ(DesktopTestPeer::Bark(*desktop), "https://api.day.app/CURRENT");
      Repair();
    }
  }
}

// A child process saves in a loop and is killed at random moments; the file
// left behind is always a complete old or new version.
TEST_F(SettingsTest, KilledWhileSavingLeavesACompleteFile) {
  constexpr int kKills = 200;
  constexpr int kTargets = 500;  // about 240 KiB: a save takes several milliseconds
  std::string items;
  for (int i = 0; i < kTargets; ++i) {
    if (i > 0) items += ",";
    items += R"({"id": "cn:R)" + std::to_string(i) + R"(:P", "store": {"StoreNumber": "R)" +
             std::to_string(i) + R"(", "CityStoreName": "北京-三里屯"}, "product": {"Code": "P"}})";
  }
  WriteSettings(SettingsWith(items, "https://api.day.app/0"));

  std::mt19937 random(20260314);
  std::uniform_int_distribution<int> delayMicros(0, 50000);
  int lastSeen = 0;
  int interrupted = 0;  // kills that left a temporary file: inside a save
  for (int kill = 0; kill < kKills; ++kill) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      Desktop desktop(shell, clock);
      desktop.configDirOverride = config.path();
      desktop.startup(Context::Background());
      if (desktop.GetState().items.size() != kTargets) ::_exit(3);
      for (int n = lastSeen + 1;; ++n) {
        if (!desktop.SaveBark("https://api.day.app/" + std::to_string(n))) ::_exit(4);
        if (n == lastSeen + 1 && ::write(ready[1], "r", 1) != 1) ::_exit(5);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child failed before its first save";
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);

    if (std::filesystem::exists(SettingsFile() + ".tmp")) ++interrupted;
    auto text = ReadFile(SettingsFile(), size_t(16) << 20);
    ASSERT_TRUE(text) << text.error().message();
    auto parsed = ParseJson(*text);
    ASSERT_TRUE(parsed) << "after kill " << kill << ": " << parsed.error().message();
    ASSERT_EQ((*parsed)["items"].size(), static_cast<size_t>(kTargets));
    EXPECT_EQ((*parsed)["items"][kTargets - 1]["id"], "cn:R" + std::to_string(kTargets - 1) + ":P");
    std::string bark = (*parsed)["bark"];
    ASSERT_THAT(bark, StartsWith("https://api.day.app/"));
    int seen = std::stoi(bark.substr(20));
    ASSERT_GT(seen, lastSeen);
    lastSeen = seen;
  }
  std::printf("killed %d times (%d inside a save), %d saves in all\n", kKills, interrupted,
              lastSeen);
}

}  // namespace
}  // namespace pickwell
