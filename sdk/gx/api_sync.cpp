// GX start-up, the FIFO, synchronisation, display lists and read-back.
#include <cstdlib>
#include <cstring>

#include "sdk/gx/api.h"
#include "sdk/gx/command_processor.h"
#include "sdk/gx/fifo.h"
#include "sdk/gx/memory.h"
#include "sdk/gx/pixel_engine.h"
#include "sdk/gx/rasterizer.h"

namespace sdk::gx {
namespace {

// Starts the graphics system, encodes commands into the write-gather port and lets the caller wait
// for the processor that consumes them. GXInit sets up the ring, the processor and the shadow,
// then issues the default state through the ordinary setters. The Emit functions write to wherever
// the port points: the ring, or a caller's buffer between GXBeginDisplayList and GXEndDisplayList.
// Draw-done counters, tokens and stall flags in the shared Fifo carry progress back, while the
// peek and poke functions touch the frame buffer directly and bypass command order.
Shadow gShadow;
// The single FIFO object: GXInit and the CPU and GP getters hand out this same one.
GXFifoObj gFifoObj;

// The layout kept inside the opaque GXFifoObj. It is copied in and out with memcpy, so the pad
// needs no particular alignment but must be at least this large.
struct FifoObjWords {
  uint8_t* base;
  uint32_t size;
};

// Uses the public setters, so the shadow and the command stream receive the same values. The ring
// must be ready and the shadow reset before it runs.
void InitDefaults() {
  GXSetCullMode(GX_CULL_BACK);
  GXSetClipMode(GX_CLIP_ENABLE);
  GXSetCoPlanar(GX_FALSE);
  GXClearVtxDesc();
  for (uint32_t f = 0; f < GX_MAX_VTXFMT; ++f) {
    GXSetVtxAttrFmt(GXVtxFmt(f), GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GXVtxFmt(f), GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GXVtxFmt(f), GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GXVtxFmt(f), GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
    for (uint32_t t = GX_VA_TEX0; t <= GX_VA_TEX7; ++t)
      GXSetVtxAttrFmt(GXVtxFmt(f), GXAttr(t), GX_TEX_ST, GX_F32, 0);
  }
  // Three rows of four serve all the loads below; GXLoadNrmMtxImm drops the last column itself.
  const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXLoadNrmMtxImm(identity, GX_PNMTX0);
  GXLoadPosMtxImm(identity, GX_IDENTITY);
  // Ids advance by 3 because an id counts rows and each matrix has three.
  for (uint32_t t = GX_TEXMTX0; t <= GX_TEXMTX9; t += 3) GXLoadTexMtxImm(identity, t, GX_MTX3x4);
  GXLoadTexMtxImm(identity, GX_PTIDENTITY, GX_MTX3x4);
  GXSetCurrentMtx(GX_PNMTX0);
  const float ortho[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  GXSetScissor(0, 0, 640, 480);
  GXSetScissorBoxOffset(0, 0);
  GXSetLineWidth(6, GX_TO_ZERO);
  GXSetPointSize(6, GX_TO_ZERO);
  GXSetNumChans(0);
  for (GXChannelID c : {GX_COLOR0A0, GX_COLOR1A1}) {
    GXSetChanCtrl(c, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(c, GXColor{0, 0, 0, 0});
    GXSetChanMatColor(c, GXColor{255, 255, 255, 255});
  }
  GXSetNumTexGens(1);
  for (uint32_t i = 0; i < 8; ++i)
    GXSetTexCoordGen(GXTexCoordID(i), GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + i), GX_IDENTITY);
  GXSetNumIndStages(0);
  GXSetNumTevStages(1);
  // All 16 stages are prepared although only one is switched on, so raising the stage count later
  // finds defined settings. The first eight pair coordinate i with map i; the rest have no
  // texture.
  for (uint32_t i = 0; i < 16; ++i) {
    const GXTevStageID s = GXTevStageID(i);
    GXSetTevOrder(s, i < 8 ? GXTexCoordID(i) : GX_TEXCOORD_NULL, i < 8 ? i : GX_TEXMAP_NULL,
                  GX_COLOR0A0);
    GXSetTevOp(s, GX_REPLACE);
    GXSetTevKColorSel(s, GX_TEV_KCSEL_1);
    GXSetTevKAlphaSel(s, GX_TEV_KASEL_1);
    GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevDirect(s);
  }
  // Table 0 leaves the channels in place; tables 1 to 3 spread red, green or blue over all three
  // colour channels and keep alpha.
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
  for (uint32_t r = 0; r < 4; ++r) GXSetTevColor(GXTevRegID(r), GXColor{255, 255, 255, 255});
  // Both comparisons always pass, so no pixel is rejected by its alpha.
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetZCompLoc(GX_TRUE);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetColorUpdate(GX_TRUE);
  GXSetAlphaUpdate(GX_TRUE);
  GXSetDstAlpha(GX_FALSE, 0);
  GXSetFog(GX_FOG_NONE, 0, 1, 0.1f, 1, GXColor{0, 0, 0, 0});
  GXSetFogRangeAdj(GX_FALSE, 0, nullptr);
  GXSetZScaleOffset(1.0f, 0.0f);
  GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
  GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
  // Comes before the scale call below, which reads the source height from the shadow.
  GXSetDispCopySrc(0, 0, 640, 480);
  GXSetDispCopyDst(640, 480);
  GXSetDispCopyYScale(1.0f);
  GXSetDispCopyGamma(GX_GM_1_0);
  GXInvalidateTexAll();
}

}  // namespace

Shadow& TheShadow() { return gShadow; }

uint32_t F2U(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

uint32_t AddressWord(const void* p) { return GuestAddress(p); }

namespace {

// Writes a command's H head bytes, then n 32-bit words (host order, 4-byte
// values) in the console's byte order. The block goes out whole where the
// port has room for it: one check, the words swapped straight into the ring.
template <uint32_t H> void EmitBlock(const uint8_t (&head)[H], const void* words, uint32_t n) {
  const auto* w = static_cast<const uint8_t*>(words);
  const size_t bytes = H + size_t(n) * 4;
  // Compares against the whole block, so the quick path never stops halfway through a command.
  if (size_t(gGXHostWG.limit - gGXHostWG.cur) >= bytes) [[likely]] {
    uint8_t* d = gGXHostWG.cur;
    for (uint32_t i = 0; i < H; ++i) d[i] = head[i];
    d += H;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t v;
      std::memcpy(&v, w + 4 * i, 4);
      // Turns host order into big-endian: 0x3F800000 is stored as the bytes 3F 80 00 00.
      v = __builtin_bswap32(v);
      std::memcpy(d + 4 * i, &v, 4);
    }
    // The cursor moves once, after the complete block has been written.
    gGXHostWG.cur = d + 4 * n;
    return;
  }
  using sdk::gx_detail::WGPut;
  // Without enough room the block goes through the port piece by piece. Here the words are passed
  // in host order, not swapped as above.
  for (uint32_t i = 0; i < H; ++i) WGPut<uint8_t>(head[i]);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, w + 4 * i, 4);
    WGPut<uint32_t>(v);
  }
}

}  // namespace

// The header is the command byte, the register and the word count. The count has one byte, so n
// must not exceed 255.
void EmitRegWords(Reg id, const uint32_t* words, uint32_t n) {
  const uint8_t head[3] = {kCmdHostReg, uint8_t(id), uint8_t(n)};
  EmitBlock(head, words, n);
}

void EmitLoadXF(uint32_t addr, const void* words, uint32_t n) {
  // Holds the count minus one in the high half and the address in the low half: 12 words at
  // address 0 give 0x000B0000. n must be at least 1, as 0 would wrap, and an address beyond 16
  // bits would disturb the count.
  const uint32_t h = (n - 1) << 16 | addr;
  const uint8_t head[5] = {kCmdLoadXF, uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h)};
  EmitBlock(head, words, n);
}

