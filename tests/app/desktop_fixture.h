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

class DesktopFixture : public ::testing::Test {
 protected:
  // Makes a Desktop on the test's configuration folder and runs startup.
  std::unique_ptr<Desktop> Start() {
    auto desktop = std::make_unique<Desktop>(shell, clock);
    desktop->configDirOverride = config.path();
    desktop->startup(Context::Background());
    return desktop;
  }

  std::string SettingsDir() const { return config.Sub("Norvane/Dunhuo2"); }
  std::string SettingsFile() const { return SettingsDir() + "/settings.json"; }
  std::string ReadSettings() const { return ReadFile(SettingsFile()).value_or("<missing>"); }
  void WriteSettings(const std::string& text) const {
    config.Write("Norvane/Dunhuo2/settings.json", text);
  }

  static std::string StateJson(Desktop& desktop) { return DumpJson(ToJson(desktop.GetState())); }

  testing::TempDir config;
  testing::FakeShell shell;
  FakeClock clock;
};

}  // namespace pickwell
