// Helpers of the import tests: the hand-written pages under
// tests/catalog/fixtures/, and a fake Apple site on loopback HTTPS that both
// store addresses point at while it lives.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>

#include "base/clock.h"
#include "base/endpoints.h"
#include "base/files.h"
#include "catalog/records.h"
#include "support/fake_server.h"

namespace pickwell {

// Readable test failures for the records the imports make.
inline void PrintTo(const ProductInfo& p, std::ostream* os) {
  *os << "{" << p.Model << " | " << p.Capacity << " | " << p.Color << " | " << p.Code << " | "
      << p.Type << " | " << p.PurchasePath << "}";
}
inline void PrintTo(const Store& s, std::ostream* os) {
  *os << "{" << s.StoreNumber << " | " << s.CityStoreName << " | " << s.Province << " | " << s.City
      << " | " << s.District << "}";
}

}  // namespace pickwell

namespace pickwell::testing {

inline std::string ImportFixture(const std::string& name) {
  auto text = ReadFile(std::string(PICKWELL_SOURCE_DIR) + "/tests/catalog/fixtures/" + name);
  if (!text) throw std::runtime_error(text.error().message());
  return *text;
}

class FakeAppleSite {
 public:
  FakeAppleSite() : saved_(CurrentEndpoints()) {
    UseTestAuthority();
    Endpoints endpoints = CurrentEndpoints();
    endpoints.appleStoreCN = server.BaseURL();
    endpoints.appleStoreGlobal = server.BaseURL();
    SetEndpoints(endpoints);
  }
  ~FakeAppleSite() { SetEndpoints(saved_); }

  // Answers `path` with the fixture page `name`.
  void Serve(const std::string& path, const std::string& name) {
    server.On(path, FakeResponse{.body = ImportFixture(name)});
  }

  // Answers the store list and the six series pages of the refresh with
  // the hand-written pages.
  void ServeRefreshPages() {
    Serve("/retail/storelist/", "storelist.html");
    Serve("/shop/buy-iphone/iphone-duo", "iphone-duo.html");
    Serve("/shop/buy-iphone/iphone-18-pro", "iphone-18-pro.html");
    Serve("/shop/buy-iphone/iphone-16", "iphone-16.html");
    Serve("/shop/buy-watch/apple-watch", "apple-watch.html");
    Serve("/shop/buy-watch/apple-watch-se", "apple-watch-se.html");
    Serve("/shop/buy-watch/apple-watch-ultra", "apple-watch-ultra.html");
  }

  FakeServer server;
  // Measures the imports' time limits: they never run out unless a test
  // moves it, however slow the machine.
  FakeClock clock;

 private:
  Endpoints saved_;
};

}  // namespace pickwell::testing
