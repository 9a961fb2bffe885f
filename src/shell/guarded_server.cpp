#include "shell/guarded_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <thread>

#include "base/thread_annotations.h"

namespace pickwell {

namespace {

using SteadyClock = std::chrono::steady_clock;

// One thread per connection, at most `max` at once; connections beyond
// that wait their turn in order. No thread lives while nothing is served.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(size_t max) : max_(max) {}

  void enqueue(std::function<void()> task) override {
    MutexLock lock(mu_);
    pending_.push_back(std::move(task));
    if (running_ < max_) {
      ++running_;
      std::thread([this] { Work(); }).detach();
    }
  }

  void shutdown() override {
    MutexLock lock(mu_);
    while (running_ != 0) idle_.Wait(mu_);
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        MutexLock lock(mu_);
        if (pending_.empty()) {
          // The last touch of this object: shutdown() may destroy it once
          // the lock is released.
          --running_;
          idle_.NotifyAll();
          return;
        }
        task = std::move(pending_.front());
        pending_.pop_front();
      }
      task();
    }
  }

  const size_t max_;
  CondVar idle_;

  // State below is guarded by mu_.
  Mutex mu_;
  std::deque<std::function<void()>> pending_ GUARDED_BY(mu_);
  size_t running_ GUARDED_BY(mu_) = 0;
};

// The connection served on this thread, for CloseConnectionAfterAnswer.
thread_local bool* closeAfterAnswer = nullptr;

// The numeric address and port of one end of a socket: `which` is
// getpeername or getsockname.
std::string SocketEnd(int sock, int (*which)(int, sockaddr*, socklen_t*), int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST] = "";
  char service[NI_MAXSERV] = "";
  port = 0;
  if (which(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "";
  }
  port = std::atoi(service);
  return host;
}

// The socket as httplib's Stream, where every wait ends at the request's
// deadline or when the server stops, whichever comes first.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(int sock, int stopFd) : sock_(sock), stopFd_(stopFd) {}

  void SetReadDeadline(SteadyClock::time_point deadline) { readDeadline_ = deadline; }

  // Waits for `events` on the socket until `deadline`; false on timeout,
  // stop or a broken connection.
  bool WaitFor(short events, SteadyClock::time_point deadline) const {
    for (;;) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) return false;
      pollfd fds[2] = {{sock_, events, 0}, {stopFd_, POLLIN, 0}};
      int ready = ::poll(fds, 2, static_cast<int>(left.count()));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (fds[1].revents != 0) return false;
      if (fds[0].revents & events) return true;
      if (fds[0].revents != 0) return false;  // error or hang-up with nothing to read
    }
  }

  bool is_readable() const override { return WaitFor(POLLIN, readDeadline_); }
  bool is_writable() const override {
    return WaitFor(POLLOUT, SteadyClock::now() + GuardedServer::kWriteTimeout);
  }

  ssize_t read(char* data, size_t size) override {
    for (;;) {
      if (!WaitFor(POLLIN, readDeadline_)) break;
      ssize_t n = ::recv(sock_, data, size, MSG_DONTWAIT);
      if (n >= 0) return n;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    }
    readFailed_ = true;
    return -1;
  }

  // A read ended at the deadline, at stop or in an error: whatever comes
  // next on the connection cannot be trusted to start a request.
  bool readFailed() const { return readFailed_; }

  ssize_t write(const char* data, size_t size) override {
    auto deadline = SteadyClock::now() + GuardedServer::kWriteTimeout;
    size_t sent = 0;
    while (sent < size) {
      ssize_t n = ::send(sock_, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) {
        sent += static_cast<size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (!WaitFor(POLLOUT, deadline)) return -1;
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = SocketEnd(sock_, ::getpeername, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = SocketEnd(sock_, ::getsockname, port);
  }
  int socket() const override { return sock_; }

 private:
  const int sock_;
  const int stopFd_;
  SteadyClock::time_point readDeadline_;
  bool readFailed_ = false;
};

}  // namespace

GuardedServer::GuardedServer() : stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  new_task_queue = [] { return new ConnectionThreads(kMaxConnections); };
  // What the answers announce (the loop below enforces them).
  set_keep_alive_max_count(kMaxRequestsPerConnection);
  set_keep_alive_timeout(kKeepAlive.count());
}

GuardedServer::~GuardedServer() {
  if (stopFd_ >= 0) ::close(stopFd_);
}

void GuardedServer::Stop() {
  uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  stop();
}

void GuardedServer::CloseConnectionAfterAnswer() {
  if (closeAfterAnswer != nullptr) *closeAfterAnswer = true;
}

bool GuardedServer::process_and_close_socket(int sock) {
  GuardedStream stream(sock, stopFd_);
  bool closeAfter = false;
  closeAfterAnswer = &closeAfter;
  // The first request must come within the request deadline of the accept,
  // later ones within the keep-alive time of the previous answer.
  auto waitUntil = SteadyClock::now() + kRequestDeadline;
  for (size_t served = 0; served < kMaxRequestsPerConnection; ++served) {
    if (!stream.WaitFor(POLLIN, waitUntil)) break;
    stream.SetReadDeadline(served == 0 ? waitUntil : SteadyClock::now() + kRequestDeadline);
    bool last = served + 1 == kMaxRequestsPerConnection;
    bool closedByClient = false;
    if (!process_request(stream, last, closedByClient, nullptr) || closedByClient || closeAfter ||
        stream.readFailed()) {
      break;
    }
    waitUntil = SteadyClock::now() + kKeepAlive;
  }
  closeAfterAnswer = nullptr;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace pickwell
