// The home button menu driver: the ban icon's timing on the virtual clock, the
// pointer's smoothing, the remote's records as the menu reads them, and the
// menu opened from the test disc's files.
#include "platform/requirements/TRCWiiHomeButton.h"

#include <filesystem>

#include "sdk/hbm/hbm.h"
#include "tests/platform/trc_fixture.h"
#include "tests/platform/trc_remote.h"

namespace trctest {
namespace {

class HomeButtonTest : public TRCTest {
 protected:
  void SetUp() override {
    TRCTest::SetUp();
    const TRCWiiInit heap = HeapHooks();
    home_ = TRCHomeButton::Create(&heap);
    ASSERT_NE(home_, nullptr);
  }
  void TearDown() override {
    TRCHomeButton::Destroy();
    TRCTest::TearDown();
  }
  static void AdvanceMs(int ms) { OSHostAdvanceTicks(OSTime(OS_TIMER_CLOCK) / 1000 * ms); }
  // The test disc's menu files, copied to this test's disc before it is read.
  void WriteDisc() override {
    TRCTest::WriteDisc();
    if (withMenuFiles_) CopyMenuFiles();
  }
  void CopyMenuFiles() {
    namespace fs = std::filesystem;
    const fs::path to = fs::path(DiscDir()) / "data" / "home";
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(fs::path(BRISKO_TEST_DISC_DIR) / "data" / "home")) {
      if (onlyPlainLayout_ && e.path().filename().string().rfind("homeBtn_", 0) == 0) continue;
      fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
    }
  }
  static _WiiPadStatus Remote(int16_t x, int16_t y, uint16_t buttons) {
    _WiiPadStatus r{};
    r.type = 2;
    r.wpad.buttons = buttons;
    r.wpad.accZ = 100;
    r.wpad.points[0].x = x;
    r.wpad.points[0].y = y;
    return r;
  }
  TRCHomeButton* home_ = nullptr;
  bool withMenuFiles_ = false;
  bool onlyPlainLayout_ = false;
};

class HomeButtonWithFilesTest : public HomeButtonTest {
 protected:
  void SetUp() override {
    withMenuFiles_ = true;
    HomeButtonTest::SetUp();
  }
};

TEST_F(HomeButtonTest, WithoutItsFilesAPressShowsTheBanIconFor250Then1000Then250Ms) {
  EXPECT_FALSE(home_->Init("data/home", TRCHomeButton::HOME_INPUT_PAD));
  EXPECT_FALSE(home_->IsAvailable());
  home_->StartUpHomeMenu(false);
  EXPECT_EQ(home_->GetState(), 0);
  ASSERT_TRUE(home_->IsBanIconShowing());
  // Fading in: 125 of 250 ms is 255.9 / 2, truncated.
  AdvanceMs(125);
  home_->Update();
  EXPECT_EQ(home_->BanIconPhase(), 0);
  EXPECT_EQ(home_->BanIconAlpha(), 127);
  AdvanceMs(125);
  home_->Update();
  EXPECT_EQ(home_->BanIconPhase(), 1);
  EXPECT_EQ(home_->BanIconAlpha(), 255);
  // A second press while it shows does not start it again.
  home_->StartUpHomeMenu(false);
  AdvanceMs(999);
  home_->Update();
  EXPECT_EQ(home_->BanIconPhase(), 1);
  AdvanceMs(1);
  home_->Update();
  EXPECT_EQ(home_->BanIconPhase(), 2);
  AdvanceMs(125);
  home_->Update();
  EXPECT_EQ(home_->BanIconAlpha(), 127);
  AdvanceMs(125);
  home_->Update();
  EXPECT_FALSE(home_->IsBanIconShowing());
  EXPECT_EQ(home_->BanIconAlpha(), 0);
}

TEST_F(HomeButtonTest, WeightedAverageHalvesEachOlderSampleAndDividesByTheCount) {
  float samples[5][2] = {};
  int count = 0;
  float v[2] = {3, 30};
  TRCHomeButton::CalcWeightedAverage(&samples[0][0], &count, 5, 0.5f, v);
  EXPECT_FLOAT_EQ(v[0], 3.0f);
  v[0] = 6, v[1] = 60;
  TRCHomeButton::CalcWeightedAverage(&samples[0][0], &count, 5, 0.5f, v);
  // (6 + 0.5 * 3) / 2
  EXPECT_FLOAT_EQ(v[0], 3.75f);
  v[0] = 9, v[1] = 90;
  TRCHomeButton::CalcWeightedAverage(&samples[0][0], &count, 5, 0.5f, v);
  // (9 + 0.5 * 6 + 0.25 * 3) / 3
  EXPECT_FLOAT_EQ(v[0], 4.25f);
  EXPECT_FLOAT_EQ(v[1], 42.5f);
  // Full: the oldest goes. Capacity 2 after 1, 2, 4 keeps 2 and 4: (4 + 1) / 2.
  float two[2][2] = {};
  int n = 0;
  for (float x : {1.0f, 2.0f, 4.0f}) {
    v[0] = x, v[1] = 0;
    TRCHomeButton::CalcWeightedAverage(&two[0][0], &n, 2, 0.5f, v);
  }
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(v[0], 2.5f);
}

TEST_F(HomeButtonTest, APointerOutOfViewIsOffScreenAndForgetsTheSmoothing) {
  KPADStatus k{};
  _WiiPadStatus r = Remote(0, 0, 0);
  home_->ConvertWPadToKPad(&r, 0, 0, &k);
  EXPECT_EQ(k.pos.x, -10000.0f);
  EXPECT_EQ(k.pointerValid, 0);
  // The centre of the 1024 x 768 sensor is the screen's centre; A is pressed once.
  r = Remote(512, 384, WPAD_BUTTON_A);
  home_->ConvertWPadToKPad(&r, 0, 0, &k);
  EXPECT_FLOAT_EQ(k.pos.x, 0.0f);
  EXPECT_FLOAT_EQ(k.horizon.x, 1.0f);
  EXPECT_EQ(k.pointerValid, 2);
  EXPECT_EQ(k.pressed, WPAD_BUTTON_A);
  // A quarter across: 1 - 2 * 256 / 1024 = 0.5, times 4/3 is 2/3; smoothed with
  // the centre's sample, (2/3 + 0.5 * 0) / 2.
  r = Remote(256, 384, WPAD_BUTTON_A);
  home_->ConvertWPadToKPad(&r, 0, 0, &k);
  EXPECT_NEAR(k.pos.x, 1.0f / 3, 1e-5);
  EXPECT_EQ(k.held, WPAD_BUTTON_A);
  EXPECT_EQ(k.pressed, 0u);
  // Out of view and back: the same point is no longer smoothed.
  r = Remote(0, 0, 0);
  home_->ConvertWPadToKPad(&r, 0, 0, &k);
  r = Remote(256, 384, 0);
  home_->ConvertWPadToKPad(&r, 0, 0, &k);
  EXPECT_NEAR(k.pos.x, 2.0f / 3, 1e-5);
}

TEST_F(HomeButtonWithFilesTest, APressOpensTheMenu) {
  ASSERT_TRUE(home_->Init("data/home", TRCHomeButton::HOME_INPUT_PAD));
  EXPECT_TRUE(home_->IsAvailable());
  home_->StartUpHomeMenu(false);
  EXPECT_EQ(home_->GetState(), 1);
  EXPECT_FALSE(home_->IsBanIconShowing());
  EXPECT_TRUE(HBMHostGetState().open);
  EXPECT_GE(HBMHostGetState().buttonCount, 1);
  // Forbidden by the game: the ban icon instead.
  home_->ShutDownHomeMenu();
  EXPECT_EQ(home_->GetState(), 0);
  home_->mMenuEnabled = false;
  home_->StartUpHomeMenu(false);
  EXPECT_EQ(home_->GetState(), 0);
  EXPECT_TRUE(home_->IsBanIconShowing());
}

// The disc holds the plain layout archive only, not the per-language ones.
class HomeButtonPlainLayoutTest : public HomeButtonTest {
 protected:
  void SetUp() override {
    withMenuFiles_ = onlyPlainLayout_ = true;
    HomeButtonTest::SetUp();
  }
};

TEST_F(HomeButtonPlainLayoutTest, AConsoleLanguageAboveSixReadsThePlainLayout) {
  const HostOptions saved = HostGetOptions();
  HostOptions o = saved;
  o.language = HostLanguage::English;
  HostSetOptions(o);
  EXPECT_FALSE(home_->Init("data/home", TRCHomeButton::HOME_INPUT_PAD));
  TRCHomeButton::Destroy();
  const TRCWiiInit heap = HeapHooks();
  home_ = TRCHomeButton::Create(&heap);
  ASSERT_NE(home_, nullptr);
  o.language = HostLanguage(7);
  HostSetOptions(o);
  EXPECT_TRUE(home_->Init("data/home", TRCHomeButton::HOME_INPUT_PAD));
  HostSetOptions(saved);
}

}  // namespace
}  // namespace trctest
