// GuardedServer: cpp-httplib's server with the connection handling a local
// attacker cannot stall.
//
//  - Each request (request line, headers and body) must arrive whole within
//    kRequestDeadline of its first byte being awaited; a client that trickles
//    is dropped. An idle keep-alive connection is closed after kKeepAlive.
//  - Every connection runs on a thread of its own, up to kMaxConnections at
//    once, so slow clients and slow operations never hold up the others.
//  - Stop() wakes every wait at once: no client can delay the end beyond the
//    handlers still running.
//  - Sockets run with TCP no-delay and each answer goes out in one write, so
//    a call costs no waiting on the client's delayed acknowledgement.
//  - Nothing polls: an idle connection's thread sleeps in poll() on its
//    socket and the stop eventfd with the keep-alive deadline as the only
//    timeout, and the accept loop blocks in accept().
//
// httplib parses the requests; only the socket I/O and the threads are ours
// (a Stream over the socket and the per-connection loop).
//
// Thread safety: routes and handlers are set before Serve; Stop and
// CloseConnectionAfterAnswer may be called from any thread.
#pragma once

#include <httplib.h>

#include <chrono>
#include <memory>

namespace pickwell {

class GuardedServer : public httplib::Server {
 public:
  static constexpr std::chrono::seconds kRequestDeadline{10};
  static constexpr std::chrono::seconds kKeepAlive{5};
  static constexpr std::chrono::seconds kWriteTimeout{10};
  static constexpr size_t kMaxConnections = 64;
  static constexpr size_t kMaxRequestsPerConnection = 100;

  GuardedServer();
  ~GuardedServer() override;

  // Serves until Stop; returns once every connection has ended.
  void Serve() { listen_after_bind(); }
  void Stop();

  // From a handler (or a pre-routing or expect handler): the connection of
  // the request being answered on this thread ends after the answer, so
  // bytes of a body that was refused unread are never taken for a request.
  static void CloseConnectionAfterAnswer();

 private:
  bool process_and_close_socket(int sock) override;

  int stopFd_ = -1;  // an eventfd, readable once Stop was called
};

}  // namespace pickwell
