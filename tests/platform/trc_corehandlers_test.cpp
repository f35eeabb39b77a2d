// The core handlers driven by the disc drive's scripted statuses, scripted
// remotes and the reset button, their prompts traced by the root movie.
#include "platform/requirements/TRCWiiCoreHandlers.h"

#include <algorithm>

#include "platform/requirements/TRC.h"
#include "sdk/dvd/dvd_test_hooks.h"
#include "tests/platform/trc_fixture.h"
#include "tests/platform/trc_remote.h"

namespace trctest {
namespace {

// Each test puts the simulated drive, buttons or remotes into a state, runs passes of the core
// handlers and compares what came out. Results of the disc check arrive through callbacks that
// write into one shared record, while controller prompts arrive as popups taken from the root
// movie's trace. The fixture creates the handlers on top of the running requirement library and
// destroys them before the library goes. Record and trace both accumulate, so a test clears or
// takes them before the step it wants to measure.
struct Calls {
  std::vector<long> errors, frames;
  int resolved = 0;
};
// The callbacks set in SetUp are lambdas without captures, so they can reach only a static object
// such as this one.
Calls gCalls;

class CoreHandlersTest : public TRCTest {
 protected:
  void SetUp() override {
    TRCTest::SetUp();
    const TRCWiiInit heap = HeapHooks();
    core_ = TRCCoreHandlers::Create(&heap);
    ASSERT_NE(core_, nullptr);
    core_->InitDVDErrorChecking(u"Brisko", nullptr, TRC_LANG_ENGLISH);
    core_->mDiscErrorCallback = [](long s) { gCalls.errors.push_back(s); };
    core_->mDiscErrorResolvedCallback = [] { ++gCalls.resolved; };
    core_->mDiscErrorFrameCallback = [](long s) { gCalls.frames.push_back(s); };
    // Cleared last, so nothing from an earlier test or from the set-up itself is counted.
    gCalls = Calls();
  }
  void TearDown() override {
    DVDTestReset();
    OSHostSetResetButton(0);
    TRCCoreHandlers::Destroy();
    StopRemote();
    TRCTest::TearDown();
  }
  // Passes of the periodic task, each over a new reading of the remotes.
  void Pass(int n = 1) {
    for (int i = 0; i < n; ++i) {
      OSHostAdvanceRetrace();
      // The remotes are read before Update; the other way round the handlers would judge the
      // reading of the pass before.
      PAD_update();
      core_->Update();
    }
  }
  // Drops only names with the "kill:" prefix that Take adds. "killsaveload" has no colon and would
  // be kept.
  static std::vector<std::string> Opened(const std::vector<Popup>& p) {
    std::vector<std::string> names;
    for (const Popup& x : p)
      if (x.name.rfind("kill:", 0) != 0) names.push_back(x.name);
    return names;
  }

  // Body of the death test, run in the child process. The first half must return and the second
  // half must not.
  void ResetDuringASaveThenWithAWrongDisc() {
    core_->mResetEnabled = core_->mPowerEnabled = false;  // as a save's write holds them
    OSHostSetResetButton(1);
    core_->UpdatePowerReset();
    // Printed only if the held reset was ignored. The death test looks for this text, so an exit
    // that came too early fails it.
    std::fprintf(stderr, "still running\n");
    core_->mResetEnabled = core_->mPowerEnabled = true;
    const DVDTestDriveStep wrong[] = {{DVD_STATE_WRONG_DISK, 0, 0}};
    DVDTestSetDriveScript(wrong, 1);
    // The exit has to happen in here; if this call returns, the death test fails.
    core_->Update();
  }