void EmitReg(Reg id, std::initializer_list<uint32_t> args) {
  EmitRegWords(id, args.begin(), uint32_t(args.size()));
}

}  // namespace sdk::gx

using namespace sdk::gx;

// The order matters: an old ring is drained before it is replaced, and the new ring and a fresh
// shadow exist before the defaults are issued. The returned object describes the aligned ring, not
// the buffer as passed.
GXFifoObj* GXInit(void* base, uint32_t size) {
  MemoryInit();
  Fifo& f = TheFifo();
  // On a repeated call the processor may still be reading the previous ring, so this waits until
  // it has stopped.
  if (f.initialised && f.base != nullptr) GXHostWaitStalled();
  // The ring must be 32-byte aligned; a misaligned base loses its first bytes.
  uint8_t* b = static_cast<uint8_t*>(base);
  // A base ending in 5 has mis = 5 and moves up by 27 bytes, with the size reduced by as much.
  const uintptr_t mis = reinterpret_cast<uintptr_t>(b) & 31;
  if (mis) {
    b += 32 - mis;
    size -= uint32_t(32 - mis);
  }
  FifoInit(b, size);
  // The environment is consulted on the first call only, so a later GXInit keeps a count set
  // through GXHostSetRasterThreads. An unset or non-numeric value gives 0.
  static bool threadsSet = false;
  if (!threadsSet) {
    const char* env = std::getenv("BRISKO_GX_THREADS");
    RasterizerSetThreads(env ? uint32_t(std::atoi(env)) : 0);
    threadsSet = true;
  }
  ProcessorStart();
  // Drops state left from an earlier run; InitDefaults then fills the copy again through the
  // setters.
  gShadow = Shadow{};
  gShadow.initialised = true;
  FifoObjWords w{b, size & ~31u};
  std::memcpy(gFifoObj.pad, &w, sizeof w);
  InitDefaults();
  GXFlush();
  return &gFifoObj;
}

