#include "shell/guarded_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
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

  bool is_readable() const override { return HasBuffered() || WaitFor(POLLIN, readDeadline_); }
  bool is_writable() const override {
    return WaitFor(POLLOUT, SteadyClock::now() + GuardedServer::kWriteTimeout);
  }

  // httplib reads request and header lines a byte at a time: bytes come from
  // a buffer filled by one recv, not one poll and recv each.
  ssize_t read(char* data, size_t size) override {
    // What the client may be waiting for (a 100 Continue) goes out first.
    if (!Flush()) {
      readFailed_ = true;
      return -1;
    }
    if (readPos_ == readEnd_) {
      // A large read (a body) goes straight into the caller's memory.
      bool direct = size >= sizeof readBuffer_;
      ssize_t n = Receive(direct ? data : readBuffer_, direct ? size : sizeof readBuffer_);
      if (n <= 0 || direct) return n;
      readPos_ = 0;
      readEnd_ = static_cast<size_t>(n);
    }
    size_t take = std::min(size, readEnd_ - readPos_);
    std::memcpy(data, readBuffer_ + readPos_, take);
    readPos_ += take;
    return static_cast<ssize_t>(take);
  }

  // Bytes of the client already read from the socket and not yet taken.
  bool HasBuffered() const { return readPos_ < readEnd_; }

  // A read ended at the deadline, at stop or in an error: whatever comes
  // next on the connection cannot be trusted to start a request.
  bool readFailed() const { return readFailed_; }

  // Answers are gathered and sent whole by Flush: with no-delay on, a header
  // block sent apart from its body would go out as a packet of its own. A
  // large body goes out at once together with what is gathered (one
  // sendmsg), rather than being copied first.
  ssize_t write(const char* data, size_t size) override {
    if (writeFailed_) return -1;
    if (size < kKeptBufferBytes) {
      pending_.append(data, size);
      return static_cast<ssize_t>(size);
    }
    return Send(data, size) ? static_cast<ssize_t>(size) : -1;
  }

  // Sends what was written since the last flush; false when it could not
  // all be sent within the write timeout.
  bool Flush() { return Send(nullptr, 0); }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = SocketEnd(sock_, ::getpeername, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = SocketEnd(sock_, ::getsockname, port);
  }
  int socket() const override { return sock_; }

 private:
  // One recv from the socket, waiting until the read deadline; -1 (and the
  // stream marked as failed) on timeout, stop or error.
  ssize_t Receive(char* data, size_t size) {
    for (;;) {
      if (!WaitFor(POLLIN, readDeadline_)) break;
      ssize_t n = ::recv(sock_, data, size, MSG_DONTWAIT);
      if (n >= 0) return n;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    }
    readFailed_ = true;
    return -1;
  }

  // Pieces this large are sent, not gathered.
  static constexpr size_t kKeptBufferBytes = 64 * 1024;

  // Sends the gathered pieces, then `size` bytes of `data`, as one stream of
  // sendmsg calls; false (for good) when that fails or times out.
  bool Send(const char* data, size_t size) {
    auto deadline = SteadyClock::now() + GuardedServer::kWriteTimeout;
    iovec parts[2] = {{pending_.data(), pending_.size()}, {const_cast<char*>(data), size}};
    size_t first = 0;
    while (!writeFailed_ && (parts[0].iov_len > 0 || parts[1].iov_len > 0)) {
      if (parts[0].iov_len == 0) first = 1;
      msghdr message{};
      message.msg_iov = parts + first;
      message.msg_iovlen = 2 - first;
      ssize_t n = ::sendmsg(sock_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) {
        for (iovec& part : parts) {
          size_t taken = std::min(part.iov_len, static_cast<size_t>(n));
          part.iov_base = static_cast<char*>(part.iov_base) + taken;
          part.iov_len -= taken;
          n -= static_cast<ssize_t>(taken);
        }
      } else if (errno != EINTR &&
                 ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(POLLOUT, deadline))) {
        writeFailed_ = true;
      }
    }
    pending_.clear();
    return !writeFailed_;
  }

  const int sock_;
  const int stopFd_;
  SteadyClock::time_point readDeadline_;
  bool readFailed_ = false;
  bool writeFailed_ = false;
  std::string pending_;  // written, not yet sent
  char readBuffer_[4096];
  size_t readPos_ = 0;  // readBuffer_[readPos_, readEnd_) is read and not yet taken
  size_t readEnd_ = 0;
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
  // Each answer goes out in one write (GuardedStream::Flush), so nothing is
  // gained by holding back small packets, and waiting for the client's
  // delayed acknowledgement would cost every call tens of milliseconds.
  int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  GuardedStream stream(sock, stopFd_);
  bool closeAfter = false;
  closeAfterAnswer = &closeAfter;
  // The first request must come within the request deadline of the accept,
  // later ones within the keep-alive time of the previous answer.
  auto waitUntil = SteadyClock::now() + kRequestDeadline;
  for (size_t served = 0; served < kMaxRequestsPerConnection; ++served) {
    if (!stream.HasBuffered() && !stream.WaitFor(POLLIN, waitUntil)) break;
    stream.SetReadDeadline(served == 0 ? waitUntil : SteadyClock::now() + kRequestDeadline);
    bool last = served + 1 == kMaxRequestsPerConnection;
    bool closedByClient = false;
    bool answered = process_request(stream, last, closedByClient, nullptr);
    if (!stream.Flush() || !answered || closedByClient || closeAfter || stream.readFailed()) {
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
