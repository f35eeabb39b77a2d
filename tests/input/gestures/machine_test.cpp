#include "tests/input/gestures/zembatest.h"

namespace {

using namespace zembatest;

class ZembaMachines : public ZembaTest {
 protected:
  static Machine* M(int channel) { return static_cast<Machine*>(MachineManager::Peek()->GetMachine(channel)); }
  // A remote moving every frame never rests, so attempts are not dropped.
  static void Wiggle(int channel, int frames) {
    for (int i = 0; i < frames; ++i) Feed(channel, Remote(i % 2 ? 60 : -60, 0, 100));
  }
};

TEST_F(ZembaMachines, OneSequenceFiresEveryCallbackNameOfItsEntriesInOrder) {
  Define(
      "machine DEFAULT_MACHINE\n  on Now First\n  on Other Never\n  on Now Second\n"
      "sequence Now\n  resetdelay\n  atrest device=none\n"
      "sequence Other\n  atrest device=remote\n");
  Recorder r;
  r.WatchAll({"First", "Second", "Never"});
  Feed(0, Remote(0, 0, 100));
  // Both transitions pass at once, so the sequence completes in its first frame.
  ASSERT_EQ(r.fired.size(), 2u);
  EXPECT_EQ(r.fired[0].name, "First");
  EXPECT_EQ(r.fired[1].name, "Second");
  Feed(0, Remote(0, 0, 100));
  EXPECT_EQ(r.Count("First"), 2);
  EXPECT_TRUE(History()->GetHistoryOutput(0, 0)->processed);
}

TEST_F(ZembaMachines, ASequenceNamedTwiceGetsOneAttemptAndOnlyOnePastItsFirstTransition) {
  Define(
      "machine DEFAULT_MACHINE\n  on Two A\n  on Two B\n"
      "sequence Two\n  atrest device=none\n  atrest device=remote\n");
  Wiggle(0, 6);
  // One attempt waits at transition 1; one new one a frame at transition 0
  // passes at once, finds an older one past its first transition and goes.
  EXPECT_EQ(M(0)->GetActiveCount(), 1u);
  EXPECT_EQ(M(0)->GetActive(0)->index, 1);
}

TEST_F(ZembaMachines, RestingDevicesDropAttemptsUnlessAResetDelayKeepsThem) {
  Define(
      "machine DEFAULT_MACHINE\n  on Wait W\n  on Delayed D\n"
      "sequence Wait\n  orientation device=remote pass=0\n"
      "sequence Delayed\n  resetdelay delay=3\n  orientation device=remote pass=0\n");
  Wiggle(0, 3);
  EXPECT_EQ(M(0)->GetActiveCount(), 2u);
  // Still frames until the remote counts as resting.
  for (int i = 0; i < 30 && !History()->GetHistoryOutput(0, 0)->remote.acc.atRest; ++i) FeedStill(0, 1);
  ASSERT_TRUE(History()->GetHistoryOutput(0, 0)->remote.acc.atRest);
  // The plain attempt is gone; the delayed one has rested one frame of three.
  ASSERT_EQ(M(0)->GetActiveCount(), 1u);
  EXPECT_EQ(M(0)->GetActive(0)->data.resetDelay, 3);
  FeedStill(0, 3);
  EXPECT_EQ(M(0)->GetActiveCount(), 0u);
}

TEST_F(ZembaMachines, AnAttemptThatCannotBeAllocatedIsDropped) {
  std::string text = "machine DEFAULT_MACHINE\n";
  for (int i = 0; i < 40; ++i) text += "  on S" + std::to_string(i) + " C\n";
  for (int i = 0; i < 40; ++i) text += "sequence S" + std::to_string(i) + "\n  orientation device=remote pass=0\n";
  Define(text);
  platform_.FailFrom(platform_.Allocations());
  Wiggle(0, 2);
  // 32 pooled attempts; the other eight sequences wait for room.
  EXPECT_EQ(M(0)->GetActiveCount(), 32u);
  platform_.FailFrom(-1);
  Wiggle(0, 1);
  EXPECT_EQ(M(0)->GetActiveCount(), 40u);
}

TEST_F(ZembaMachines, MachinesWithoutADataFileKeepTheDefaultNameAndRecogniseNothing) {
  for (int c = 0; c < kNumChannels; ++c) {
    EXPECT_STREQ(M(c)->GetMachineDefinitionName(), "DEFAULT_MACHINE");
    EXPECT_FALSE(M(c)->IsMachineDefinitionAttached());
  }
  FeedStill(1, 70);
  EXPECT_EQ(History()->GetCount(1), kHistoryDepth);
  EXPECT_EQ(History()->GetHistoryOutput(1, 0)->timestamp, 69);
  EXPECT_EQ(History()->GetHistoryOutput(1, 59)->timestamp, 10);
  EXPECT_EQ(History()->GetHistoryOutput(1, 60), nullptr);
  EXPECT_EQ(History()->GetHistoryOutput(1, -1), nullptr);
}

}  // namespace
