// Browser mode's stand-ins for the desktop, run against fake helper programs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "base/files.h"
#include "shell/terminal_shell.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

// Sets an environment variable (or removes it) for one test.
class ScopedEnv {
 public:
  // The previous value, if any, is kept so the destructor can put it back, or unset the variable
  // when there was none; a null value unsets it for the object's lifetime.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is stored, so the name must outlive the object; the string literals passed
  // here do.
  const char* name_;
  std::optional<std::string> old_;
};

// A fake xclip that keeps its arguments and standard input, and exits with
// `status`.
void InstallFakeXclip(const testing::TempDir& dir, int status) {
  // The script writes its arguments to "args", copies its standard input to "copied", then exits
  // with the given status, so a test can inspect both afterwards.
  std::string script = "#!/bin/sh\necho \"$@\" > \"" + dir.Sub("args") + "\"\n/bin/cat > \"" +
                       dir.Sub("copied") + "\"\nexit " + std::to_string(status) + "\n";
  // Without the execute bits the program could not run the fake through PATH.
  chmod(dir.Write("bin/xclip", script).c_str(), 0755);
}

TEST(TerminalShellTest, ClipboardTextGoesToXclipOnItsStandardInput) {
  testing::TempDir dir;
  InstallFakeXclip(dir, 0);
  // PATH holds only the fake, an X display is named and Wayland is unset, so the fake xclip is the
  // tool the test expects to be run.
  ScopedEnv path("PATH", dir.Sub("bin").c_str());
  ScopedEnv display("DISPLAY", ":77");
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);

  // Quotes, '&' and a command substitution must arrive byte for byte, which holds only if the text
  // travels on standard input.
  const std::string link = "https://links-a.example/s/t1?x=1&y='$(id)'";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(TerminalShell().SetClipboard(link));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "clipboard " + link + "\n");
  EXPECT_EQ(ReadFile(dir.Sub("copied")).value_or("<none>"), link);
  EXPECT_EQ(ReadFile(dir.Sub("args")).value_or("<none>"), "-selection clipboard\n");
}

TEST(TerminalShellTest, AFailingClipboardToolIsReportedAndNoToolIsNoFailure) {
  testing::TempDir dir;
  InstallFakeXclip(dir, 1);
  ScopedEnv path("PATH", dir.Sub("bin").c_str());
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ::testing::internal::CaptureStderr();
  {
    ScopedEnv display("DISPLAY", ":77");
    auto failed = TerminalShell().SetClipboard("text");
    ASSERT_FALSE(failed);
    // A non-zero exit of the tool becomes an error that names the exit status.
    EXPECT_EQ(failed.error().message(), "xclip exited with status 1");
  }
  {
    ScopedEnv display("DISPLAY", nullptr);  // no session: the line alone
    // With neither display variable set, the failing fake is never run, so the call succeeds.
    EXPECT_TRUE(TerminalShell().SetClipboard("text"));
  }
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace pickwell
