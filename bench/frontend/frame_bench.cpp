// One UI frame of the integration layer through the graphics library and
// sdk/gx on one raster thread: Qip::Update and Qip::Render of a screen of 200
// placed shape instances (20 of them bitmaps), 4 masks and 10 running tweens,
// and, apart, the resolution of a 1 MB movie archive with its bitmaps. Anchor:
// the console's 16.7 ms frame; "frame_share" = time / 16.7 ms, goal under 0.12
// (2 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "tests/support/vizo_show.h"
#include "tools/vizo/pack.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/qip.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoHost.h"

namespace {

// In nanoseconds, the unit of the sums kept in Split, so a mean of 2,000,000 ns gives a
// frame_share of about 0.12.
constexpr double kFrameNs = 16.7e6;

// A request for zero bytes is raised to one, so MemMgr is not asked for an empty block. The
// caller's label is dropped. Blocks must go back through MemMgr::Free, as BankFree and
// BankFreeSize do.
void* BankAlloc(size_t size, const char*) {
  return MemMgr::Alloc(static_cast<unsigned long>(size == 0 ? 1 : size), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32,
                       0, "bench");
}
void BankFree(void* block) { MemMgr::Free(block); }
void BankFreeSize(void* block, unsigned) { MemMgr::Free(block); }
void* FontAlloc(size_t size, const char* label, int) { return BankAlloc(size, label); }
// Draws on VORNGL_POOL and not on the CHAR_POOL of BankAlloc, so graphics memory stays apart from
// that of the UI layer.
void* GraphicsAlloc(unsigned size, const char*) {
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "bench graphics");
}
void GraphicsFree(void* p, unsigned) { MemMgr::Free(p); }

// Both are set by BringUp. Frame uses gContext without a test, so it may run only after BringUp
// has returned true.
VornGL::RenderContext* gContext = nullptr;
VornGL::ViewPort* gViewport = nullptr;

std::string Hex(uint32_t rgba) {
  char s[12];
  std::snprintf(s, sizeof s, "%08X", rgba);
  return s;
}

// The texels come from the seed and the index alone, so each run packs the same image. The shift
// drops the top byte of the 32-bit mix and frees the low byte for FF: seed 0 and index 1 give
// 40503, or 9E37 in hex, and so the texel 009E37FF.
std::string Bitmap(int id, int size, uint32_t seed) {
  std::string t = "bitmap " + std::to_string(id) + " " + std::to_string(size) + " " + std::to_string(size) + " texels";
  for (int i = 0; i < size * size; ++i) t += " " + Hex(((seed * 2654435761u + uint32_t(i) * 40503u) << 8) | 0xFFu);
  return t + "\n";
}

// The corners are written in order round the square: side 12 gives "points 0 0 12 0 12 12 0 12".
std::string Square(int id, const std::string& fill, int side) {
  const std::string s = std::to_string(side);
  return "shape " + std::to_string(id) + " " + fill + " points 0 0 " + s + " 0 " + s + " " + s + " 0 " + s + "\n";
}