GXFifoObj* GXGetCPUFifo() { return &gFifoObj; }
void GXGetCPUFifo(GXFifoObj* out) { *out = gFifoObj; }
GXFifoObj* GXGetGPFifo() { return &gFifoObj; }

// Ignores the object and reports the live ring. The write pointer is the published offset, so
// commands still waiting for a flush are not counted. Either output may be null.
void GXGetFifoPtrs(const GXFifoObj*, void** readPtr, void** writePtr) {
  Fifo& f = TheFifo();
  if (readPtr) *readPtr = f.base + f.read.load();
  if (writePtr) *writePtr = f.base + f.published.load();
}

void* GXGetFifoBase(const GXFifoObj* fifo) {
  FifoObjWords w;
  std::memcpy(&w, fifo->pad, sizeof w);
  return w.base;
}

uint32_t GXGetFifoSize(const GXFifoObj* fifo) {
  FifoObjWords w;
  std::memcpy(&w, fifo->pad, sizeof w);
  return w.size;
}

void GXGetGPStatus(GXBool* overhi, GXBool* underlow, GXBool* readIdle, GXBool* cmdIdle,
                   GXBool* brkpt) {
  Fifo& f = TheFifo();
  // Underflow, read idle and command idle are all answered from this one flag, and overflow is
  // always reported as false.
  const bool idle = f.stalled.load();
  if (overhi) *overhi = GX_FALSE;
  if (underlow) *underlow = idle;
  if (readIdle) *readIdle = idle;
  if (cmdIdle) *cmdIdle = idle;
  if (brkpt) *brkpt = f.atBreakPoint.load();
}

void GXFlush() {
  // While the port is redirected, the bytes belong to the caller's buffer and there is nothing to
  // publish in the ring.
  if (PortRedirected()) return;
  FifoFlush();
}

void GXAbortFrame() { FifoAbort(); }
void GXSetMisc(GXMiscToken, uint32_t) {}
void GXPixModeSync() { EmitReg(Reg::PixModeSync, {}); }
void GXTexModeSync() { EmitReg(Reg::PixModeSync, {}); }

void GXEnableBreakPt(void* breakPt) {
  Fifo& f = TheFifo();
  {
    // Offset, enable flag and fired flag change together under the lock, so a thread holding it
    // never sees a new offset with the old fired state.
    const std::lock_guard<std::mutex> hold(f.mutex);
    f.bpEnabled = true;
    // The modulo wraps a pointer at the very end of the ring to offset 0. An empty ring divides by
    // 1 instead of 0.
    f.bpOffset = uint32_t(static_cast<uint8_t*>(breakPt) - f.base) % (f.size ? f.size : 1);
    f.bpFired = false;
  }
  FifoKick();
  ProcessorLetGoOfBreakPoint();
}

void GXDisableBreakPt() {
  Fifo& f = TheFifo();
  {
    const std::lock_guard<std::mutex> hold(f.mutex);
    f.bpEnabled = false;
  }
  FifoKick();
  ProcessorLetGoOfBreakPoint();
}

