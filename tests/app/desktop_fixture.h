// A Desktop started on a fresh configuration folder, with a fake shell and a
// fake clock, for the tests of the app module.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/desktop.h"
#include "base/files.h"
#include "support/desktop_peer.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace pickwell {

// The outcome of an operation without its answer.
template <typename T>
Result<void> WithoutValue(const Result<T>& result) {
  if (!result) return Fail(result.error());
  return {};
}

class DesktopFixture : public ::testing::Test {
 protected:
  // Makes a Desktop on the test's configuration folder and runs startup.
  std::unique_ptr<Desktop> Start() {
    auto desktop = std::make_unique<Desktop>(shell, clock);
    desktop->configDirOverride = config.path();
    desktop->dataFolders = {config.path(), config.path()};  // no data files
    desktop->startup(Context::Background());
    return desktop;
  }

  std::string SettingsDir() const { return config.Sub("Norvane/Dunhuo2"); }
  std::string SettingsFile() const { return SettingsDir() + "/settings.json"; }
  std::string ReadSettings() const { return ReadFile(SettingsFile()).value_or("<missing>"); }
  void WriteSettings(const std::string& text) const {
    config.Write("Norvane/Dunhuo2/settings.json", text);
  }

  // A product and a store cache for "cn" beside the settings: the catalogue
  // then holds exactly the products MT001CH/A (iPhone T 256GB 夜空色) and
  // MT002CH/A, and the stores T901 and T902 after the built-in ones.
  void WriteCatalogCache() const {
    config.Write("Norvane/Dunhuo2/catalogs/cn.json", R"({
      "update_time": "2026-03-14T09:30:00+08:00", "area_code": "cn", "cache_format": 2,
      "products": {"iPhone T": [
        {"Model": "iPhone T", "Capacity": "256GB", "Color": "夜空色", "Code": "MT001CH/A",
         "Type": "iphonet", "PurchasePath": ""},
        {"Model": "iPhone T", "Capacity": "512GB", "Color": "银色", "Code": "MT002CH/A",
         "Type": "iphonet", "PurchasePath": "/shop/t"}]}})");
    config.Write("Norvane/Dunhuo2/catalogs/cn-stores.json", R"([
      {"StoreNumber": "T901", "CityStoreName": "测试-一号", "Province": "测试省",
       "City": "测试市", "District": "一区"},
      {"StoreNumber": "T902", "CityStoreName": "测试-二号", "Province": "测试省",
       "City": "测试市", "District": "二区"}])");
  }

  static std::string StateJson(Desktop& desktop) { return DumpJson(ToJson(desktop.GetState())); }

  testing::TempDir config;
  testing::FakeShell shell;
  FakeClock clock;
};

}  // namespace pickwell