// The screen: characters 1-10 filled squares, 11-30 bitmap squares of images
// 101-120, 31 the mask square, 40-49 the tweened clips, 50 the tween loop.
brisko::tools::VizoPackSource Screen() {
  std::string movie = "movie size 640 480 ms 16\nframe\n";
  std::string shapes;
  for (int i = 0; i < 10; ++i) {
    // Tween i takes clip "t<i>" from x 20 + 60i to 60 + 60i and from y 440 to 400. The 9 ahead of
    // InitObject counts the name and value pairs pushed before it, so adding a property means
    // raising it. The 2 counts RegisterAnimation's arguments, the object and the clip.
    movie += "  action asm \"push \\\"m_animationType\\\" 0 \\\"m_startX\\\" " + std::to_string(20 + 60 * i) +
             " \\\"m_endX\\\" " + std::to_string(60 + 60 * i) +
             " \\\"m_startY\\\" 440 \\\"m_endY\\\" 400 \\\"m_time\\\" 1000000 \\\"m_motionType\\\" 1 "
             "\\\"m_onFinishScope\\\" \\\"_root\\\" \\\"m_onFinishFunc\\\" \\\"done\\\" 9; InitObject; "
             "PushStringGetVar \\\"t" +
             std::to_string(i) +
             "\\\"; push 2 \\\"VeoAnimation\\\"; GetVariable; push \\\"RegisterAnimation\\\"; CallMethod; Pop\"\n";
  }
  // Shared by the lambda and the direct placements below, so no two instances get the same depth.
  int depth = 1;
  // An empty extra gives flags 0x06. Otherwise its first two characters are the hex digits of the
  // flags and the rest follows them as further fields.
  auto place = [&](int character, float x, float y, const std::string& extra) {
    movie += "  place depth " + std::to_string(depth++) + " char " + std::to_string(character) + " flags 0x" +
             (extra.empty() ? "06" : extra.substr(0, 2)) + (extra.size() > 2 ? extra.substr(2) : "") + " matrix 1 0 0 1 " +
             std::to_string(x) + " " + std::to_string(y) + "\n";
  };
  // 4 masks, each over the next 20 depths; 166 filled and 20 bitmap squares.
  int plain = 0, bitmaps = 0;
  // The clip depth is taken before the counter moves on: the first mask sits at depth 1 with
  // clipdepth 21 and covers depths 2 to 21, the second sits at 22 and covers 23 to 42. Placing
  // more or fewer than 20 squares below would put the ranges out of step.
  for (int m = 0; m < 4; ++m) {
    movie += "  place depth " + std::to_string(depth) + " char 31 flags 0x46 clipdepth " + std::to_string(depth + 20) +
             " matrix 1 0 0 1 " + std::to_string(160 * m) + " 0\n";
    ++depth;
    for (int k = 0; k < 20; ++k) {
      // Five of each mask's 20 squares are bitmaps, which uses characters 11 to 30 once each over
      // the four masks. The other 15 cycle through the filled characters 1 to 10.
      const bool bitmap = k % 4 == 0;
      const int character = bitmap ? 11 + bitmaps++ : 1 + plain++ % 10;
      place(character, float(160 * m + 8 * (k % 10)), float(10 + 14 * (k / 10)), "");
    }
  }
  // The masks leave plain at 60, so this adds 106 squares outside them. The multipliers scatter
  // the positions without a random source: number 60 lands at x 420, y 140. With the 20 bitmaps, 4
  // masks and 10 clips the count comes to 200.
  for (; plain < 166; ++plain) place(1 + plain % 10, float((plain * 37) % 600), float(40 + (plain * 13) % 340), "");
  // The names are what the RegisterAnimation script looks up, and each clip is placed at its
  // tween's start point.
  for (int i = 0; i < 10; ++i) {
    movie += "  place depth " + std::to_string(depth++) + " char " + std::to_string(40 + i) + " flags 0x26 name \"t" +
             std::to_string(i) + "\" matrix 1 0 0 1 " + std::to_string(20 + 60 * i) + " 440\n";
  }
  movie += "  place depth " + std::to_string(depth++) + " char 50 flags 0x02\n";
  for (int c = 1; c <= 10; ++c) {
    movie += "character " + std::to_string(c) + " shape bounds 0 0 12 12\n";
    // The multiplication wraps at 32 bits and the low byte is then set to FF: character 1 gets
    // 202020FF and character 8 gets 010100FF.
    shapes += Square(c, "fill " + Hex(0x20202000u * uint32_t(c) | 0x000000FFu), 12);
  }
  // Shape 11 + b draws image 101 + b. The seed b makes the 20 images differ.
  for (int b = 0; b < 20; ++b) {
    movie += "character " + std::to_string(11 + b) + " shape bounds 0 0 8 8\ncharacter " + std::to_string(101 + b) +
             " image\n";
    shapes += "shape " + std::to_string(11 + b) + " bitmap " + std::to_string(101 + b) +
              " at 0 0 points 0 0 8 0 8 8 0 8\n";
    shapes += Bitmap(101 + b, 8, uint32_t(b));
  }
  movie += "character 31 shape bounds 0 0 150 100\n";
  shapes += Square(31, "fill FFFFFFFF", 100);
  for (int i = 0; i < 10; ++i)
    movie += "character " + std::to_string(40 + i) + " sprite\nframe\n  place depth 1 char " + std::to_string(1 + i) +
             " flags 0x02\n";
  // Both frames carry the same script, so the tween loop is stepped whichever of the two is
  // entered.
  movie += "character 50 sprite\nframe\n  action asm \"push 0 \\\"VeoAnimation\\\"; GetVariable; push "
           "\\\"DoAnimationLoop\\\"; CallMethod; Pop\"\nframe\n  action asm \"push 0 \\\"VeoAnimation\\\"; "
           "GetVariable; push \\\"DoAnimationLoop\\\"; CallMethod; Pop\"\n";
  brisko::tools::VizoPackSource source;
  source.movieText = movie;
  std::string error;
  // The parser adds the shapes and bitmaps to the source that already holds the movie text. A
  // failure is only printed here, and the source is returned either way.
  if (!brisko::tools::VizoParsePackText(shapes, &source, &error)) std::fprintf(stderr, "bench shapes: %s\n", error.c_str());
  return source;
}

