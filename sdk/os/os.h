// The console's operating-system services: threads, mutexes, message queues,
// alarms, interrupt masking, the time base, cache maintenance, reset and power.
//
// Threads are host threads; priorities are kept as values, because the host does
// not schedule by them, so code must not rely on a higher-priority thread running
// first. "Interrupt-level" callbacks (alarms, retrace, graphics markers, audio
// frames, disc completion, reset and power) all run holding the one process-wide
// interrupt lock that OSDisableInterrupts takes, so masking interrupts excludes
// every one of them, exactly as on the console.
#pragma once

#include <cstdint>

using BOOL = int;
using OSTime = int64_t;
using OSTick = uint32_t;
using OSPriority = int32_t;
using OSMessage = void*;

// The time base counts at the bus clock divided by four.
constexpr uint32_t OS_BUS_CLOCK = 243000000u;
constexpr uint32_t OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;
// The processor clock is twelve time-base ticks.
constexpr uint32_t OS_CORE_CLOCK = OS_TIMER_CLOCK * 12;

constexpr OSTime OSSecondsToTicks(int64_t s) { return s * OS_TIMER_CLOCK; }
constexpr OSTime OSMillisecondsToTicks(int64_t ms) { return ms * (OS_TIMER_CLOCK / 1000); }
constexpr OSTime OSMicrosecondsToTicks(int64_t us) { return us * (OS_TIMER_CLOCK / 125000) / 8; }
constexpr int64_t OSTicksToMilliseconds(OSTime t) { return t / (OS_TIMER_CLOCK / 1000); }
constexpr int64_t OSTicksToMicroseconds(OSTime t) { return t * 8 / (OS_TIMER_CLOCK / 125000); }

// ---- start-up --------------------------------------------------------------
// Brings up the stand-in: reads the options sdk was given (see sdk/host), maps the
// memory banks and chooses the clock. Safe to call more than once.
void OSInit();
// The options the program was started with, for OSInit. The host entry point
// records them before calling the game's main.
void OSHostSetArgs(int argc, char** argv);
// The processors the host lets the calling thread run on (at least 1).
uint32_t OSHostUsableCpus();
// One step of a spin-wait: tells the processor this thread only waits, so a
// sibling thread on the same core runs on.
inline void OSHostCpuPause() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// ---- interrupts ------------------------------------------------------------
// One process-wide lock, taken again freely by the thread that holds it. Like the
// console's flag, it is not counted: OSRestoreInterrupts sets the state it is given
// and returns the one before. A thread that blocks in an OS wait lets go of it
// while it waits and takes it back afterwards, as a blocked console thread lets
// interrupts run.
BOOL OSDisableInterrupts();
BOOL OSRestoreInterrupts(BOOL level);
BOOL OSEnableInterrupts();

// ---- threads ---------------------------------------------------------------
constexpr uint16_t OS_THREAD_ATTR_DETACH = 0x0001;
constexpr OSPriority OS_PRIORITY_MIN = 31;
constexpr OSPriority OS_PRIORITY_MAX = 0;

struct OSThreadHost;
struct OSThread {
  OSPriority priority;
  uint16_t attr;
  uint16_t state;  // 0 unused, 1 ready, 2 running, 4 waiting, 8 moribund
  OSThreadHost* host;  // owned by sdk/os
};
using OSThreadFunc = void* (*)(void*);

// The thread starts suspended; OSResumeThread starts it. The stack is the
// caller's and is not used by the host thread, but its size is kept. FALSE for a
// priority outside 0..31.
BOOL OSCreateThread(OSThread* thread, OSThreadFunc func, void* param, void* stackTop,
                    uint32_t stackSize, OSPriority priority, uint16_t attr);
// Returns the suspend count before the call; the thread runs when it reaches 0.
int32_t OSResumeThread(OSThread* thread);
// The host cannot stop a thread from outside. A cancelled thread stops the next
// time it blocks in, or is already blocked in, an OS wait (message queue, thread
// queue, sleep, mutex, join, yield); a thread cancelled before it was resumed never
// runs. A thread that stops this way, or through OSExitThread, does not unwind: its
// host thread is parked for good, so nothing on its stack is destroyed. The OS
// mutexes it holds are released and joiners see a null result (or OSExitThread's).
// Only threads made with OSCreateThread can be cancelled or exit this way.
void OSCancelThread(OSThread* thread);
BOOL OSJoinThread(OSThread* thread, void** result);
void OSDetachThread(OSThread* thread);
OSThread* OSGetCurrentThread();
BOOL OSIsThreadTerminated(OSThread* thread);
void OSYieldThread();
[[noreturn]] void OSExitThread(void* result);
// Blocks the calling thread for a number of time-base ticks of the current clock
// (see sdk/os/clock.h for the virtual clock). 0 or less only yields.
void OSSleepTicks(OSTime ticks);
OSPriority OSGetThreadPriority(OSThread* thread);
BOOL OSSetThreadPriority(OSThread* thread, OSPriority priority);

