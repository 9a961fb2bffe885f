// Desktop's application-shell operations: version, updates, fixed pages and
// the lifecycle hooks.
#include <gtest/gtest.h>

#include "app/desktop.h"
#include "base/endpoints.h"
#include "support/fake_shell.h"

namespace pickwell {
namespace {

TEST(AppShellTest, AppInfoAndUpdateCheckAnswerFromTheBuild) {
  testing::FakeShell shell;
  Desktop desktop(shell);
  EXPECT_EQ(DumpJson(ToJson(desktop.GetAppInfo())),
            R"({"platform":"windows","version":"2.0.29","repository":"Norvane/pickwell-15"})");
  auto update = desktop.CheckForUpdates();
  ASSERT_TRUE(update);
  EXPECT_EQ(DumpJson(ToJson(*update)),
            R"({"currentVersion":"2.0.29","latestVersion":"2.0.29","available":false,"name":"",)"
            R"("notes":"","publishedAt":"","releaseURL":"","downloadSize":0})");
}

TEST(AppShellTest, InstallUpdateAlwaysFails) {
  testing::FakeShell shell;
  Desktop desktop(shell);
  for (int i = 0; i < 2; ++i) {
    auto r = desktop.InstallUpdate();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "请到官网下载新版 Windows 安装包");
  }
}

TEST(AppShellTest, FixedPagesOpenInTheBrowserInOrder) {
  testing::FakeShell shell;
  Desktop desktop(shell);
  desktop.OpenShop();
  desktop.OpenUsageArticle();
  desktop.OpenFeedback();
  desktop.OpenDownloads();
  EXPECT_EQ(shell.opened(), (std::vector<std::string>{links::kShop, links::kUsageArticle,
                                                      links::kFeedback, links::kDownloads}));
}

}  // namespace
}  // namespace pickwell
