/*
 * Writes diagnostic lines to standard error with a local date-and-time prefix. Every write goes
 * through one function-wide mutex and is flushed, so whole texts never interleave. LogLine writes
 * at once; LogBatch gathers its lines and writes them in one call.
 */
#include "base/log.h"

#include <cstdio>
#include <ctime>

#include "base/thread_annotations.h"

namespace pickwell {
namespace {

// "2026/03/14 09:30:05 " for now, in local time.
std::string LinePrefix() {
  std::time_t now = std::time(nullptr);
  struct tm parts {};
  localtime_r(&now, &parts);
  return Sprintf("%04d/%02d/%02d %02d:%02d:%02d ", parts.tm_year + 1900, parts.tm_mon + 1,
                 parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

void WriteLines(std::string_view text) {
  static Mutex mu;
  MutexLock lock(mu);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void LogLine(std::string_view message) {
  std::string line = LinePrefix();
  line.append(message);
  line.push_back('\n');
  WriteLines(line);
}

void LogBatch::Add(std::string_view message) {
  // The time is taken once, at the first Add, and reused for every later line of the batch, even
  // after a Flush.
  if (prefix_.empty()) prefix_ = LinePrefix();
  text_ += prefix_;
  text_.append(message);
  text_.push_back('\n');
}

void LogBatch::Flush() {
  if (text_.empty()) return;
  WriteLines(text_);
  text_.clear();
}

}  // namespace pickwell
