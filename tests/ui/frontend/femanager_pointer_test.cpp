// The movies' pointer variables: "_xmouse" and "_ymouse" answer each remote's
// pointer in movie coordinates through the UI view's matrix, "_rotation" its
// roll in whole degrees, for a remote aimed by the host input script.
#include <gtest/gtest.h>

#include <string>

#include "input/controller.h"
#include "input/gestures/zemba.h"
#include "input/pad.h"
#include "sdk/host/input/hostinput.h"
#include "sdk/host/input/inputscript.h"
#include "sdk/pad/pad.h"
#include "sdk/wpad/wpad.h"
#include "tests/ui/frontend/femanager_fixture.h"
#include "tools/gesture/hostplatform.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoValue.h"

namespace {

class FEPointerTest : public fetest::FEManagerTest {
 protected:
  void SetUp() override {
    FEManagerTest::SetUp();
    HostInputReset();
    WPADHostReset();
    PADHostReset();
    PAD_hostreset();
    PADInit();
    PAD_init();
    Vorn::Zemba::Initialize(&platform_);
    Controller::Create(CONTROL_TYPE_WORLD);
  }
  void TearDown() override {
    Controller::Destroy();
    Vorn::Zemba::Shutdown();
    HostInputSetSource(nullptr);
    PAD_hostreset();
    HostInputReset();
    WPADHostReset();
    PADHostReset();
    FEManagerTest::TearDown();
  }
  void Aim(const std::string& script) {
    int line = 0;
    std::string error;
    ASSERT_TRUE(script_.Parse(script, &line, &error)) << error;
    HostInputSetSource(&script_);
    for (int f = 0; f < 50; ++f) {
      OSHostAdvanceRetrace();
      Controller::Update(16);
    }
  }
  // The four integers of an answer, as "a b c d".
  static std::string Four(VizoValue* v) {
    if (v == nullptr || v->GetKind() != VizoValue::kArray) return "(no array)";
    std::string out;
    for (int i = 0; i < 4; ++i) {
      VizoValue* e = static_cast<VizoArray*>(v)->GetAt(i);
      out += (i > 0 ? " " : "") + std::to_string(e != nullptr ? e->toInteger() : -999);
    }
    return out;
  }

  HostInputScript script_;
  HostZembaPlatform platform_;
};

// A remote aimed at the middle of the picture points at (427.15, 240.15) of the
// 854 x 480 design frame (the screen conversion's 0.15 offsets; the two sensor
// points lie symmetric about the middle). With the view V the translation
// (-107, -16, -5) (a 4:3 screen showing the frame's middle columns) the answer's
// matrix M has M00 = M11 = M22 = 1, M30 = 0, M31 = 16: x = 427.15 -> 427,
// y = 240.15 + 16 = 256.15 -> 256. With the wide screen's squeeze V00 = 0.75
// and the same translation: x = 427.15 / 0.75 = 569.53 -> 569 (truncated, not
// rounded to 570). Remotes 1 to 3 have no pointer record: (-1, -1) through M is
// x = -1, y = -1 + 16 = 15.
TEST_F(FEPointerTest, PointerVariablesAreMovieCoordinatesThroughTheViewMatrix) {
  Aim("0 0 dev=core point=0.5,0.5\n");
  VornGL::ViewPort* view = scene_.GetViewPort(0);
  ASSERT_NE(view, nullptr);
  view->SetViewMatrix(MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-107, -16, -5, 1}}});
  EXPECT_EQ(Four(FEManager::GetExternVariable("_xmouse")), "427 -1 -1 -1");
  EXPECT_EQ(Four(FEManager::GetExternVariable("_ymouse")), "256 15 15 15");
  view->SetViewMatrix(MATRIX4{{{0.75f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-107, -16, -5, 1}}});
  EXPECT_EQ(Four(FEManager::GetExternVariable("_xmouse")), "569 -1 -1 -1");
  EXPECT_EQ(Four(FEManager::GetExternVariable("_ymouse")), "256 15 15 15");
  EXPECT_EQ(Four(FEManager::GetExternVariable("_rotation")), "0 0 0 0");
}

// A roll of 0.5 rad: 0.5 x 57.2957763671875 x -1 = -28.65, truncated to -28.
TEST_F(FEPointerTest, RotationIsTheRollInWholeDegreesTurnedAround) {
  Aim("0 0 dev=core point=0.5,0.5,2,0.5\n");
  EXPECT_EQ(Four(FEManager::GetExternVariable("_rotation")), "-28 0 0 0");
}

}  // namespace
