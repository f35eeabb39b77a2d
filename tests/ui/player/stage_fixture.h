// The player started through its entry points over assembled movies, with a
// recording host: traces, draws of rendering units and strings (with the
// matrix and colour transform in force), and sounds.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/vizo_show.h"
#include "tests/ui/player/player_fixture.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNativeHash.h"

// One recorded draw. The matrix and colour transform are copies, so a later set call leaves
// earlier records as they were.
struct StageDraw {
  int unit;  // the shape's character id; -1 for a string
  int operation, level;
  VizoMatrix matrix;
  VizoCXForm cx;
};

// The host callbacks are static and have no this, so they reach the running test through
// Current(). SetMatrix and SetCX keep only the latest state; DrawUnit and DrawString copy it into
// each record, which ties a draw to the settings in force at that moment.
class StageTest : public ::testing::Test {
 protected:
  static StageTest*& Current() {
    static StageTest* current = nullptr;
    return current;
  }
  // Logs one entry per print, without the trace prefix (11 characters) and the trailing newlines:
  // "VizoTrace: 3\n" becomes "3". An empty trace still adds an empty entry. Text beyond 511
  // characters is cut by vsnprintf.
  static void Print(const char* format, ...) {
    char line[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    std::string s = line;
    if (s.rfind("VizoTrace: ", 0) == 0) s = s.substr(11);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    Current()->log.push_back(s);
  }
  // The handle is the character id itself cast to a pointer, so nothing is allocated and it must
  // not be dereferenced. DrawUnit casts it back: character 2 is recorded as unit 2.
  static void* LoadUnit(void*, int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
  static void SetMatrix(const VizoMatrix* m) { Current()->matrix = *m; }
  static void SetCX(const VizoCXForm* cx) { Current()->cx = *cx; }
  static void DrawUnit(void* unit, int operation, int level) {
    StageTest* t = Current();
    t->draws.push_back({static_cast<int>(reinterpret_cast<intptr_t>(unit)), operation, level, t->matrix, t->cx});
  }
  static void DrawString(void*, int operation, int level) {
    StageTest* t = Current();
    t->draws.push_back({-1, operation, level, t->matrix, t->cx});
  }
  static void FreeImage(void* image) { gVizoFuncs.pFree(image); }

  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    VizoSetupDefaultMemoryFuncs();
    // Saved after the defaults are in and before the recording callbacks, so TearDown puts back a
    // table without them.
    saved = gVizoFuncs;
    Current() = this;
    gVizoFuncs.pPrint = Print;
    gVizoFuncs.pFreeMovie = FreeImage;
    gVizoFuncs.pLoadRenderingUnit = LoadUnit;
    gVizoFuncs.pSetVertexMatrix = SetMatrix;
    gVizoFuncs.pSetColourTransform = SetCX;
    gVizoFuncs.pDrawRenderingUnit = DrawUnit;
    gVizoFuncs.pDrawString = DrawString;
    ASSERT_TRUE(VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000));
    ASSERT_TRUE(VizoInitialize(nullptr, false));
    VizoSetSwfVersion(7);
  }
  void TearDown() override {
    // The counts below are read between the two shut-downs: the values must be gone by then, while
    // the pools are still there to be asked.
    VizoShutdown(0);
    EXPECT_EQ(VizoValueGC_PoolManager::GetFirstVizoValue(), nullptr) << "a collected value outlived shut-down";
    EXPECT_EQ(gpGCPoolManager->LiveCount(), 0);
    EXPECT_EQ(gpNonGCPoolManager->LiveCount(), 0) << "a small block was not given back";
    VizoAllocatorShutdown();
    VizoSetSwfVersion(0);
    gVizoFuncs = saved;
    // Cleared last, because Print and the draw callbacks dereference Current() and the player may
    // still call them while it shuts down.
    Current() = nullptr;
  }

  static uint8_t* Bank(const std::vector<uint8_t>& v) { return VizoTestCopyToPlayer(v); }
  // Assembles the movie text, resolves and links it and shows it at level 0.
  bool Show(const std::string& text) {
    std::string error;
    // On failure level stays null and Child would dereference it, so tests wrap Show in
    // ASSERT_TRUE.
    level = VizoTestShowText(text, "movie", &error);
    if (level == nullptr) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }
  // The child of a clip (level 0 without one) by instance name, or null.
  VizoCIH* Child(const char* name, VizoCIH* parent = nullptr) {
    VizoCIH* p = parent != nullptr ? parent : level;
    const VornStringC n(name);
    VizoValue* v = p->GetNativeHashVirtual()->Lookup(&n);
    // The kind is checked before the cast, so a name bound to a value that is not a clip gives
    // null too.
    return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr;
  }
  // One update of one frame length; what it traced.
  std::vector<std::string> Update(uint32_t ms = 30) {
    // Cleared first, so the result holds this update's traces alone; the returned copy survives
    // the next call.
    log.clear();
    VizoUpdate(ms, 0xFFFFFFFFu);
    return log;
  }
  std::vector<StageDraw> Render() {
    // Only the draws are cleared. The matrix and transform carry over, so a draw made before any
    // set call would record the previous rendering's values.
    draws.clear();
    VizoRender(0xFFFFFFFFu);
    return draws;
  }
  // "unit op level" per draw.
  static std::vector<std::string> Brief(const std::vector<StageDraw>& d) {
    // Unit 2 with operation 0 at level 1 reads "2 0 1"; a string in its place reads "text 0 1".
    std::vector<std::string> out;
    for (const StageDraw& s : d)
      out.push_back((s.unit < 0 ? std::string("text") : std::to_string(s.unit)) + " " + std::to_string(s.operation) +
                    " " + std::to_string(s.level));
    return out;
  }

  using Log = std::vector<std::string>;
  Log log;
  std::vector<StageDraw> draws;
  VizoMatrix matrix = {1, 0, 0, 1, 0, 0};
  VizoCXForm cx = VizoCXForm::Unit();
  VizoCIH* level = nullptr;
  VizoUserFunctions saved;
};
