// Alarms. The armed alarms are guarded by the interrupt lock, which their
// handlers run holding. Under the real clock a host thread fires them when they
// come due; under the virtual clock the clock's advance does (clock.cpp).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "sdk/os/clock.h"
#include "sdk/os/internal.h"

namespace {

constexpr uint32_t kArmed = 1;

struct Alarms {
  std::vector<OSAlarm*> armed;  // in the order they were set: ties fire in this order
  std::mutex wakeLock;          // the alarm thread's wake-ups
  std::condition_variable wake;
  uint64_t generation = 0;
  bool threadStarted = false;
};

// Never destroyed: the alarm thread outlives static destruction.
Alarms& A() {
  static Alarms* a = new Alarms;
  return *a;
}

// The first start + n * period (n >= 0) at or after t.
OSTime FirstAtOrAfter(OSTime start, OSTime period, OSTime t) {
  if (start >= t) return start;
  return start + (t - start + period - 1) / period * period;
}

// The first start + n * period (n >= 0) after t: missed periods are skipped.
OSTime FirstAfter(OSTime start, OSTime period, OSTime t) {
  if (start > t) return start;
  return start + ((t - start) / period + 1) * period;
}

// Holding the interrupt lock.
// The list, not hostState, says whether an alarm is armed: an alarm on the stack
// starts out as whatever was there before.
void Unarm(OSAlarm* alarm) {
  auto& v = A().armed;
  const auto it = std::find(v.begin(), v.end(), alarm);
  if (it != v.end()) v.erase(it);
  alarm->hostState = 0;
}

// Holding the interrupt lock.
void Arm(OSAlarm* alarm) {
  Unarm(alarm);
  A().armed.push_back(alarm);
  alarm->hostState = kArmed;
  osi::NotifyAlarmThread();
}

// Holding the interrupt lock: the armed alarm that fires first, ties to the one set first.
OSAlarm* Earliest() {
  OSAlarm* best = nullptr;
  for (OSAlarm* a : A().armed) {
    if (!best || a->fire < best->fire) best = a;
  }
  return best;
}

void AlarmThread() {
  Alarms& s = A();
  for (;;) {
    uint64_t generation;
    {
      std::lock_guard<std::mutex> lk(s.wakeLock);
      generation = s.generation;
    }
    bool pending = false;
    OSTime next = 0;
    if (OSHostGetClock() == OSHostClock::Real) {
      const BOOL level = OSDisableInterrupts();
      while (osi::FireEarliestAlarm(OSGetTime())) {
      }
      pending = osi::EarliestAlarm(&next);
      OSRestoreInterrupts(level);
    }
    std::unique_lock<std::mutex> lk(s.wakeLock);
    const auto changed = [&] { return s.generation != generation; };
    if (pending) {
      const OSTime wait = std::max<OSTime>(0, next - OSGetTime());
      s.wake.wait_for(lk, std::chrono::nanoseconds(osi::TicksToNanoseconds(wait)), changed);
    } else {
      s.wake.wait(lk, changed);
    }
  }
}

}  // namespace

namespace osi {

bool EarliestAlarm(OSTime* fire) {
  const OSAlarm* a = Earliest();
  if (!a) return false;
  *fire = a->fire;
  return true;
}

bool FireEarliestAlarm(OSTime now) {
  OSAlarm* a = Earliest();
  if (!a || a->fire > now) return false;
  if (a->period > 0) {
    a->fire = FirstAfter(a->start, a->period, std::max(a->fire, now));
  } else {
    Unarm(a);
  }
  // The handler may set or cancel any alarm, this one included.
  if (a->handler) a->handler(a, nullptr);
  return true;
}

void NotifyAlarmThread() {
  Alarms& s = A();
  std::lock_guard<std::mutex> lk(s.wakeLock);
  ++s.generation;
  if (!s.threadStarted) {
    s.threadStarted = true;
    std::thread(AlarmThread).detach();
  }
  s.wake.notify_all();
}

}  // namespace osi

void OSCreateAlarm(OSAlarm* alarm) {
  const BOOL level = OSDisableInterrupts();
  Unarm(alarm);
  OSRestoreInterrupts(level);
  alarm->handler = nullptr;
  alarm->fire = 0;
  alarm->period = 0;
  alarm->start = 0;
  alarm->tag = 0;
  alarm->hostState = 0;
}

void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler) {
  const BOOL level = OSDisableInterrupts();
  Unarm(alarm);
  alarm->handler = handler;
  alarm->period = 0;
  alarm->start = 0;
  alarm->fire = OSGetTime() + tick;
  Arm(alarm);
  OSRestoreInterrupts(level);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
  if (period <= 0) {
    OSReport("OSSetPeriodicAlarm: the period must be positive (%lld)\n",
             static_cast<long long>(period));
    return;
  }
  const BOOL level = OSDisableInterrupts();
  Unarm(alarm);
  alarm->handler = handler;
  alarm->period = period;
  alarm->start = start;
  alarm->fire = FirstAtOrAfter(start, period, OSGetTime());
  Arm(alarm);
  OSRestoreInterrupts(level);
}

void OSCancelAlarm(OSAlarm* alarm) {
  const BOOL level = OSDisableInterrupts();
  Unarm(alarm);
  OSRestoreInterrupts(level);
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data) { alarm->userData = data; }
void* OSGetAlarmUserData(const OSAlarm* alarm) { return alarm->userData; }
