// The test disc's gesture definitions against motion: a swing worked out by
// hand, and the host's canned traces, each firing its own family.
#include <map>

#include "sdk/host/input/motion.h"
#include "tests/input/gestures/zembatest.h"

namespace {

using namespace zembatest;

const std::vector<const char*> kGestures = {
    "TB_ServeToss", "TB_RegularStrike", "WB_ForehandSwing", "BG_SwipeRegular", "DB_Throw", "PA_Throw", "SC_Shot",
    "HF_HighFive", "FreeThrowToss", "TB_RegularStrikeReverse", "WB_BackhandSwing", "BG_SwipeRegularReverse",
    "DB_Boost", "PA_Boost", "DS_Reload", "SC_Juggle", "TB_OverhandStrike", "SC_Serve", "RC_SwitchLeftFromRest",
    "RC_SwitchLeftAgain", "DB_DodgeLeft", "SC_DiveLeft", "RC_SwitchRightFromRest", "RC_SwitchRightAgain",
    "DB_DodgeRight", "SC_DiveRight"};

class ZembaTraces : public ZembaTest {
 protected:
  void SetUp() override {
    ZembaTest::SetUp();
    ASSERT_TRUE(LoadFromFiles(BRISKO_TEST_DISC_DIR "/data/zemba/zemba.gsm"));
    recorder_.WatchAll(kGestures);
  }
  Recorder recorder_;
};

// Level and still for 20 frames (the filters reset on frame 4 and gravity sits
// at (0, 0, 100)), then x = -100, -250, -400, -300, -150, 0 on frames 20 to 25.
// Gravity x moves 2 % of the way each frame: -2, -6.96, -14.82, -20.52, -23.11,
// so the gravity-free magnitudes are 98, 243.0, 385.2, 279.5, 126.9. Frame 21
// enters the cone (above 150, 0 degrees from -x). On frame 23 the largest of
// the last four is one frame old, above 15, 0.48 clear of both ends, rising
// before and falling after it, between 250 and 2000: "SwingLeft" completes.
// The attempt waiting behind it saw the signal inside the cone and fails when
// it leaves on frame 24, so nothing fires twice.
TEST_F(ZembaTraces, AHandWorkedSwingFiresTheStrikeOnceOnFrame23) {
  FeedStill(0, 20);
  for (int x : {-100, -250, -400, -300, -150, 0}) Feed(0, Remote(x, 0, 100));
  FeedStill(0, 30);
  ASSERT_EQ(recorder_.Count("TB_RegularStrike"), 1);
  for (const Fired& f : recorder_.fired)
    if (f.name == "TB_RegularStrike") {
      EXPECT_EQ(f.timestamp, 23) << "fired on " << f.timestamp;
      EXPECT_EQ(f.channel, 0);
    }
  EXPECT_EQ(recorder_.Count("TB_RegularStrikeReverse"), 0);
  EXPECT_EQ(recorder_.Count("DB_Boost"), 0);
}

// Each canned trace of the host fires the names of its family, and no others.
TEST_F(ZembaTraces, EachCannedTraceFiresItsFamily) {
  const std::map<std::string, HostTrace> traces = {
      {"swing", HostTrace::Swing}, {"shake", HostTrace::Shake}, {"tilt", HostTrace::Tilt},
      {"thrust", HostTrace::Thrust}};
  struct Want {
    const char* trace;
    std::vector<const char*> fires;  // at least once each
    bool once;
  } const wants[] = {
      {"swing", {"TB_RegularStrike", "WB_ForehandSwing", "BG_SwipeRegular", "DB_Throw", "PA_Throw",
                 "SC_Shot", "HF_HighFive", "FreeThrowToss", "TB_RegularStrikeReverse", "WB_BackhandSwing",
                 "BG_SwipeRegularReverse"}, true},
      {"shake", {"TB_ServeToss", "DB_Boost", "PA_Boost", "DS_Reload", "SC_Juggle"}, false},
      {"tilt", {"RC_SwitchLeftFromRest", "RC_SwitchLeftAgain", "DB_DodgeLeft", "SC_DiveLeft"}, true},
      {"thrust", {"TB_OverhandStrike", "SC_Serve"}, true},
  };
  int channel = 0;
  for (const Want& w : wants) {
    recorder_.fired.clear();
    const HostTrace trace = traces.at(w.trace);
    FeedStill(channel, 30);
    int16_t acc[3];
    for (int f = 0; HostTraceSample(trace, f, acc); ++f) Feed(channel, Remote(acc[0], acc[1], acc[2]));
    FeedStill(channel, 60);
    for (const char* name : w.fires) EXPECT_GE(recorder_.Count(name), 1) << w.trace << " " << name;
    // One swing, one tilt and one jab are one gesture each; a shake is several.
    if (w.once) {
      for (const char* name : w.fires) EXPECT_EQ(recorder_.Count(name), 1) << w.trace << " " << name;
    }
    for (const Fired& f : recorder_.fired) {
      bool expected = false;
      for (const char* name : w.fires) expected |= f.name == name;
      EXPECT_TRUE(expected) << w.trace << " also fired " << f.name << " on frame " << f.timestamp;
      EXPECT_EQ(f.channel, channel);
    }
    ++channel;
  }
}

}  // namespace
