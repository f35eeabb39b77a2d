#include "sdk/gx/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "sdk/gx/worker_pool.h"

namespace sdk::gx {
namespace {

// Thin bands: where triangles pile up (the horizon of a scene, a stack of
// transparent quads) one band costs many times another, and the batch is done
// only when its costliest band is.
constexpr int32_t kBandRows = 4;
// Work of fewer pixels than this (a small clear or copy) costs less on one
// thread than waking the others for it.
constexpr uint64_t kAlonePixels = 1u << 15;
// The triangles' bounds (about twice the pixels drawn) worth a thread of
// their own: shading them takes longer than waking a worker.
constexpr uint64_t kThreadPixels = 1u << 13;
constexpr std::chrono::milliseconds kRecheckCpus{100};
constexpr int32_t kNarrow = 16;  // columns below which rows are scanned, not solved

inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Two columns' edge values side by side.
typedef int64_t EdgePair __attribute__((vector_size(16)));

// Bit i set where the pair's lane i is negative.
inline uint32_t NegativeBits(EdgePair v) {
#if defined(__x86_64__)
  typedef double Doubles __attribute__((vector_size(16)));
  return uint32_t(__builtin_ia32_movmskpd(Doubles(v)));
#else
  return uint32_t(uint64_t(v[0]) >> 63) | uint32_t(uint64_t(v[1]) >> 63) << 1;
#endif
}

// A narrow triangle's columns minX + i, two at a time: each edge's value at
// them is its value at minX plus steps[k][i / 2] (exactly the sums of
// stepping a column at a time).
struct NarrowColumns {
  EdgePair steps[3][kNarrow / 2];
  int32_t pairs = 0;
  uint32_t inside = 0;  // bit per column of the triangle's bounds

