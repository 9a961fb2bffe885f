// Browser mode and the settings folder against what another program on the
// same machine can do: bodies of unbounded length, clients that trickle,
// links and FIFOs where the settings live, a second instance.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/pickwell_process.h"
#include "support/temp_dir.h"

namespace pickwell {
namespace {

using ::testing::HasSubstr;
using testing::ProgramRun;
using testing::RunProgramToEnd;
using testing::ServedPickwell;
using ::testing::StartsWith;
using Seconds = std::chrono::seconds;

// A plain TCP connection to the served program, for requests no HTTP client
// would send.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  // False once the program has closed the connection.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // What arrives until the end of the first header block, the end of the
  // connection or `timeout`.
  std::string ReadHead(Seconds timeout) {
    std::string got;
    while (got.find("\r\n\r\n") == std::string::npos && Read(got, timeout)) {
    }
    return got;
  }

  // True when the program ends the connection within `timeout`; whatever
  // it answered first is read and dropped.
  bool ClosedWithin(Seconds timeout) {
    std::string ignored;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
  }

 private:
  // One read of what is there within `timeout`; false at the end.
  bool Read(std::string& into, Seconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count() * 1000)) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
};

std::string StatusLine(const std::string& answer) {
  return answer.substr(0, answer.find("\r\n"));
}

// Peak resident memory of a process, in bytes.
size_t PeakRss(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// Clients that each send a request line and then one header line a second,
// never finishing, from a thread of their own.
class Tricklers {
 public:
  Tricklers(int port, int count) {
    for (int i = 0; i < count; ++i) {
      connections_.push_back(std::make_unique<RawConnection>(port));
      connections_.back()->Send("GET / HTTP/1.1\r\n");
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        for (auto& connection : connections_) connection->Send("X-Slow: 1\r\n");
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
    });
  }
  ~Tricklers() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::unique_ptr<RawConnection>>& connections() { return connections_; }

 private:
  std::vector<std::unique_ptr<RawConnection>> connections_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

httplib::Result AppInfo(const ServedPickwell& served, Seconds timeout) {
  httplib::Client client("127.0.0.1", served.port());
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  return client.Post("/bridge/GetAppInfo", {{"Authorization", "Bearer " + served.token()}}, "[]",
                     "application/json");
}

// Refusals decided from the headers: answered before a byte of the body is
// read, and the connection ends with the answer.
TEST(BrowserModeHardeningTest, RefusedBeforeTheBodyIsRead) {
  ServedPickwell served(PICKWELL_BINARY);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(served.port()) + "\r\n";
  const std::string auth = "Authorization: Bearer " + served.token() + "\r\n";
  const std::string bridge = "POST /bridge/GetAppInfo HTTP/1.1\r\n";
  struct Case {
    const char* name;
    std::string head;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"two Host headers", bridge + host + host + auth + "Content-Length: 2\r\n", "400"},
      {"chunked without token", bridge + host + "Transfer-Encoding: chunked\r\n", "401"},
      {"chunked with token", bridge + host + auth + "Transfer-Encoding: chunked\r\n", "411"},
      {"length over the cap", bridge + host + auth + "Content-Length: 1048577\r\n", "413"},
      {"length not a number", bridge + host + auth + "Content-Length: 2x\r\n", "400"},
      {"two lengths", bridge + host + auth + "Content-Length: 2\r\nContent-Length: 2\r\n", "400"},
      {"expecting 100 without token",
       bridge + host + "Expect: 100-continue\r\nContent-Length: 2\r\n", "401"},
      {"page request with a chunked body",
       "POST /index.html HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n", "405"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(served.port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.Send(c.head + "\r\n"));
    std::string answer = connection.ReadHead(Seconds(10));
    EXPECT_THAT(StatusLine(answer), StartsWith("HTTP/1.1 " + std::string(c.status)));
    EXPECT_TRUE(connection.ClosedWithin(Seconds(10)));
  }
  // The program still answers.
  auto info = AppInfo(served, Seconds(10));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, 200);
}

