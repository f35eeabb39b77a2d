#include "sdk/gx/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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

inline float Eval(const float* p, float fx, float fy) { return p[2] + p[0] * fx + p[1] * fy; }

void ShadeSpan(const TriangleRecord& t, int32_t y, int32_t xl, int32_t xr, PixelCounters* pc) {
  const PixelState& st = *t.state;
  Efb& efb = TheEfb();
  const bool zEnable = st.zEnable != 0;
  const bool early = zEnable && st.zCompLoc;
  const bool late = zEnable && !st.zCompLoc;
  const bool zWrite = zEnable && st.zUpdate;
  const float fy = float(y) + 0.5f - t.y0;
  const float* oowP = t.planes;
  const float* colP = t.planes + 3;
  const float* texP = colP + t.numColors * 12;
  TevInputs in;
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 4; ++k) in.ras[c][k] = 0;
  for (int32_t x = xl; x <= xr; ++x) {
    const float fx = float(x) + 0.5f - t.x0;
    const uint32_t idx = uint32_t(y) * Efb::kWidth + uint32_t(x);
    double zd = t.zc + t.za * double(fx) + t.zb * double(fy);
    zd = zd < 0.0 ? 0.0 : (zd > 16777215.0 ? 16777215.0 : zd);
    const uint32_t z = uint32_t(zd + 0.5);
    if (early) {
      ++pc->topIn;
      if (!DepthTest(st.zFunc, z, efb.depth[idx])) continue;
      ++pc->topOut;
      if (zWrite) efb.depth[idx] = z;
    }
    const float oow = Eval(oowP, fx, fy);
    const float w = oow != 0.0f ? 1.0f / oow : 0.0f;
    for (uint32_t c = 0; c < t.numColors; ++c) {
      for (int k = 0; k < 4; ++k) {
        const float v = Eval(colP + (c * 4 + k) * 3, fx, fy) * w;
        in.ras[c][k] = v <= 0.0f ? 0 : (v >= 255.0f ? 255 : int32_t(v + 0.5f));
      }
    }
    for (uint32_t i = 0; i < t.numTex; ++i) {
      const float* ps = texP + i * 9;
      const float* pt = ps + 3;
      const float* pq = ps + 6;
      float s = Eval(ps, fx, fy) * w, tt = Eval(pt, fx, fy) * w;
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
    uint8_t color[4];
    RunTev(st, in, color);
    if (!AlphaTest(st, color[3])) continue;
    if (late) {
      ++pc->bottomIn;
      if (!DepthTest(st.zFunc, z, efb.depth[idx])) continue;
      ++pc->bottomOut;
      if (zWrite) efb.depth[idx] = z;
    } else if (!zEnable) {
      ++pc->bottomIn;
      ++pc->bottomOut;
    }
    if (st.fogType != GX_FOG_NONE) ApplyFog(st, z, x, color);
    ++pc->shaded;
    BlendAndWrite(st, color, &efb.color[idx]);
  }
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

void RasterizeTriangleRows(const TriangleRecord& t, int32_t y0, int32_t y1, PixelCounters* pc) {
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
    ShadeSpan(t, y, int32_t(lo), int32_t(hi), pc);
  }
}

void RasterizeBatch(const Batch& batch, PixelCounters* counters) {
  if (batch.triangles.empty()) return;
  Pool& pool = ThePool();
  const uint32_t n = pool.active;
  if (n <= 1) {
    PixelCounters pc;
    DrawBands(batch, 0, 1, &pc);
    counters->Add(pc);
    return;
  }
  EnsureWorkers(n);
  pool.batch = &batch;
  pool.count = n;
  for (uint32_t i = 0; i < n; ++i) OSSendMessage(&pool.workers[i].queue, nullptr, OS_MESSAGE_BLOCK);
  for (uint32_t i = 0; i < n; ++i) {
    OSMessage msg = nullptr;
    OSReceiveMessage(&pool.done, &msg, OS_MESSAGE_BLOCK);
  }
  for (uint32_t i = 0; i < n; ++i) counters->Add(pool.workers[i].counters);
}

}  // namespace sdk::gx
