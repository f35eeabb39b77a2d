// The periodic task list.
#include "foundation/system/systask.h"

#include "foundation/system/timerthread.h"

namespace {

struct SysTask {
  SYNCTASKFN fn;
  // Never -1 here, since SYNCTASK_add has already mapped -1 to 0 and 0 to 1.
  int period;
  int due;
  bool running;
};

SysTask systemtasksubs[SYNCTASK_MAXTASKS];

// The task clock wraps like the console's; compare by signed difference.
bool Reached(int now, int due) { return static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(due)) >= 0; }

}  // namespace

void SYNCTASK_add(SYNCTASKFN fn, int period, int delay) {
  if (period == -1) period = 0;
  else if (period == 0) period = 1;
  SysTask* slot = nullptr;
  for (SysTask& t : systemtasksubs) {
    if (t.fn == fn) {
      slot = &t;
      break;
    }
  }
  // The whole table is searched for fn before a free slot is taken; stopping at the first hole
  // left by SYNCTASK_del could register a function twice.
  if (slot == nullptr) {
    for (SysTask& t : systemtasksubs) {
      if (t.fn == nullptr) {
        slot = &t;
        break;
      }
    }
  }
  if (slot == nullptr) return;
  slot->fn = fn;
  slot->period = period;
  slot->due = static_cast<int>(static_cast<unsigned>(TIMER_getlibtick()) + static_cast<unsigned>(delay));
  slot->running = false;
}

void SYNCTASK_del(SYNCTASKFN fn) {
  for (SysTask& t : systemtasksubs) {
    if (t.fn == fn) {
      t.fn = nullptr;
      return;
    }
  }
}

int SYNCTASK_run(int arg) {
  int result = 0;
  for (SysTask& t : systemtasksubs) {
    if (t.fn == nullptr || t.running) continue;
    const int now = TIMER_getlibtick();
    if (!Reached(now, t.due)) continue;
    // Set across the call so that a task whose own wait enters SYNCTASK_run again is passed over,
    // while other due tasks still run.
    t.running = true;
    result |= t.fn(arg, static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(t.due)));
    // Counted from the tick at which the task returned, so missed periods are not made up: due at
    // 100 with period 10 and returning at 137, it is next due at 147.
    t.due = static_cast<int>(static_cast<unsigned>(TIMER_getlibtick()) + static_cast<unsigned>(t.period));
    t.running = false;
  }
  return result;
}