// The 1 MB archive: sixteen 128 x 128 bitmaps and one shape each.
brisko::tools::VizoPackSource BigArchive() {
  std::string movie = "movie size 640 480 ms 16\nframe\n";
  std::string shapes;
  // At the four bytes a texel is written with, 16 images of 128 x 128 come to 1,048,576 bytes.
  for (int b = 0; b < 16; ++b) {
    movie += "  place depth " + std::to_string(b + 1) + " char " + std::to_string(1 + b) + " flags 0x02\n";
    movie += "character " + std::to_string(1 + b) + " shape bounds 0 0 128 128\ncharacter " + std::to_string(101 + b) +
             " image\n";
    shapes += "shape " + std::to_string(1 + b) + " bitmap " + std::to_string(101 + b) +
              " at 0 0 points 0 0 128 0 128 128 0 128\n";
    shapes += Bitmap(101 + b, 128, uint32_t(b));
  }
  brisko::tools::VizoPackSource source;
  source.movieText = movie;
  std::string error;
  if (!brisko::tools::VizoParsePackText(shapes, &source, &error)) std::fprintf(stderr, "bench archive: %s\n", error.c_str());
  return source;
}

// The resolver takes a non-const pointer, so it gets a pool block of its own and the vector stays
// unchanged. The block belongs to the caller.
uint8_t* Copy(const std::vector<uint8_t>& archive) {
  auto* copy = static_cast<uint8_t*>(BankAlloc(archive.size(), "archive"));
  std::memcpy(copy, archive.data(), archive.size());
  return copy;
}

// The screen at level 0, its pieces through the platform side's slots.
bool Show(const std::vector<uint8_t>& archive) {
  uint8_t *movie = nullptr, *constants = nullptr;
  uint32_t movieSize = 0, constantsSize = 0;
  VizoAuxLayerInfo* level = VizoAuxVornGLHALX_ResolveData(Copy(archive), static_cast<uint32_t>(archive.size()),
                                                          "screen", &movie, &movieSize, &constants, &constantsSize);
  if (level == nullptr || movie == nullptr) return false;
  return VizoTestAttachAtLevel0(movie, movieSize, constants, constantsSize, level, "screen") != nullptr;
}

bool BringUp() {
  // 0 means not tried, -1 failed and 1 up. It is set to -1 before the work starts, so an early
  // return is remembered and a later call does not create the pools a second time.
  static int up = 0;
  if (up != 0) return up > 0;
  up = -1;
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  // The hooks come after the pools they draw on and before the device, whose allocations may
  // already pass through them.
  VornGLInternal::SetMallocHooks(GraphicsAlloc, nullptr);
  VornGLInternal::SetFreeHook(GraphicsFree);
  OSHostSetClock(OSHostClock::Virtual);
  auto* device = new VornGL::Device();
  device->Init();
  gContext = device->NewRenderContext();
  gContext->SetSize(640, 480);
  // Waiting for the vertical blank would add idle time to the measured frame.
  gContext->SetSyncToVBL(false);
  gContext->SetFifoSize(0x100000);
  VornGL::RenderContext::SetVolatileBufferSize(0x40000);
  gContext->SetupFrameBuffers();
  GXHostSetRasterThreads(1);
  gViewport = gContext->NewViewPort();
  Qip::InitInfo info;
  info.viewport = gViewport;
  info.renderContext = gContext;
  info.filePrefix = "data/fe/";
  info.allocate = BankAlloc;
  info.free = BankFree;
  info.freeWithSize = BankFreeSize;
  info.fontAllocate = FontAlloc;
  info.fontFree = BankFree;
  if (!Qip::Initialize(info)) return false;
  std::string error;
  // The vector can end with this function because Show resolves a copy of it.
  const std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(Screen(), "screen", {}, &error);
  if (archive.empty() || !Show(archive)) {
    std::fprintf(stderr, "bench screen: %s\n", error.c_str());
    return false;
  }
  up = 1;
  return true;
}

