// The timer, the timer thread, thread helpers and signals.
#include "foundation/system/timerthread.h"

#include <atomic>

#include "foundation/system/abortmsg.h"

namespace {

constexpr int kTimerQueueSize = 32;
constexpr uint32_t kTimerStackSize = 4096;
constexpr OSPriority kTimerPriority = 4;
constexpr int kTimerSubs = 8;

// Written by the timer thread, read by the main thread.
std::atomic<int> ticks{0};
std::atomic<int> libticks{0};
std::atomic<int> vblticks{0};
int TIMERhz = 0;
bool bIsTimerInited = false;
OSAlarm Alarm;

OSThread TimerThread;
alignas(32) uint8_t TimerThreadStack[kTimerStackSize];
OSMessageQueue TimerThreadMsgQ;
OSMessage TimerThreadMsgData[kTimerQueueSize];
int TimesInited = 0;
bool bTimerThreadCreated = false;

using TimerSub = void (*)();
TimerSub tmrsub[kTimerSubs];
TimerSub vbltmrsub[kTimerSubs];

void ttDoTimerMsg() {
  ticks.fetch_add(1, std::memory_order_relaxed);
  libticks.fetch_add(1, std::memory_order_release);
  for (TimerSub s : tmrsub)
    if (s != nullptr) s();
}

void ttDoVTimerMsg() {
  vblticks.fetch_add(1, std::memory_order_relaxed);
  for (TimerSub s : vbltmrsub)
    if (s != nullptr) s();
}

void* TimerThreadFunc(void*) {
  for (;;) {
    OSMessage msg = nullptr;
    OSReceiveMessage(&TimerThreadMsgQ, &msg, OS_MESSAGE_BLOCK);
    switch (static_cast<TIMERMSG>(reinterpret_cast<intptr_t>(msg))) {
      case TIMERMSG_TICK: ttDoTimerMsg(); break;
      case TIMERMSG_VTICK: ttDoVTimerMsg(); break;
      case TIMERMSG_QUIT: return nullptr;
    }
  }
}

void TimerAlarmHandler(OSAlarm*, OSContext*) { ttMsg(TIMERMSG_TICK); }

}  // namespace

OSThread* g_thMain = nullptr;

// ---- timer -----------------------------------------------------------------

int TIMER_init(int hz) {
  if (bIsTimerInited) return TIMERhz;
  if (hz == 0) hz = 100;
  TIMERhz = hz;
  bIsTimerInited = true;
  ttInit();
  // The period is computed in single precision, as the console does, so the
  // tick length matches to the time-base tick.
  const OSTime period = static_cast<OSTime>(static_cast<float>(OS_TIMER_CLOCK) * (1.0f / static_cast<float>(hz)));
  OSCreateAlarm(&Alarm);
  OSSetPeriodicAlarm(&Alarm, OSGetTime(), period, TimerAlarmHandler);
  HALX_addexit(TIMER_restore);
  return TIMERhz;
}

void TIMER_restore() {
  if (!bIsTimerInited) return;
  OSCancelAlarm(&Alarm);
  ttKill();
  bIsTimerInited = false;
}

int TIMER_gettick() { return ticks.load(std::memory_order_acquire); }
int TIMER_getfrequency() { return TIMERhz; }
int TIMER_getlibtick() { return libticks.load(std::memory_order_acquire); }

// ---- timer thread ----------------------------------------------------------

void ttInit() {
  if (!bTimerThreadCreated || TimesInited == 0) {
    // A thread stopped by ttKill has returned; a later start makes a new one.
    OSInitMessageQueue(&TimerThreadMsgQ, TimerThreadMsgData, kTimerQueueSize);
    OSCreateThread(&TimerThread, TimerThreadFunc, nullptr, TimerThreadStack + kTimerStackSize,
                   kTimerStackSize, kTimerPriority, OS_THREAD_ATTR_DETACH);
    OSResumeThread(&TimerThread);
    bTimerThreadCreated = true;
  }
  ++TimesInited;
}

void ttKill() {
  if (TimesInited == 0) return;
  if (--TimesInited == 0) ttMsg(TIMERMSG_QUIT);
}

void ttMsg(TIMERMSG msg) {
  OSSendMessage(&TimerThreadMsgQ, reinterpret_cast<OSMessage>(static_cast<intptr_t>(msg)), OS_MESSAGE_NOBLOCK);
}

// ---- threads ---------------------------------------------------------------

void THREAD_init() { g_thMain = OSGetCurrentThread(); }

void THREAD_yield(int ms) {
  THREAD_yield64(static_cast<long long>(ms) * static_cast<long long>(OS_TIMER_CLOCK / 1000));
}

void THREAD_yield64(long long ticksToWait) {
  if (ticksToWait == 0) {
    OSYieldThread();
    return;
  }
  // The OS sleep is a one-shot alarm and a wait, and it also knows the virtual
  // clock: on the main thread it advances the clock itself, where a bare alarm
  // wait would never be woken.
  OSSleepTicks(ticksToWait);
}

bool THREAD_iscurrent(const OSThread* thread) {
  if (thread == THREAD_SELF) return true;
  if (thread == THREAD_MAIN) thread = g_thMain;
  return thread == OSGetCurrentThread();
}

// ---- signals ---------------------------------------------------------------

int SIGNAL_create(SIGNAL* s) {
  s->marker = 0;
  OSInitMessageQueue(&s->queue, s->buffer, 1);
  return 1;
}

void SIGNAL_set(SIGNAL* s) { OSSendMessage(&s->queue, nullptr, OS_MESSAGE_NOBLOCK); }

void SIGNAL_wait(SIGNAL* s) { OSReceiveMessage(&s->queue, nullptr, OS_MESSAGE_BLOCK); }
