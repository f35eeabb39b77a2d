// From input script to gesture callback: the pad layer's records become the
// recogniser's input through the controllers.
#include <gtest/gtest.h>

#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zemba.h"
#include "input/gestures/zembahistory.h"
#include "input/pad.h"
#include "input/zembafeed.h"
#include "tests/sdk/host_input/input_test_support.h"
#include "tools/gesture/hostplatform.h"

namespace {

using namespace Vorn::Zemba;

class ZembaFeed : public inputtest::InputTest {
 protected:
  // The pad layer comes up first, then the recogniser, then the controllers that carry records
  // from one to the other; TearDown goes the opposite way.
  void SetUp() override {
    InputTest::SetUp();
    PAD_hostreset();
    PADInit();
    PAD_init();
    Initialize(&platform_);
    Controller::Create(CONTROL_TYPE_WORLD);
  }
  void TearDown() override {
    Controller::Destroy();
    Shutdown();
    PAD_hostreset();
    InputTest::TearDown();
  }
  // One game frame: a retrace, then the controllers' update.
  static void Frame() {
    NextRetrace();
    // The controllers' update polls the pad layer itself, so no PAD_update is needed here.
    Controller::Update(16);
  }
  static const ZembaOutput* Newest() { return ZembaHistory::Peek()->GetHistoryOutput(0, 0); }

  HostZembaPlatform platform_;
};

TEST_F(ZembaFeed, PluggingANunchukBringsItsStickAccelerometerAndButtons) {
  Script(
      "0 0 dev=core btn=A+C acc=1,2,3\n"
      "2 0 dev=nunchuk stick=40,-20 nacc=4,5,6\n");
  Frame();
  Frame();
  ASSERT_EQ(PAD_getdataptr(0)->type, WIIPAD_KIND_CORE);
  const ZembaOutput* r = Newest();
  ASSERT_NE(r, nullptr);
  // With no Nunchuk in, the stick reads 128 and its accelerometer 0.
  EXPECT_EQ(r->nunchuk.stickX, 128.0f);
  EXPECT_EQ(r->nunchuk.acc.raw.z, 0.0f);
  EXPECT_EQ(r->buttons[BUTTON_A], 1);
  EXPECT_EQ(r->buttons[BUTTON_C], 0);  // no Nunchuk, no C
  EXPECT_EQ(r->remote.acc.raw.y, 2.0f);
  for (int i = 0; i < 4; ++i) Frame();
  ASSERT_EQ(PAD_getdataptr(0)->type, WIIPAD_KIND_FREESTYLE);
  r = Newest();
  EXPECT_EQ(r->nunchuk.stickX, 40.0f);
  EXPECT_EQ(r->nunchuk.stickY, -20.0f);
  EXPECT_EQ(r->nunchuk.acc.raw.x, 4.0f);
  // The script's second line names no buttons, so A and C are still held from the first; C counts
  // as soon as a Nunchuk is there.
  EXPECT_EQ(r->buttons[BUTTON_C], 1);
}

TEST_F(ZembaFeed, APointedRemoteGivesTwoPointsAndAGameControllerNothing) {
  Script("0 0 dev=core point=0.5,0.5\n0 gc1 dev=gc\n");
  Frame();
  Frame();
  EXPECT_EQ(Newest()->remote.pointerState, POINTER_TWO_POINTS);
  Input in;
  // A GameCube record is refused, so nothing is entered in the history of channel 1.
  EXPECT_FALSE(FillZembaInput(*PAD_getdataptr(1), in));
  EXPECT_EQ(ZembaHistory::Peek()->GetCount(1), 0);
}

int gStrikes = 0;
// Counts a call if it carries a record of channel 0.
void Strike(const ZembaOutput* out, void*) { gStrikes += out != nullptr && out->channel == 0; }

TEST_F(ZembaFeed, AScriptedSwingReachesTheStrikeCallback) {
  ASSERT_TRUE(LoadFromFiles(BRISKO_TEST_DISC_DIR "/data/zemba/zemba.gsm"));
  gStrikes = 0;
  CallbackManager::GetInstance()->RegisterCallback("TB_RegularStrike", &Strike, nullptr);
  Script("0 0 dev=core\n30 0 trace=swing\n");
  for (int i = 0; i < 100; ++i) Frame();
  // The swing starts at step 30, leaving about 70 frames for it to be recognised. Exactly one
  // strike is expected: a single swing must not fire the callback twice.
  EXPECT_EQ(gStrikes, 1);
}

}  // namespace
