// The disc error window on its own (no render context: the 640 x 448 screen):
// its texts by language, the title put in as text, the lines and the fade-in.
#include "platform/requirements/TRCWiiWin.h"

#include <string>

#include "foundation/system/timerthread.h"
#include "sdk/os/clock.h"
#include "tests/platform/trc_fixture.h"

namespace trctest {
namespace {

using WindowTest = TRCTest;

TEST_F(WindowTest, LatinAmericanSpanishIsSpanishAndTheOtherUnlistedLanguagesEnglish) {
  TRCWindow w;
  w.Init(u"Brisko", nullptr, TRC_LANG_DEF(1011));
  EXPECT_EQ(std::u16string(w.GetLocalizedRetry()),
            u"No se puede leer el disco.\nConsulta el manual de instrucciones de la consola Wii\npara obtener más "
            u"información.");
  TRCWindow english;
  english.Init(u"Brisko", nullptr, TRC_LANG_ENGLISH);
  for (int language = 1007; language <= 1010; ++language) {
    TRCWindow other;
    other.Init(u"Brisko", nullptr, TRC_LANG_DEF(language));
    EXPECT_EQ(std::u16string(other.GetLocalizedFatalError()), std::u16string(english.GetLocalizedFatalError()))
        << language;
  }
}

TEST_F(WindowTest, TheTitleIsPutInAsTextAndTheMessageSplitIntoLines) {
  TRCWindow w;
  w.Init(u"100%s", nullptr, TRC_LANG_FRENCH);
  w.ShowMessageNoDisk();
  ASSERT_GE(w.LineCount(), 1);
  EXPECT_NE(std::u16string(w.Line(0)).find(u"100%s"), std::u16string::npos);
  // The fatal error's French text has three lines; 550 wide, centred: (640 - 550) / 2.
  w.ShowMessageFatalDisk();
  EXPECT_EQ(w.LineCount(), 3);
  EXPECT_EQ(w.BoxLeft(), 45.0f);
  EXPECT_EQ(w.Line(3), nullptr);
}

TEST_F(WindowTest, FadesInOverFortyDrawsAndANewMessageStartsAgain) {
  TRCWindow w;
  w.Init(u"Brisko", nullptr, TRC_LANG_ENGLISH);
  w.ShowMessageRetryDisk();
  EXPECT_EQ(w.Fade(), 0.0f);
  w.Render();
  EXPECT_FLOAT_EQ(w.Fade(), 0.025f);
  for (int i = 1; i < 39; ++i) w.Render();
  EXPECT_FLOAT_EQ(w.Fade(), 0.975f);
  // The fortieth brings it to 1: the next draws at full opacity.
  w.Render();
  EXPECT_EQ(w.Fade(), 1.0f);
  w.ShowMessageWrongDisk();
  EXPECT_EQ(w.Fade(), 0.0f);
}

TEST_F(WindowTest, IndicatorsFadeInOverASecondFromWhenTheLastWasHidden) {
  TIMER_init(0);
  const auto advanceMs = [](int ms) { OSHostAdvanceTicks(OSTime(OS_TIMER_CLOCK) / 1000 * ms); };
  TRCWindow w;
  w.Init(u"Brisko", nullptr, TRC_LANG_ENGLISH);
  TRCBatteryLevelIndicators& ind = w.Indicators();
  // Four icons 64 apart, centred, 78 above the bottom of the 640 x 448 screen.
  EXPECT_EQ(ind.Get(0).x, 192.0f);
  EXPECT_EQ(ind.Get(3).x, 384.0f);
  EXPECT_EQ(ind.Get(2).y, 370.0f);
  ind.SetVisible(0, true);
  ind.SetVisible(0, false);  // the mask empties: the fade starts from here
  advanceMs(200);
  ind.SetVisible(0, true);
  ind.SetVisible(1, true);
  advanceMs(300);
  w.RenderBatteryLevelIndicators();
  // 500 of 1000 ms.
  EXPECT_NEAR(ind.Alpha(), 127.5f, 3.0f);
  ind.SetVisible(1, false);  // one of two hidden: the fade goes on
  advanceMs(250);
  w.RenderBatteryLevelIndicators();
  EXPECT_NEAR(ind.Alpha(), 191.25f, 3.0f);
  advanceMs(300);
  w.RenderBatteryLevelIndicators();
  EXPECT_EQ(ind.Alpha(), 255.0f);
  EXPECT_EQ(ind.VisibleMask(), 1u);
  TIMER_restore();
}

}  // namespace
}  // namespace trctest