  NarrowColumns() {}  // the steps left unset until a narrow triangle sets them
  void Set(const TriangleRecord& t) {
    const int32_t width = std::max(t.maxX - t.minX + 1, 0);
    pairs = (width + 1) / 2;
    inside = (1u << width) - 1;
    for (int k = 0; k < 3; ++k) {
      const int64_t a = t.A[k] * 16;
      EdgePair at = {0, a};
      for (int32_t j = 0; j < pairs; ++j) {
        steps[k][j] = at;
        at += 2 * a;
      }
    }
  }
  // The row's covered columns, from the edges' values at its first column.
  uint32_t Covered(const int64_t e[3]) const {
    const EdgePair e0 = {e[0], e[0]}, e1 = {e[1], e[1]}, e2 = {e[2], e[2]};
    uint32_t outside = 0;
    for (int32_t j = 0; j < pairs; ++j)
      outside |= NegativeBits((e0 + steps[0][j]) | (e1 + steps[1][j]) | (e2 + steps[2][j])) << (2 * j);
    return ~outside & inside;
  }
};

// Rows [y0, y1] of one triangle.
void DrawRows(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, int32_t y0,
              int32_t y1, PixelCounters* pc) {
  // Pixel centre P (1/16 pixel) is covered when A*Px + B*Py + C >= 0 for all
  // three edges. A narrow triangle tests its few columns directly; a wide one
  // solves each edge for the first and last column.
  const bool narrow = t.maxX - t.minX < kNarrow;
  PrepareTriangle(t, plan, &scratch);
  NarrowColumns columns;
  if (narrow) columns.Set(t);
  // Counted on the stack: the caller's counters may share memory with what
  // the spans write.
  PixelCounters counts;
  // Spans are handed on a few dozen rows at a time.
  constexpr uint32_t kSpans = 64;
  RowSpan spans[kSpans];
  uint32_t pending = 0;
  for (int32_t y = y0; y <= y1; ++y) {
    const int64_t Py = int64_t(y) * 16 + 8;
    int64_t lo = t.minX, hi = t.maxX;
    if (narrow) {
      const int64_t Px = int64_t(t.minX) * 16 + 8;
      int64_t e[3];
      for (int k = 0; k < 3; ++k) e[k] = t.A[k] * Px + t.B[k] * Py + t.C[k];
      // Each edge holds on one side of a column, so a row's covered columns
      // are one run, from its lowest bit to its highest.
      const uint32_t covered = columns.Covered(e);
      if (covered == 0) continue;
      lo = t.minX + __builtin_ctz(covered);
      hi = t.minX + 31 - __builtin_clz(covered);
    } else {
      bool empty = false;
      for (int k = 0; k < 3; ++k) {
        const int64_t row = t.B[k] * Py + t.C[k];
        const int64_t A = t.A[k];
        if (A > 0) {
          lo = std::max(lo, CeilDiv(CeilDiv(-row, A) - 8, 16));
        } else if (A < 0) {
          hi = std::min(hi, FloorDiv(FloorDiv(row, -A) - 8, 16));
        } else if (row < 0) {
          empty = true;
        }
      }
      if (empty) continue;
    }
    if (lo > hi) continue;
    spans[pending++] = {y, int32_t(lo), int32_t(hi)};
    if (pending == kSpans) {
      ShadeTriangleSpans(t, plan, scratch, spans, pending, counts);
      pending = 0;
    }
  }
  if (pending != 0) ShadeTriangleSpans(t, plan, scratch, spans, pending, counts);
  pc->Add(counts);
}

// ---- the pool ---------------------------------------------------------------

// Batches handed to the workers and not yet known to be drawn. The workers go
// from one to the next without waiting for all of a batch's bands: band b of
// a batch is drawn once the batches before it are done with band b, by the
// one thread that holds the band, so a costly band of one batch does not hold
// up the other bands of the next, and no thread ever waits for another.
constexpr uint32_t kQueue = kRasterQueue;
constexpr int32_t kMaxBands = (Efb::kHeight + kBandRows - 1) / kBandRows;

struct Rows {
  int32_t top, bottom;
};

// A queued batch. The queue's side writes a slot only once its last batch is
// drawn, between setting `stamp` to 0 and to the batch's number + 1, so a
// worker that reads the same stamp before and after the fields read them whole.
struct Queued {
  std::atomic<uint32_t> stamp{0};
  std::atomic<const Batch*> batch{nullptr};
  std::atomic<int32_t> firstBand{0}, lastBand{-1};
  // Per band: how many batches before this one reach the band; the band's
  // holder draws this batch there when that many are drawn in it.
  std::atomic<uint32_t> need[kMaxBands] = {};
  std::atomic<uint32_t> left{0};  // bands not yet drawn
  // The triangles' first and last rows, side by side; read only by a
  // thread holding one of the slot's bands.
  std::vector<Rows> rows;
};

struct Pool {
  uint32_t active = 1;
  // With the count left to the processors the process may run on, it is
  // looked at again now and then, so a process pinned later (taskset, a
  // container's new limit) does not keep more threads than it has processors.
  bool automatic = false;
  std::chrono::steady_clock::time_point checked;

  // The stream of batches; the queue's side (the processor thread) owns the
  // plain fields.
  Queued queue[kQueue];
  uint32_t queued = 0;   // batches queued since the stream opened
  uint32_t retired = 0;  // of those, known drawn (their slots free again)
  // Per band: the batches queued that reach it (written by the queue's side
  // before it publishes them), so a band with nothing queued is passed over
  // without looking at the slots.
  std::atomic<uint32_t> touches[kMaxBands] = {};
  // Per band: the batches drawn in it, twice, plus one while a thread holds it.
  std::atomic<uint32_t> bands[kMaxBands] = {};
  std::atomic<bool> closed{true};
  // Bumped at each new batch and at the close: idle workers spin on it.
  std::atomic<uint32_t> signal{0};
  // The workers the newest batch can keep busy: a new batch wakes one
  // resting worker while fewer are awake, and each woken worker wakes two
  // more, so the thread that queues batches pays for one wake at most.
  std::atomic<uint32_t> wanted{0};
  // Up while the queue's side sleeps until a slot's last band is drawn.
  std::atomic<uint32_t> finishing{0};
  bool streaming = false;
  uint32_t workers = 0;  // offered the stream
  // Each worker's since the stream opened, a cache line each: every span adds
  // to its own, and neighbours sharing a line would pass it to and fro.
  struct alignas(64) WorkerCounters {
    PixelCounters c;
  };
  WorkerCounters counters[kMaxWorkers];
  alignas(64) PixelCounters pending;  // drawn on the queue's thread, and a closed stream's
  std::vector<Rows> rows;  // the next batch's, before it has a slot

