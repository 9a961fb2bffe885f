// Clock: the current time and cancellable sleeping, so tests can control time.
//
// Every wait and every time limit of the program goes through a Clock. The
// real clock sleeps on the context's condition; FakeClock only moves when a
// test advances it (or, in auto-advance mode, when somebody sleeps), and its
// timers fire on the thread that moves it.
//
// Also holds the time formats the program writes.
//
// Thread safety: all members may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/thread_annotations.h"

namespace pickwell {

using SystemTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SystemTime Now() = 0;
  // Waits `duration`; false when `ctx` ended first (at once if it has ended).
  virtual bool Sleep(const Context& ctx, std::chrono::nanoseconds duration) = 0;
  // Calls `fire` once `duration` has passed, unless `ctx` has ended by then;
  // returns at once. The real clock fires on a thread of its own.
  virtual void AfterFunc(const Context& ctx, std::chrono::nanoseconds duration,
                         std::function<void()> fire) = 0;

  // The process's real clock.
  static Clock& Real();
};

class FakeClock : public Clock {
 public:
  // Starts at 2026-03-14 01:30:00 UTC unless told otherwise.
  explicit FakeClock(SystemTime start = DefaultStart());

  SystemTime Now() override;
  bool Sleep(const Context& ctx, std::chrono::nanoseconds duration) override;
  // The timer fires on the thread whose Advance or Sleep moves time to it.
  void AfterFunc(const Context& ctx, std::chrono::nanoseconds duration,
                 std::function<void()> fire) override;

  // Moves time forward, fires the timers whose time has come and wakes the
  // sleepers whose time has come.
  void Advance(std::chrono::nanoseconds duration);
  // In auto-advance mode Sleep moves time forward by its duration (firing the
  // timers it passes) and returns at once (unless the context has ended).
  void SetAutoAdvance(bool on);
  // Blocks (in real time, up to `timeout`) until at least `count` callers are
  // sleeping; true when they are.
  bool WaitForSleepers(size_t count,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  size_t Sleepers();

  static SystemTime DefaultStart();

 private:
  struct Timer {
    SystemTime at;
    Context ctx;
    std::function<void()> fire;
  };
  // Removes the timers that are due or whose context has ended; the due ones
  // of live contexts are returned, to be fired without the lock.
  std::vector<Timer> TakeDueTimersLocked() REQUIRES(mu_);
  static void Fire(std::vector<Timer>& due);

  std::condition_variable_any cv_;

  // State below is guarded by mu_.
  Mutex mu_;
  SystemTime now_ GUARDED_BY(mu_);
  bool autoAdvance_ GUARDED_BY(mu_) = false;
  size_t sleepers_ GUARDED_BY(mu_) = 0;
  std::vector<Timer> timers_ GUARDED_BY(mu_);
};

// RFC 3339 in local time with the local offset and whole seconds, e.g.
// 2026-03-14T09:30:05+08:00 ("Z" for a zero offset).
std::string FormatRFC3339Local(SystemTime time);
// RFC 3339 in UTC with whole seconds and "Z".
std::string FormatRFC3339UTC(SystemTime time);
// Reads an RFC 3339 time (offset or "Z", optional fractional seconds).
Result<SystemTime> ParseRFC3339(std::string_view text);
// Local time of day, HH:MM:SS.
std::string FormatTimeOfDay(SystemTime time);
// Local date and time, YYYY-MM-DD HH:MM:SS.
std::string FormatDateTime(SystemTime time);
// Milliseconds since 1970-01-01 UTC.
long long UnixMillis(SystemTime time);

}  // namespace pickwell
