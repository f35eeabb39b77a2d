/*
 * Covers how names are bound to functions in the callback registry, first by calling the singleton
 * directly, then through gesture definitions whose sequences fire by name as frames are fed. The
 * last test also covers the per-channel frame stamps that a fired record carries.
 */
#include "tests/input/gestures/zembatest.h"

namespace {

using namespace zembatest;

using ZembaCallbacks = ZembaTest;

// Registration takes plain function pointers, so the counts live in globals and a test has to zero
// them before use.
int gFirst = 0, gSecond = 0;
void First(const ZembaOutput*, void*) { ++gFirst; }
void Second(const ZembaOutput*, void*) { ++gSecond; }

TEST_F(ZembaCallbacks, FirstRegistrationWinsUntilPurge) {
  gFirst = gSecond = 0;
  CallbackManager* c = CallbackManager::GetInstance();
  EXPECT_TRUE(c->RegisterCallback("TB_ServeToss", &First, nullptr));
  // The second registration also returns true, so the result does not tell whether the function
  // was taken.
  EXPECT_TRUE(c->RegisterCallback("TB_ServeToss", &Second, nullptr));
  EXPECT_TRUE(c->CallCallback(0, "TB_ServeToss"));
  EXPECT_EQ(gFirst, 1);
  EXPECT_EQ(gSecond, 0);
  c->Purge();
  EXPECT_FALSE(c->CallCallback(0, "TB_ServeToss"));
  c->RegisterCallback("TB_ServeToss", &Second, nullptr);
  c->CallCallback(0, "TB_ServeToss");
  EXPECT_EQ(gFirst, 1);
  EXPECT_EQ(gSecond, 1);
}

TEST_F(ZembaCallbacks, NamesPastSixtyThreeCharactersAreNeverFound) {
  const std::string longName(70, 'x');
  CallbackManager* c = CallbackManager::GetInstance();
  c->RegisterCallback(longName.c_str(), &First, nullptr);
  EXPECT_EQ(c->FindCallback(longName.c_str()), -1);
  // The stored name is cut to 63 characters but the lookup compares the full argument, so just the
  // cut form matches.
  EXPECT_EQ(c->FindCallback(longName.substr(0, 63).c_str()), 0);
}

// A callback gets the channel's newest record; a purged one is never called again.
TEST_F(ZembaCallbacks, PurgedCallbacksOfAFinishedGameNeverFire) {
  Define(
      "machine DEFAULT_MACHINE\n  on Now Gesture\n"
      "sequence Now\n  resetdelay\n");
  Recorder r;
  r.Watch("Gesture");
  Feed(2, Remote(0, 0, 100));
  ASSERT_EQ(r.fired.size(), 1u);
  EXPECT_EQ(r.fired[0].channel, 2);
  EXPECT_EQ(r.fired[0].timestamp, 0);
  CallbackManager::GetInstance()->Purge();
  FeedStill(2, 10);
  EXPECT_EQ(r.fired.size(), 1u);
}

TEST_F(ZembaCallbacks, UnregisteredNamesFireNothingAndBadChannelsOnlyGetAStamp) {
  Define("machine DEFAULT_MACHINE\n  on Now Nobody\nsequence Now\n  resetdelay\n");
  Feed(0, Remote(0, 0, 100));
  for (int channel : {17, -1}) {
    Input in = Remote(0, 0, 100);
    in.timestamp = 99;
    Update(channel, in);
    EXPECT_EQ(in.timestamp, 0);
  }
  // Stamps count up per channel from 0.
  Input in;
  // Channel 0 used stamp 0 in the Feed above; channel 3 has had no frame yet.
  Update(0, in);
  EXPECT_EQ(in.timestamp, 1);
  Update(3, in);
  EXPECT_EQ(in.timestamp, 0);
}

}  // namespace