  // Work other than a batch: parts of it, run by RasterizeParallel.
  void (*job)(void* ctx, uint32_t part, uint32_t parts) = nullptr;
  void* jobCtx = nullptr;
  uint32_t jobParts = 1;
  std::atomic<uint32_t> next{0};  // the next part no thread has taken
};

// The workers are never joined and may still be running when the process
// exits, so the batches they draw outlive the static destructors.
Pool& ThePool() {
  alignas(Pool) static unsigned char storage[sizeof(Pool)];
  static Pool& pool = *new (storage) Pool;
  return pool;
}

// The span scratch stays prepared while consecutive triangles share a plan.
struct BandScratch {
  SpanScratch spans;
  const PixelPlan* prepared = nullptr;
  uint32_t seq = UINT32_MAX;  // the batch the prepared plan lives in
  std::unique_ptr<PixelPlan> local;  // for a state drawn without a plan
};

const PixelPlan& PlanFor(const TriangleRecord& t, BandScratch& bs) {
  const PixelPlan* plan = t.state->plan;
  if (plan == nullptr) {
    if (!bs.local) bs.local = std::make_unique<PixelPlan>();
    PlanPixels(*t.state, bs.local.get());
    PrepareSpans(*bs.local, &bs.spans);
    bs.prepared = nullptr;
    return *bs.local;
  }
  if (plan != bs.prepared) {
    PrepareSpans(*plan, &bs.spans);
    bs.prepared = plan;
  }
  return *plan;
}

// Band b of a queued batch, every triangle that reaches it in the batch's order.
void DrawBand(const Queued& q, int32_t b, BandScratch& bs, PixelCounters* pc) {
  // A later batch's plans may lie where this one's did.
  const uint32_t seq = q.stamp.load(std::memory_order_relaxed);
  if (bs.seq != seq) {
    bs.prepared = nullptr;
    bs.seq = seq;
  }
  const Batch& batch = *q.batch.load(std::memory_order_relaxed);
  const int32_t top = b * kBandRows, bottom = top + kBandRows - 1;
  const Rows* rows = q.rows.data();
  const size_t count = q.rows.size();
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].bottom < top || rows[i].top > bottom) continue;
    const TriangleRecord* t = batch.triangles[i];
    const PixelPlan& plan = PlanFor(*t, bs);
    DrawRows(*t, plan, bs.spans, std::max(t->minY, top), std::min(t->maxY, bottom), pc);
  }
}

// The queued batch to draw next in band b, after `drawn` there; null when
// none is queued yet.
Queued* NextIn(Pool& pool, int32_t b, uint32_t drawn) {
  for (Queued& q : pool.queue) {
    const uint32_t stamp = q.stamp.load(std::memory_order_acquire);
    if (stamp == 0) continue;
    const bool match = b >= q.firstBand.load(std::memory_order_relaxed) &&
                       b <= q.lastBand.load(std::memory_order_relaxed) &&
                       q.need[b].load(std::memory_order_relaxed) == drawn;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (match && q.stamp.load(std::memory_order_relaxed) == stamp) return &q;
  }
  return nullptr;
}

