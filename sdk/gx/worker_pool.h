// The raster workers: threads that run one task at a time for the command
// processor thread (drawing a batch's bands, copying or clearing rows).
// After a task it ran, a worker spins for a short while before it sleeps, so
// tasks that follow each other closely start without a system call; a worker
// that tasks for fewer workers pass by does not spin, and on a machine with
// two processors or fewer no thread of the pool spins. Workers are
// host threads, not OS threads: the virtual clock does not count them, and
// the thread that waits for a task waits without an OS wait, so the clock
// sees the processor busy until the task is done.
#pragma once

#include <chrono>
#include <cstdint>

#include "sdk/os/os.h"

namespace sdk::gx {

constexpr uint32_t kMaxWorkers = 32;

// The processors this process may run on (at least 1).
uint32_t UsableCpus();
// The threads to draw with when the count is left to the machine: one per
// processor (at most kMaxWorkers), but the processor's thread alone on two
// processors or fewer.
uint32_t DefaultThreads();

inline void CpuPause() { OSHostCpuPause(); }

using WorkerTask = void (*)(void* ctx, uint32_t worker);
// Offers task(ctx, i) to workers i = 0 .. n - 1 (n <= kMaxWorkers, not the
// calling thread) and returns at once. One task at a time, from one thread.
void WorkersStart(uint32_t n, WorkerTask task, void* ctx);
// Stops workers joining the task and returns when those that joined have
// finished it. A worker that was not there in time does not run it at all, so
// a task is work shared out by taking pieces, and the caller takes whatever
// is left before it waits.
void WorkersWait();
// Inside a task: worker `worker`, holding nothing of it, has nothing to do
// for now. It leaves the task, so WorkersWait no longer waits for it, and
// sleeps until ready(ctx) holds, WorkersWakeResting picks it, WorkersWarm is
// called or another task starts; then it joins the task again. False when the task closed
// meanwhile: the worker has left it and returns at once, touching nothing
// the task shares. A thread that makes ready(ctx) true and then calls
// WorkersResting sees the worker resting or the worker sees ready(ctx).
bool WorkerRest(uint32_t worker, bool (*ready)(void* ctx), void* ctx);
// Workers resting in a task, and wakes up to n of them.
uint32_t WorkersResting();
void WorkersWakeResting(uint32_t n);
// From a thread with time to spare (it wakes each sleeping worker itself):
// the workers wake and spin for a while, longer than after a task, so that a
// task about to start is shared out from its start instead of waiting for
// them to wake one after another. At most one worker a processor beside the
// caller's, and none on fewer than three processors.
void WorkersWarm();
// How long a thread of the pool that runs out of work spins before it sleeps
// (0 where the process has no processor to spare for it).
std::chrono::microseconds WorkersSpin();

}  // namespace sdk::gx
