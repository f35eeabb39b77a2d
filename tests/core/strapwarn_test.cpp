#include "core/strapwarn.h"

#include <gtest/gtest.h>

#include "core/GameState.h"
#include "core/ProductCode.h"
#include "input/pad.h"
#include "tests/engine/render/render_fixture.h"

namespace {

constexpr uint16_t kA = 0x0800, kHome = 0x8000, kLeft = 0x0001;

// Buttons of remote 0 over time: held from `from` to `to` milliseconds.
struct Press {
  int channel;
  uint16_t buttons;
  int from, to;
};

// Frames as the start-up loop runs them, timed from the cycle count of the
// virtual clock; answers the elapsed time at which the fade-out began (-1
// never, within limitMs) and the time at which the screen finished.
struct Outcome {
  int fadeOutAt = -1;
  int finishedAt = -1;
};

Outcome RunScreen(StrapWarningScreen* s, const Press& press, int limitMs, Ren::Engine* engine) {
  Outcome o;
  uint32_t last = GameStateCycleCount();
  int now = 0;
  while (now < limitMs && !s->ScreenFinished()) {
    if (engine != nullptr) engine->BeginFrame();
    else OSHostAdvanceRetrace();
    const uint32_t cycles = GameStateCycleCount();
    const int ms = static_cast<int>(static_cast<uint32_t>(GameStateCyclesToMs(last, cycles)));
    last = cycles;
    now += ms;
    for (int c = 0; c < 4; ++c) {
      _WiiPadStatus* pad = PAD_getdataptr(c);
      pad->type = WIIPAD_KIND_CORE;
      pad->wpad.buttons = c == press.channel && now >= press.from && now < press.to ? press.buttons : 0;
    }
    const int before = s->GetState();
    s->Update(ms);
    if (engine != nullptr) engine->EndFrame();
    if (before == StrapWarningScreen::STATE_SHOWING && s->GetState() == StrapWarningScreen::STATE_FADING_OUT)
      o.fadeOutAt = s->GetElapsed();
    if (s->ScreenFinished()) o.finishedAt = s->GetElapsed();
  }
  return o;
}

class StrapWarning : public ::testing::Test {
 protected:
  void SetUp() override {
    OSHostSetClock(OSHostClock::Virtual);
    screen_ = StrapWarningScreen::Create();
    ASSERT_NE(screen_, nullptr);
  }
  void TearDown() override { StrapWarningScreen::Destroy(); }
  StrapWarningScreen* screen_ = nullptr;
};

TEST_F(StrapWarning, OneSecondMinimumTwentySecondMaximum) {
  struct Case {
    const char* what;
    Press press;
    int earliest, latest;  // the fade-out's start, in elapsed milliseconds
  };
  const Case cases[] = {
      {"no input: after twenty seconds", {0, 0, 0, 0}, 20001, 20017},
      {"A at 0.5 s held past 1 s: the first frame after 1000 ms", {0, kA, 500, 1500}, 1001, 1017},
      {"A let go before 1 s does nothing", {0, kA, 500, 900}, 20001, 20017},
      {"A at 3 s", {0, kA, 3000, 3100}, 3000, 3017},
      {"B", {0, 0x0400, 2000, 2100}, 2000, 2017},
      {"2", {0, 0x0100, 2000, 2100}, 2000, 2017},
      {"HOME does not dismiss", {0, kHome, 2000, 2100}, 20001, 20017},
      {"the D-pad does not dismiss", {0, kLeft, 2000, 2100}, 20001, 20017},
      {"remote 1 does not dismiss", {1, kA, 2000, 2100}, 20001, 20017},
  };
  for (const Case& c : cases) {
    StrapWarningScreen::Destroy();
    screen_ = StrapWarningScreen::Create();
    const Outcome o = RunScreen(screen_, c.press, 25000, nullptr);
    EXPECT_GE(o.fadeOutAt, c.earliest) << c.what;
    EXPECT_LE(o.fadeOutAt, c.latest) << c.what;
  }
}

TEST(StrapWarningFile, NameByBuildAndScreen) {
  char name[StrapWarningScreen::kMaxFileName];
  StrapWarningScreen::BuildFileName(name, sizeof name, BUILD_JP, true);
  EXPECT_STREQ(name, "data/boot/strapwarn_wide_japanese.gsh");
  StrapWarningScreen::BuildFileName(name, sizeof name, BUILD_US, false);
  EXPECT_STREQ(name, "data/boot/strapwarn_standard_english.gsh");
  StrapWarningScreen::BuildFileName(name, sizeof name, BUILD_EU, true);
  EXPECT_STREQ(name, "data/boot/strapwarn_wide_english.gsh");
}

// With the render engine, the fades are real: 200 ms in before the screen is
// shown, 500 ms out after the press.
class StrapWarningFades : public rentest::EngineTest {};

TEST_F(StrapWarningFades, FadeOutTakesHalfASecond) {
  StrapWarningScreen* s = StrapWarningScreen::Create();
  ASSERT_NE(s, nullptr);
  s->Initialize();  // no file system here: a blank picture, still timed
  EXPECT_EQ(s->GetState(), StrapWarningScreen::STATE_SHOWING);
  const Outcome o = RunScreen(s, {0, kA, 0, 1200}, 3000, engine_);
  ASSERT_GT(o.fadeOutAt, 1000);
  ASSERT_GT(o.finishedAt, 0);
  EXPECT_GE(o.finishedAt - o.fadeOutAt, 500);
  EXPECT_LE(o.finishedAt - o.fadeOutAt, 500 + 34);
  s->UnInitialize();
  StrapWarningScreen::Destroy();
}

}  // namespace
