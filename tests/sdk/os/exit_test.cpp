#include <cstdlib>

#include "os_test_support.h"
#include "sdk/host/options/options.h"

namespace {

// Forked children must not inherit a half-held lock of the alarm thread.
class Exit : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The debug output these tests read reaches standard error with --verbose.
    HostOptions o = HostGetOptions();
    o.verbose = true;
    HostSetOptions(o);
  }
};

TEST_F(Exit, EachWayOutEndsTheProcessWithItsCode) {
  EXPECT_EXIT(OSReturnToMenu(), ::testing::ExitedWithCode(OS_EXIT_RETURN_TO_MENU), "");
  EXPECT_EXIT(OSShutdownSystem(), ::testing::ExitedWithCode(OS_EXIT_SHUTDOWN), "");
  EXPECT_EXIT(OSFatal("disc read error"), ::testing::ExitedWithCode(OS_EXIT_FATAL),
              "disc read error");
}

void SayGoodbye() { OSReport("finishing %s\n", "the wav file"); }

TEST_F(Exit, ExitHandlersRunBeforeTheProcessEnds) {
  EXPECT_EXIT(
      {
        OSHostAtExit(SayGoodbye);
        OSShutdownSystem();
      },
      ::testing::ExitedWithCode(OS_EXIT_SHUTDOWN), "finishing the wav file");
}

void* BlockForever(void*) {
  static ostest::Queue never(1);
  OSReceiveMessage(&never.mq, nullptr, OS_MESSAGE_BLOCK);
  return nullptr;
}

[[noreturn]] void LeaveWithABlockedThread() {
  static OSThread t;
  OSCreateThread(&t, BlockForever, nullptr, nullptr, 0, 4, OS_THREAD_ATTR_DETACH);
  OSResumeThread(&t);
  OSHostWaitIdle();
  OSReturnToMenu();
}

TEST_F(Exit, ProcessEndsWhileADetachedThreadIsStillBlocked) {
  EXPECT_EXIT(
LeaveWithABlockedThread(),
      ::testing::ExitedWithCode(OS_EXIT_RETURN_TO_MENU), "");
}

constexpr const char* kProbe = "BRISKO_OS_RESTART_PROBE";
// OSRestart runs this program again with the arguments recorded below, which
// select only this test; the variable tells the new run that it was restarted,
// and it ends there with a code of its own.
[[noreturn]] void RestartIntoThisTest() {
  setenv(kProbe, "the original arguments", 1);
  char program[] = "brisko_sdk_os_tests";
  char filter[] = "--gtest_filter=Exit.RestartRunsTheProgramAgainWithItsArguments";
  char* argv[] = {program, filter, nullptr};
  OSHostSetArgs(2, argv);
  OSRestart(0);
}

TEST_F(Exit, RestartRunsTheProgramAgainWithItsArguments) {
  if (const char* restarted = std::getenv(kProbe)) {
    OSReport("restarted with %s\n", restarted);
    std::_Exit(42);
  }
  EXPECT_EXIT(RestartIntoThisTest(), ::testing::ExitedWithCode(42), "restarted with the original arguments");
}

}  // namespace
