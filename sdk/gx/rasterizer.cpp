#include "sdk/gx/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>

#include "sdk/gx/worker_pool.h"

namespace sdk::gx {
namespace {

constexpr int32_t kBandRows = 16;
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

// Rows [y0, y1] of one triangle.
void DrawRows(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, int32_t y0,
              int32_t y1, PixelCounters* pc) {
  // Pixel centre P (1/16 pixel) is covered when A*Px + B*Py + C >= 0 for all
  // three edges. A narrow triangle tests its few columns directly; a wide one
  // solves each edge for the first and last column.
  const bool narrow = t.maxX - t.minX < kNarrow;
  for (int32_t y = y0; y <= y1; ++y) {
    const int64_t Py = int64_t(y) * 16 + 8;
    int64_t lo = t.minX, hi = t.maxX;
    if (narrow) {
      const int64_t Px = int64_t(t.minX) * 16 + 8;
      int64_t e[3];
      for (int k = 0; k < 3; ++k) e[k] = t.A[k] * Px + t.B[k] * Py + t.C[k];
      lo = t.maxX + 1;
      hi = t.minX - 1;
      for (int32_t x = t.minX; x <= t.maxX; ++x) {
        if (e[0] >= 0 && e[1] >= 0 && e[2] >= 0) {
          if (lo > x) lo = x;
          hi = x;
        }
        for (int k = 0; k < 3; ++k) e[k] += t.A[k] * 16;
      }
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
    ShadeSpan(t, plan, scratch, y, int32_t(lo), int32_t(hi), pc);
  }
}

// ---- the pool ---------------------------------------------------------------

struct Pool {
  uint32_t active = 1;
  // With the count left to the processors the process may run on, it is
  // looked at again now and then, so a process pinned later (taskset, a
  // container's new limit) does not keep more threads than it has processors.
  bool automatic = false;
  std::chrono::steady_clock::time_point checked;
  const Batch* batch = nullptr;
  uint32_t running = 0;  // workers drawing the current batch
  PixelCounters counters[kMaxWorkers];  // each worker's on the current batch
  PixelCounters pending;  // a batch drawn on the calling thread
  // Work other than a batch: parts of it, run by RasterizeParallel.
  void (*job)(void* ctx, uint32_t part, uint32_t parts) = nullptr;
  void* jobCtx = nullptr;
  uint32_t jobParts = 1;
  // The next band of the batch, or part of the job, that no thread has taken:
  // threads take them one at a time, so one that the system holds up leaves
  // the rest of its share to the others.
  std::atomic<uint32_t> next{0};
  int32_t bands = 0;  // bands of the current batch: 0 up to its last row's
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

// The span scratch stays prepared while consecutive triangles share a plan.
struct BandScratch {
  SpanScratch spans;
  const PixelPlan* prepared = nullptr;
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

// The batch's bands, taken one at a time from the pool, each with every
// triangle that reaches it in the batch's order (so each pixel sees the
// triangles in order, whichever thread draws its band).
void DrawTakenBands(const Batch& batch, PixelCounters* pc) {
  Pool& pool = ThePool();
  BandScratch bs;
  for (uint32_t b; (b = pool.next.fetch_add(1, std::memory_order_relaxed)) < uint32_t(pool.bands);) {
    const int32_t top = int32_t(b) * kBandRows, bottom = top + kBandRows - 1;
    for (const TriangleRecord* t : batch.triangles) {
      if (t->maxY < top || t->minY > bottom) continue;
      const PixelPlan& plan = PlanFor(*t, bs);
      DrawRows(*t, plan, bs.spans, std::max(t->minY, top), std::min(t->maxY, bottom), pc);
    }
  }
}

// Sets the batch's bands up for DrawTakenBands; answers how many threads the
// batch can keep busy: no more than it has bands that hold a triangle, and
// one per kThreadPixels of the triangles' bounds, so a small batch leaves the
// other workers asleep.
uint32_t OfferBands(const Batch& batch) {
  Pool& pool = ThePool();
  int32_t first = INT32_MAX, last = -1;
  uint64_t area = 0;
  for (const TriangleRecord* t : batch.triangles) {
    if (t->maxY < t->minY) continue;
    first = std::min(first, t->minY);
    last = std::max(last, t->maxY);
    area += uint64_t(std::max(t->maxX - t->minX + 1, 0)) * uint64_t(t->maxY - t->minY + 1);
  }
  pool.bands = last < 0 ? 0 : last / kBandRows + 1;
  pool.next.store(0, std::memory_order_relaxed);
  if (last < 0) return 0;
  const uint64_t bands = uint64_t(last / kBandRows - std::max(first, 0) / kBandRows + 1);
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

// A worker's share of the current batch.
void DrawBandsTask(void*, uint32_t worker) {
  Pool& pool = ThePool();
  DrawTakenBands(*pool.batch, &pool.counters[worker]);
}

// Offers the batch's bands to up to n workers, fewer when the batch is small
// (`caller`: the calling thread draws too, and counts as one of the threads
// the batch can use); their counters start from zero, as a worker that does
// not join leaves its own alone.
void OfferToWorkers(const Batch& batch, uint32_t n, bool caller) {
  Pool& pool = ThePool();
  const uint32_t useful = OfferBands(batch);
  n = std::min(n, caller ? (useful > 0 ? useful - 1 : 0) : std::max(useful, 1u));
  pool.batch = &batch;
  pool.running = n;
  for (uint32_t i = 0; i < n; ++i) pool.counters[i] = PixelCounters{};
  WorkersStart(n, DrawBandsTask, nullptr);
}

void RunPartsTask(void*, uint32_t) { RunTakenParts(); }

// The threads to draw with; between batches and jobs only.
uint32_t ActiveThreads() {
  Pool& pool = ThePool();
  if (pool.automatic) {
    const auto now = std::chrono::steady_clock::now();
    if (now - pool.checked >= kRecheckCpus) {
      pool.checked = now;
      pool.active = std::min(UsableCpus(), kMaxWorkers);
    }
  }
  return pool.active;
}

}  // namespace

void RasterizerSetThreads(uint32_t n) {
  Pool& pool = ThePool();
  pool.automatic = n == 0;
  pool.checked = std::chrono::steady_clock::now();
  pool.active = std::min(n == 0 ? UsableCpus() : n, kMaxWorkers);
}

uint32_t RasterizerThreads() { return ThePool().active; }

void RasterizeStart(const Batch& batch) {
  Pool& pool = ThePool();
  pool.pending = PixelCounters{};
  pool.running = 0;
  if (batch.triangles.empty()) return;
  const uint32_t n = ActiveThreads();
  if (n <= 1) {
    DrawAllBands(batch, &pool.pending);
    return;
  }
  // The calling thread draws what is left when it waits, so it is one of the n.
  OfferToWorkers(batch, n - 1, false);
}

void RasterizeWait(PixelCounters* counters) {
  Pool& pool = ThePool();
  if (pool.batch != nullptr) {
    // Bands no worker took yet are drawn here.
    DrawTakenBands(*pool.batch, &pool.pending);
    WorkersWait();
    pool.batch = nullptr;
  }
  for (uint32_t i = 0; i < pool.running; ++i) counters->Add(pool.counters[i]);
  pool.running = 0;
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
  const uint32_t n = ActiveThreads();
  if (n <= 1 || batch.triangles.empty()) {
    RasterizeStart(batch);
    RasterizeWait(counters);
    return;
  }
  // The caller would only wait, so it takes bands too (in RasterizeWait).
  pool.pending = PixelCounters{};
  OfferToWorkers(batch, n - 1, true);
  RasterizeWait(counters);
}

}  // namespace sdk::gx
