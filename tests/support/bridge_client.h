// Calls the bound operations of a pickwell running in browser mode, the way
// the page does: POST /bridge/<Method> with the token and a JSON array.
//
//   BridgeClient bridge(served);
//   bridge.Call("AddTargets", R"(["cn", ["R320"], "MT001CH/A"])");
//   Json state = bridge.AwaitState([](const Json& s) { return !s["alert"].is_null(); });
//
// Thread safety: one client per thread.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/json.h"
#include "support/pickwell_process.h"

namespace pickwell::testing {

class BridgeClient {
 public:
  explicit BridgeClient(const ServedPickwell& served) : served_(served) {}
  // The result of operation `name`; fails the test on an error answer.
  Json Call(const std::string& name, const std::string& args = "[]") {
    httplib::Client client("127.0.0.1", served_.port());
    client.set_read_timeout(std::chrono::seconds(30));
    auto res = client.Post("/bridge/" + name, {{"Authorization", "Bearer " + served_.token()}},
                           args, "application/json");
    if (!res || res->status != 200) {
      ADD_FAILURE() << name << ": no answer";
      return nullptr;
    }
    Json answer = ParseJson(res->body).value();
    EXPECT_FALSE(answer.contains("error")) << name << ": " << res->body;
    return answer["result"];
  }
  // Polls the state until `ready` holds (bounded in real time).
  template <typename Ready>
  Json AwaitState(Ready ready) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      Json state = Call("GetState");
      if (ready(state)) return state;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the state never got there: " << Call("GetState").dump();
    return nullptr;
  }

 private:
  const ServedPickwell& served_;
};

}  // namespace pickwell::testing
