// One front-end frame through the front-end manager, the graphics library and
// sdk/gx on one raster thread: FEManager::Update and the 2D scene's draw (the
// manager's Draw) of a screen of 40 word-wrapped text fields, 20 Latin and 20
// Japanese, with a running tween. Anchor: the console's 16.7 ms frame, which
// the HUD shares; "frame_share" = time / 16.7 ms, goal under 0.12 (2 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frontend/bench_font.h"
#include "engine/render/scene.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/fontdraw.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "sdk/gx/gx.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "tests/support/vizo_show.h"
#include "tools/vizo/pack.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/handlers/MinigameHandlers.h"
#include "ui/frontend/vizohalxfont.h"

namespace {

// Frame adds up nanoseconds, so the sums divide by this directly.
constexpr double kFrameNs = 16.7e6;

// Screen puts this between double quotes in the movie text, so the button name is in single
// quotes; a double quote here would end the string early.
const char kLatin[] =
    "Press 'X button' to throw the ball as far as you can, then run around the court before the other team "
    "catches it.";
// Used twice: as the text of the Japanese fields, and in BringUp as the list of characters the
// body font is built from. A change here therefore reaches the font as well.
const char kJapanese[] = "ボールをできるだけ遠くに投げて、相手のチームがボールを取る前にコートを走りましょう。";

// Zero bytes are raised to one. BringUp installs this as the graphics library's allocator, with
// GraphicsFree as its counterpart.
void* GraphicsAlloc(unsigned size, const char*) {
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "bench graphics");
}
void GraphicsFree(void* p, unsigned) { MemMgr::Free(p); }