// The exchange installs the new callback and returns the previous one in a single atomic step, so
// callers can restore it later.
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback cb) { return gBreakPtCallback.exchange(cb); }
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb) { return gDrawSyncCallback.exchange(cb); }
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback cb) { return gDrawDoneCallback.exchange(cb); }

// The token is stored when the command is reached, not here; the flush makes sure it gets to the
// processor without further calls.
void GXSetDrawSync(uint16_t token) {
  EmitReg(Reg::DrawSync, {token});
  GXFlush();
}

uint16_t GXReadDrawSync() { return TheFifo().token.load(); }

// Each request gets its own number, one above the previous, and the command carries it so that
// completion can be matched in GXWaitDrawDone.
void GXSetDrawDone() {
  Fifo& f = TheFifo();
  const uint32_t id = f.drawDoneRequested.fetch_add(1) + 1;
  EmitReg(Reg::DrawDone, {id});
  GXFlush();
}

void GXWaitDrawDone() {
  Fifo& f = TheFifo();
  // Waits for the latest request made so far. The signed difference in the loop survives counter
  // wrap: with completed 0xFFFFFFFF and id 1 it is -2, so the wait goes on. With no request
  // outstanding it returns at once.
  const uint32_t id = f.drawDoneRequested.load();
  while (int32_t(f.drawDoneCompleted.load() - id) < 0) FifoWaitProgress();
}

void GXDrawDone() {
  GXSetDrawDone();
  GXWaitDrawDone();
}

volatile void* GXRedirectWriteGatherPipe(void* ptr) {
  // Commands already written to the ring are published before the port moves away from it.
  if (!PortRedirected()) GXFlush();
  const uint32_t addr = GuestAddress(ptr);
  // The limit is the console memory available from the address on. For a non-console address it is
  // 0, so the port has no room and the writes are dropped.
  uint32_t limit = addr ? GuestAvailable(addr, 0x7FFFFFFFu) : 0;
  if (limit == 0) OSReport("GX: write-gather redirection to a non-console address; writes dropped\n");
  PortRedirect(static_cast<uint8_t*>(ptr), limit, false);
  return ptr;
}

void GXRestoreWriteGatherPipe() { PortRestore(nullptr); }

// Commands issued from here on are recorded in the list instead of the ring. Setters still update
// the shadow while recording, so getters report recorded values even if the list is never called.
void GXBeginDisplayList(void* list, uint32_t size) {
  if (!PortRedirected()) GXFlush();
  PortRedirect(static_cast<uint8_t*>(list), size, true);
}

uint32_t GXEndDisplayList() {
  while ((reinterpret_cast<uintptr_t>(PortCursor()) & 31) != 0) GXWGFifo.u8 = 0;
  bool overflow = false;
  // Runs after the zero padding above, so the returned size includes it. With a list that starts
  // on a 32-byte boundary, 45 bytes of commands become 64.
  const uint32_t n = PortRestore(&overflow);
  // An overflowed list is incomplete, so its size is returned as 0 and the caller must not use it.
  if (overflow) {
    OSReport("GX: display list overflowed its buffer\n");
    return 0;
  }
  return n;
}

// Records address and length only, not the contents, so the list must stay in place and unchanged
// until the processor has run it.
void GXCallDisplayList(const void* list, uint32_t nbytes) {
  GXWGFifo.u8 = kCmdCallDL;
  GXWGFifo.u32 = AddressWord(list);
  GXWGFifo.u32 = nbytes;
}

// Reads the frame buffer directly, so drawing still queued does not show; call GXDrawDone first
// for a settled result. Outside the buffer the colour is 0.
void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* color) {
  if (x >= Efb::kWidth || y >= Efb::kHeight) { *color = 0; return; }
  // The buffer keeps red in the lowest byte and blue in bits 16 to 23, so the two trade places:
  // 0x80FF0010 is returned as 0x801000FF.
  const uint32_t w = TheEfb().color[uint32_t(y) * Efb::kWidth + x];
  *color = (w >> 24) << 24 | (w & 255) << 16 | ((w >> 8) & 255) << 8 | ((w >> 16) & 255);
}

