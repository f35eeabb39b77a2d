// The test panel's sources, packed by the movie archive packer, and a player
// brought up over the graphics library with the platform side filling its
// host table; movies are shown from archives held in memory.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "tests/graphics/methods/render_fixture.h"
#include "tests/support/vizo_show.h"
#include "tools/vizo/pack.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoHost.h"

namespace paneltest {

inline std::string SourceText(const std::string& relative) {
  std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline brisko::tools::VizoPackSource PanelSource() {
  brisko::tools::VizoPackSource source;
  source.movieText = SourceText("tests/disc/fe/test/panel.txt");
  std::string error;
  EXPECT_TRUE(brisko::tools::VizoParsePackText(SourceText("tests/disc/fe/test/panel_shapes.txt"), &source, &error))
      << error;
  return source;
}

inline std::vector<uint8_t> PanelArchive(const brisko::tools::VizoPackOptions& options = {}) {
  std::string error;
  std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(PanelSource(), "panel", options, &error);
  EXPECT_FALSE(archive.empty()) << error;
  return archive;
}

// Archive memory as the layer's allocator gives it: the UI pool, in the banks.
inline void* BankAlloc(size_t size, const char*) {
  return MemMgr::Alloc(static_cast<unsigned long>(size == 0 ? 1 : size), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32,
                       0, "test archive");
}
inline void BankFree(void* block) { MemMgr::Free(block); }

class PanelDrawTest : public gfxtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    VizoSetupDefaultMemoryFuncs();
    ASSERT_TRUE(VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000));
    ASSERT_TRUE(VizoInitialize(nullptr, false));
    VizoAuxVornGLHALX_SetupCallbacks();
    VizoSetupDefaultMemoryFuncs();  // the player's pools stay the allocator
    VizoAuxVornGLHALX_SetAllocatorPair(BankAlloc, BankFree);
    // The layer's managed view: screen space, the content 5 units in front.
    viewport_->SetOrthographicScreenSpace(1.0f, 10.0f);
    viewport_->SetViewMatrix(MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}});
    viewport_->ClearViewPort(VornGL::CLEAR_COLOUR);
    viewport_->ClearViewPort(VornGL::CLEAR_DEPTH);
    ASSERT_TRUE(VizoAuxVornGLHALX_Initialize(viewport_, context_, "", nullptr, nullptr));
  }
  void TearDown() override {
    VizoShutdown(0);
    VizoAuxVornGLHALX_Shutdown();
    VizoAllocatorShutdown();
    for (void* a : archives_) BankFree(a);
    archives_.clear();
    ReleaseDrawingResources();
    RenderTest::TearDown();
  }
  // What a test made for the player to draw with (fonts), released once the
  // player is down and while the processor and the pools are still there.
  virtual void ReleaseDrawingResources() {}
  // The archive's level, resolved as a finished load resolves it.
  VizoAuxLayerInfo* Resolve(const std::vector<uint8_t>& archive, const char* base, uint8_t** movie = nullptr,
                            uint32_t* movieSize = nullptr, uint8_t** constants = nullptr,
                            uint32_t* constantsSize = nullptr) {
    auto* copy = static_cast<uint8_t*>(BankAlloc(archive.size(), "archive"));
    std::memcpy(copy, archive.data(), archive.size());
    archives_.push_back(copy);
    uint8_t *m = nullptr, *c = nullptr;
    uint32_t ms = 0, cs = 0;
    VizoAuxLayerInfo* level =
        VizoAuxVornGLHALX_ResolveData(copy, static_cast<uint32_t>(archive.size()), base, &m, &ms, &c, &cs);
    if (movie != nullptr) *movie = m, *movieSize = ms, *constants = c, *constantsSize = cs;
    return level;
  }
  // The panel at level 0, its pieces through the platform side's slots.
  VizoCIH* Show(const std::vector<uint8_t>& archive) {
    uint8_t *movie = nullptr, *constants = nullptr;
    uint32_t movieSize = 0, constantsSize = 0;
    VizoAuxLayerInfo* level = Resolve(archive, "panel", &movie, &movieSize, &constants, &constantsSize);
    if (level == nullptr || movie == nullptr) return nullptr;
    return VizoTestAttachAtLevel0(movie, movieSize, constants, constantsSize, level, "panel");
  }
  // The picture against tests/ui/frontend/golden/NAME.png (BRISKO_UPDATE_GOLDEN=1
  // rewrites it; look at it before keeping it).
  void CheckPanelGolden(const std::string& name) {
    const std::vector<uint8_t> pic = Shot();
    const std::string path = std::string(BRISKO_SOURCE_DIR) + "/tests/ui/frontend/golden/" + name + ".png";
    const char* update = std::getenv("BRISKO_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(VIHostWritePng(path, pic.data(), gfxtest::kShotW, gfxtest::kShotH));
      return;
    }
    std::vector<uint8_t> want;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(VIHostReadPng(path, &want, &w, &h)) << path;
    ASSERT_EQ(w, uint32_t(gfxtest::kShotW));
    ASSERT_EQ(h, uint32_t(gfxtest::kShotH));
    EXPECT_TRUE(pic == want) << name;
  }
  std::vector<void*> archives_;
};

}  // namespace paneltest