  TRCCoreHandlers* core_ = nullptr;
  // Tests change this after StartRemote and expect later passes to notice, so it must live until
  // StopRemote in TearDown.
  HeldRemote remotes_;
};

TEST_F(CoreHandlersTest, DriveStatusesAndTheErrorWindow) {
  struct Case {
    const char* what;
    std::vector<int32_t> statuses;  // one poll each, then the drive is well
    std::vector<long> errors;
    int resolved;
    std::vector<long> frames;  // the status of each pass the window drew
  };
  // In the first row 4 opens the window, busy (1) keeps it up still reporting 4, and the idle
  // drive resolves it: two frames, one resolution. In the second row 2 closes it after one frame
  // with no resolution. In the third the change from 4 to 6 reports a new error, yet only the
  // final recovery counts as resolved.
  const Case cases[] = {
      {"no disc, busy, idle: one window, resolved once", {4, 1}, {4}, 1, {4, 4}},
      {"no disc then 2: ended without the callback", {4, 2}, {4}, 0, {4}},
      {"no disc then wrong disc: shown again", {4, 6}, {4, 6}, 1, {4, 6}},
      {"retry", {11}, {11}, 1, {11}},
      {"a status that is no error shows nothing", {7}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<DVDTestDriveStep> steps;
    for (int32_t s : c.statuses) steps.push_back({s, 0, 1});
    DVDTestSetDriveScript(steps.data(), int32_t(steps.size()));
    gCalls = Calls();
    // One call polls through the whole script and comes back with the window gone, so the record
    // is complete on the next line.
    core_->UpdateDiskErrorCheck();
    EXPECT_FALSE(core_->IsDiscErrorActive()) << c.what;
    EXPECT_EQ(gCalls.errors, c.errors) << c.what;
    EXPECT_EQ(gCalls.resolved, c.resolved) << c.what;
    EXPECT_EQ(gCalls.frames, c.frames) << c.what;
  }
}

TEST_F(CoreHandlersTest, TheWindowShowsTheStatusText) {
  const DVDTestDriveStep steps[] = {{DVD_STATE_RETRY, 0, 1}};
  DVDTestSetDriveScript(steps, 1);
  core_->UpdateDiskErrorCheck();
  // The drive is well again by now; the text and box are still those of the last error shown.
  const TRCWindow& w = core_->Window();
  ASSERT_EQ(w.LineCount(), 2);
  EXPECT_EQ(std::u16string(w.Line(0)), u"The Game Disc could not be read.");
  EXPECT_EQ(std::u16string(w.Caption()), u"Brisko");
  // 500 x 200 centred on the 640 x 448 screen.
  EXPECT_EQ(w.BoxLeft(), 70.0f);
  // (448 - 200) / 2 = 124, as the left edge is (640 - 500) / 2 = 70.
  EXPECT_EQ(w.BoxTop(), 124.0f);
}

TEST_F(CoreHandlersTest, AFatalErrorIgnoresResetAndPowerForGood) {
  const DVDTestDriveStep steps[] = {{DVD_STATE_FATAL_ERROR, 0, 4}};
  DVDTestSetDriveScript(steps, 1);
  // Both presses are made before the check, so they are pending for all four polls of the fatal
  // status.
  OSHostSetResetButton(1);
  OSHostPressPowerButton();
  core_->UpdateDiskErrorCheck();  // still here: neither press was carried out
  EXPECT_EQ(gCalls.frames, (std::vector<long>{-1, -1, -1, -1}));
  EXPECT_FALSE(core_->mResetEnabled);
  EXPECT_FALSE(core_->mPowerEnabled);
  // Returning is the check here: a reset that was carried out would end the process.
  core_->UpdatePowerReset();
}

TEST_F(CoreHandlersTest, ResetWaitsWhileASaveIsWrittenThenReturnsToTheMenuWithAWrongDisc) {
  // This style starts the test program anew for the child and runs the test from its beginning,
  // instead of forking a process that may have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ResetDuringASaveThenWithAWrongDisc(), ::testing::ExitedWithCode(OS_EXIT_RETURN_TO_MENU),
              "still running");
}

TEST_F(CoreHandlersTest, NunchukPromptAfterThirtyUpdatesClassicAtOnce) {
  StartRemote(remotes_);
  core_->InitControllerChecking();
  core_->EnableNotification(TRC_PAD_NUNCHUK, 0, 0);
  Take();
  Pass(29);
  EXPECT_TRUE(Opened(Take()).empty()) << "29 updates without a Nunchuk";
  Pass();
  EXPECT_EQ(Opened(Take()), std::vector<std::string>{"CONTROLLER_3_0"});
  Pass(5);
  EXPECT_TRUE(Opened(Take()).empty()) << "once";
  remotes_.state[0].ext = kHostDevNunchuk;
  Pass(3);
  // Names instead of Opened, because the closing itself is what is expected.
  EXPECT_EQ(Names(Take()), std::vector<std::string>{"kill:CONTROLLER_3_0"});
  EXPECT_EQ(core_->OpenDialogCount(), 0);

  core_->EnableNotification(TRC_PAD_CLASSIC, 0, 0);
  Pass();
  // Kept in a variable, since Take empties the trace and the message is examined below.
  const std::vector<Popup> classic = Take();
  ASSERT_EQ(Opened(classic), std::vector<std::string>{"CONTROLLER_4_0"});
  EXPECT_EQ(classic[0].message, "Please connect the Classic Controller to the Wii Remote.");
  EXPECT_EQ(classic[0].count, "0") << "no buttons";
}

TEST_F(CoreHandlersTest, ALowBatteryIsWarnedOncePerConnection) {
  remotes_.state[0].battery = 1;
  StartRemote(remotes_);
  core_->InitControllerChecking();
  core_->EnableNotification(TRC_PAD_BATTERY, 0, 0);
  // Lets the disconnection further down open its own dialog.
  core_->EnableNotification(TRC_PAD_CORE, 0, 1);
  std::vector<std::string> opened;
  // The information records come in by the slow polling.
  for (int i = 0; i < 250 && opened.empty(); ++i) {
    Pass();
    opened = Opened(Take());
  }
  ASSERT_EQ(opened, std::vector<std::string>{"BATLOW_CONTROLLER_0"});
  EXPECT_EQ(core_->OpenDialogCount(), 1);
  Answer(0);
  EXPECT_EQ(core_->OpenDialogCount(), 0);
  Pass(250);
  EXPECT_TRUE(Opened(Take()).empty()) << "no second warning while connected";
  // Gone, its disconnection dialog answered, back: warned again.
  remotes_.state[0].connected = false;
  Pass(3);
  EXPECT_EQ(Opened(Take()), std::vector<std::string>{"CONTROLLER_2_0"});
  Answer(0);
  remotes_.state[0].connected = true;
  // The list already holds the first warning, so the loop ends at the second one or after 250
  // passes.
  for (int i = 0; i < 250 && opened.size() < 2; ++i) {
    Pass();
    for (const std::string& n : Opened(Take())) opened.push_back(n);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"BATLOW_CONTROLLER_0", "BATLOW_CONTROLLER_0"}));
}