// Thread queues: OSSleepThread blocks until the next OSWakeupThread on the same
// queue, which wakes every thread sleeping on it; a wake-up with no sleeper is lost.
struct OSThreadQueue {
  alignas(8) unsigned char impl[16];
};
void OSInitThreadQueue(OSThreadQueue* queue);
void OSSleepThread(OSThreadQueue* queue);
void OSWakeupThread(OSThreadQueue* queue);

// ---- mutexes ---------------------------------------------------------------
struct OSMutex {
  alignas(8) unsigned char impl[64];
};
void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
BOOL OSTryLockMutex(OSMutex* mutex);
// Releases host resources; the console has no counterpart, so the game never calls it.
void OSHostDestroyMutex(OSMutex* mutex);

// ---- message queues --------------------------------------------------------
constexpr int32_t OS_MESSAGE_NOBLOCK = 0;
constexpr int32_t OS_MESSAGE_BLOCK = 1;
struct OSMessageQueue {
  OSMessage* msgArray;
  int32_t msgCount;
  int32_t firstIndex;
  int32_t usedCount;
  alignas(8) unsigned char impl[128];
};
void OSInitMessageQueue(OSMessageQueue* mq, OSMessage* msgArray, int32_t msgCount);
// Append at the back. Non-blocking on a full queue returns FALSE.
BOOL OSSendMessage(OSMessageQueue* mq, OSMessage msg, int32_t flags);
// Insert at the front, so it is received next.
BOOL OSJamMessage(OSMessageQueue* mq, OSMessage msg, int32_t flags);
// Non-blocking on an empty queue returns FALSE. msg may be null.
BOOL OSReceiveMessage(OSMessageQueue* mq, OSMessage* msg, int32_t flags);

// ---- alarms ----------------------------------------------------------------
struct OSContext;
struct OSAlarm;
using OSAlarmHandler = void (*)(OSAlarm* alarm, OSContext* context);
struct OSAlarm {
  OSAlarmHandler handler;
  OSTime fire;    // absolute time of the next firing
  OSTime period;  // 0 for a one-shot alarm
  OSTime start;
  void* userData;
  uint32_t tag;
  uint32_t hostState;  // owned by sdk/os
};
// Handlers run holding the interrupt lock, one at a time, in order of their firing
// times (alarms due at the same time in the order they were set). The context
// passed to them is null. Setting an alarm that is already set moves it.
void OSCreateAlarm(OSAlarm* alarm);
// Fires once after tick ticks, from now.
void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler);
// Fires at start + n * period for every n with that time not in the past. A
// period of 0 or less is refused with a report.
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
void OSCancelAlarm(OSAlarm* alarm);
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);

// ---- time ------------------------------------------------------------------
OSTime OSGetTime();
OSTick OSGetTick();
struct OSCalendarTime {
  int32_t sec, min, hour, mday, mon, year, wday, yday, msec, usec;
};
// Time 0 is the start of 2000-01-01; mon counts from 0.
void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td);
OSTime OSCalendarTimeToTicks(const OSCalendarTime* td);

// ---- cache maintenance (the host is coherent: these only order memory) -------
void DCFlushRange(void* addr, uint32_t size);
void DCStoreRange(void* addr, uint32_t size);
void DCStoreRangeNoSync(void* addr, uint32_t size);
void DCInvalidateRange(void* addr, uint32_t size);
void ICInvalidateRange(void* addr, uint32_t size);

// ---- reset, power and leaving the program ------------------------------------
using OSResetCallback = void (*)();
using OSPowerCallback = void (*)();
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);
BOOL OSGetResetButtonState();
// The host's buttons (keyboard, input scripts): a press of reset (pressed going
// from FALSE to TRUE) and of power each run their callback holding the interrupt
// lock; the power button without a callback shuts the console down (exit 3).
void OSHostSetResetButton(BOOL pressed);
void OSHostPressPowerButton();
// Runs fn, latest registered first, when the program ends through OSRestart,
// OSReturnToMenu, OSShutdownSystem, OSFatal, OSHostExit, Ctrl+C or SIGTERM, or
// returns from main, so a module can finish a file it is writing. The calls end
// the process without destroying static objects, because worker threads may
// still be using them.
void OSHostAtExit(void (*fn)());
// Ends the process with the exit code after the handlers of OSHostAtExit (a person
// closing the window, a host failure that stops the run).
[[noreturn]] void OSHostExit(int code);
// Exit codes of the process, so a caller can tell how the program ended.
constexpr int OS_EXIT_RETURN_TO_MENU = 0;
constexpr int OS_EXIT_SHUTDOWN = 3;
constexpr int OS_EXIT_FATAL = 1;
// Runs the program again from the start with the arguments it was started with.
[[noreturn]] void OSRestart(uint32_t resetCode);
[[noreturn]] void OSReturnToMenu();
[[noreturn]] void OSShutdownSystem();
// Prints the message on stderr and ends with OS_EXIT_FATAL.
[[noreturn]] void OSFatal(const char* message);
// printf to stderr.
void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
