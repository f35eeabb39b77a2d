// The stand-in's two clocks and what drives them.
//
// Real: the time base follows the host's monotonic clock, starting from the host's
// local date and time; an alarm thread fires the alarms. Virtual: time starts at 0
// (2000-01-01 00:00:00) and stands still until someone advances it: the video
// stand-in signals a retrace, which advances it by exactly one retrace (1/59.94 s)
// and fires every alarm that came due, in time order. Headless runs use the virtual
// clock so that every run is the same frame for frame; tests drive it directly and
// never sleep.
//
// Determinism under the virtual clock. Time advances only while the process is
// otherwise idle: every thread made with OSCreateThread that has started and not
// ended is either blocked in an OS wait (message queue, thread queue, sleep, mutex,
// join) or it is still running, and an advance first waits until none is running.
// The advance then takes the next event in time order - an alarm coming due or a
// sleeping thread's deadline -, moves the time to it, fires it (an alarm's handler
// under the interrupt lock) and waits for the process to be idle again before the
// next one. So whatever a handler or a woken thread does happens before time moves
// on, however the host schedules its threads. Worker threads must therefore block
// only in OS waits, never in host primitives, and must not spin.
//
// The main thread drives time:
//   - OSSleepTicks on it advances retrace by retrace (OSHostAdvanceRetrace) until
//     the deadline has passed, so a sleep of one tick costs a whole retrace;
//   - a blocking OS wait on it (receive on an empty queue, send on a full one,
//     mutex, thread queue, join) that nothing else can end once the process is idle
//     advances one retrace and waits again, so a main thread waiting for an
//     alarm-posted message makes progress.
// Sleeps on other threads block until the virtual time reaches their deadline.
//
// A device that runs beside the game on threads of its own (the graphics
// processor, the disc drive) holds back the interrupts it raises until the
// process is idle, so that a callback never lands at a point of the game's code
// that depends on how fast the host ran the device. The main thread lets them run (OSHostAddIdleHook)
// whenever it would otherwise move time on, when it blocks and nothing else can
// run, and when it yields.
//
// The one exception: a thread holding the interrupt lock (an alarm handler, a
// retrace callback) cannot wait for the others, since they may be waiting for that
// lock; its advances do not wait for idleness.
#pragma once

#include "sdk/os/os.h"

enum class OSHostClock { Real, Virtual };

// Chosen once at start (OSInit picks Virtual for --headless); tests may switch.
// The virtual time keeps its value across switches.
void OSHostSetClock(OSHostClock clock);
OSHostClock OSHostGetClock();

// One retrace in time-base ticks: OS_TIMER_CLOCK * 1001 / 60000, truncated.
constexpr OSTime kOSHostRetraceTicks = OSTime(OS_TIMER_CLOCK) * 1001 / 60000;

// Virtual clock: advance by one retrace (or by an exact number of ticks), firing
// the alarms and waking the sleepers that come due in time order, as described
// above. OSHostAdvanceRetrace then runs the retrace hook holding the interrupt lock.
// Both return once the process is idle again. No effect under the real clock.
void OSHostAdvanceRetrace();
void OSHostAdvanceTicks(OSTime ticks);

// The video stand-in installs this to run its retrace callbacks whenever the
// virtual clock passes a retrace.
using OSHostRetraceHook = void (*)();
void OSHostSetRetraceHook(OSHostRetraceHook hook);

// Under the virtual clock, called on the main thread with the process idle: a
// device raises what it held back and returns true if it let anything run, after
// which the process settles and the hooks are asked again, in the order they were
// added, so that only one device's callback runs at a time. Up to four hooks; a
// hook added twice is kept once.
using OSHostIdleHook = bool (*)();
void OSHostAddIdleHook(OSHostIdleHook hook);

// Returns once every thread made with OSCreateThread, other than the caller, is
// blocked in an OS wait or has ended. Under either clock. Returns at once when the
// caller holds the interrupt lock.
void OSHostWaitIdle();

// Under the virtual clock, on a thread other than the main one: a mark of the
// process's quiet, non-zero while every other OS thread waits (the main thread
// inside a wait, not running a hook, an alarm or an advance). Two equal
// non-zero marks mean that nothing but the caller and the device helpers ran
// between them: no thread was let run meanwhile. 0 under the real clock.
uint64_t OSHostQuietMark();

// Host threads that work for a device beside the OS threads (the graphics
// processor's raster workers) count themselves awake (+1) and asleep (-1): the
// clock's waits never spin while one of them is awake.
void OSHostHelpersAwake(int change);

// The main thread is the process's first thread unless this names another one (OSInit
// records the thread that calls it).
void OSHostSetMainThread();
bool OSHostIsMainThread();
