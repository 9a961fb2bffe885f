// Browser mode over real HTTP against the built executable, and the command
// line's refusals.
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/pickwell_process.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

using testing::ProgramRun;
using testing::RunProgramToEnd;
using testing::ServedPickwell;

// One served program is shared by every test here: it is started before the first test and deleted
// after the last, so no test may rely on a fresh instance.
class BrowserModeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { served = new ServedPickwell(PICKWELL_BINARY); }
  static void TearDownTestSuite() {
    delete served;
    served = nullptr;
  }

  // Each call gets a new loopback client with a 10 s connect and 30 s read timeout, so a hung
  // program fails the test instead of stalling it.
  static httplib::Client Client() {
    httplib::Client client("127.0.0.1", served->port());
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(30));
    return client;
  }
  // Bridge calls need this bearer header; page files are fetched without it.
  static httplib::Headers Auth() { return {{"Authorization", "Bearer " + served->token()}}; }
  static std::string Host() { return "127.0.0.1:" + std::to_string(served->port()); }

  static ServedPickwell* served;
};
ServedPickwell* BrowserModeTest::served = nullptr;

// The body is compared byte for byte, so the key order of the app info object is part of the
// answer, wrapped under "result".
TEST_F(BrowserModeTest, AppInfoKeepsItsKeyOrder) {
  auto res = Client().Post("/bridge/GetAppInfo", Auth(), "[]", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(
      res->body,
      R"({"result":{"platform":"windows","version":"2.0.29","repository":"Norvane/pickwell-15"}})");
}

// A failed operation still answers 200 with an "error" member holding its message, and one with
// nothing to return answers {"result":null}. The feedback link shows up as an open-url line on the
// program's standard error.
TEST_F(BrowserModeTest, FailuresAndEmptyResultsAnswer200) {
  auto install = Client().Post("/bridge/InstallUpdate", Auth(), "[]", "application/json");
  ASSERT_TRUE(install);
  EXPECT_EQ(install->status, 200);
  EXPECT_EQ(install->body, R"({"error":"请到官网下载新版 Windows 安装包"})");

  auto feedback = Client().Post("/bridge/OpenFeedback", Auth(), "[]", "application/json");
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->status, 200);
  EXPECT_EQ(feedback->body, R"({"result":null})");
  EXPECT_NE(served->Stderr().find("open-url https://weibo.com/norvane\n"), std::string::npos);
}

// 401 for a missing, wrong, shortened or non-Bearer token. 403 for a Host other than the local
// address, even with a valid token or on the page. 404 for names not offered, including lifecycle
// and encoded names, and for dot-dot, encoded and missing file paths. 400 for a body that is not a
// JSON array of the right length. 405 for non-POST bridge calls and for DELETE on a file.
TEST_F(BrowserModeTest, RefusalsHaveTheirStatus) {
  struct Case {
    const char* what;
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
    int status;
  };
  const std::string token = served->token();
  // Same length, one digit off (whatever the token's first digit is).
  const std::string wrongToken = (token[0] == '0' ? "1" : "0") + token.substr(1);
  const std::vector<Case> cases = {
      {"no token", "POST", "/bridge/GetAppInfo", "[]", {}, 401},
      {"wrong token",
       "POST",
       "/bridge/GetAppInfo",
       "[]",
       {{"Authorization", "Bearer " + wrongToken}},
       401},
      {"token prefix",
       "POST",
       "/bridge/GetAppInfo",
       "[]",
       {{"Authorization", "Bearer " + token.substr(0, 16)}},
       401},
      {"other scheme",
       "POST",
       "/bridge/GetAppInfo",
       "[]",
       {{"Authorization", "Basic " + token}},
       401},
      {"foreign host",
       "POST",
       "/bridge/GetAppInfo",
       "[]",
       {{"Authorization", "Bearer " + token}, {"Host", "evil.example:80"}},
       403},
      {"rebound host",
       "GET",
       "/",
       "",
       {{"Host", "attacker.test:" + std::to_string(served->port())}},
       403},
      {"unknown", "POST", "/bridge/Nope", "[]", Auth(), 404},
      {"startup", "POST", "/bridge/startup", "[]", Auth(), 404},
      {"shutdown", "POST", "/bridge/shutdown", "[]", Auth(), 404},
      {"empty name", "POST", "/bridge/", "[]", Auth(), 404},
      {"encoded name", "POST", "/bridge/Get%41ppInfo", "[]", Auth(), 404},
      {"not JSON", "POST", "/bridge/GetAppInfo", "[", Auth(), 400},
      {"not an array", "POST", "/bridge/GetAppInfo", "{}", Auth(), 400},
      {"extra argument", "POST", "/bridge/GetAppInfo", "[1]", Auth(), 400},
      {"GET on the bridge", "GET", "/bridge/GetAppInfo", "", Auth(), 405},
      {"PUT on the bridge", "PUT", "/bridge/GetAppInfo", "[]", Auth(), 405},
      {"DELETE a page file", "DELETE", "/assets/index.js", "", {}, 405},
      {"dot dot", "GET", "/assets/../index.html", "", {}, 404},
      {"encoded dot dot", "GET", "/assets/%2e%2e/index.html", "", {}, 404},
      {"encoded slash", "GET", "/assets%2Findex.js", "", {}, 404},
      {"outside file", "GET", "/../../etc/passwd", "", {}, 404},
      {"missing file", "GET", "/assets/nope.js", "", {}, 404},
  };
  for (const Case& c : cases) {
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;  // sent as written
    req.headers = c.headers;
    req.body = c.body;
    auto res = Client().send(req);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }
}

