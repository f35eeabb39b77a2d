// The system layer's clock and thread helpers: a timer that counts ticks on a
// thread of its own, sleeping, the current-thread test, and one-message signals.
#pragma once

#include <cstdint>

#include "sdk/os/os.h"

// ---- timer -----------------------------------------------------------------
// Once only (a second call returns the rate already set); 0 means 100. Starts the
// timer thread and a periodic alarm at hz, and registers TIMER_restore as an exit
// function. Returns the rate.
int TIMER_init(int hz);
// Cancels the alarm and stops the timer thread, when started.
void TIMER_restore();
int TIMER_gettick();
int TIMER_getfrequency();
// The second count the periodic task list runs on; advanced with the tick.
int TIMER_getlibtick();

// ---- timer thread ----------------------------------------------------------
enum TIMERMSG : int { TIMERMSG_TICK = 0, TIMERMSG_VTICK = 1, TIMERMSG_QUIT = 2 };
void ttInit();
void ttKill();
// Posts without blocking; a full queue drops the message.
void ttMsg(TIMERMSG msg);

// ---- threads ---------------------------------------------------------------
// Records the calling thread as the main thread.
void THREAD_init();
// Blocks the calling thread for ms milliseconds; 0 only yields.
void THREAD_yield(int ms);
void THREAD_yield64(long long ticks);
// Whether the calling thread is thread. THREAD_MAIN stands for the main thread,
// THREAD_SELF for the caller itself (always true).
inline OSThread* const THREAD_MAIN = nullptr;
inline OSThread* const THREAD_SELF = reinterpret_cast<OSThread*>(static_cast<intptr_t>(-1));
bool THREAD_iscurrent(const OSThread* thread);
extern OSThread* g_thMain;

// ---- signals: a binary event -----------------------------------------------
struct SIGNAL {
  uint32_t marker;
  OSMessageQueue queue;
  OSMessage buffer[1];
};
int SIGNAL_create(SIGNAL* s);  // returns 1
// A second set before a wait is dropped.
void SIGNAL_set(SIGNAL* s);
void SIGNAL_wait(SIGNAL* s);
