// ScopedEndpoints: points the program's outside addresses at loopback fakes
// for one test and trusts their certificate authority; the previous
// addresses come back when it goes away.
#pragma once

#include <functional>

#include "base/endpoints.h"
#include "support/fake_server.h"

namespace pickwell::testing {

class ScopedEndpoints {
 public:
  // `change` edits the addresses after the test authority was set.
  explicit ScopedEndpoints(const std::function<void(Endpoints&)>& change)
      : saved_(CurrentEndpoints()) {
    UseTestAuthority();
    Endpoints endpoints = CurrentEndpoints();
    change(endpoints);
    SetEndpoints(endpoints);
  }
  ~ScopedEndpoints() { SetEndpoints(saved_); }
  ScopedEndpoints(const ScopedEndpoints&) = delete;
  ScopedEndpoints& operator=(const ScopedEndpoints&) = delete;

 private:
  Endpoints saved_;
};

}  // namespace pickwell::testing