// The screen: 40 multi-line fields in a grid, a tweened square and the loop
// that steps it.
brisko::tools::VizoPackSource Screen() {
  std::string movie = "movie size 854 480 ms 16\nframe\n";
  movie +=
      "  action asm \"push \\\"m_animationType\\\" 0 \\\"m_startX\\\" 120 \\\"m_endX\\\" 700 \\\"m_startY\\\" 460 "
      "\\\"m_endY\\\" 460 \\\"m_time\\\" 1000000 \\\"m_motionType\\\" 1 9; InitObject; PushStringGetVar "
      "\\\"bar\\\"; push 2 \\\"VeoAnimation\\\"; GetVariable; push \\\"RegisterAnimation\\\"; CallMethod; Pop\"\n";
  for (int i = 0; i < 40; ++i) {
    // Four columns 160 apart and ten rows 40 apart: field 0 is at 107, 4 and field 39 at 587, 364.
    // The fields are 150 by 40, so columns have a gap of 10 and rows touch without overlapping.
    const int x = 107 + 160 * (i % 4), y = 10 * (i / 4) * 4 + 4;
    // Fields 0 to 19 are the Latin character 10 and fill the first five rows. The Japanese
    // character 11 fills the other five.
    movie += "  place depth " + std::to_string(i + 1) + " char " + std::to_string(i < 20 ? 10 : 11) +
             " flags 0x06 matrix 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  movie += "  place depth 50 char 20 flags 0x26 name \"bar\" matrix 1 0 0 1 120 460\n";
  movie += "  place depth 51 char 30 flags 0x02\n";
  movie += "character 2 font name \"Body\"\n";
  movie += std::string("character 10 text bounds 0 0 150 40 font 2 align 0 colour 0xFFFFFFFF height 16 field 0 ") +
           "multiline 1 wordwrap 1 text \"" + kLatin + "\"\n";
  movie += std::string("character 11 text bounds 0 0 150 40 font 2 align 2 colour 0xFFFFFFFF height 16 field 0 ") +
           "multiline 1 wordwrap 1 text \"" + kJapanese + "\"\n";
  // The 20 by 10 bounds repeat the outline given to shape 21 in the pack text below, so the two
  // have to change together.
  movie += "character 20 sprite\nframe\n  place depth 1 char 21 flags 0x02\ncharacter 21 shape bounds 0 0 20 10\n";
  movie += "character 30 sprite\nframe\n  action asm \"push 0 \\\"VeoAnimation\\\"; GetVariable; push "
           "\\\"DoAnimationLoop\\\"; CallMethod; Pop\"\nframe\n  action asm \"push 0 \\\"VeoAnimation\\\"; "
           "GetVariable; push \\\"DoAnimationLoop\\\"; CallMethod; Pop\"\n";
  brisko::tools::VizoPackSource source;
  source.movieText = movie;
  std::string error;
  // The outline is added to the source that already holds the movie text. A failure is printed and
  // the source is still returned.
  if (!brisko::tools::VizoParsePackText("shape 21 fill FFE060FF points 0 0 20 0 20 10 0 10\n", &source, &error))
    std::fprintf(stderr, "bench shapes: %s\n", error.c_str());
  return source;
}

// A minigame HUD as the root movie: a timer, two scores, two meters and a lap
// counter, each a function of the HUD calls that sets a text or a scale.
brisko::tools::VizoPackSource HudScreen() {
  std::string movie = "movie size 854 480 ms 16\nframe\n";
  // Add2 joins the prefix and the index, so Scoreboard_Update with 1 writes the variable "score1"
  // and MegaMeter_SetValue with 0 sets the scale of the clip "meter0". The function names match
  // the MinigameHandlers calls made in BM_MinigameHudFrame. The final Stop holds the root movie on
  // this frame.
  movie +=
      "  action asm \"function Timer_SetValue a; push \\\"timer\\\" \\\"a\\\"; GetVariable; SetVariable; end; "
      "function Scoreboard_Update a b; push \\\"score\\\" \\\"a\\\"; GetVariable; Add2; push \\\"b\\\"; GetVariable; "
      "SetVariable; end; "
      "function MegaMeter_SetValue a b; push \\\"meter\\\" \\\"a\\\"; GetVariable; Add2; push 2 \\\"b\\\"; "
      "GetVariable; SetProperty; end; "
      "function LapCounter_SetValue a; push \\\"lap\\\" \\\"a\\\"; GetVariable; SetVariable; end; Stop\"\n";
  movie += "  place depth 1 char 10 flags 0x02 matrix 1 0 0 1 387 20\n";
  movie += "  place depth 2 char 11 flags 0x02 matrix 1 0 0 1 150 20\n";
  movie += "  place depth 3 char 12 flags 0x02 matrix 1 0 0 1 620 20\n";
  movie += "  place depth 4 char 13 flags 0x02 matrix 1 0 0 1 387 440\n";
  // The instance names must be "meter" and an index, since the script builds them that way. Each
  // meter stands under the score with the same index, at x 150 or 620.
  movie += "  place depth 5 char 20 flags 0x26 name \"meter0\" matrix 1 0 0 1 150 60\n";
  movie += "  place depth 6 char 20 flags 0x26 name \"meter1\" matrix 1 0 0 1 620 60\n";
  movie += "character 2 font name \"Body\"\n";
  // The position in this list picks the character: entry i becomes character 10 + i, so score0 is
  // character 11, placed on the left. Reordering the list would swap what the places above show.
  // The variable binding is how a value set by the script reaches its field.
  const char* const fields[] = {"timer", "score0", "score1", "lap"};
  for (int i = 0; i < 4; ++i)
    movie += "character " + std::to_string(10 + i) +
             " text bounds 0 0 80 24 font 2 align 2 colour 0xFFFFFFFF height 16 field 0 multiline 0 wordwrap 0 "
             "variable \"" + fields[i] + "\"\n";
  movie += "character 20 sprite\nframe\n  place depth 1 char 21 flags 0x02\ncharacter 21 shape bounds 0 0 100 10\n";
  brisko::tools::VizoPackSource source;
  source.movieText = movie;
  std::string error;
  if (!brisko::tools::VizoParsePackText("shape 21 fill FFE060FF points 0 0 100 0 100 10 0 10\n", &source, &error))
    std::fprintf(stderr, "bench HUD shapes: %s\n", error.c_str());
  return source;
}

// The font list points into body and aux, and the manager is given the address of scene. The
// object is therefore made on the heap, kept for the life of the process and not moved, and the
// two vectors must not be resized once the fonts are installed.
struct Bench {
  VornGL::RenderContext* context = nullptr;
  Ren::Scene scene;
  std::vector<uint8_t> body, aux;
  VizoAuxFontList fonts = {};
  FEManager* fe = nullptr;
};

Bench* BringUp() {
  static Bench* up = nullptr;
  // Kept apart from the pointer so that a failed attempt is not repeated: later calls return null
  // at once and do not set up the pools again.
  static bool tried = false;
  if (tried) return up;
  tried = true;
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  // Installed once the pools exist and before the device is created, so that its allocations can
  // go through them.
  VornGLInternal::SetMallocHooks(GraphicsAlloc, nullptr);
  VornGLInternal::SetFreeHook(GraphicsFree);
  OSHostSetClock(OSHostClock::Virtual);
  auto* b = new Bench;
  auto* device = new VornGL::Device();
  device->Init();
  b->context = device->NewRenderContext();
  b->context->SetSize(640, 480);
  // With the sync on, a frame could wait for the display and the wait would be measured as
  // drawing.
  b->context->SetSyncToVBL(false);
  b->context->SetFifoSize(0x100000);
  VornGL::RenderContext::SetVolatileBufferSize(0x40000);
  b->context->SetupFrameBuffers();
  GXHostSetRasterThreads(1);
  Ren::SceneOptions o;
  o.mType = Ren::SceneOptions::TYPE_SCREEN_SPACE;
  o.mNear = 1.0f;
  o.mFar = 10.0f;
  o.mNumLayers = 3;
  // The scene has to be initialised on the context before the manager receives it.
  b->scene.Initialize(b->context, o);
  FEManager::Init(&b->scene);
  b->fe = FEManager::GetInstance();
  if (b->fe == nullptr) return nullptr;
  // The manager found no fonts on a disc: the bench's own take their place.
  VizoZFShutdown();
  // Entries left from the manager's start-up would otherwise stand beside the bench's own table,
  // which is parsed below.
  VizoZFClearFontTable();
  // The text has 42 characters, which leaves ample room in the 128 that the conversion is limited
  // to.
  char16_t japanese[128];
  FEManager::ConvertUTF8TOUCS2(japanese, kJapanese, 128);
  b->body = febench::Font(febench::Codes({japanese}));
  b->aux = febench::Font(u"ABCDEFGHIJKLMNO");
  // Images and names are parallel arrays: index 0 is the body font and index 1 the auxiliary one.
  b->fonts.count = 2;
  b->fonts.images[0] = b->body.data();
  b->fonts.images[1] = b->aux.data();
  b->fonts.names[0] = const_cast<char*>("body");
  b->fonts.names[1] = const_cast<char*>("auxgraph");
  // The size leaves out the literal's closing zero. The table is parsed before VizoZFInit is given
  // the font list.
  VizoZFParseFontTable(febench::kFontTable, sizeof febench::kFontTable - 1);
  if (!VizoZFInit(&b->fonts, 4096)) return nullptr;
  // Set only after the last step that can fail, so callers see either null or a complete Bench.
  up = b;
  return up;
}

// Shows screen number id at level 0 in place of the one before, unless it is
// the one shown.
bool Show(int id, const brisko::tools::VizoPackSource& screen) {
  // The id stands for the content, so each screen needs its own: 0 is the text screen and 1 the
  // HUD. The library may call a benchmark function several times while it settles the iteration
  // count, and the check below spares those calls the packing and attaching.
  static int shown = -1;
  if (id == shown) return true;
  // Cleared before the work, so a failure forgets the old screen too. If 0 was shown and 1 fails,
  // asking for 0 again rebuilds it and does not assume it is still in place.
  shown = -1;
  std::string error;
  const std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(screen, "screen", {}, &error);
  if (archive.empty()) {
    std::fprintf(stderr, "bench screen: %s\n", error.c_str());
    return false;
  }
  // The movie gets a pool block of its own because the archive vector ends with this call.
  auto* copy = static_cast<uint8_t*>(MemMgr::Alloc(static_cast<unsigned long>(archive.size()), MemMgr::CHAR_POOL,
                                                   MemMgr::ALLOC_BOTTOM, 32, 0, "bench screen"));
  std::memcpy(copy, archive.data(), archive.size());
  uint8_t *movie = nullptr, *constants = nullptr;
  uint32_t movieSize = 0, constantsSize = 0;
  VizoAuxLayerInfo* level = VizoAuxVornGLHALX_ResolveData(copy, static_cast<uint32_t>(archive.size()), "screen",
                                                          &movie, &movieSize, &constants, &constantsSize);
  // The null test comes first, so nothing is attached when the archive could not be resolved.
  if (level == nullptr || VizoTestAttachAtLevel0(movie, movieSize, constants, constantsSize, level, "screen") == nullptr)
    return false;
  shown = id;
  return true;
}

using Clock = std::chrono::steady_clock;

// Adds to the two sums, or runs unrecorded where a pointer is null. The draw span includes
// EndFrame and the wait for the rasteriser, so unfinished drawing is not charged to the next
// update.
void Frame(Bench& b, double* update, double* draw) {
  const auto t0 = Clock::now();
  b.context->BeginFrame();
  b.fe->Update(16);
  const auto t1 = Clock::now();
  b.scene.Draw(0, true, false, -1, -1, false);
  b.context->EndFrame();
  GXDrawDone();
  const auto t2 = Clock::now();
  if (update != nullptr) *update += std::chrono::duration<double, std::nano>(t1 - t0).count();
  if (draw != nullptr) *draw += std::chrono::duration<double, std::nano>(t2 - t1).count();
}

void BM_FrontEndFrameFortyTexts(benchmark::State& state) {
  Bench* b = BringUp();
  if (b == nullptr || !Show(0, Screen())) {
    state.SkipWithError("the screen could not be shown");
    return;
  }
  for (int i = 0; i < 4; ++i) Frame(*b, nullptr, nullptr);  // the texts laid out, the tween under way
  double update = 0, draw = 0;
  for (auto _ : state) Frame(*b, &update, &draw);
  const double n = double(state.iterations());
  state.counters["update_us"] = update / n / 1e3;
  state.counters["draw_us"] = draw / n / 1e3;
  // Update and draw share a time point, so their sum is the whole frame with nothing counted
  // twice.
  state.counters["frame_share"] = (update + draw) / n / kFrameNs;
}
BENCHMARK(BM_FrontEndFrameFortyTexts)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One minigame frame's HUD work: the calls a game makes every frame (the
// timer, two scores, two meters, the lap counter) formatted and delivered to
// the HUD movie, then the UI frame. "hud_us" is the calls alone; the goal of
// the whole is under 1 ms ("frame_share" under 0.06).
void BM_MinigameHudFrame(benchmark::State& state) {
  Bench* b = BringUp();
  if (b == nullptr || !Show(1, HudScreen())) {
    state.SkipWithError("the HUD could not be shown");
    return;
  }
  double hud = 0, update = 0, draw = 0;
  int frame = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ++frame;
    // Counts 60 frames to the second and 3600 to the minute: frame 3725 gives 1 minute and 2
    // seconds. The value changes only once in 60 frames.
    MinigameHandlers::Timer_SetValue(0, frame / 3600 % 60, frame / 60 % 60);
    // The scores change from frame to frame and wrap at different points: frame 100 gives 0 and
    // 23.
    MinigameHandlers::Scoreboard_Update(0, frame % 100);
    MinigameHandlers::Scoreboard_Update(1, frame % 77);
    MinigameHandlers::MegaMeter_SetValue(0, frame % 100);
    // Runs against the first meter, so the two add up to 100: frame 30 gives 30 and 70.
    MinigameHandlers::MegaMeter_SetValue(1, 100 - frame % 100);
    // The same text each frame, so this call measures delivering a value that has not changed.
    MinigameHandlers::LapCounter_SetValue(0, u"Lap 2/3");
    // Taken before Frame starts its own clock, so the three sums do not overlap and can be added
    // for frame_share.
    hud += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    Frame(*b, &update, &draw);
  }
  const double n = double(state.iterations());
  state.counters["hud_us"] = hud / n / 1e3;
  state.counters["update_us"] = update / n / 1e3;
  state.counters["draw_us"] = draw / n / 1e3;
  state.counters["frame_share"] = (hud + update + draw) / n / kFrameNs;
}
BENCHMARK(BM_MinigameHudFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
