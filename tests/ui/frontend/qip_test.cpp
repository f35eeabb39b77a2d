// The integration layer over the graphics library: start-up checks and the
// managed view, the load-wait loop the render verbs drive, localised movie
// text, the sound history, clearing, and registration against the layer's
// life.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/systask.h"
#include "tests/graphics/methods/render_fixture.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qip.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoHost.h"

namespace {

void* Alloc(size_t size, const char*) {
  return MemMgr::Alloc(static_cast<unsigned long>(size == 0 ? 1 : size), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32,
                       0, "qip test");
}
void Free(void* block) { MemMgr::Free(block); }
void FreeWithSize(void* block, unsigned) { MemMgr::Free(block); }
void* FontAlloc(size_t size, const char* label, int) { return Alloc(size, label); }

int gBusy = 0;
int gTasks = 0;
int gResumes = 0;
int gStartAtStep = 0;  // the busy-update step that sends "StartVIZORender"; 0 never
void Busy() {
  ++gBusy;
  if (gBusy == gStartAtStep) Qip::FSCommandHookup("StartVIZORender", "");
}
int Task(int, int) {
  ++gTasks;
  return 0;
}
void Resume() { ++gResumes; }

const char16_t* Localized(const char* id) {
  if (std::strcmp(id, "TITLE") == 0) return u"Caf\u00e9";
  return nullptr;
}

class QipTest : public gfxtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    viewport_->EndView();
    gBusy = gTasks = gResumes = gStartAtStep = 0;
    info_.viewport = viewport_;
    info_.renderContext = context_;
    info_.filePrefix = "data/fe/";
    info_.localizedString = Localized;
    info_.allocate = Alloc;
    info_.free = Free;
    info_.freeWithSize = FreeWithSize;
    info_.fontAllocate = FontAlloc;
    info_.fontFree = Free;
    info_.busyUpdate = Busy;
    info_.resumeRender = Resume;
    info_.viewportWidth = gfxtest::kShotW;
    info_.viewportHeight = gfxtest::kShotH;
  }
  void TearDown() override {
    SYNCTASK_del(Task);
    if (Qip::IsInitialized()) Qip::Shutdown();
    RenderTest::TearDown();
  }
  Qip::InitInfo info_;
};

TEST_F(QipTest, StartUpNeedsItsHooksAndHappensOnce) {
  Qip::InitInfo missing = info_;
  missing.freeWithSize = nullptr;
  EXPECT_FALSE(Qip::Initialize(missing));
  EXPECT_FALSE(Qip::IsInitialized());
  // A handler is refused until the layer is up.
  EXPECT_FALSE(Qip::RegisterFSHandler("PanelPress", nullptr, 0));
  ASSERT_TRUE(Qip::Initialize(info_));
  EXPECT_TRUE(Qip::IsInitialized());
  EXPECT_FALSE(Qip::Initialize(info_));
  EXPECT_TRUE(Qip::Shutdown());
  EXPECT_FALSE(Qip::Shutdown());
  ASSERT_TRUE(Qip::Initialize(info_));  // and again after a shutdown
}

