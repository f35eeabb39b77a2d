// The time base under the two clocks, and the virtual clock's advance.
#include "sdk/os/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

#include "sdk/os/internal.h"

namespace {

std::atomic<OSHostClock> gClock{OSHostClock::Real};
std::atomic<OSTime> gVirtualNow{0};
std::atomic<OSHostRetraceHook> gRetraceHook{nullptr};
std::atomic<OSHostIdleHook> gIdleHooks[4] = {};

// Seconds from 1970-01-01 to 2000-01-01, where the console's time base starts.
constexpr int64_t kEpochOffsetSeconds = 946684800;

// The real clock starts at the host's local date and time and then follows the
// steady clock, so it never steps backwards.
struct RealBase {
  std::chrono::steady_clock::time_point origin;
  OSTime ticksAtOrigin;
};

const RealBase& Base() {
  static const RealBase base = [] {
    RealBase b;
    b.origin = std::chrono::steady_clock::now();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    b.ticksAtOrigin = OSSecondsToTicks(int64_t(now) + local.tm_gmtoff - kEpochOffsetSeconds);
    return b;
  }();
  return base;
}

OSTime NanosecondsToTicks(int64_t ns) {
  // ticks = ns * 243 / 4000, split so that it cannot overflow.
  constexpr int64_t kNum = OS_TIMER_CLOCK / 250000;  // 243
  constexpr int64_t kDen = 1000000000 / 250000;      // 4000
  return ns / kDen * kNum + ns % kDen * kNum / kDen;
}

OSTime RealNow() {
  const RealBase& b = Base();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - b.origin)
                      .count();
  return b.ticksAtOrigin + NanosecondsToTicks(ns);
}

// Advances are one at a time; recursive so that an alarm handler may advance too.
std::recursive_mutex& AdvanceLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// Moves the virtual time on by ticks, event by event in time order, letting the
// process settle before each one.
void AdvanceBy(OSTime ticks) {
  std::lock_guard<std::recursive_mutex> advancing(AdvanceLock());
  const OSTime target = osi::VirtualNow() + std::max<OSTime>(ticks, 0);
  // The first wait is for what ran before the advance; each later one for
  // what the event just fired woke, a short hand-off worth spinning for.
  for (bool fired = false;; fired = true) {
    osi::Settle(fired);
    const BOOL level = OSDisableInterrupts();
    OSTime alarmAt = 0;
    OSTime sleeperAt = 0;
    const bool alarm = osi::EarliestAlarm(&alarmAt);
    const bool sleeper = osi::EarliestSleeper(&sleeperAt);
    // At the same time an interrupt comes before the thread it may wake.
    const bool alarmFirst = alarm && (!sleeper || alarmAt <= sleeperAt);
    const OSTime at = alarmFirst ? alarmAt : sleeperAt;
    if ((!alarm && !sleeper) || at > target) {
      OSRestoreInterrupts(level);
      break;
    }
    const OSTime now = std::max(osi::VirtualNow(), at);
    osi::SetVirtualNow(now);
    if (alarmFirst) osi::FireEarliestAlarm(now);
    OSRestoreInterrupts(level);
    osi::WakeSleepers(now);
  }
  osi::SetVirtualNow(std::max(osi::VirtualNow(), target));
}

}  // namespace

namespace osi {

OSTime VirtualNow() { return gVirtualNow.load(); }
void SetVirtualNow(OSTime now) { gVirtualNow.store(now); }

bool RaiseHeldInterrupts() {
  if (HoldsInterrupts()) return false;
  for (const auto& slot : gIdleHooks) {
    const OSHostIdleHook hook = slot.load();
    if (hook != nullptr && hook()) return true;
  }
  return false;
}

void Settle(bool handOff) {
  do {
    WaitIdle(handOff);
  } while (RaiseHeldInterrupts());
}

int64_t TicksToNanoseconds(OSTime ticks) {
  constexpr int64_t kNum = 1000000000 / 250000;  // 4000
  constexpr int64_t kDen = OS_TIMER_CLOCK / 250000;  // 243
  return ticks / kDen * kNum + ticks % kDen * kNum / kDen;
}

}  // namespace osi

void OSHostSetClock(OSHostClock clock) {
  gClock.store(clock);
  osi::NotifyAlarmThread();
}

OSHostClock OSHostGetClock() { return gClock.load(); }

OSTime OSGetTime() {
  return OSHostGetClock() == OSHostClock::Virtual ? osi::VirtualNow() : RealNow();
}

OSTick OSGetTick() { return static_cast<OSTick>(OSGetTime()); }

void OSHostAdvanceTicks(OSTime ticks) {
  if (OSHostGetClock() != OSHostClock::Virtual) return;
  AdvanceBy(ticks);
  osi::WaitIdle();
}

void OSHostAdvanceRetrace() {
  if (OSHostGetClock() != OSHostClock::Virtual) return;
  AdvanceBy(kOSHostRetraceTicks);
  if (const OSHostRetraceHook hook = gRetraceHook.load()) {
    const BOOL level = OSDisableInterrupts();
    hook();
    OSRestoreInterrupts(level);
  }
  osi::WaitIdle();
}

void OSHostSetRetraceHook(OSHostRetraceHook hook) { gRetraceHook.store(hook); }

void OSHostAddIdleHook(OSHostIdleHook hook) {
  for (auto& slot : gIdleHooks) {
    OSHostIdleHook expected = nullptr;
    if (slot.compare_exchange_strong(expected, hook) || expected == hook) return;
  }
  OSReport("OSHostAddIdleHook: no room for another device's hook\n");
}
