#include "sdk/gx/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "sdk/gx/tev.h"
#include "sdk/os/os.h"

namespace sdk::gx {
namespace {

constexpr int32_t kBandRows = 16;
constexpr uint32_t kMaxWorkers = 32;

inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline float Eval(const float* p, float fx, float fy) { return p[2] + p[0] * fx + p[1] * fy; }

// Interpolated values of one pixel (perspective-correct colours and
// coordinates); only what the plan's environment reads is worked out.
inline void Interpolate(const TriangleRecord& t, uint32_t colorMask, uint32_t coordMask,
                        uint32_t derivMask, float fx, float fy, TevInputs& in) {
  const float* oowP = t.planes;
  const float* colP = t.planes + 3;
  const float* texP = colP + t.numColors * 12;
  const float oow = Eval(oowP, fx, fy);
  const float w = oow != 0.0f ? 1.0f / oow : 0.0f;
  for (uint32_t c = 0; c < t.numColors; ++c) {
    if (!(colorMask & (1u << c))) continue;
    // The four channels side by side: the same operations as one at a time.
    F4 a, b, k0;
    __builtin_memcpy(&a, colP + c * 12, sizeof a);
    __builtin_memcpy(&b, colP + c * 12 + 4, sizeof b);
    __builtin_memcpy(&k0, colP + c * 12 + 8, sizeof k0);
    const F4 v = (k0 + a * fx + b * fy) * w;
    const I4 rounded = __builtin_convertvector(v + 0.5f, I4);
    const I4 r = v <= 0.0f ? I4{0, 0, 0, 0} : (v >= 255.0f ? I4{255, 255, 255, 255} : rounded);
    __builtin_memcpy(in.ras[c], &r, sizeof r);
  }
  for (uint32_t i = 0; i < t.numTex; ++i) {
    if (!(coordMask & (1u << i))) continue;
    const float* ps = texP + i * 9;
    const float* pt = ps + 3;
    const float* pq = ps + 6;
    float s = Eval(ps, fx, fy) * w, tt = Eval(pt, fx, fy) * w;
    const bool deriv = derivMask & (1u << i);
    if (!deriv) {
      if (t.projective & (1u << i)) {
        const float q = Eval(pq, fx, fy) * w;
        const float iq = q != 0.0f ? 1.0f / q : 0.0f;
        s *= iq;
        tt *= iq;
      }
      in.s[i] = s; in.t[i] = tt;
      continue;
    }
    // d(value)/dx of a perspective-interpolated value.
    float dsdx = (ps[0] - s * oowP[0]) * w, dsdy = (ps[1] - s * oowP[1]) * w;
    float dtdx = (pt[0] - tt * oowP[0]) * w, dtdy = (pt[1] - tt * oowP[1]) * w;
    if (t.projective & (1u << i)) {
      const float q = Eval(pq, fx, fy) * w;
      const float dqdx = (pq[0] - q * oowP[0]) * w, dqdy = (pq[1] - q * oowP[1]) * w;
      const float iq = q != 0.0f ? 1.0f / q : 0.0f;
      s *= iq;
      tt *= iq;
      dsdx = (dsdx - s * dqdx) * iq; dsdy = (dsdy - s * dqdy) * iq;
      dtdx = (dtdx - tt * dqdx) * iq; dtdy = (dtdy - tt * dqdy) * iq;
    }
    in.s[i] = s; in.t[i] = tt;
    in.dsdx[i] = dsdx; in.dsdy[i] = dsdy; in.dtdx[i] = dtdx; in.dtdy[i] = dtdy;
  }
}

void ShadeSpan(const TriangleRecord& t, const PixelPlan& plan, TevScratch& scratch, int32_t y,
               int32_t xl, int32_t xr, PixelCounters* pc) {
  const PixelState& st = *t.state;
  Efb& efb = TheEfb();
  const bool zEnable = st.zEnable != 0;
  const bool early = zEnable && st.zCompLoc;
  const bool late = zEnable && !st.zCompLoc;
  const bool zWrite = zEnable && st.zUpdate;
  const bool fog = st.fogType != GX_FOG_NONE;
  const bool general = plan.tev.general;
  const uint32_t colorMask = general ? 3u : plan.tev.rasUsed;
  const uint32_t coordMask = general ? 0xFFu : plan.tev.coordsUsed;
  const uint32_t derivMask = general ? 0xFFu : plan.tev.derivUsed;
  const bool interpolate = (colorMask & ((1u << t.numColors) - 1)) != 0 ||
                           (coordMask & ((1u << t.numTex) - 1)) != 0;
  const WriteMode write = plan.write;
  const float fy = float(y) + 0.5f - t.y0;
  TevInputs in = {};
  uint32_t* const colorRow = efb.color + uint32_t(y) * Efb::kWidth;
  uint32_t* const depthRow = efb.depth + uint32_t(y) * Efb::kWidth;
  // Counted locally: stores to the frame buffer would otherwise force them
  // through memory on every pixel.
  PixelCounters counts;
  for (int32_t x = xl; x <= xr; ++x) {
    const float fx = float(x) + 0.5f - t.x0;
    uint32_t z = 0;
    if (zEnable || fog) {
      double zd = t.zc + t.za * double(fx) + t.zb * double(fy);
      zd = zd < 0.0 ? 0.0 : (zd > 16777215.0 ? 16777215.0 : zd);
      z = uint32_t(zd + 0.5);
    }
    if (early) {
      ++counts.topIn;
      if (!DepthTest(st.zFunc, z, depthRow[x])) continue;
      ++counts.topOut;
      if (zWrite) depthRow[x] = z;
    }
    if (interpolate) Interpolate(t, colorMask, coordMask, derivMask, fx, fy, in);
    uint8_t color[4];
    if (general) RunTev(st, in, color);
    else RunTevProgram(plan.tev, scratch, in, color);
    if (!plan.alphaAlways && !plan.alphaPass[color[3]]) continue;
    if (late) {
      ++counts.bottomIn;
      if (!DepthTest(st.zFunc, z, depthRow[x])) continue;
      ++counts.bottomOut;
      if (zWrite) depthRow[x] = z;
    } else if (!zEnable) {
      ++counts.bottomIn;
      ++counts.bottomOut;
    }
    if (fog) ApplyFog(st, z, x, color);
    ++counts.shaded;
    WritePixel(st, write, color, &colorRow[x]);
  }
  pc->Add(counts);
}

// ---- workers ----------------------------------------------------------------

struct Worker {
  OSThread thread;
  OSMessageQueue queue;
  OSMessage slots[2];
  uint32_t index = 0;
  PixelCounters counters;
};

struct Pool {
  Worker workers[kMaxWorkers];
  uint32_t created = 0;
  uint32_t active = 1;
  OSMessageQueue done;
  OSMessage doneSlots[kMaxWorkers];
  const Batch* batch = nullptr;
  uint32_t count = 1;  // workers taking part in the current batch
  uint32_t running = 0;  // workers still to report on the current batch
  PixelCounters pending;  // a batch drawn on the calling thread
  bool initialised = false;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

void DrawBands(const Batch& batch, uint32_t worker, uint32_t count, PixelCounters* pc) {
  for (const TriangleRecord* t : batch.triangles) {
    const int32_t firstBand = t->minY / kBandRows, lastBand = t->maxY / kBandRows;
    int32_t b = firstBand + int32_t((uint32_t(count) + worker - uint32_t(firstBand) % count) % count);
    for (; b <= lastBand; b += int32_t(count)) {
      const int32_t y0 = std::max(t->minY, b * kBandRows);
      const int32_t y1 = std::min(t->maxY, b * kBandRows + kBandRows - 1);
      RasterizeTriangleRows(*t, y0, y1, pc);
    }
  }
}

void* WorkerMain(void* arg) {
  Worker* w = static_cast<Worker*>(arg);
  Pool& pool = ThePool();
  while (true) {
    OSMessage msg = nullptr;
    OSReceiveMessage(&w->queue, &msg, OS_MESSAGE_BLOCK);
    w->counters = PixelCounters{};
    DrawBands(*pool.batch, w->index, pool.count, &w->counters);
    OSSendMessage(&pool.done, w, OS_MESSAGE_BLOCK);
  }
  return nullptr;
}

void EnsureWorkers(uint32_t n) {
  Pool& pool = ThePool();
  if (!pool.initialised) {
    OSInitMessageQueue(&pool.done, pool.doneSlots, kMaxWorkers);
    pool.initialised = true;
  }
  while (pool.created < n) {
    Worker& w = pool.workers[pool.created];
    w.index = pool.created;
    OSInitMessageQueue(&w.queue, w.slots, 2);
    OSCreateThread(&w.thread, WorkerMain, &w, nullptr, 0, 8, OS_THREAD_ATTR_DETACH);
    OSResumeThread(&w.thread);
    ++pool.created;
  }
}

}  // namespace

void RasterizerSetThreads(uint32_t n) {
  if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
  ThePool().active = std::min(n, kMaxWorkers);
}

uint32_t RasterizerThreads() { return ThePool().active; }

void PlanPixels(const PixelState& st, PixelPlan* plan) {
  CompileTev(st, &plan->tev);
  plan->write = ChooseWriteMode(st);
  plan->alphaAlways = true;
  for (uint32_t a = 0; a < 256; ++a) {
    plan->alphaPass[a] = AlphaTest(st, a);
    plan->alphaAlways = plan->alphaAlways && plan->alphaPass[a];
  }
}

void RasterizeTriangleRows(const TriangleRecord& t, int32_t y0, int32_t y1, PixelCounters* pc) {
  const PixelPlan* plan = t.state->plan;
  std::unique_ptr<PixelPlan> local;
  if (plan == nullptr) {
    local = std::make_unique<PixelPlan>();
    PlanPixels(*t.state, local.get());
    plan = local.get();
  }
  TevScratch scratch;
  if (!plan->tev.general) PrepareTevScratch(plan->tev, &scratch);
  for (int32_t y = y0; y <= y1; ++y) {
    const int64_t Py = int64_t(y) * 16 + 8;
    int64_t lo = t.minX, hi = t.maxX;
    bool empty = false;
    for (int e = 0; e < 3; ++e) {
      const int64_t row = t.B[e] * Py + t.C[e];
      const int64_t A = t.A[e];
      if (A > 0) {
        lo = std::max(lo, CeilDiv(CeilDiv(-row, A) - 8, 16));
      } else if (A < 0) {
        hi = std::min(hi, FloorDiv(FloorDiv(row, -A) - 8, 16));
      } else if (row < 0) {
        empty = true;
      }
    }
    if (empty || lo > hi) continue;
    ShadeSpan(t, *plan, scratch, y, int32_t(lo), int32_t(hi), pc);
  }
}

void RasterizeStart(const Batch& batch) {
  Pool& pool = ThePool();
  pool.pending = PixelCounters{};
  pool.running = 0;
  if (batch.triangles.empty()) return;
  const uint32_t n = pool.active;
  if (n <= 1) {
    DrawBands(batch, 0, 1, &pool.pending);
    return;
  }
  EnsureWorkers(n);
  pool.batch = &batch;
  pool.count = n;
  pool.running = n;
  for (uint32_t i = 0; i < n; ++i) OSSendMessage(&pool.workers[i].queue, nullptr, OS_MESSAGE_BLOCK);
}

void RasterizeWait(PixelCounters* counters) {
  Pool& pool = ThePool();
  for (uint32_t i = 0; i < pool.running; ++i) {
    OSMessage msg = nullptr;
    OSReceiveMessage(&pool.done, &msg, OS_MESSAGE_BLOCK);
  }
  for (uint32_t i = 0; i < pool.running; ++i) counters->Add(pool.workers[i].counters);
  pool.running = 0;
  counters->Add(pool.pending);
  pool.pending = PixelCounters{};
}

void RasterizeBatch(const Batch& batch, PixelCounters* counters) {
  Pool& pool = ThePool();
  const uint32_t n = pool.active;
  if (n <= 1 || batch.triangles.empty()) {
    RasterizeStart(batch);
    RasterizeWait(counters);
    return;
  }
  // The caller would only wait, so it draws the last worker's bands itself.
  EnsureWorkers(n - 1);
  pool.batch = &batch;
  pool.count = n;
  pool.running = n - 1;
  pool.pending = PixelCounters{};
  for (uint32_t i = 0; i + 1 < n; ++i) OSSendMessage(&pool.workers[i].queue, nullptr, OS_MESSAGE_BLOCK);
  DrawBands(batch, n - 1, n, &pool.pending);
  RasterizeWait(counters);
}

}  // namespace sdk::gx