TEST_F(QipTest, TheManagedViewIsScreenSpaceWithTheContentFiveUnitsAhead) {
  Qip::InitInfo defaults = info_;
  defaults.viewportWidth = 640.0f;
  defaults.viewportHeight = 480.0f;
  ASSERT_TRUE(Qip::Initialize(defaults));
  float x = -1, y = -1, w = 0, h = 0, n = -1, f = -1;
  viewport_->GetShape(x, y, w, h, n, f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(w, 640.0f);
  EXPECT_EQ(h, 480.0f);
  EXPECT_EQ(n, 0.0f);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(viewport_->GetViewMatrix().m[3][2], -5.0f);
  EXPECT_EQ(viewport_->GetBackgroundColour().value, 0u);
}

TEST_F(QipTest, TheRenderVerbsDriveTheLoadWaitLoop) {
  struct Case {
    const char* name;
    bool stop;             // "StopVIZORender" before the frame
    bool startBefore;      // "StartVIZORender" before the frame
    int startAtStep;       // sent from inside the loop at this step
    int steps, resumes;    // loop steps run, resume steps
  };
  const Case cases[] = {
      {"nothing asked", false, false, 0, 0, 0},
      {"stopped, started at step 3", true, false, 3, 4, 1},
      {"started during an ordinary update", false, true, 0, 2, 1},
      {"stopped and never started", true, false, 0, 1000, 0},
  };
  ASSERT_TRUE(Qip::Initialize(info_));
  SYNCTASK_add(Task, -1, 0);
  for (const Case& c : cases) {
    gBusy = gTasks = gResumes = 0;
    gStartAtStep = c.startAtStep;
    if (c.stop) Qip::FSCommandHookup("StopVIZORender", "");
    if (c.startBefore) Qip::FSCommandHookup("StartVIZORender", "");
    const uint64_t before = Qip::GetUpdateCount();
    Qip::Update(16);
    EXPECT_EQ(gBusy, c.steps) << c.name;
    EXPECT_EQ(gTasks, c.steps) << c.name;
    EXPECT_EQ(gResumes, c.resumes) << c.name;
    EXPECT_EQ(Qip::GetUpdateCount() - before, 1u) << c.name;
    // The next frame is an ordinary one.
    gBusy = gResumes = 0;
    Qip::Update(16);
    EXPECT_EQ(gBusy, 0) << c.name;
    EXPECT_EQ(gResumes, 0) << c.name;
  }
}

TEST_F(QipTest, MovieTextIsAStringIdALiteralOrPlainText) {
  ASSERT_TRUE(Qip::Initialize(info_));
  struct Case {
    const char* text;
    const char* utf8;          // what the renderer reads afterwards
    const char16_t* units;     // the 16-bit text handed on
  };
  const Case cases[] = {
      {"$TITLE", "Caf\xc3\xa9", u"Caf\u00e9"},
      {"$$5", "$5", u"$5"},
      {"5", "5", u"5"},
      {"$$\xe9", "$\xe9", u"$\u00e9"},  // the literal's bytes are taken as they are
      {"Caf\xc3\xa9", "Caf\xc3\xa9", u"Caf\u00e9"},
      {"$NOSUCH", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    VizoAllocateStringParameters p{};
    p.text = c.text;
    void* string = gVizoFuncs.pAllocateString(&p);
    EXPECT_EQ(string != nullptr, c.utf8 != nullptr) << c.text << ": dynamic text lays out what has text";
    if (string != nullptr) gVizoFuncs.pFreeString(string, 0);
    if (c.utf8 == nullptr) {
      EXPECT_EQ(p.text, nullptr) << c.text;
      EXPECT_EQ(p.text16, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(p.text, nullptr) << c.text;
    EXPECT_STREQ(p.text, c.utf8) << c.text;
    ASSERT_NE(p.text16, nullptr) << c.text;
    EXPECT_EQ(std::u16string(p.text16), std::u16string(c.units)) << c.text;
  }
}

// A string laid out before any fonts are installed makes the renderer's text
// buffer; shutting the layer down frees it (left behind, fonts installed after
// a restart freed it again, once its memory had been handed out anew).
TEST_F(QipTest, AStringLaidOutWithoutFontsLeavesNothingBehindTheLayer) {
  const int freeBefore = MEM_freebytes(MemMgr::PoolClass(MemMgr::CHAR_POOL));
  ASSERT_TRUE(Qip::Initialize(info_));
  VizoAllocateStringParameters p{};
  p.text = "Caf\xc3\xa9";
  void* string = gVizoFuncs.pAllocateString(&p);
  ASSERT_NE(string, nullptr);
  gVizoFuncs.pFreeString(string, 0);
  ASSERT_TRUE(Qip::Shutdown());
  EXPECT_EQ(MEM_freebytes(MemMgr::PoolClass(MemMgr::CHAR_POOL)), freeBefore);
}

TEST_F(QipTest, TheSoundHistoryKeepsTheLastThreeNewestFirst) {
  ASSERT_TRUE(Qip::Initialize(info_));
  for (const Qip::SoundInfo& s : Qip::gSoundInfo) {
    EXPECT_EQ(s.handle, -1);
    EXPECT_EQ(s.index, -1);
  }
  VizoAuxSoundEntry entries[4]{};
  const uint8_t indices[4] = {4, 7, 9, 12};
  for (int i = 0; i < 4; ++i) {
    entries[i].soundIndex[3] = indices[i];
    Qip::StartSound(&entries[i], nullptr);
  }
  EXPECT_EQ(Qip::gSoundInfo[0].index, 12);
  EXPECT_EQ(Qip::gSoundInfo[1].index, 9);
  EXPECT_EQ(Qip::gSoundInfo[2].index, 7);
  // No bank is loaded, so the handles are the engine's refusal.
  EXPECT_LT(Qip::gSoundInfo[0].handle, 0);
  // A fresh start empties the history.
  Qip::Shutdown();
  ASSERT_TRUE(Qip::Initialize(info_));
  EXPECT_EQ(Qip::gSoundInfo[0].index, -1);
}

TEST_F(QipTest, RenderClearsAsItsFlagSays) {
  ASSERT_TRUE(Qip::Initialize(info_));
  struct Case {
    bool clear;
    uint32_t rgb;  // the viewport was filled with 0x203040 before
  };
  for (const Case& c : {Case{false, 0x203040u}, Case{true, 0x000000u}}) {
    viewport_->SetBackgroundColour(VornGL::Colour(0x203040FFu));
    viewport_->BeginView();
    viewport_->ClearViewPort(VornGL::CLEAR_COLOUR);
    viewport_->EndView();
    viewport_->SetBackgroundColour(VornGL::Colour(0u));
    Qip::Render(c.clear);
    const std::vector<uint8_t> shot = Shot();
    EXPECT_EQ(PixelRGB(shot, 0, 0), c.rgb) << c.clear;
    EXPECT_EQ(PixelRGB(shot, gfxtest::kShotW - 1, gfxtest::kShotH - 1), c.rgb) << c.clear;
    EXPECT_FALSE(viewport_->IsOpen());
  }
}

// The layer's own verbs live while it does; a game verb goes with the broker.
struct Counter : Qip::FSCommandHandler5 {
  void DoJobFS(int32_t, const Qip::CmdDecomposer&) override { ++calls; }
  int calls = 0;
};

TEST_F(QipTest, HandlersLiveWithTheLayer) {
  ASSERT_TRUE(Qip::Initialize(info_));
  Counter counter;
  ASSERT_TRUE(Qip::RegisterFSHandler("PanelPress", &counter, 1));
  Qip::FSCommandHookup("PanelPress?button=1", "");
  EXPECT_EQ(counter.calls, 1);
  Qip::Shutdown();
  EXPECT_FALSE(Qip::RegisterFSHandler("PanelPress", &counter, 1));
  ASSERT_TRUE(Qip::Initialize(info_));
  Qip::FSCommandHookup("PanelPress", "");
  EXPECT_EQ(counter.calls, 1);
  // A frame before start-up and after shutdown is counted and runs nothing.
  Qip::Shutdown();
  const uint64_t before = Qip::GetUpdateCount();
  Qip::FSCommandHookup("StopVIZORender", "");
  Qip::Update(16);
  EXPECT_EQ(Qip::GetUpdateCount() - before, 1u);
  EXPECT_EQ(gBusy, 0);
}

}  // namespace