using Clock = std::chrono::steady_clock;
// Sums over the timed frames, not means; BM_UIFrame divides them by the iteration count.
struct Split {
  double update = 0, render = 0, raster = 0;  // nanoseconds
};

// The three spans meet at shared time points, so together they cover the whole frame. A null split
// runs the frame without recording it, as the warm-up does.
void Frame(Split* split = nullptr) {
  const auto t0 = Clock::now();
  gContext->BeginFrame();
  Qip::Update(16);
  const auto t1 = Clock::now();
  Qip::Render(true);
  const auto t2 = Clock::now();
  gContext->EndFrame();
  // Waits until the draws are finished. Without it, raster work could run on into the next frame
  // and be counted as its update.
  GXDrawDone();
  const auto t3 = Clock::now();
  if (split == nullptr) return;
  split->update += std::chrono::duration<double, std::nano>(t1 - t0).count();
  split->render += std::chrono::duration<double, std::nano>(t2 - t1).count();
  split->raster += std::chrono::duration<double, std::nano>(t3 - t2).count();
}

void BM_UIFrame(benchmark::State& state) {
  if (!BringUp()) {
    state.SkipWithError("the screen could not be shown");
    return;
  }
  for (int i = 0; i < 4; ++i) Frame();  // the tweens and masks under way
  Split split;
  for (auto _ : state) Frame(&split);
  const double n = double(state.iterations());
  state.counters["update_us"] = split.update / n / 1e3;
  state.counters["render_us"] = split.render / n / 1e3;
  state.counters["raster_us"] = split.raster / n / 1e3;  // the frame's end: sdk/gx finishing the draws
  state.counters["frame_share"] = (split.update + split.render + split.raster) / n / kFrameNs;
}
// Wall time is reported because the CPU time of the calling thread would miss work done on another
// one.
BENCHMARK(BM_UIFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ResolveArchive1MB(benchmark::State& state) {
  // Copy needs the pools that BringUp creates. If the frame benchmark ran first, this only returns
  // the earlier outcome.
  if (!BringUp()) {
    state.SkipWithError("the layer could not be started");
    return;
  }
  std::string error;
  const std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(BigArchive(), "big", {}, &error);
  if (archive.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  // One block serves all iterations, so allocation and copying stay out of the timing. It is freed
  // only after the last layer has been released.
  uint8_t* copy = Copy(archive);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    uint8_t *movie = nullptr, *constants = nullptr;
    uint32_t movieSize = 0, constantsSize = 0;
    VizoAuxLayerInfo* level = VizoAuxVornGLHALX_ResolveData(copy, static_cast<uint32_t>(archive.size()), "big", &movie,
                                                            &movieSize, &constants, &constantsSize);
    // The count 16 and the first id 101 must match the images BigArchive writes.
    for (int b = 0; b < 16; ++b) {
      void* texture = gVizoFuncs.pLoadTexture(level, 101 + b);
      gVizoFuncs.pBindTexture(level, 101 + b, texture);
      benchmark::DoNotOptimize(texture);
    }
    // Inside the timed span, so the cost includes the release and layers do not pile up from one
    // iteration to the next.
    VizoAuxVornGLHALX_ReleaseLayerInfo(level);
    total += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  }
  BankFree(copy);
  state.counters["archive_bytes"] = double(archive.size());
  state.counters["frame_share"] = total / double(state.iterations()) / kFrameNs;
}
BENCHMARK(BM_ResolveArchive1MB)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
