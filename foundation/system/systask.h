// The periodic task list: 16 functions the main thread runs, each at most once per
// period of timer ticks, at the start of every frame and inside every blocking
// wait, so periodic work goes on while the main thread waits for the disc.
#pragma once

// fn(arg, ticksLate) returns bits that SYNCTASK_run ORs together.
using SYNCTASKFN = int (*)(int arg, int late);

constexpr int SYNCTASK_MAXTASKS = 16;

// period -1: due at every run; period 0: at most once per tick. A function
// already registered is updated in place; with all slots taken nothing happens.
void SYNCTASK_add(SYNCTASKFN fn, int period, int delay);
void SYNCTASK_del(SYNCTASKFN fn);
// Main thread only. Runs every due task that is not already running; returns the
// OR of their results.
int SYNCTASK_run(int arg);
