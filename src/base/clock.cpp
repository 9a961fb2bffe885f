/*
 * Supplies the process's real clock, a test clock whose time moves only when told, and the
 * program's time formatting and RFC 3339 parsing. RealClock waits on the context's own condition
 * variable, so a cancel wakes a sleep at once, and it runs each AfterFunc on a detached thread.
 * FakeClock keeps now_, its sleeper count and its pending timers under mu_, and signals cv_ on
 * every change. Its timers are taken out under the lock and fired after the lock is released, on
 * the thread that moved time. Formatting truncates to whole seconds and uses the process's local
 * zone, except for the UTC form.
 */
#include "base/clock.h"

#include <ctime>
#include <thread>

#include <fmt/format.h>

namespace pickwell {
namespace {

class RealClock : public Clock {
 public:
  SystemTime Now() override { return std::chrono::system_clock::now(); }
  bool Sleep(const Context& ctx, std::chrono::nanoseconds duration) override {
    if (ctx.Done()) return false;
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
    // WaitUntil reports whether the context ended. A full wait with no cancel therefore returns
    // true, and a cancel during the wait returns false.
    return !ctx.WaitUntil(until);
  }
  void AfterFunc(const Context& ctx, std::chrono::nanoseconds duration,
                 std::function<void()> fire) override {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
    // The watcher leaves as soon as the context ends some other way.
    std::thread([ctx, until, fire = std::move(fire)] {
      // The thread holds its own copy of ctx and of the callback until the deadline or the end,
      // whichever comes first. fire runs only on a plain timeout.
      if (!ctx.WaitUntil(until)) fire();
    }).detach();
  }
};

struct tm LocalParts(SystemTime time, long* offsetSeconds) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  struct tm parts {};
  localtime_r(&seconds, &parts);
  // tm_gmtoff is the zone's offset east of UTC, in seconds, for that moment (28800 for UTC+8), so
  // daylight-saving shifts are reflected.
  if (offsetSeconds) *offsetSeconds = parts.tm_gmtoff;
  return parts;
}

// to_time_t rounds toward zero for times before 1970; whole seconds only.
std::time_t FloorSeconds(SystemTime time) {
  return std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
}

}  // namespace

Clock& Clock::Real() {
  // Function-local static: built on the first call and shared by every caller.
  static RealClock clock;
  return clock;
}

SystemTime FakeClock::DefaultStart() {
  return std::chrono::system_clock::from_time_t(1773451800);  // 2026-03-14T01:30:00Z
}

FakeClock::FakeClock(SystemTime start) : now_(start) {}

SystemTime FakeClock::Now() {
  MutexLock lock(mu_);
  return now_;
}

bool FakeClock::Sleep(const Context& ctx, std::chrono::nanoseconds duration) {
  // Registered before taking mu_: the callback may run at once on this thread.
  uint64_t id = ctx.OnDone([this] {
    // Taking mu_ before notifying keeps the wake-up from slipping between a sleeper's predicate
    // check and its wait.
    MutexLock inner(mu_);
    cv_.notify_all();
  });
  bool elapsed = false;
  std::vector<Timer> due;
  {
    std::unique_lock<Mutex> lock(mu_);
    auto step = std::chrono::duration_cast<SystemTime::duration>(duration);
    if (ctx.Done()) {
      elapsed = false;
    } else if (autoAdvance_) {
      // Auto-advance moves time by the requested step and returns true without blocking. A zero or
      // negative step leaves time alone but still collects due timers.
      if (step.count() > 0) now_ += step;
      due = TakeDueTimersLocked();
      elapsed = true;
    } else {
      SystemTime wake = now_ + step;
      // Counting the sleeper and notifying lets WaitForSleepers see it before the wait starts.
      // Time then moves only through Advance or through an auto-advancing Sleep on another thread.
      ++sleepers_;
      cv_.notify_all();
      cv_.wait(lock, [&]() NO_THREAD_SAFETY_ANALYSIS { return now_ >= wake || ctx.Done(); });
      --sleepers_;
      // A sleep that reached its time but also saw its context end reports false.
      elapsed = !ctx.Done();
    }
    cv_.notify_all();
  }
  // The callback is removed once the wait is over, so an end of ctx after Sleep returns no longer
  // touches this clock.
  ctx.RemoveOnDone(id);
  // A deadline passed while sleeping ends the sleep's own context too.
  if (!due.empty()) {
    Fire(due);
    elapsed = elapsed && !ctx.Done();
  }
  return elapsed;
}

void FakeClock::AfterFunc(const Context& ctx, std::chrono::nanoseconds duration,
                          std::function<void()> fire) {
  {
    MutexLock lock(mu_);
    SystemTime at = now_ + std::chrono::duration_cast<SystemTime::duration>(duration);
    // Only a positive delay is queued. A zero or negative delay fires at once on the caller's
    // thread, after mu_ is released, unless the context has ended.
    if (at > now_) {
      timers_.push_back(Timer{at, ctx, std::move(fire)});
      return;
    }
  }
  if (!ctx.Done()) fire();
}

