// The stand-in's two clocks and what drives them.
//
// Real: the time base follows the host's monotonic clock. Virtual: time stands
// still until the video stand-in signals a retrace, which advances it by exactly
// one retrace (1/59.94 s) and fires every alarm that came due, in time order.
// Headless runs use the virtual clock so that every run is the same frame for
// frame; tests drive it directly and never sleep.
#pragma once

#include "sdk/os/os.h"

enum class OSHostClock { Real, Virtual };

// Chosen once at start (OSInit picks Virtual for --headless); tests may switch.
void OSHostSetClock(OSHostClock clock);
OSHostClock OSHostGetClock();

// One retrace in time-base ticks: OS_TIMER_CLOCK * 1001 / 60000, truncated.
constexpr OSTime kOSHostRetraceTicks = OSTime(OS_TIMER_CLOCK) * 1001 / 60000;

// Virtual clock: advance by one retrace (or by an exact number of ticks), firing
// the alarms that come due in time order, each under the interrupt lock, then the
// retrace hook. No effect under the real clock.
void OSHostAdvanceRetrace();
void OSHostAdvanceTicks(OSTime ticks);

// The video stand-in installs this to run its retrace callbacks whenever the
// virtual clock passes a retrace.
using OSHostRetraceHook = void (*)();
void OSHostSetRetraceHook(OSHostRetraceHook hook);

// Under the virtual clock, a blocking time wait on the main thread (OSSleepTicks)
// advances the clock itself retrace by retrace until the wait is over, because the
// main thread is what drives the game's time; waits on other threads block until
// the clock passes their deadline.
void OSHostSetMainThread();
bool OSHostIsMainThread();
