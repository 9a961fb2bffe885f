/*
 * Keeps the registered operations by name and runs them on request, holding each call at a gate
 * until Open. A call's name and argument array are checked before it waits, so unknown names and
 * malformed arguments are refused even while the gate is closed. AwaitWaitingCalls counts the
 * calls held at the gate.
 */
#include "shell/dispatcher.h"

namespace pickwell {

void Dispatcher::Register(std::string name, Operation operation) {
  operations_[std::move(name)] = std::move(operation);
}

void Dispatcher::Open() {
  {
    MutexLock lock(gateMu_);
    open_ = true;
  }
  gateChanged_.NotifyAll();
}

bool Dispatcher::AwaitWaitingCalls(size_t count, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  MutexLock lock(gateMu_);
  while (waiting_ < count) {
    // A wake-up without enough waiting calls loops again; at the deadline the current count
    // decides.
    if (!gateChanged_.WaitUntil(gateMu_, deadline)) return waiting_ >= count;
  }
  return true;
}

CallOutcome Dispatcher::Call(std::string_view name, std::string_view argsJson) {
  CallOutcome outcome = CallForAnswer(name, argsJson);
  if (!outcome.resultJson.empty()) {
    // Turns a result written as text into a tree, so callers of Call always find it in `result`.
    outcome.result = ParseOrderedJson(outcome.resultJson).value();
    outcome.resultJson.clear();
  }
  return outcome;
}

CallOutcome Dispatcher::CallForAnswer(std::string_view name, std::string_view argsJson) {
  auto found = operations_.find(name);
  if (found == operations_.end()) return {CallOutcome::Kind::kUnknown, {}, "unknown operation", {}};

  Json args = Json::array();
  // Empty argument text counts as an empty array.
  if (!argsJson.empty()) {
    auto parsed = ParseJson(argsJson);
    if (!parsed) return CallOutcome::BadArguments(parsed.error().message());
    if (!parsed->is_array()) return CallOutcome::BadArguments("arguments must be a JSON array");
    args = std::move(*parsed);
  }

  {
    MutexLock lock(gateMu_);
    if (!open_) {
      // The count and the notification let AwaitWaitingCalls see this call arrive.
      ++waiting_;
      gateChanged_.NotifyAll();
      while (!open_) gateChanged_.Wait(gateMu_);
      --waiting_;
    }
  }
  // The operation runs after the lock is released, so calls can run at the same time.
  return found->second(args);
}

std::vector<std::string> Dispatcher::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, operation] : operations_) names.push_back(name);
  return names;
}

std::string AnswerJson(const CallOutcome& outcome) {
  // Failures, bad arguments and unknown names all become {"error": text}.
  if (outcome.kind != CallOutcome::Kind::kResult) {
    return DumpJson(OrderedJson{{"error", outcome.text}});
  }
  if (outcome.resultJson.empty()) return DumpJson(OrderedJson{{"result", outcome.result}});
  std::string answer;
  // 11 is the ten characters of {"result": plus the closing brace.
  answer.reserve(outcome.resultJson.size() + 11);
  answer += "{\"result\":";
  answer += outcome.resultJson;
  answer += '}';
  return answer;
}

}  // namespace pickwell
