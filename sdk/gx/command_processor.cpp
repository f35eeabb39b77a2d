#include "sdk/gx/command_processor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include "sdk/gx/clipper.h"
#include "sdk/gx/commands.h"
#include "sdk/gx/efb_copy.h"
#include "sdk/gx/fifo.h"
#include "sdk/gx/memory.h"
#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/rasterizer.h"
#include "sdk/gx/state.h"
#include "sdk/gx/texfmt/texfmt_layout.h"
#include "sdk/gx/texture_sampler.h"
#include "sdk/gx/transform.h"
#include "sdk/gx/vertex_loader.h"
#include "sdk/gx/worker_pool.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"

namespace sdk::gx {

std::atomic<GXBreakPtCallback> gBreakPtCallback{nullptr};
std::atomic<GXDrawSyncCallback> gDrawSyncCallback{nullptr};
std::atomic<GXDrawDoneCallback> gDrawDoneCallback{nullptr};

namespace {

ProcessorCounters gCounters;

// A batch is handed to the rasteriser once it holds this many triangles, or
// triangles whose bounds cover this many pixels: the workers draw it while
// this thread reads on, and batches small enough that what is set up late in
// a frame's drawing overlaps what was set up before it.
constexpr uint32_t kMaxBatchTriangles = 4096;
constexpr uint64_t kBatchPixels = uint64_t(1) << 17;
constexpr size_t kMaxBatchBytes = size_t(48) << 20;

// The texture copies made to one place, counted since a draw last read
// there, and which of that count the read one was. The game copies the same
// way each frame, so only the copy at that count is decoded for the cache:
// one that is copied over unread costs no decoding.
struct CopyUse {
  uint32_t dest = 0;
  uint32_t format = 0, width = 0, height = 0;  // the last one's, as a texture
  uint32_t run = 0, readAt = 0;  // readAt 0: never read
  uint64_t made = 0;  // when the last one was, in copies (0: the slot is free)
};
constexpr size_t kCopyUses = 16;

struct Processor {
  VertexState vs;
  TransformState xf;
  PixelState ps;
  CopyState cs;
  TlutSlot tluts[20];
  TextureCache textures;
  // One batch set up while the rasteriser draws those queued before it.
  Batch batches[kRasterQueue + 1];
  uint32_t current = 0;
  Batch* batch = &batches[0];
  bool drawing = false;  // batches handed to the rasteriser, not yet finished
  size_t measured = 0;  // the current batch's triangles counted into `area`
  uint64_t area = 0;  // of their bounds
  Clipper clipper;
  CopyUse copyUses[kCopyUses];
  uint64_t copies = 0;
  VertexLoader loader;
  uint32_t vertexVersion = 1, loaderVersion = 0, loaderFormat = 0xFF;
  bool pixelDirty = true;
  const PixelState* snapshot = nullptr;
  // The current batch's latest snapshots, newest at `recentNext - 1`: a draw
  // whose state is one of them again (the same materials take turns) shares
  // it and its plan instead of compiling the same plan once more.
  static constexpr uint32_t kRecent = 8;
  const PixelState* recent[kRecent] = {};
  uint32_t recentNext = 0;
  PixelState probe;  // a snapshot being made, before it is known to be new
  // The snapshots taken, found again by a hash of their bytes: the materials
  // of a frame come back batch after batch, and a plan made once serves them
  // all. They live apart from the batches and are let go at a full flush
  // once they may name a texture freed there.
  std::unordered_multimap<uint64_t, const PixelState*> kept;
  Arena keptArena;
  // What texture copies wrote since the last full flush (the textures they
  // replaced lay there), and the decodes then (a decode may replace one too).
  struct Range {
    uint32_t addr, size;
  };
  std::vector<Range> copiedOver;
  uint64_t keptDecodes = 0;
  uint64_t readSinceSignal = 0;
  bool inCommand = false;  // the batch must not be drawn while a draw is half read
};

Processor* gProc = nullptr;

void AddPixelCounters(const PixelCounters& pc) {
  gCounters.pixels += pc.shaded;
  gCounters.topIn += uint32_t(pc.topIn);
  gCounters.topOut += uint32_t(pc.topOut);
  gCounters.bottomIn += uint32_t(pc.bottomIn);
  gCounters.bottomOut += uint32_t(pc.bottomOut);
}

// The batch's arena, which holds the snapshots, is reset or changed.
void ForgetSnapshots(Processor& p) {
  p.snapshot = nullptr;
  p.pixelDirty = true;
  std::fill(std::begin(p.recent), std::end(p.recent), nullptr);
  p.recentNext = 0;
}

// Waits for the batches the rasteriser is drawing, if any.
void FinishDrawing(Processor& p) {
  if (!p.drawing) return;
  PixelCounters pc;
  RasterizeWait(&pc);
  AddPixelCounters(pc);
  p.drawing = false;
}

// Hands the batch to the rasteriser and goes on with the next one. Batches
// are still drawn in order, band by band, so the pixels do not change.
// Replaced textures stay until the next full flush, as any queued batch may
// use them.
void SubmitBatch(Processor& p) {
  p.measured = 0;
  p.area = 0;
  if (p.batch->triangles.empty()) return;
  RasterizeStart(*p.batch);
  p.drawing = true;
  p.current = (p.current + 1) % (kRasterQueue + 1);
  p.batch = &p.batches[p.current];
  RasterizeForget(*p.batch);
  p.batch->Reset();
  ForgetSnapshots(p);
}

// True once the current batch is worth handing on.
bool BatchFull(Processor& p) {
  const auto& tris = p.batch->triangles;
  if (tris.size() >= kMaxBatchTriangles || p.batch->arena.Used() >= kMaxBatchBytes) return true;
  if (RasterizerThreads() <= 1) return false;  // nothing to overlap
  for (; p.measured < tris.size(); ++p.measured) {
    const TriangleRecord& t = *tris[p.measured];
    if (t.maxX >= t.minX && t.maxY >= t.minY) p.area += uint64_t(t.maxX - t.minX + 1) * uint64_t(t.maxY - t.minY + 1);
  }
  return p.area >= kBatchPixels;
}

OSThread gThread;
bool gThreadStarted = false;

template <typename F> void Interrupt(F fn) {
  const BOOL level = OSDisableInterrupts();
  fn();
  OSRestoreInterrupts(level);
}

// Under the virtual clock a callback must not land wherever the game happens to
// be when this thread gets there: it waits, stopped, until the game's side is
// idle and the clock's idle hook lets it go. The callback is looked up after the
// wait, as the game may have taken it away meanwhile.
template <typename F, typename Call> void RaiseInterrupt(const std::atomic<F>& callback, Call call) {
  if (callback.load() == nullptr) return;
  if (OSHostGetClock() == OSHostClock::Virtual) {
    Fifo& f = TheFifo();
    f.interruptPending.store(true);
    FifoSignalProgress();
    OSMessage m;
    OSReceiveMessage(&f.interruptRelease, &m, OS_MESSAGE_BLOCK);
  }
  if (const F cb = callback.load()) Interrupt([&] { call(cb); });
}

// ---- reading the stream -------------------------------------------------------

struct Source {
  bool fifo = false;
  // A display list's bytes. For the FIFO, the bytes from the read position on
  // that are known to be there (up to the ring's end), read without a wait;
  // `taken` of them are read but not yet handed back to the writer.
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;
  uint32_t taken = 0;
};

uint32_t FifoAvailable(const Fifo& f) {
  const uint32_t pub = f.published.load(std::memory_order_acquire);
  const uint32_t rd = f.read.load(std::memory_order_relaxed);
  return pub >= rd ? pub - rd : pub + f.size - rd;
}

// Waits until n bytes are there; false when the frame was aborted meanwhile.
bool FifoWaitData(uint32_t n) {
  Fifo& f = TheFifo();
  while (true) {
    if (f.abort.load()) return false;
    if (FifoAvailable(f) >= n) return true;
    if (!gProc->inCommand && (!gProc->batch->triangles.empty() || gProc->drawing)) {
      ProcessorFlushBatch();
      continue;
    }
    f.stalled.store(true);
    FifoSignalProgress();
    if (FifoAvailable(f) >= n || f.abort.load()) {
      f.stalled.store(false);
      continue;
    }
    OSMessage m;
    OSReceiveMessage(&f.kick, &m, OS_MESSAGE_BLOCK);
    f.stalled.store(false);
  }
}

// Copies n bytes of the ring from position rd, wrapping at its end.
void CopyFromRing(const Fifo& f, uint32_t rd, uint8_t* d, uint32_t n) {
  const uint32_t first = f.size - rd < n ? f.size - rd : n;
  std::memcpy(d, f.base + rd, first);
  if (first < n) std::memcpy(d + first, f.base, n - first);
}

// Hands n bytes at the read position back to the writer.
inline __attribute__((always_inline)) void FifoConsume(uint32_t n) {
  Fifo& f = TheFifo();
  uint32_t rd = f.read.load(std::memory_order_relaxed) + n;  // n is never more than the ring
  if (rd >= f.size) rd -= f.size;
  f.read.store(rd, std::memory_order_release);
  gProc->readSinceSignal += n;
  if (gProc->readSinceSignal >= 65536) {
    gProc->readSinceSignal = 0;
    FifoSignalProgress();
  }
}

// Hands the FIFO bytes read so far back to the writer. The read position is
// then that of the stream again, as the break point, the vertex runs and the
// writer's waits expect.
void Commit(Source& s) {
  if (s.taken == 0) return;
  FifoConsume(s.taken);
  s.taken = 0;
}

// Commit, and forgets the bytes known to be there (the read position moves
// without the source, or starts over).
void Release(Source& s) {
  Commit(s);
  s.p = s.end = nullptr;
}

// Fetch from the FIFO once the known bytes run out: waits for n bytes and
// learns how many more are there.
__attribute__((noinline)) bool FetchMore(Source& s, void* dst, uint32_t n) {
  Release(s);
  if (!FifoWaitData(n)) return false;
  const Fifo& f = TheFifo();
  const uint32_t rd = f.read.load(std::memory_order_relaxed);
  const uint32_t toEnd = f.size - rd;
  if (toEnd < n) {  // the bytes wrap around the ring's end
    CopyFromRing(f, rd, static_cast<uint8_t*>(dst), n);
    FifoConsume(n);
    return true;
  }
  const uint32_t avail = FifoAvailable(f);
  s.p = f.base + rd;
  s.end = s.p + (avail < toEnd ? avail : toEnd);
  std::memcpy(dst, s.p, n);
  s.p += n;
  s.taken = n;
  return true;
}

inline __attribute__((always_inline)) bool Fetch(Source& s, void* dst, uint32_t n) {
  if (uint32_t(s.end - s.p) >= n) [[likely]] {
    std::memcpy(dst, s.p, n);
    s.p += n;
    if (s.fifo) s.taken += n;
    return true;
  }
  if (s.fifo) return FetchMore(s, dst, n);
  std::memset(dst, 0, n);
  s.p = s.end;
  return false;
}

// Vertices are decoded where they lie, a run at a time, instead of being
// copied out one by one. Space in the ring is handed back once a run is done.
constexpr uint32_t kMaxRunBytes = 4096;
constexpr uint32_t kPrefetchVertices = 16;

// Up to max vertices of size bytes at the read position: in place when they lie
// before the ring's end, else one copied into temp. 0 when the frame was aborted.
uint32_t FifoVertices(uint32_t size, uint32_t max, uint8_t* temp, const uint8_t** data) {
  if (!FifoWaitData(size)) return 0;
  *data = temp;
  if (size == 0) return max;
  Fifo& f = TheFifo();
  const uint32_t rd = f.read.load(std::memory_order_relaxed);
  const uint32_t toEnd = f.size - rd;
  const uint32_t avail = FifoAvailable(f);
  uint32_t n = (avail < toEnd ? avail : toEnd) / size;
  if (n == 0) {
    CopyFromRing(f, rd, temp, size);  // the vertex wraps around the ring's end
    return 1;
  }
  const uint32_t maxRun = kMaxRunBytes / size > 0 ? kMaxRunBytes / size : 1;
  if (n > maxRun) n = maxRun;
  if (n > max) n = max;
  *data = f.base + rd;
  return n;
}

// Up to max whole vertices of size bytes from a display list; 0 when not one is left.
uint32_t ListVertices(Source& s, uint32_t size, uint32_t max, const uint8_t** data) {
  *data = s.p;
  const uint32_t left = uint32_t(s.end - s.p);
  if (size == 0) return max;
  uint32_t n = left / size;
  if (n > max) n = max;
  s.p += n * size;
  return n;
}

uint16_t Fetch16(Source& s) { uint8_t b[2] = {}; Fetch(s, b, 2); return LoadBE16(b); }
uint32_t Fetch32(Source& s) { uint8_t b[4] = {}; Fetch(s, b, 4); return LoadBE32(b); }

// Reads n words a block at a time (a word by word read waits and hands space
// back once a word). A word the stream does not hold reads as 0: past a
// display list's end, or once the frame is aborted.
void FetchWords(Source& s, uint32_t* words, uint32_t n) {
  // Mostly the words are all known to be there: swapped straight out of the
  // stream with one check for the run.
  if (uint32_t(s.end - s.p) / 4 >= n) [[likely]] {
    for (uint32_t i = 0; i < n; ++i) words[i] = LoadBE32(s.p + 4 * i);
    s.p += 4 * n;
    if (s.fifo) s.taken += 4 * n;
    return;
  }
  constexpr uint32_t kBlockWords = 64;
  uint8_t b[kBlockWords * 4];
  // A block waits for all its bytes, so it must fit the ring with room to spare.
  const uint32_t block = s.fifo ? std::clamp<uint32_t>(TheFifo().size / 16, 1, kBlockWords) : kBlockWords;
  for (uint32_t done = 0; done < n;) {
    uint32_t chunk = n - done < block ? n - done : block;
    uint32_t got = chunk;
    if (!s.fifo) {
      got = std::min<uint32_t>(chunk, uint32_t(s.end - s.p) / 4);
      std::memcpy(b, s.p, got * 4);
      s.p += got * 4;
      if (got < chunk) s.p = s.end;
    } else if (!Fetch(s, b, chunk * 4)) {
      got = 0;
    }
    for (uint32_t i = 0; i < got; ++i) words[done + i] = LoadBE32(b + 4 * i);
    for (uint32_t i = got; i < chunk; ++i) words[done + i] = 0;
    done += chunk;
  }
}

// ---- state --------------------------------------------------------------------

void ResetState(Processor& p) {
  ResetEfb();
  p.vs = VertexState{};
  p.xf = TransformState{};
  p.ps = PixelState{};
  p.cs = CopyState{};
  for (TlutSlot& t : p.tluts) t = TlutSlot{};
  for (CopyUse& u : p.copyUses) u = CopyUse{};
  // Identity matrices where GX_IDENTITY and the first slots point.
  for (uint32_t id : {0u, 60u}) {
    float* m = p.xf.posMem + id * 4;
    for (int i = 0; i < 12; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
  for (int i = 0; i < 9; ++i) p.xf.nrmMem[i] = (i % 4 == 0) ? 1.0f : 0.0f;
  {
    float* m = p.xf.postMem + (GX_PTIDENTITY - GX_PTTEXMTX0) * 4;
    for (int i = 0; i < 12; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
  ++p.vertexVersion;
  p.pixelDirty = true;
}

// A draw reads a texture: the copy at its place counts as read when it is
// read as the one level of the format and size the copy wrote, as the cache
// holds what a copy decodes.
void NoteCopyRead(Processor& p, const TexObjState& obj) {
  const bool oneLevel = obj.minFilter < GX_NEAR_MIP_NEAR || obj.maxLod <= 0;
  for (CopyUse& u : p.copyUses) {
    if (u.made != 0 && u.dest == obj.image && u.run != 0 && oneLevel && u.format == obj.format &&
        u.width == obj.width && u.height == obj.height) {
      u.readAt = u.run;
      u.run = 0;
    }
  }
}

// A copy is made to dest: whether to decode it for the cache (the first at
// a place not read yet is).
bool NoteCopyMade(Processor& p, uint32_t dest) {
  CopyUse* slot = &p.copyUses[0];
  for (CopyUse& u : p.copyUses) {
    if (u.made != 0 && u.dest == dest) {
      slot = &u;
      break;
    }
    if (u.made < slot->made) slot = &u;  // else the oldest (or a free one) makes way
  }
  if (slot->made == 0 || slot->dest != dest) *slot = CopyUse{};
  const CopyState& cs = p.cs;
  slot->dest = dest;
  slot->format = texfmt::StorageFormat(cs.texFormat);
  slot->width = cs.texHalf ? cs.texWidth / 2u : cs.texWidth;
  slot->height = cs.texHalf ? cs.texHeight / 2u : cs.texHeight;
  slot->made = ++p.copies;
  ++slot->run;
  return slot->run == (slot->readAt == 0 ? 1 : slot->readAt);
}

const PixelState* Snapshot(Processor& p) {
  if (!p.pixelDirty && p.snapshot != nullptr) return p.snapshot;
  PixelState* s = &p.probe;
  std::memcpy(static_cast<void*>(s), &p.ps, sizeof(PixelState));
  s->numTexGens = p.xf.numTexGens;
  s->numChans = p.xf.numChans;
  bool used[8] = {};
  const uint32_t n = s->numTevStages > 16 ? 16 : s->numTevStages;
  // A stage with its texture switched off keeps the number of its map but reads
  // nothing; what is loaded there may be memory the program has since freed.
  for (uint32_t i = 0; i < n; ++i)
    if (s->stage[i].texEnabled && s->stage[i].texMap < 8) used[s->stage[i].texMap] = true;
  for (uint32_t i = 0; i < s->numIndStages && i < 4; ++i)
    if (s->indOrder[i].map < 8) used[s->indOrder[i].map] = true;
  for (int m = 0; m < 8; ++m) {
    s->tex[m] = used[m] && s->map[m].width ? p.textures.Resolve(s->map[m], p.tluts) : nullptr;
    if (s->tex[m] != nullptr) NoteCopyRead(p, s->map[m]);
  }
  // The textures are resolved first: the same bytes then mean the same
  // decoded textures too, which stay put while a batch may read them.
  p.pixelDirty = false;
  for (uint32_t i = 1; i <= Processor::kRecent; ++i) {
    const PixelState* c = p.recent[(p.recentNext - i) % Processor::kRecent];
    if (c == nullptr) break;
    s->plan = c->plan;
    if (std::memcmp(static_cast<const void*>(s), c, sizeof(PixelState)) == 0) return p.snapshot = c;
  }
  s->plan = nullptr;
  const uint64_t key = HashBytes(reinterpret_cast<const uint8_t*>(s), sizeof(PixelState));
  const PixelState* found = nullptr;
  for (auto [it, end] = p.kept.equal_range(key); it != end && found == nullptr; ++it) {
    s->plan = it->second->plan;
    if (std::memcmp(static_cast<const void*>(s), it->second, sizeof(PixelState)) == 0) found = it->second;
  }
  if (found == nullptr) {
    auto* made = static_cast<PixelState*>(p.keptArena.Allocate(sizeof(PixelState)));
    std::memcpy(static_cast<void*>(made), s, sizeof(PixelState));
    auto* plan = new (p.keptArena.Allocate(sizeof(PixelPlan))) PixelPlan;
    PlanPixels(*made, plan);
    made->plan = plan;
    p.kept.emplace(key, made);
    found = made;
  }
  p.recent[p.recentNext++ % Processor::kRecent] = found;
  return p.snapshot = found;
}

// Lets go the kept snapshots that may name a texture about to be freed: one
// in a range a copy wrote, or any after a decode. Kept snapshots take up to
// kMaxKeptBytes before they all go.
constexpr size_t kMaxKeptBytes = size_t(4) << 20;
void DropStaleSnapshots(Processor& p) {
  if (p.textures.decodes() != p.keptDecodes || p.keptArena.Used() > kMaxKeptBytes) {
    p.kept.clear();
    p.keptArena.Reset();
  } else if (!p.copiedOver.empty()) {
    std::erase_if(p.kept, [&](const auto& k) {
      for (const DecodedTexture* t : k.second->tex)
        for (const Processor::Range& r : p.copiedOver)
          if (t != nullptr && t->image < uint64_t(r.addr) + r.size && r.addr < uint64_t(t->image) + t->bytes)
            return true;
      return false;
    });
  }
  p.copiedOver.clear();
  p.keptDecodes = p.textures.decodes();
}

void XFWrite(Processor& p, uint32_t addr, const uint32_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t a = addr + i;
    const float f = BitsToFloat(words[i]);
    if (a < 0x100) p.xf.posMem[a] = f;
    else if (a >= kXFNrmMem && a < kXFNrmMem + 96) p.xf.nrmMem[a - kXFNrmMem] = f;
    else if (a >= kXFPostMem && a < kXFPostMem + 256) p.xf.postMem[a - kXFPostMem] = f;
    else if (a >= kXFLightMem && a < kXFLightMem + 128) p.xf.lightMem[a - kXFLightMem] = words[i];
  }
}

void SetChanColor(uint8_t dst[2][4], uint32_t chan, uint32_t rgba) {
  const uint8_t c[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
  const uint32_t idx = (chan == GX_COLOR1 || chan == GX_ALPHA1 || chan == GX_COLOR1A1) ? 1 : 0;
  const bool rgb = chan == GX_COLOR0 || chan == GX_COLOR1 || chan >= GX_COLOR0A0;
  const bool alpha = chan == GX_ALPHA0 || chan == GX_ALPHA1 || chan >= GX_COLOR0A0;
  if (rgb) { dst[idx][0] = c[0]; dst[idx][1] = c[1]; dst[idx][2] = c[2]; }
  if (alpha) dst[idx][3] = c[3];
}

void Unpack4(uint32_t rgba, uint8_t out[4]) {
  out[0] = uint8_t(rgba >> 24); out[1] = uint8_t(rgba >> 16); out[2] = uint8_t(rgba >> 8);
  out[3] = uint8_t(rgba);
}

void ApplyReg(Processor& p, Reg id, const uint32_t* a, uint32_t n) {
  auto arg = [&](uint32_t i) { return i < n ? a[i] : 0u; };
  auto argf = [&](uint32_t i) { return BitsToFloat(arg(i)); };
  TevStage* st = &p.ps.stage[arg(0) & 15];
  switch (id) {
    case Reg::ClearVtxDesc:
      std::memset(p.vs.desc, 0, sizeof p.vs.desc);
      ++p.vertexVersion;
      break;
    case Reg::VtxDesc: {
      uint32_t attr = arg(0);
      if (attr == GX_VA_NBT) attr = GX_VA_NRM;
      if (attr < GX_VA_MAX_ATTR) p.vs.desc[attr] = uint8_t(arg(1) & 3);
      ++p.vertexVersion;
      break;
    }
    case Reg::VtxAttrFmt: {
      uint32_t attr = arg(1);
      uint32_t cnt = arg(2);
      if (attr == GX_VA_NBT) { attr = GX_VA_NRM; if (cnt == 0) cnt = GX_NRM_NBT; }
      if (attr < GX_VA_MAX_ATTR) p.vs.format[arg(0) & 7][attr] = {uint8_t(cnt), uint8_t(arg(3)), uint8_t(arg(4))};
      ++p.vertexVersion;
      break;
    }
    case Reg::Array: {
      uint32_t attr = arg(0);
      if (attr == GX_VA_NBT) attr = GX_VA_NRM;
      if (attr < GX_VA_MAX_ATTR) {
        p.vs.arrayBase[attr] = arg(1);
        p.vs.arrayStride[attr] = arg(2) & 255;
        p.vs.arraySize[attr] = n > 3 ? arg(3) : kArrayUnbounded;
      }
      ++p.vertexVersion;
      break;
    }
    case Reg::CurrentMtx: p.xf.posMtx = arg(0) & 63; break;
    case Reg::Projection:
      p.xf.projType = arg(0);
      for (int i = 0; i < 6; ++i) p.xf.proj[i] = argf(1 + i);
      break;
    case Reg::Viewport:
      p.xf.vpLeft = argf(0); p.xf.vpTop = argf(1); p.xf.vpWidth = argf(2); p.xf.vpHeight = argf(3);
      p.xf.vpNear = argf(4); p.xf.vpFar = argf(5);
      p.xf.yJitter = arg(6) == 0 ? -0.5f : 0.0f;
      break;
    case Reg::ZScaleOffset: p.xf.zScale = argf(0); p.xf.zOffset = argf(1); break;
    case Reg::Scissor:
      p.ps.scissorLeft = int32_t(arg(0)); p.ps.scissorTop = int32_t(arg(1));
      p.ps.scissorRight = int32_t(arg(0) + arg(2)); p.ps.scissorBottom = int32_t(arg(1) + arg(3));
      p.pixelDirty = true;
      break;
    case Reg::ScissorOffset:
      p.ps.scissorOffX = int32_t(arg(0)); p.ps.scissorOffY = int32_t(arg(1));
      p.pixelDirty = true;
      break;
    case Reg::ClipMode: p.xf.clipMode = arg(0); break;
    case Reg::CullMode: p.xf.cullMode = arg(0); break;
    case Reg::CoPlanar: break;
    case Reg::LineWidth: p.xf.lineWidth = arg(0); break;
    case Reg::PointSize: p.xf.pointSize = arg(0); break;
    case Reg::NumChans: p.xf.numChans = arg(0) > 2 ? 2 : arg(0); p.pixelDirty = true; break;
    case Reg::ChanCtrl: {
      const ChanCtrl c{uint8_t(arg(1)), uint8_t(arg(2)), uint8_t(arg(3)), uint8_t(arg(4)),
                       uint8_t(arg(5)), uint8_t(arg(6))};
      switch (arg(0)) {
        case GX_COLOR0: p.xf.chan[0] = c; break;
        case GX_COLOR1: p.xf.chan[1] = c; break;
        case GX_ALPHA0: p.xf.chan[2] = c; break;
        case GX_ALPHA1: p.xf.chan[3] = c; break;
        case GX_COLOR0A0: p.xf.chan[0] = c; p.xf.chan[2] = c; break;
        case GX_COLOR1A1: p.xf.chan[1] = c; p.xf.chan[3] = c; break;
        default: break;
      }
      break;
    }
    case Reg::ChanAmbColor: SetChanColor(p.xf.amb, arg(0), arg(1)); break;
    case Reg::ChanMatColor: SetChanColor(p.xf.mat, arg(0), arg(1)); break;
    case Reg::NumTexGens: p.xf.numTexGens = arg(0) > 8 ? 8 : arg(0); p.pixelDirty = true; break;
    case Reg::TexCoordGen:
      if (arg(0) < 8)
        p.xf.texGen[arg(0)] = {uint8_t(arg(1)), uint8_t(arg(2)), uint8_t(arg(3)), uint8_t(arg(4)),
                               uint8_t(arg(5))};
      break;
    case Reg::LoadTexObj:
      if (arg(0) < 8 && n >= 9) p.ps.map[arg(0)] = UnpackTexObj(a + 1);
      p.pixelDirty = true;
      break;
    case Reg::LoadTlut: {
      // The palette is copied now, as the console copies it into texture memory.
      TlutSlot& t = p.tluts[arg(0) % 20];
      const uint32_t entries = arg(3) > 16384 ? 16384 : arg(3);
      const uint32_t bytes = entries * 2;
      const uint8_t* src = GuestRange(arg(1), bytes);
      if (src == nullptr) {
        ReportBadAccess("palette", arg(1), bytes);
        t.data.assign(bytes, 0);
      } else {
        t.data.assign(src, src + bytes);
      }
      t.format = arg(2);
      t.entries = entries;
      t.hash = HashBytes(t.data.data(), bytes) ^ (uint64_t(entries) << 48);
      p.pixelDirty = true;
      break;
    }
    case Reg::InvalidateTexAll: p.textures.InvalidateAll(); p.pixelDirty = true; break;
    case Reg::NumTevStages: p.ps.numTevStages = arg(0) < 1 ? 1 : (arg(0) > 16 ? 16 : arg(0)); p.pixelDirty = true; break;
    case Reg::TevOrder: {
      const uint32_t coord = arg(1), map = arg(2);
      st->texCoord = uint8_t(coord > 7 ? 0xFF : coord);
      st->texMap = uint8_t((map & 0xFF) == 0xFF ? 0xFF : (map & 7));
      st->texEnabled = (map & 0x100) == 0 && (map & 0xFF) != 0xFF;
      st->chan = uint8_t(arg(3));
      p.pixelDirty = true;
      break;
    }
    case Reg::TevColorIn: for (int i = 0; i < 4; ++i) st->colorIn[i] = uint8_t(arg(1 + i) & 15); p.pixelDirty = true; break;
    case Reg::TevAlphaIn: for (int i = 0; i < 4; ++i) st->alphaIn[i] = uint8_t(arg(1 + i) & 7); p.pixelDirty = true; break;
    case Reg::TevColorOp:
      st->colorOp = uint8_t(arg(1)); st->colorBias = uint8_t(arg(2)); st->colorScale = uint8_t(arg(3));
      st->colorClamp = uint8_t(arg(4)); st->colorOut = uint8_t(arg(5) & 3);
      p.pixelDirty = true;
      break;
    case Reg::TevAlphaOp:
      st->alphaOp = uint8_t(arg(1)); st->alphaBias = uint8_t(arg(2)); st->alphaScale = uint8_t(arg(3));
      st->alphaClamp = uint8_t(arg(4)); st->alphaOut = uint8_t(arg(5) & 3);
      p.pixelDirty = true;
      break;
    case Reg::TevColor:
      for (int i = 0; i < 4; ++i) p.ps.reg[arg(0) & 3][i] = int16_t(int32_t(arg(1 + i)));
      p.pixelDirty = true;
      break;
    case Reg::TevKColor: Unpack4(arg(1), p.ps.konst[arg(0) & 3]); p.pixelDirty = true; break;
    case Reg::TevKColorSel: st->kcsel = uint8_t(arg(1)); p.pixelDirty = true; break;
    case Reg::TevKAlphaSel: st->kasel = uint8_t(arg(1)); p.pixelDirty = true; break;
    case Reg::TevSwapMode: st->rasSwap = uint8_t(arg(1) & 3); st->texSwap = uint8_t(arg(2) & 3); p.pixelDirty = true; break;
    case Reg::TevSwapTable:
      for (int i = 0; i < 4; ++i) p.ps.swap[arg(0) & 3][i] = uint8_t(arg(1 + i) & 3);
      p.pixelDirty = true;
      break;
    case Reg::TevIndirect:
      st->indStage = uint8_t(arg(1)); st->indFormat = uint8_t(arg(2)); st->indBias = uint8_t(arg(3));
      st->indMtx = uint8_t(arg(4)); st->indWrapS = uint8_t(arg(5)); st->indWrapT = uint8_t(arg(6));
      st->indAddPrev = uint8_t(arg(7)); st->indUtcLod = uint8_t(arg(8)); st->indAlpha = uint8_t(arg(9));
      p.pixelDirty = true;
      break;
    case Reg::IndTexMtx: {
      const uint32_t mid = arg(0);
      if (mid >= GX_ITM_0 && mid <= GX_ITM_2) {
        IndMatrix& m = p.ps.indMtx[mid - GX_ITM_0];
        for (int r = 0; r < 2; ++r)
          for (int c = 0; c < 3; ++c) m.m[r][c] = argf(1 + r * 3 + c);
        m.scaleExp = int32_t(arg(7));
      }
      p.pixelDirty = true;
      break;
    }
    case Reg::IndTexOrder:
      p.ps.indOrder[arg(0) & 3].coord = uint8_t(arg(1));
      p.ps.indOrder[arg(0) & 3].map = uint8_t(arg(2) > 7 ? 0xFF : arg(2));
      p.pixelDirty = true;
      break;
    case Reg::IndTexScale:
      p.ps.indOrder[arg(0) & 3].scaleS = uint8_t(arg(1) > 8 ? 8 : arg(1));
      p.ps.indOrder[arg(0) & 3].scaleT = uint8_t(arg(2) > 8 ? 8 : arg(2));
      p.pixelDirty = true;
      break;
    case Reg::NumIndStages: p.ps.numIndStages = arg(0) > 4 ? 4 : arg(0); p.pixelDirty = true; break;
    case Reg::AlphaCompare:
      p.ps.alphaComp0 = uint8_t(arg(0)); p.ps.alphaRef0 = uint8_t(arg(1)); p.ps.alphaOp = uint8_t(arg(2));
      p.ps.alphaComp1 = uint8_t(arg(3)); p.ps.alphaRef1 = uint8_t(arg(4));
      p.pixelDirty = true;
      break;
    case Reg::ZMode:
      p.ps.zEnable = uint8_t(arg(0)); p.ps.zFunc = uint8_t(arg(1)); p.ps.zUpdate = uint8_t(arg(2));
      p.pixelDirty = true;
      break;
    case Reg::ZCompLoc: p.ps.zCompLoc = uint8_t(arg(0)); p.pixelDirty = true; break;
    case Reg::BlendMode:
      p.ps.blendType = uint8_t(arg(0)); p.ps.blendSrc = uint8_t(arg(1)); p.ps.blendDst = uint8_t(arg(2));
      p.ps.logicOp = uint8_t(arg(3));
      p.pixelDirty = true;
      break;
    case Reg::ColorUpdate: p.ps.colorUpdate = uint8_t(arg(0)); p.pixelDirty = true; break;
    case Reg::AlphaUpdate: p.ps.alphaUpdate = uint8_t(arg(0)); p.pixelDirty = true; break;
    case Reg::DstAlpha: p.ps.dstAlphaEnable = uint8_t(arg(0)); p.ps.dstAlpha = uint8_t(arg(1)); p.pixelDirty = true; break;
    case Reg::Fog:
      p.ps.fogType = uint8_t(arg(0));
      p.ps.fogStart = argf(1); p.ps.fogEnd = argf(2); p.ps.fogNear = argf(3); p.ps.fogFar = argf(4);
      Unpack4(arg(5), p.ps.fogColor);
      p.pixelDirty = true;
      break;
    case Reg::FogColor: Unpack4(arg(0), p.ps.fogColor); p.pixelDirty = true; break;
    case Reg::FogRangeAdj:
      p.ps.fogRangeAdj = uint8_t(arg(0));
      p.ps.fogCenter = uint16_t(arg(1));
      for (int i = 0; i < 10; ++i) p.ps.fogTable[i] = uint16_t(arg(2 + i / 2) >> ((i & 1) ? 0 : 16));
      p.pixelDirty = true;
      break;
    case Reg::PixelFmt: p.ps.pixelFmt = uint8_t(arg(0)); p.ps.zFmt = uint8_t(arg(1)); p.pixelDirty = true; break;
    case Reg::CopyClear: Unpack4(arg(0), p.cs.clear); p.cs.clearZ = arg(1) & 0xFFFFFF; break;
    case Reg::CopyFilter:
      p.cs.aa = uint8_t(arg(0)); p.cs.vf = uint8_t(arg(1));
      for (int i = 0; i < 7; ++i) p.cs.vfilter[i] = uint8_t(arg(2 + i / 4) >> (24 - 8 * (i % 4)));
      break;
    case Reg::DispCopySrc:
      p.cs.dispLeft = uint16_t(arg(0)); p.cs.dispTop = uint16_t(arg(1));
      p.cs.dispWidth = uint16_t(arg(2)); p.cs.dispHeight = uint16_t(arg(3));
      break;
    case Reg::DispCopyDst: p.cs.dispDstWidth = uint16_t(arg(0)); p.cs.dispDstHeight = uint16_t(arg(1)); break;
    case Reg::DispCopyYScale: p.cs.yScale = argf(0); break;
    case Reg::DispCopyGamma: p.cs.gamma = uint8_t(arg(0)); break;
    case Reg::CopyDisp:
      ProcessorFlushBatch();
      p.textures.NoteOtherWrite();
      CopyDisplay(p.cs, p.ps, arg(0), arg(1) != 0);
      break;
    case Reg::TexCopySrc:
      p.cs.texLeft = uint16_t(arg(0)); p.cs.texTop = uint16_t(arg(1));
      p.cs.texWidth = uint16_t(arg(2)); p.cs.texHeight = uint16_t(arg(3));
      break;
    case Reg::TexCopyDst:
      p.cs.texDstWidth = uint16_t(arg(0)); p.cs.texDstHeight = uint16_t(arg(1));
      p.cs.texFormat = arg(2); p.cs.texHalf = uint8_t(arg(3));
      break;
    case Reg::CopyTex: {
      ProcessorFlushBatch();
      uint32_t written = 0, storage = 0;
      std::unique_ptr<DecodedTexture> decoded;
      const bool decode = NoteCopyMade(p, arg(0));
      // Nothing but this thread ran over the copy: its decode is what the
      // memory holds, and stays so while nothing else runs.
      const uint64_t quiet = OSHostQuietMark();
      if (CopyTexture(p.cs, p.ps, arg(0), arg(1) != 0, &written, decode ? &decoded : nullptr, &storage) &&
          written) {
        p.textures.InvalidateRange(arg(0), written);
        p.copiedOver.push_back({arg(0), written});
        if (decoded && quiet == OSHostQuietMark()) decoded->quietMark = quiet;
        if (decoded) p.textures.Adopt(storage, std::move(decoded));
        p.pixelDirty = true;
      }
      break;
    }
    case Reg::DrawSync: {
      ProcessorFlushBatch();
      const uint16_t token = uint16_t(arg(0));
      TheFifo().token.store(token);
      RaiseInterrupt(gDrawSyncCallback, [&](GXDrawSyncCallback cb) { cb(token); });
      FifoSignalProgress();
      break;
    }
    case Reg::DrawDone: {
      ProcessorFlushBatch();
      TheFifo().drawDoneCompleted.store(arg(0));
      RaiseInterrupt(gDrawDoneCallback, [](GXDrawDoneCallback cb) { cb(); });
      FifoSignalProgress();
      break;
    }
    case Reg::ClearPixMetric:
      ProcessorFlushBatch();
      gCounters.topIn = 0; gCounters.topOut = 0; gCounters.bottomIn = 0; gCounters.bottomOut = 0;
      gCounters.clearIn = 0; gCounters.copyClocks = 0;
      break;
    case Reg::PixModeSync: break;
    default: break;
  }
}

// ---- commands -------------------------------------------------------------------

bool Execute(Processor& p, Source& src, int depth);

void RunList(Processor& p, uint32_t addr, uint32_t size, int depth) {
  // Lists are called from the command stream only: a list inside a list could
  // name any memory, and a file's own display list must not choose what is read.
  if (depth >= 1) {
    static std::atomic<int> reported{0};
    if (reported.fetch_add(1) < 8) OSReport("GX: display list at 0x%08X called from a display list; skipped\n", addr);
    return;
  }
  const uint8_t* data = GuestRange(addr, size);
  if (data == nullptr) {
    ReportBadAccess("display list", addr, size);
    return;
  }
  Source s;
  s.p = data;
  s.end = data + size;
  while (s.p < s.end) {
    if (!Execute(p, s, depth + 1)) break;
  }
}

void Draw(Processor& p, Source& src, uint32_t primitive, uint32_t fmt, uint32_t count) {
  if (p.loaderVersion != p.vertexVersion || p.loaderFormat != fmt) {
    p.loader.Prepare(p.vs, fmt);
    p.loaderVersion = p.vertexVersion;
    p.loaderFormat = fmt;
  }
  const uint32_t size = p.loader.VertexSize();
  if (count == 0) return;
  if (src.fifo) Release(src);  // vertex runs read at the read position
  p.clipper.Begin(primitive, &p.xf, Snapshot(p), p.batch);
  TransformPlan plan;
  PlanTransform(p.xf, p.loader, &plan);
  uint8_t temp[256];
  RawVertex raw;
  VertexLoader::SetDefaults(&raw);
  const uint64_t before = p.clipper.triangles();
  for (uint32_t i = 0; i < count;) {
    const uint8_t* data;
    uint32_t n;
    if (!src.fifo) {
      n = ListVertices(src, size, count - i, &data);
      if (n == 0) {
        OSReport("GX: draw command runs past the end of its display list\n");
        src.p = src.end;
        break;
      }
    } else {
      n = FifoVertices(size, count - i, temp, &data);
      if (n == 0) return;
    }
    for (uint32_t k = 0; k < n; ++k) {
      // The writer's core holds the data it has just written: ask for it ahead.
      if (k + kPrefetchVertices < n) __builtin_prefetch(data + (k + kPrefetchVertices) * size);
      p.loader.Load(data + k * size, &raw);
      TransformVertex(p.xf, plan, raw, p.clipper.NextVertex());
      p.clipper.AddVertex();
      if (BatchFull(p)) {
        SubmitBatch(p);
        p.clipper.Retarget(Snapshot(p), p.batch);
      }
    }
    if (src.fifo) FifoConsume(n * size);
    i += n;
  }
  gCounters.vertices += count;
  gCounters.triangles += p.clipper.triangles() - before;
}

inline __attribute__((always_inline)) bool ExecuteCommand(Processor& p, Source& src, int depth, uint8_t op) {
  if (op == kCmdNop) return true;
  if (op >= kCmdDrawMask && op < 0xC0) {
    const uint16_t count = Fetch16(src);
    Draw(p, src, op & 0xF8, op & 7, count);
    return true;
  }
  switch (op) {
    case kCmdLoadCP: { uint8_t skip[5]; return Fetch(src, skip, 5); }
    case kCmdLoadBP: { uint8_t skip[4]; return Fetch(src, skip, 4); }
    case kCmdInvalidateVtxCache: return true;
    case kCmdLoadXF: {
      const uint32_t header = Fetch32(src);
      const uint32_t count = (header >> 16) + 1, addr = header & 0xFFFF;
      uint32_t words[64];
      for (uint32_t done = 0; done < count;) {
        const uint32_t chunk = count - done > 64 ? 64 : count - done;
        FetchWords(src, words, chunk);
        XFWrite(p, addr + done, words, chunk);
        done += chunk;
      }
      return true;
    }
    case kCmdLoadIndexA: case kCmdLoadIndexB: case kCmdLoadIndexC: case kCmdLoadIndexD: {
      const uint32_t v = Fetch32(src);
      const uint32_t index = v >> 16, len = ((v >> 12) & 15) + 1, addr = v & 0xFFF;
      const uint32_t attr = GX_POS_MTX_ARRAY + (op - kCmdLoadIndexA) / 8;
      const uint8_t* data = RegionRange(p.vs.arrayBase[attr], p.vs.arraySize[attr],
                                        uint64_t(index) * p.vs.arrayStride[attr], len * 4,
                                        "indexed matrix load");
      if (data == nullptr) return true;
      uint32_t words[16];
      for (uint32_t i = 0; i < len; ++i) words[i] = LoadBE32(data + i * 4);
      XFWrite(p, addr, words, len);
      return true;
    }
    case kCmdCallDL: {
      const uint32_t addr = Fetch32(src), size = Fetch32(src);
      if (src.fifo) Commit(src);
      RunList(p, addr, size, depth);
      return true;
    }
    case kCmdHostReg: {
      uint8_t head[2] = {};
      Fetch(src, head, 2);
      const uint8_t id = head[0], n = head[1];
      uint32_t words[256];
      FetchWords(src, words, n);
      // Read whole before it acts: a sync the game waits on finds the stream read past it.
      if (src.fifo) Commit(src);
      if (id < uint8_t(Reg::Count)) ApplyReg(p, Reg(id), words, n);
      return true;
    }
    default: {
      static std::atomic<int> reported{0};
      if (reported.fetch_add(1) < 8) OSReport("GX: unknown command 0x%02X skipped\n", op);
      return true;
    }
  }
}

bool Execute(Processor& p, Source& src, int depth) {
  uint8_t op;
  if (depth == 0) p.inCommand = false;
  if (!Fetch(src, &op, 1)) return false;
  // One thread counts at a time: no locked add needed.
  gCounters.commands.store(gCounters.commands.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (depth == 0) p.inCommand = true;
  const bool ok = ExecuteCommand(p, src, depth, op);
  if (src.fifo) Commit(src);
  if (depth == 0) p.inCommand = false;
  return ok;
}

// ---- the thread -----------------------------------------------------------------

// The processor's memory (batches, scratch rows, decoded textures) comes from
// the host, never from the game's pools: the pools' mutex is an OS mutex, and a
// raster worker holding it is a thread the virtual clock does not count, so this
// thread waiting for it looked idle and time moved on with the frame half drawn.
void* ProcessorMain(void*) {
  const MEMHostAllocScope hostMemory;
  Processor& p = *gProc;
  Fifo& f = TheFifo();
  Source src;
  src.fifo = true;
  while (true) {
    if (f.abort.load()) {
      ProcessorFlushBatch();
      Release(src);
      {
        const std::lock_guard<std::mutex> hold(f.mutex);
        f.read.store(f.published.load());
        f.abort.store(false);
      }
      FifoSignalProgress();
      continue;
    }
    bool atBreak = false, fire = false;
    // What is there to read is taken before the break point is looked at: the
    // game sets a break point before it publishes anything past it, so bytes
    // seen here come with the break point that guards them. Taken after, a
    // break point set meanwhile could be missed with the bytes behind it read.
    const uint32_t available = FifoAvailable(f);
    // Looked at without the lock first, so that a stream away from its break
    // point reads on without taking it once a command.
    if (f.bpEnabled.load() && f.read.load() == f.bpOffset.load()) {
      const std::lock_guard<std::mutex> hold(f.mutex);
      atBreak = f.bpEnabled && f.read.load() == f.bpOffset;
      fire = atBreak && !f.bpFired;
      if (fire) f.bpFired = true;
    }
    if (atBreak) {
      ProcessorFlushBatch();
      f.atBreakPoint.store(true);
      if (fire && OSHostGetClock() == OSHostClock::Virtual && gBreakPtCallback.load() != nullptr) {
        // Stopped here, this thread has nothing to do until the break point
        // moves: the thread that lets the interrupt go runs the callback
        // itself, and this one sleeps on unless the callback moves it.
        f.breakHeld.store(true);
        f.interruptPending.store(true);
      } else if (fire) {
        RaiseInterrupt(gBreakPtCallback, [](GXBreakPtCallback cb) { cb(); });
        continue;
      }
      // Stopped, the ring may be set up again before the kick: read it afresh.
      // Data published meanwhile does not move the break point, so it sends no
      // kick; kicks of earlier data are let go of, and what moves the break
      // point (or aborts) kicks after the look below.
      Release(src);
      f.parked.store(true);
      OSMessage m;
      while (OSReceiveMessage(&f.kick, &m, OS_MESSAGE_NOBLOCK)) {
      }
      bool still = false;
      {
        const std::lock_guard<std::mutex> hold(f.mutex);
        still = f.bpEnabled && f.read.load() == f.bpOffset && !f.abort.load();
      }
      if (still) {
        f.stalled.store(true);
        FifoSignalProgress();
        OSReceiveMessage(&f.kick, &m, OS_MESSAGE_BLOCK);
        f.stalled.store(false);
      }
      f.parked.store(false);
      continue;
    }
    if (f.atBreakPoint.load(std::memory_order_relaxed)) f.atBreakPoint.store(false);
    if (available == 0) {
      // Idle between commands: draw what is batched, then wait for data or for a
      // change of the break point.
      if (!p.batch->triangles.empty() || p.drawing) {
        ProcessorFlushBatch();
        continue;
      }
      // Kicks of data already read are let go of first, so that once the
      // processor says it is stalled it reads nothing of the ring until a new
      // publish or abort kicks it: the ring may be set up again meanwhile.
      OSMessage m;
      while (OSReceiveMessage(&f.kick, &m, OS_MESSAGE_NOBLOCK)) {
      }
      if (FifoAvailable(f) != 0 || f.abort.load()) continue;
      Release(src);
      f.stalled.store(true);
      FifoSignalProgress();
      OSReceiveMessage(&f.kick, &m, OS_MESSAGE_BLOCK);
      f.stalled.store(false);
      continue;
    }
    Execute(p, src, 0);
  }
  return nullptr;
}

}  // namespace

ProcessorCounters& TheCounters() { return gCounters; }

bool ProcessorReleaseHeldInterrupt() {
  Fifo& f = TheFifo();
  if (!f.interruptPending.load()) return false;
  if (f.breakHeld.exchange(false)) {
    // The processor sleeps at the break point: its callback runs here, and a
    // break point it moves kicks the processor on. It still reads as stopped
    // until it has woken, so then this waits for it to leave the break point:
    // whoever waits for it next must find it going.
    f.interruptPending.store(false);
    if (const GXBreakPtCallback cb = gBreakPtCallback.load()) Interrupt([&] { cb(); });
    bool still = false;
    {
      const std::lock_guard<std::mutex> hold(f.mutex);
      still = f.bpEnabled && f.read.load() == f.bpOffset && !f.abort.load();
    }
    if (!still)
      while (f.parked.load()) std::this_thread::yield();
    return true;
  }
  f.interruptPending.store(false);
  OSSendMessage(&f.interruptRelease, nullptr, OS_MESSAGE_NOBLOCK);
  return true;
}

void ProcessorLetGoOfBreakPoint() {
  // The thread that lets the processor go would wait for it now; the
  // processor itself goes straight on, and the copy's own start wakes the
  // workers sooner than a warming would.
  if (!TheFifo().atBreakPoint.load() || (gThreadStarted && OSGetCurrentThread() == &gThread)) return;
  WorkersWarm();
}

void ProcessorFlushBatch() {
  Processor& p = *gProc;
  if (!p.batch->triangles.empty()) {
    PixelCounters pc;
    RasterizeBatch(*p.batch, &pc);
    AddPixelCounters(pc);
    p.drawing = false;
  }
  FinishDrawing(p);
  p.batch->Reset();
  p.measured = 0;
  p.area = 0;
  // Nothing is being drawn now, so no batch can refer to replaced textures
  // or to the kept snapshots, which go before the textures they may name.
  ForgetSnapshots(p);
  DropStaleSnapshots(p);
  p.textures.ReleaseRetired();
  gCounters.decodes.store(p.textures.decodes());
}

void ProcessorStart() {
  {
    const MEMHostAllocScope hostMemory;
    if (gProc == nullptr) gProc = new Processor;
    ResetState(*gProc);
  }
  if (!gThreadStarted) {
    OSHostAddIdleHook(&ProcessorReleaseHeldInterrupt);
    OSCreateThread(&gThread, ProcessorMain, nullptr, nullptr, 0, 4, OS_THREAD_ATTR_DETACH);
    OSResumeThread(&gThread);
    gThreadStarted = true;
  }
}

void ProcessorExecuteList(const uint8_t* data, uint32_t size) {
  if (gProc == nullptr) {
    gProc = new Processor;
    ResetState(*gProc);
  }
  Source s;
  s.p = data;
  s.end = data + size;
  while (s.p < s.end)
    if (!Execute(*gProc, s, 0)) break;
}

}  // namespace sdk::gx