// Takes band b and draws every queued batch it can there, in order; false
// when it drew nothing (the band held by another thread, or nothing queued).
bool DrawInBand(Pool& pool, int32_t b, BandScratch& bs, PixelCounters* pc) {
  std::atomic<uint32_t>& band = pool.bands[b];
  bool drew = false;
  while (true) {
    uint32_t v = band.load(std::memory_order_acquire);
    if ((v & 1) != 0 || (v >> 1) >= pool.touches[b].load(std::memory_order_relaxed) ||
        NextIn(pool, b, v >> 1) == nullptr)
      return drew;
    if (!band.compare_exchange_strong(v, v | 1, std::memory_order_acq_rel)) return drew;
    // Looked at again while held: the slot may have been refilled meanwhile.
    Queued* q = NextIn(pool, b, v >> 1);
    if (q == nullptr) {
      band.store(v, std::memory_order_release);
      return drew;
    }
    DrawBand(*q, b, bs, pc);
    band.store(v + 2, std::memory_order_release);
    if (q->left.fetch_sub(1, std::memory_order_seq_cst) == 1 && pool.finishing.load(std::memory_order_seq_cst) != 0)
      q->left.notify_all();
    drew = true;
  }
}

// One pass over the bands from `from`; true when it drew anything.
bool DrawAnyBand(int32_t* from, BandScratch& bs, PixelCounters* pc) {
  Pool& pool = ThePool();
  for (int32_t i = 0; i < kMaxBands; ++i) {
    const int32_t b = (*from + i) % kMaxBands;
    if (DrawInBand(pool, b, bs, pc)) {
      *from = b;
      return true;
    }
  }
  return false;
}

void WakeOthers(Pool& pool, uint32_t n);

struct Rest {
  const Pool* pool;
  uint32_t sig;
};
bool NextBatch(void* ctx) {
  const Rest& r = *static_cast<const Rest*>(ctx);
  return r.pool->signal.load(std::memory_order_seq_cst) != r.sig;
}