// The page needs no token, names the bridge operations and the /bridge/ prefix, and mentions
// pickwell before it loads the script. The script is served as JavaScript.
TEST_F(BrowserModeTest, ServesThePageWithTheBoundObject) {
  auto page = Client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<title>阿岚蹲货 2026</title>"), std::string::npos);
  EXPECT_NE(page->body.find("\"GetAppInfo\""), std::string::npos);
  EXPECT_NE(page->body.find("/bridge/"), std::string::npos);
  EXPECT_EQ(page->body.find(served->token()), std::string::npos);  // never in the document
  EXPECT_LT(page->body.find("pickwell"), page->body.find("/assets/index.js"));

  auto script = Client().Get("/assets/index.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_NE(script->body.find("请在桌面应用中运行"), std::string::npos);
}

// Each signal gets its own instance, and exit status 0 shows that SIGTERM and SIGINT both end the
// program normally.
TEST(BrowserModeProcessTest, StopsOnSigtermAndSigint) {
  for (int signal : {SIGTERM, SIGINT}) {
    ServedPickwell served(PICKWELL_BINARY);
    EXPECT_GE(served.token().size(), 32u);  // at least 128 bits in hex
    EXPECT_EQ(served.Stop(signal), 0) << signal;
  }
}

// Each bad command line exits 2 with nothing on standard output and one line on standard error.
// The cases are an unknown option, a listen address that is not loopback with a valid port,
// --listen without --serve, --config-dir with no value, and an endpoints file that is missing,
// malformed or holds a wrongly typed field.
TEST(CommandLineTest, BadOptionsExitWithStatus2AndOneLine) {
  testing::TempDir dir;
  std::string malformed = dir.Write("endpoints.json", "{\"appleStoreCN\": 3");
  std::string wrongType = dir.Write("wrong.json", "{\"statistics\": 3}");
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--serve", "--listen", "10.1.2.3:8080"},
      {"--serve", "--listen", "example.com:8080"},
      {"--serve", "--listen", "127.0.0.1:99999"},
      {"--serve", "--listen", "127.0.0.1"},
      {"--listen", "127.0.0.1:0"},
      {"--serve", "--config-dir"},
      {"--serve", "--endpoints", dir.Sub("missing.json")},
      {"--serve", "--endpoints", malformed},
      {"--serve", "--endpoints", wrongType},
  };
  for (const auto& args : cases) {
    ProgramRun run = RunProgramToEnd(PICKWELL_BINARY, args);
    std::string shown = args.front() + " " + (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    ASSERT_FALSE(run.err.empty()) << shown;
    // One line means the first newline is also the last character, at size() - 1.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
  }
}

// Without either display variable the window mode ends with status 1 and one line pointing to
// --serve.
TEST(CommandLineTest, VersionHelpAndMissingDisplay) {
  ProgramRun version = RunProgramToEnd(PICKWELL_BINARY, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "2.0.29\n");

  ProgramRun help = RunProgramToEnd(PICKWELL_BINARY, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--serve"), std::string::npos);

  ProgramRun window = RunProgramToEnd(
      PICKWELL_BINARY, {}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  EXPECT_EQ(window.status, 1);
  EXPECT_EQ(window.err.find('\n'), window.err.size() - 1) << window.err;
  EXPECT_NE(window.err.find("--serve"), std::string::npos);
}

}  // namespace
}  // namespace pickwell
