/*
 * Runs a loopback HTTP or HTTPS server on its own thread that records every request and answers it
 * from per-path scripts, and makes the throw-away certificates it serves with. Each request goes
 * through one shared handler lambda: it is copied into a RecordedRequest and passed to Answer,
 * which logs it under mu_, wakes waiters and picks a scripted response or a handler. The answer
 * may then be delayed before it is written back. mu_ guards the scripts, the request log and
 * stopping_, and changed_ wakes both WaitForRequests and delayed answers.
 */
#include "support/fake_server.h"

#include <cstdlib>
#include <stdexcept>

#include <httplib.h>

#include "base/endpoints.h"
#include "base/text.h"
#include "support/temp_dir.h"

namespace pickwell::testing {
namespace {

// Output is discarded, and any nonzero status from the shell throws with the command text, so a
// failing or absent openssl stops the test program loudly.
void Run(const std::string& command) {
  std::string quiet = command + " >/dev/null 2>&1";
  if (std::system(quiet.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Three steps in order: a self-signed authority, then a key and signing request for localhost,
// then that request signed by the authority with the extensions file that adds the IP and DNS
// names.
TestCertificates MakeCertificates(const TempDir& dir) {
  TestCertificates files{dir.Sub("ca.pem"), dir.Sub("server.pem"), dir.Sub("server.key")};
  std::string caKey = dir.Sub("ca.key"), request = dir.Sub("server.csr");
  std::string extensions = dir.Write("server.ext",
                                     "basicConstraints=CA:FALSE\n"
                                     "keyUsage=digitalSignature,keyEncipherment\n"
                                     "extendedKeyUsage=serverAuth\n"
                                     "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  // Shared options: a new P-256 EC key written without a passphrase.
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  Run("openssl req -x509" + ec + " -days 3 -subj '/CN=Pickwell Test Authority' -keyout '" + caKey +
      "' -out '" + files.caFile + "'");
  Run("openssl req" + ec + " -subj '/CN=localhost' -keyout '" + files.keyFile + "' -out '" +
      request + "'");
  Run("openssl x509 -req -days 3 -in '" + request + "' -CA '" + files.caFile + "' -CAkey '" +
      caKey + "' -CAcreateserial -extfile '" + extensions + "' -out '" + files.certFile + "'");
  return files;
}

FakeHeaders CopyHeaders(const httplib::Headers& headers) {
  FakeHeaders out;
  for (const auto& [name, value] : headers) {
    // httplib adds the peer's addresses as pseudo headers.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    out.emplace_back(name, value);
  }
  return out;
}

}  // namespace

// Function-local statics make the certificates on the first call only, and concurrent first calls
// wait for that one initialisation.
const TestCertificates& SharedTestCertificates() {
  static TempDir dir;
  static TestCertificates files = MakeCertificates(dir);
  return files;
}

// Copies the current endpoints so that only caFile changes.
void UseTestAuthority() {
  Endpoints endpoints = CurrentEndpoints();
  endpoints.caFile = SharedTestCertificates().caFile;
  SetEndpoints(endpoints);
}

// Scans in received order, so the first of repeated headers wins; an absent header gives "", and
// HasHeader tells absent from empty.
std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (EqualFold(key, name)) return value;
  }
  return "";
}

bool RecordedRequest::HasHeader(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (EqualFold(key, name)) return true;
  }
  return false;
}

// Splits each Cookie header on ';' and then on the first '=', so "a=1; b=x=y" gives a→1 and b→x=y.
// Pairs without '=' are skipped, and a later name overwrites an earlier one, also across several
// Cookie headers.
std::map<std::string, std::string> RecordedRequest::Cookies() const {
  std::map<std::string, std::string> cookies;
  for (const auto& [key, value] : headers) {
    if (!EqualFold(key, "Cookie")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      size_t end = rest.find(';');
      std::string_view pair = TrimSpace(rest.substr(0, end));
      // When no ';' remains, substr(0, npos) has already taken the whole tail, and rest empties to
      // end the loop.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      size_t eq = pair.find('=');
      if (eq == std::string_view::npos) continue;
      cookies[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
    }
  }
  return cookies;
}

FakeServer::FakeServer(Scheme scheme) : scheme_(scheme) {
  if (scheme == Scheme::kHttps) {
    const TestCertificates& certs = SharedTestCertificates();
    server_ = std::make_unique<httplib::SSLServer>(certs.certFile.c_str(), certs.keyFile.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) throw std::runtime_error("fake server: bad certificate");
  // Idle connections end soon, so stopping the server never waits long.
  server_->set_keep_alive_timeout(1);
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest recorded{req.method, req.path, "", CopyHeaders(req.headers), req.body};
    // The query is split from the raw target and kept undecoded.
    if (size_t q = req.target.find('?'); q != std::string::npos) {
      recorded.query = req.target.substr(q + 1);
    }
    FakeResponse answer = Answer(recorded);
    // changed_ also fires on every new request, so the empty loop keeps waiting until the deadline
    // or until the destructor sets stopping_.
    if (answer.delay.count() > 0) {
      auto deadline = std::chrono::steady_clock::now() + answer.delay;
      MutexLock lock(mu_);
      while (!stopping_ && changed_.WaitUntil(mu_, deadline)) {
      }
    }
    res.status = answer.status;
    // Content-Type is kept out of the plain headers because set_content sets it; it defaults to
    // text/plain, and the last one given wins.
    std::string contentType = "text/plain";
    for (const auto& [name, value] : answer.headers) {
      if (EqualFold(name, "Content-Type")) {
        contentType = value;
      } else {
        res.set_header(name, value);
      }
    }
    res.set_content(answer.body, contentType);
  };
  const std::string any = ".*";
  server_->Get(any, handle);
  server_->Post(any, handle);
  server_->Put(any, handle);
  server_->Delete(any, handle);
  // Zero or a negative port means no port could be bound.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake server: cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop() that came before the accept loop started would be lost.
  for (int waited = 0; !server_->is_running(); ++waited) {
    if (waited == 10000) throw std::runtime_error("fake server: does not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// stopping_ is set and waiters are notified before stop(), so delayed handlers return at once and
// the join does not hang on them.
FakeServer::~FakeServer() {
  {
    MutexLock lock(mu_);
    stopping_ = true;
  }
  changed_.NotifyAll();
  server_->stop();
  thread_.join();
}

std::string FakeServer::BaseURL(const std::string& host) const {
  return (scheme_ == Scheme::kHttps ? "https://" : "http://") + host + ":" + std::to_string(port_);
}

// A single response repeats for every request to the path.
void FakeServer::On(const std::string& path, FakeResponse response) {
  On(path, std::vector<FakeResponse>{std::move(response)});
}

void FakeServer::On(const std::string& path, std::vector<FakeResponse> responses) {
  MutexLock lock(mu_);
  // Re-scripting a path resets its counter to 0 and drops any handler.
  scripts_[path] = Script{std::move(responses), 0, nullptr};
}

void FakeServer::On(const std::string& path, FakeHandler handler) {
  MutexLock lock(mu_);
  scripts_[path] = Script{{}, 0, std::move(handler)};
}

FakeResponse FakeServer::Answer(const RecordedRequest& request) {
  FakeHandler handler;
  {
    MutexLock lock(mu_);
    // The request is logged and waiters are woken even when the answer is a 404.
    requests_.push_back(request);
    changed_.NotifyAll();
    auto it = scripts_.find(request.path);
    if (it == scripts_.end()) return FakeResponse{.status = 404, .body = "not found"};
    Script& script = it->second;
    if (!script.handler) {
      if (script.responses.empty()) return FakeResponse{.status = 404, .body = "not found"};
      // With two responses, successive requests get indexes 0, 1, 1, 1…, because next keeps
      // counting past the end.
      size_t index = std::min(script.next, script.responses.size() - 1);
      ++script.next;
      return script.responses[index];
    }
    handler = script.handler;
  }
  // The handler is copied and called after the lock is released, so it may call Requests or On
  // without deadlocking on mu_.
  return handler(request);
}

std::vector<RecordedRequest> FakeServer::Requests() const {
  MutexLock lock(mu_);
  return requests_;
}

std::vector<RecordedRequest> FakeServer::RequestsTo(const std::string& path) const {
  MutexLock lock(mu_);
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : requests_) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

// Only the log is cleared; scripts and their counters stay.
void FakeServer::ClearRequests() {
  MutexLock lock(mu_);
  requests_.clear();
}

bool FakeServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  MutexLock lock(mu_);
  while (requests_.size() < count && changed_.WaitUntil(mu_, deadline)) {
  }
  // True once the log holds at least count entries; a count of 0 returns true at once.
  return requests_.size() >= count;
}

}  // namespace pickwell::testing