// A worker's part of the stream: bands until the stream closes and nothing is
// left it can take (what is left is then in bands other threads hold, and
// they draw it). Between batches it spins as the pool's threads do, then
// rests out of the stream until a batch wakes it: the close then waits only
// for the workers awake.
void StreamTask(void*, uint32_t worker) {
  Pool& pool = ThePool();
  BandScratch bs;
  PixelCounters* pc = &pool.counters[worker].c;
  // Workers start apart, so they do not all reach for the same band.
  int32_t from = int32_t(worker * 37u % uint32_t(kMaxBands));
  while (true) {
    const uint32_t sig = pool.signal.load(std::memory_order_seq_cst);
    if (DrawAnyBand(&from, bs, pc)) continue;
    if (pool.closed.load(std::memory_order_seq_cst)) {
      if (!DrawAnyBand(&from, bs, pc)) return;
      continue;
    }
    const auto until = std::chrono::steady_clock::now() + WorkersSpin();
    bool moved = false;
    for (uint32_t i = 1;; ++i) {
      if (pool.signal.load(std::memory_order_acquire) != sig) {
        moved = true;
        break;
      }
      CpuPause();
      if ((i & 63) == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    if (moved) continue;
    Rest rest{&pool, sig};
    if (!WorkerRest(worker, NextBatch, &rest)) return;
    WakeOthers(pool, 2);
  }
}

// Wakes up to n resting workers while fewer are awake than the newest batch
// wants. The woken wake others in turn, as in a tree.
void WakeOthers(Pool& pool, uint32_t n) {
  const uint32_t resting = WorkersResting();
  const uint32_t awake = pool.workers > resting ? pool.workers - resting : 0;
  const uint32_t wanted = pool.wanted.load(std::memory_order_relaxed);
  if (awake < wanted) WorkersWakeResting(std::min(n, wanted - awake));
}

// Resting workers need not wake for the close: they have left the stream.
void Signal() {
  Pool& pool = ThePool();
  pool.signal.fetch_add(1, std::memory_order_seq_cst);
  if (!pool.closed.load(std::memory_order_relaxed)) WakeOthers(pool, 1);
}

// How many threads the batch can keep busy: no more than it has bands that
// hold a triangle, and one per kThreadPixels of the triangles' bounds, so a
// small batch leaves the other workers asleep.
uint32_t UsefulThreads(const Batch& batch, int32_t* firstBand, int32_t* lastBand, std::vector<Rows>* rows) {
  int32_t first = INT32_MAX, last = -1;
  uint64_t area = 0;
  rows->clear();
  for (const TriangleRecord* t : batch.triangles) {
    rows->push_back({t->minY, t->maxY});
    if (t->maxY < t->minY) continue;
    first = std::min(first, t->minY);
    last = std::max(last, t->maxY);
    area += uint64_t(std::max(t->maxX - t->minX + 1, 0)) * uint64_t(t->maxY - t->minY + 1);
  }
  if (last < 0) return 0;
  last = std::min(last, Efb::kHeight - 1);
  *firstBand = std::max(first, 0) / kBandRows;
  *lastBand = last / kBandRows;
  const uint64_t bands = uint64_t(*lastBand - *firstBand + 1);
  return uint32_t(std::min<uint64_t>({bands, area / kThreadPixels + 1, kMaxWorkers}));
}

// The whole batch on one thread, a triangle at a time.
void DrawAllBands(const Batch& batch, PixelCounters* pc) {
  // On the stack: drawing allocates nothing but a plan for a state that has none.
  BandScratch bs;
  for (const TriangleRecord* t : batch.triangles) {
    if (t->maxY < t->minY) continue;
    DrawRows(*t, PlanFor(*t, bs), bs.spans, t->minY, t->maxY, pc);
  }
}

// RasterizeParallel's parts, taken one at a time from the pool.
void RunTakenParts() {
  Pool& pool = ThePool();
  for (uint32_t part; (part = pool.next.fetch_add(1, std::memory_order_relaxed)) < pool.jobParts;)
    pool.job(pool.jobCtx, part, pool.jobParts);
}

void RunPartsTask(void*, uint32_t) { RunTakenParts(); }

// The threads to draw with; between streams and jobs only.
uint32_t ActiveThreads() {
  Pool& pool = ThePool();
  if (pool.automatic) {
    const auto now = std::chrono::steady_clock::now();
    if (now - pool.checked >= kRecheckCpus) {
      pool.checked = now;
      pool.active = DefaultThreads();
    }
  }
  return pool.active;
}

// Takes one band of the slot's batch that no thread holds and draws there
// every batch up to and including the slot's (those before it first, in
// order); false when there is no such band.
bool DrawSlotBand(Pool& pool, Queued& q, int32_t* from, BandScratch& bs) {
  const int32_t first = q.firstBand.load(std::memory_order_relaxed), last = q.lastBand.load(std::memory_order_relaxed);
  for (int32_t i = 0, n = last - first + 1; i < n; ++i) {
    const int32_t b = first + (*from - first + i) % n;
    std::atomic<uint32_t>& band = pool.bands[b];
    const uint32_t need = q.need[b].load(std::memory_order_relaxed);
    uint32_t v = band.load(std::memory_order_acquire);
    if ((v & 1) != 0 || (v >> 1) > need) continue;
    if (!band.compare_exchange_strong(v, v | 1, std::memory_order_acq_rel)) continue;
    uint32_t drawn = v >> 1;
    for (; drawn <= need; ++drawn) {
      // One queued before the slot's batch is still in the queue, as it has
      // this band left.
      Queued* next = drawn == need ? &q : NextIn(pool, b, drawn);
      if (next == nullptr) break;
      DrawBand(*next, b, bs, &pool.pending);
      band.store((drawn + 1) << 1 | 1, std::memory_order_release);
      next->left.fetch_sub(1, std::memory_order_seq_cst);
    }
    band.store(drawn << 1, std::memory_order_release);
    *from = b + 1 > last ? first : b + 1;
    return true;
  }
  return false;
}

// Draws on this thread until the slot's batch is drawn. Batches queued after
// it are left to the workers unless `any`: this thread waits only for this
// one and goes on with the commands once it is done. Once nothing is left to
// take, the rest is in bands other threads hold, and they draw the slot's
// part there without letting go: where the pool spins this thread spins for
// them, where it does not (two processors or fewer, which those threads
// need) it sleeps until the slot's last band is drawn.
void FinishSlot(Queued& q, bool any) {
  Pool& pool = ThePool();
  BandScratch bs;
  int32_t from = any ? 0 : q.firstBand.load(std::memory_order_relaxed);
  while (true) {
    const uint32_t left = q.left.load(std::memory_order_acquire);
    if (left == 0) return;
    if (any ? DrawAnyBand(&from, bs, &pool.pending) : DrawSlotBand(pool, q, &from, bs)) continue;
    if (WorkersSpin().count() != 0) {
      CpuPause();
      continue;
    }
    // The flag goes up before `left` is looked at again, and the drawer of the
    // last band looks at the flag after it counted down: one of them sees the other.
    pool.finishing.store(1, std::memory_order_seq_cst);
    const uint32_t now = q.left.load(std::memory_order_seq_cst);
    if (now != 0) q.left.wait(now, std::memory_order_seq_cst);
    pool.finishing.store(0, std::memory_order_relaxed);
  }
}

// Draws what is left, closes the stream and waits for its workers.
void Drain() {
  Pool& pool = ThePool();
  if (!pool.streaming) return;
  // Workers that rested while this thread set the batches up come back for
  // what is left when it is more than those awake draw soon: they rejoin
  // before the close below, and each one woken wakes two more.
  uint32_t left = 0;
  for (uint32_t s = pool.retired; s < pool.queued; ++s) left += pool.queue[s % kQueue].left.load(std::memory_order_relaxed);
  const uint32_t resting = WorkersResting();
  const uint32_t awake = pool.workers > resting ? pool.workers - resting : 0;
  if (resting != 0 && left > 2 * (awake + 1)) WakeOthers(pool, 2);
  pool.closed.store(true, std::memory_order_seq_cst);
  Signal();
  for (uint32_t s = pool.retired; s < pool.queued; ++s) FinishSlot(pool.queue[s % kQueue], true);
  WorkersWait();
  for (uint32_t i = 0; i < pool.workers; ++i) pool.pending.Add(pool.counters[i].c);
  pool.streaming = false;
  pool.retired = pool.queued = 0;
  for (int32_t b = 0; b < kMaxBands; ++b) {
    pool.touches[b].store(0, std::memory_order_relaxed);
    pool.bands[b].store(0, std::memory_order_relaxed);
  }
  for (Queued& q : pool.queue) q.stamp.store(0, std::memory_order_relaxed);
}

// Queues the batch for the workers, opening the stream when it is closed (or
// widening it, once what it holds is drawn, when this batch can keep more
// workers busy than it has).
void Queue(const Batch& batch, bool callerJoins) {
  Pool& pool = ThePool();
  int32_t firstBand = 0, lastBand = -1;
  const uint32_t useful = UsefulThreads(batch, &firstBand, &lastBand, &pool.rows);
  if (useful == 0) return;
  const uint32_t wanted = std::min(pool.active - 1, callerJoins ? useful - 1 : useful);
  if (pool.streaming && wanted > pool.workers) Drain();
  if (pool.streaming && pool.queued - pool.retired == kQueue) {
    FinishSlot(pool.queue[pool.retired % kQueue], false);
    ++pool.retired;
  }
  while (pool.retired < pool.queued && pool.queue[pool.retired % kQueue].left.load(std::memory_order_acquire) == 0)
    ++pool.retired;
  // The slot's last batch is drawn: no thread holds a band of it.
  Queued& q = pool.queue[pool.queued % kQueue];
  q.stamp.store(0, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  q.rows.swap(pool.rows);
  q.batch.store(&batch, std::memory_order_relaxed);
  q.firstBand.store(firstBand, std::memory_order_relaxed);
  q.lastBand.store(lastBand, std::memory_order_relaxed);
  for (int32_t b = firstBand; b <= lastBand; ++b) {
    const uint32_t before = pool.touches[b].load(std::memory_order_relaxed);
    q.need[b].store(before, std::memory_order_relaxed);
    pool.touches[b].store(before + 1, std::memory_order_relaxed);
  }
  q.left.store(uint32_t(lastBand - firstBand + 1), std::memory_order_relaxed);
  ++pool.queued;
  pool.wanted.store(wanted, std::memory_order_relaxed);
  q.stamp.store(pool.queued, std::memory_order_seq_cst);
  if (!pool.streaming) {
    pool.streaming = true;
    pool.closed.store(false, std::memory_order_seq_cst);
    pool.workers = wanted;
    for (uint32_t i = 0; i < wanted; ++i) pool.counters[i].c = PixelCounters{};
    WorkersStart(wanted, StreamTask, nullptr);
  } else {
    Signal();
  }
}

}  // namespace

void RasterizerSetThreads(uint32_t n) {
  Pool& pool = ThePool();
  pool.automatic = n == 0;
  pool.checked = std::chrono::steady_clock::now();
  pool.active = n == 0 ? DefaultThreads() : std::min(n, kMaxWorkers);
}

uint32_t RasterizerThreads() { return ThePool().active; }

void RasterizeStart(const Batch& batch) {
  Pool& pool = ThePool();
  if (batch.triangles.empty()) return;
  if (!pool.streaming && ActiveThreads() <= 1) {
    DrawAllBands(batch, &pool.pending);
    return;
  }
  Queue(batch, false);
}

void RasterizeForget(const Batch& batch) {
  Pool& pool = ThePool();
  if (!pool.streaming) return;
  for (uint32_t s = pool.retired; s < pool.queued; ++s)
    if (Queued& q = pool.queue[s % kQueue]; q.batch.load(std::memory_order_relaxed) == &batch) FinishSlot(q, false);
}

void RasterizeWait(PixelCounters* counters) {
  Pool& pool = ThePool();
  Drain();
  counters->Add(pool.pending);
  pool.pending = PixelCounters{};
}

void RasterizeParallel(void (*job)(void* ctx, uint32_t part, uint32_t parts), void* ctx,
                       uint32_t units, uint64_t pixels) {
  Pool& pool = ThePool();
  const uint32_t n = ActiveThreads();
  if (n <= 1 || units <= 1 || pixels < kAlonePixels) {
    job(ctx, 0, 1);
    return;
  }
  pool.job = job;
  pool.jobCtx = ctx;
  // Small enough parts that a held-up thread's are shared out.
  pool.jobParts = std::min(units, 4 * n);
  pool.next.store(0, std::memory_order_relaxed);
  const uint32_t helpers = std::min(n, pool.jobParts) - 1;
  WorkersStart(helpers, RunPartsTask, nullptr);
  RunTakenParts();
  WorkersWait();
  pool.job = nullptr;
}

void RasterizeBatch(const Batch& batch, PixelCounters* counters) {
  Pool& pool = ThePool();
  if (!batch.triangles.empty()) {
    if (!pool.streaming && ActiveThreads() <= 1) DrawAllBands(batch, &pool.pending);
    else Queue(batch, !pool.streaming);
  }
  RasterizeWait(counters);
}

}  // namespace sdk::gx