TEST_F(CoreHandlersTest, TheDialogCountFollowsTheDialogsThatOpened) {
  for (int c = 0; c < 4; ++c) {
    remotes_.state[c].connected = true;
    remotes_.state[c].acc[2] = kHostAccOneG;
  }
  for (int c = 0; c < 3; ++c) remotes_.state[c].battery = 1;
  StartRemote(remotes_);
  core_->InitControllerChecking();
  for (int i = 0; i < 250; ++i) Pass();  // every information record read once
  Take();
  // Four Classic Controller prompts and three battery warnings at once:
  // the dialogs waiting for answers are five at most.
  for (int c = 0; c < 4; ++c) core_->EnableNotification(TRC_PAD_CLASSIC, c, 0);
  for (int c = 0; c < 3; ++c) core_->EnableNotification(TRC_PAD_BATTERY, c, 0);
  Pass();
  // Seven dialogs are wanted, 4 + 3, and two of them find no room.
  const size_t opened = Opened(Take()).size();
  EXPECT_EQ(opened, 5u);
  EXPECT_EQ(core_->OpenDialogCount(), 5) << "only the dialogs that opened";
  // The battery warning that could not open leaves the count as it was.
  core_->EnableNotification(TRC_PAD_BATTERY, 3, 0);
  remotes_.state[3].battery = 1;
  for (int i = 0; i < 250; ++i) Pass();
  EXPECT_EQ(core_->OpenDialogCount(), 5);
  // Switched off, every prompt and warning closes and the count is back to 0.
  for (int c = 0; c < 4; ++c) {
    core_->DisableNotification(TRC_PAD_CLASSIC, c);
    core_->DisableNotification(TRC_PAD_BATTERY, c);
  }
  Pass();
  // Eight notifications were switched off but only five dialogs had opened; closing must take off
  // just those five.
  EXPECT_EQ(core_->OpenDialogCount(), 0);
  EXPECT_FALSE(core_->ControllerEventOccured());
}

}  // namespace
}  // namespace trctest