TEST(BrowserModeHardeningTest, ChunkedBodyWithoutTokenIsNeverBuffered) {
  ServedPickwell served(PICKWELL_BINARY);
  size_t before = PeakRss(served.pid());
  ASSERT_GT(before, 0u);
  RawConnection connection(served.port());
  ASSERT_TRUE(connection.Send(
      "POST /bridge/GetAppInfo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(served.port()) +
      "\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk = "100000\r\n" + std::string(1 << 20, '[') + "\r\n";
  int sent = 0;
  while (sent < 64 && connection.Send(chunk)) ++sent;  // 64 MiB, unless refused on the way
  EXPECT_THAT(StatusLine(connection.ReadHead(Seconds(10))), StartsWith("HTTP/1.1 401"));
  EXPECT_TRUE(connection.ClosedWithin(Seconds(10)));
  EXPECT_LT(PeakRss(served.pid()), before + (size_t(16) << 20));
}

// Twelve clients that never finish their request take no answer away from
// the page, and each is dropped at the request deadline.
TEST(BrowserModeHardeningTest, TricklingClientsStarveNothingAndAreDropped) {
  ServedPickwell served(PICKWELL_BINARY);
  Tricklers tricklers(served.port(), 12);
  // Far longer than an answer takes, and shorter than the deadline that
  // drops the tricklers: the answer cannot be waiting for them to go.
  auto info = AppInfo(served, Seconds(8));
  ASSERT_TRUE(info) << httplib::to_string(info.error());
  EXPECT_EQ(info->status, 200);
  for (auto& connection : tricklers.connections()) {
    EXPECT_TRUE(connection->ClosedWithin(Seconds(30)));
  }
}

TEST(BrowserModeHardeningTest, SigtermEndsTheProgramWhileAClientTrickles) {
  ServedPickwell served(PICKWELL_BINARY);
  Tricklers tricklers(served.port(), 2);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Stop kills the program if it has not ended after 30 s (status -1).
  EXPECT_EQ(served.Stop(SIGTERM), 0);
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

std::string Bridge(const ServedPickwell& served, const std::string& method,
                   const std::string& args) {
  httplib::Client client("127.0.0.1", served.port());
  client.set_read_timeout(Seconds(30));
  auto res = client.Post("/bridge/" + method, {{"Authorization", "Bearer " + served.token()}}, args,
                         "application/json");
  return res ? res->body : "no answer: " + httplib::to_string(res.error());
}

// A link where the save writes its temporary file, in a folder others could
// write to: the link goes at start-up, what it names is never touched, and
// the folder is narrowed to its owner.
TEST(SettingsFolderHardeningTest, LinkedTemporaryAndOpenFolder) {
  testing::TempDir outside;
  std::string victim = outside.Write("victim.txt", "not yours");
  ::chmod(victim.c_str(), 0644);
  std::string settingsDir;
  ServedPickwell served(PICKWELL_BINARY, {}, [&](const std::string& config) {
    settingsDir = config + "/Norvane/Dunhuo2";
    std::filesystem::create_directories(settingsDir);
    ::chmod(settingsDir.c_str(), 0755);
    std::filesystem::create_symlink(victim, settingsDir + "/settings.json.tmp");
    std::filesystem::create_symlink(victim, settingsDir + "/settings.json.tmp-AAAAAA");
  });
  EXPECT_FALSE(std::filesystem::is_symlink(settingsDir + "/settings.json.tmp"));
  EXPECT_FALSE(std::filesystem::is_symlink(settingsDir + "/settings.json.tmp-AAAAAA"));
  EXPECT_EQ(ModeOf(settingsDir) & 0777, 0700u);

  EXPECT_EQ(Bridge(served, "SaveBark", R"(["https://api.day.app/KEY"])"), R"({"result":null})");
  EXPECT_EQ(ModeOf(victim) & 0777, 0644u);
  std::ifstream in(victim);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "not yours");
  EXPECT_EQ(ModeOf(settingsDir + "/settings.json") & 0777, 0600u);
  for (const auto& entry : std::filesystem::directory_iterator(settingsDir)) {
    EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr(".tmp")));
  }
}

// A FIFO in place of the settings file is not waited on: the program comes
// up, says it could not read the file, and leaves it where it is.
TEST(SettingsFolderHardeningTest, FifoAsSettingsFile) {
  std::string fifo;
  ServedPickwell served(PICKWELL_BINARY, {}, [&](const std::string& config) {
    std::filesystem::create_directories(config + "/Norvane/Dunhuo2");
    fifo = config + "/Norvane/Dunhuo2/settings.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  });
  EXPECT_THAT(Bridge(served, "GetState", "[]"),
              HasSubstr("读取配置失败：read " + fifo + ": not a regular file"));
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST(SettingsFolderHardeningTest, SecondInstanceSaysSoAndTouchesNothing) {
  ServedPickwell first(PICKWELL_BINARY);
  ASSERT_EQ(Bridge(first, "SaveBark", R"(["https://api.day.app/FIRST"])"), R"({"result":null})");
  std::string settings = first.configDir() + "/Norvane/Dunhuo2/settings.json";
  auto written = std::filesystem::last_write_time(settings);

  ProgramRun second =
      RunProgramToEnd(PICKWELL_BINARY, {"--serve", "--config-dir", first.configDir()});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err.find('\n'), second.err.size() - 1) << second.err;
  EXPECT_THAT(second.err, HasSubstr("已在运行"));
  EXPECT_EQ(std::filesystem::last_write_time(settings), written);
}

}  // namespace
}  // namespace pickwell
