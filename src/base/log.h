// Diagnostic lines on standard error, each with the local date and time in
// front ("2026/03/14 09:30:05 message"). The user never sees them.
//
// Thread safety: lines from several threads never interleave. A LogBatch
// belongs to one thread.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace pickwell {

void LogLine(std::string_view message);

// Formats with a printf-style pattern (base/error.h) and logs the line.
template <typename... Args>
void Logf(Pattern<Args...> pattern, const Args&... args) {
  LogLine(Sprintf<Args...>(pattern, args...));
}

// Collects the lines of one piece of work (a reader logging every item it
// finds) and writes them together when flushed or destroyed: one write
// instead of one per line.
class LogBatch {
 public:
  LogBatch() = default;
  LogBatch(const LogBatch&) = delete;
  LogBatch& operator=(const LogBatch&) = delete;
  ~LogBatch() { Flush(); }

  template <typename... Args>
  void Addf(Pattern<Args...> pattern, const Args&... args) {
    Add(Sprintf<Args...>(pattern, args...));
  }
  void Add(std::string_view message);
  void Flush();

 private:
  std::string prefix_;  // date and time of the first line
  std::string text_;
};

}  // namespace pickwell