void GXPokeARGB(uint16_t x, uint16_t y, uint32_t color) {
  if (x >= Efb::kWidth || y >= Efb::kHeight) return;
  // The reverse exchange of red and blue from GXPeekARGB.
  const uint32_t w = (color >> 24) << 24 | ((color >> 16) & 255) | ((color >> 8) & 255) << 8 |
                     (color & 255) << 16;
  TheEfb().color[uint32_t(y) * Efb::kWidth + x] = w;
}

void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z) {
  *z = (x < Efb::kWidth && y < Efb::kHeight) ? TheEfb().depth[uint32_t(y) * Efb::kWidth + x] : 0;
}

void GXPokeZ(uint16_t x, uint16_t y, uint32_t z) {
  // Depth has 24 bits, so higher bits are dropped; positions outside the buffer are ignored.
  if (x < Efb::kWidth && y < Efb::kHeight) TheEfb().depth[uint32_t(y) * Efb::kWidth + x] = z & 0xFFFFFF;
}

// Null outputs are skipped. The counters are loaded one after another, so they form a consistent
// set only while the processor is stopped.
void GXReadPixMetric(uint32_t* topIn, uint32_t* topOut, uint32_t* bottomIn, uint32_t* bottomOut,
                     uint32_t* clearIn, uint32_t* copyClocks) {
  ProcessorCounters& c = TheCounters();
  if (topIn) *topIn = c.topIn.load();
  if (topOut) *topOut = c.topOut.load();
  if (bottomIn) *bottomIn = c.bottomIn.load();
  if (bottomOut) *bottomOut = c.bottomOut.load();
  if (clearIn) *clearIn = c.clearIn.load();
  if (copyClocks) *copyClocks = c.copyClocks.load();
}

// Travels through the command stream, so counts read right after the call may still be the old
// ones.
void GXClearPixMetric() { EmitReg(Reg::ClearPixMetric, {}); }

// Writes four bytes per pixel in the order A, R, G, B, row after row without padding, so dst needs
// w * h * 4 bytes.
void GXHostReadEFB(uint32_t x, uint32_t y, uint32_t w, uint32_t h, void* dst) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  for (uint32_t j = 0; j < h; ++j) {
    for (uint32_t i = 0; i < w; ++i, out += 4) {
      uint32_t argb = 0;
      // Tested before the narrowing to 16 bits, so a large coordinate cannot wrap round to a valid
      // one. Pixels outside stay 0.
      if (x + i < uint32_t(Efb::kWidth) && y + j < uint32_t(Efb::kHeight))
        GXPeekARGB(uint16_t(x + i), uint16_t(y + j), &argb);
      out[0] = uint8_t(argb >> 24); out[1] = uint8_t(argb >> 16);
      out[2] = uint8_t(argb >> 8); out[3] = uint8_t(argb);
    }
  }
}

void GXHostSetRasterThreads(uint32_t n) {
  // Lets the processor come to rest before the thread count changes under it; before GXInit there
  // is no ring to wait for.
  if (TheFifo().base != nullptr) GXHostWaitStalled();
  RasterizerSetThreads(n);
}

uint32_t GXHostGetRasterThreads() { return RasterizerThreads(); }

void GXHostGetStats(GXHostStats* s) {
  ProcessorCounters& c = TheCounters();
  s->commands = c.commands.load();
  s->vertices = c.vertices.load();
  s->triangles = c.triangles.load();
  s->pixels = c.pixels.load();
  s->textureDecodes = c.decodes.load();
}

bool GXHostIsStalled() {
  Fifo& f = TheFifo();
  // Without a ring nothing can be running, so this counts as stalled.
  if (f.base == nullptr) return true;
  // An interrupt held back for the idle process stops the processor too; waiting
  // here must not be what lets it go.
  if (f.interruptPending.load()) return true;
  // The flag alone is not enough: newly published commands may not have been picked up yet. The
  // ring must also be read to its end or the processor held at a break point.
  return f.stalled.load() &&
         (f.read.load() == f.published.load() || f.atBreakPoint.load());
}

// May return with an interrupt still held back, because GXHostIsStalled counts that as stopped.
void GXHostWaitStopped() {
  Fifo& f = TheFifo();
  if (f.base == nullptr) return;
  while (!GXHostIsStalled()) FifoWaitProgress();
}

void GXHostWaitStalled() {
  // Releasing a held interrupt can set the processor going again, so the wait repeats until there
  // was none left to release.
  do {
    GXHostWaitStopped();
  } while (ProcessorReleaseHeldInterrupt());
}