std::vector<FakeClock::Timer> FakeClock::TakeDueTimersLocked() {
  std::vector<Timer> due, pending;
  for (Timer& timer : timers_) {
    // Timers of ended contexts are dropped here, so timers_ shrinks without any separate cleanup.
    if (timer.ctx.Done()) continue;
    (timer.at <= now_ ? due : pending).push_back(std::move(timer));
  }
  timers_ = std::move(pending);
  return due;
}

void FakeClock::Fire(std::vector<Timer>& due) {
  for (Timer& timer : due) {
    // Checked again at firing, because an earlier timer in the same batch may have ended this
    // one's context.
    if (!timer.ctx.Done()) timer.fire();
  }
}

void FakeClock::Advance(std::chrono::nanoseconds duration) {
  std::vector<Timer> due;
  {
    MutexLock lock(mu_);
    now_ += std::chrono::duration_cast<SystemTime::duration>(duration);
    due = TakeDueTimersLocked();
  }
  // Fired before the sleepers are woken, so a sleeper whose context a timer
  // ends sees it ended.
  Fire(due);
  // The lock is retaken only so the notify pairs with the sleepers' predicate checks.
  MutexLock lock(mu_);
  cv_.notify_all();
}

void FakeClock::SetAutoAdvance(bool on) {
  MutexLock lock(mu_);
  autoAdvance_ = on;
  cv_.notify_all();
}

bool FakeClock::WaitForSleepers(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<Mutex> lock(mu_);
  // Each notify of cv_ re-checks the count, and Sleep notifies when it increments sleepers_. The
  // call therefore returns true as soon as the count is reached, and false after the real-time
  // timeout.
  return cv_.wait_for(lock, timeout,
                      [&]() NO_THREAD_SAFETY_ANALYSIS { return sleepers_ >= count; });
}

size_t FakeClock::Sleepers() {
  MutexLock lock(mu_);
  return sleepers_;
}

std::string FormatRFC3339Local(SystemTime time) {
  long offset = 0;
  struct tm parts = LocalParts(std::chrono::floor<std::chrono::seconds>(time), &offset);
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  if (offset == 0) return out + "Z";
  char sign = offset < 0 ? '-' : '+';
  long magnitude = offset < 0 ? -offset : offset;
  // Hours and minutes come from the absolute offset, so -12600 s gives "-03:30".
  return out + fmt::format("{}{:02}:{:02}", sign, magnitude / 3600, (magnitude / 60) % 60);
}

std::string FormatRFC3339UTC(SystemTime time) {
  std::time_t seconds = FloorSeconds(time);
  struct tm parts {};
  gmtime_r(&seconds, &parts);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

Result<SystemTime> ParseRFC3339(std::string_view text) {
  auto bad = [&] { return Fail(Errorf("parsing time %s: not RFC 3339", std::string(text))); };
  int year, month, day, hour, minute, second;
  int consumed = 0;
  std::string copy(text);
  // %n must record exactly 19 characters, the length of YYYY-MM-DDTHH:MM:SS, so a short field such
  // as "2026-3-14T…" is rejected.
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &second, &consumed) != 6 ||
      consumed != 19) {
    return bad();
  }
  std::string_view rest = text.substr(19);
  long long nanos = 0;
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    int digits = 0;
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
      // Digits past the ninth are consumed but ignored, which truncates to nanoseconds. The value
      // is then padded to nine digits, so ".5" becomes 500000000.
      if (digits < 9) nanos = nanos * 10 + (rest.front() - '0'), ++digits;
      rest.remove_prefix(1);
    }
    if (digits == 0) return bad();
    while (digits++ < 9) nanos *= 10;
  }
  long offset = 0;
  if (rest == "Z" || rest == "z") {
    offset = 0;
  } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':') {
    int oh, om;
    std::string zone(rest.substr(1));
    if (std::sscanf(zone.c_str(), "%2d:%2d", &oh, &om) != 2) return bad();
    // The offset is in seconds east of UTC: "+08:00" gives 28800 and "-03:30" gives -12600.
    offset = (oh * 3600L + om * 60L) * (rest[0] == '-' ? -1 : 1);
  } else {
    return bad();
  }
  // Only ranges are checked here. timegm below normalizes the fields, and second 60 is accepted.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return bad();
  }
  struct tm parts {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm reads the fields as UTC, and subtracting the offset converts from the written zone.
  // 09:30:05+08:00 becomes 01:30:05 UTC.
  std::time_t utc = timegm(&parts) - offset;
  return std::chrono::system_clock::from_time_t(utc) + std::chrono::nanoseconds(nanos);
}

std::string FormatTimeOfDay(SystemTime time) {
  struct tm parts = LocalParts(std::chrono::floor<std::chrono::seconds>(time), nullptr);
  return fmt::format("{:02}:{:02}:{:02}", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::string FormatDateTime(SystemTime time) {
  struct tm parts = LocalParts(std::chrono::floor<std::chrono::seconds>(time), nullptr);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

long long UnixMillis(SystemTime time) {
  // duration_cast truncates toward zero, so sub-millisecond parts are dropped.
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace pickwell
