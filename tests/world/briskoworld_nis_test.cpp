// The story sequences: the gauntlet takes the player into area 7 without
// loading its points of interest and hands over to the area introduction; the
// end game pans through area 8, shows the final sticker and ends in area 3
// with the AI's area loaded again only on the way back, its sounds followed
// through what the silent audio facade is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "audio/game/Audio.h"
#include "engine/cameras/slerppancamera.h"
#include "tests/world/briskoworld_fixture.h"

namespace {

using worldtest::WorldTest;

// One request to the audio facade, with the world's state and the camera as
// they were when it was made.
struct AudioCall {
  Audio::Request request;
  int value, a, b, c;
  int state;
  hmVector3 cameraPos, cameraTarget;
};
std::vector<AudioCall> gAudioCalls;
const BriskoWorld* gWatched = nullptr;

void RecordAudio(Audio::Request request, int value, int a, int b, int c) {
  AudioCall call{request, value, a, b, c, gWatched != nullptr ? gWatched->mWorldState : -1, {}, {}};
  if (const Camera* cam = CameraManager::Get() != nullptr ? CameraManager::Get()->GetCamera(0) : nullptr) {
    call.cameraPos = cam->GetPos(false);
    call.cameraTarget = cam->GetTarget(false);
  }
  gAudioCalls.push_back(call);
}

class WorldSoundTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    gAudioCalls.clear();
    gWatched = &walkable_;
    Audio::SetRequestObserver(RecordAudio);
  }
  void TearDown() override {
    Audio::SetRequestObserver(nullptr);
    gWatched = nullptr;
    WorldTest::TearDown();
  }
  static std::vector<AudioCall> Calls(Audio::Request request, int value) {
    std::vector<AudioCall> out;
    for (const AudioCall& c : gAudioCalls)
      if (c.request == request && c.value == value) out.push_back(c);
    return out;
  }
  // The end game from free walking to free walking again.
  void RunEndGame() {
    EnterAndWalk();
    gAudioCalls.clear();
    walkable_.StartEndgameNISAfterConversation();
    ASSERT_GT(RunUntil(BriskoWorld::STATE_ENDGAME_STICKER, 50, 200), 0);
    Profile()->CloseStickerBook();
    walkable_.mPaused = false;
    ASSERT_GT(RunUntil(BriskoWorld::STATE_WALKING, 100, 40), 0);
  }
};

// Azimuth of the camera's target taken relative to the camera's position, as
// heard from the camera: the ground angle of the direction from the camera to
// that point against the camera's forward, in 65535ths of a turn.
int HandAzimuth(const hmVector3& pos, const hmVector3& target) {
  const double px = target.x - pos.x, pz = target.z - pos.z;  // the point
  const double forward = std::atan2(double(target.z - pos.z), double(target.x - pos.x));
  const double toPoint = std::atan2(pz - pos.z, px - pos.x);
  int v = int((toPoint - forward) * 180.0 / M_PI * 65535.0 / 360.0);
  while (v > 65535) v -= 65535;
  while (v < 0) v += 65535;
  return v;
}

TEST_F(WorldTest, GauntletLeavesTheAIWithoutALoadedArea) {
  EnterAndWalk();
  walkable_.StartGauntletModeAfterConversation();
  Frame(16);
  ASSERT_EQ(walkable_.mWorldState, BriskoWorld::STATE_GAUNTLET);
  EXPECT_EQ(PadDepth(), 2) << "locked";
  EXPECT_FALSE(Kid()->IsLocalControlActive());
  EXPECT_FALSE(walkable_.GetSequenceFade().IsFinished()) << "fading to colour";

  ASSERT_GT(RunUntil(BriskoWorld::STATE_AREA_NIS_START, 100, 20), 0);
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), 7);
  EXPECT_EQ(walkable_.GetCurrentAreaPhysical(), Enums::AREA_FOUNTAIN);
  EXPECT_EQ(Point("postapoc_seat"), nullptr) << "no LoadArea for area 7";
  EXPECT_EQ(Point("fountain_seat"), nullptr);
  EXPECT_EQ(walkable_.mTransitionGate, GateIndex("into_postapoc"));
  EXPECT_EQ(walkable_.mSequenceGate, walkable_.mTransitionGate);
  EXPECT_EQ(bugHunt_.mArea, 3);
  EXPECT_EQ(Kid()->mState.mPosition.x, 7.0f) << "placed from fountain_entrance_postapoc";
  EXPECT_EQ(Kid()->mState.mPosition.z, 8.0f);
  EXPECT_TRUE(Kid()->mState.mPositionPending) << "the body follows";
}

// Without a passage from area 4 to 7 the gates the sequence uses stay as they were.
TEST_F(WorldTest, GauntletWithoutItsPassageKeepsTheGates) {
  EnterAndWalk();
  walkable_.mGates[GateIndex("into_postapoc")].SetKey(0);
  walkable_.mTransitionGate = 2;
  walkable_.mSequenceGate = 1;
  walkable_.StartGauntletNIS();
  ASSERT_GT(RunUntil(BriskoWorld::STATE_AREA_NIS_START, 100, 20), 0);
  EXPECT_EQ(walkable_.mTransitionGate, 2);
  EXPECT_EQ(walkable_.mSequenceGate, 1);
}

TEST_F(WorldTest, EndGameEndsInTheFountainWithItsAreaLoadedAgain) {
  EnterAndWalk();
  walkable_.StartEndgameNISAfterConversation();
  Frame(16);
  ASSERT_EQ(walkable_.mWorldState, BriskoWorld::STATE_ENDGAME_FADE_OUT);

  ASSERT_GT(RunUntil(BriskoWorld::STATE_ENDGAME_PAN, 100, 20), 0);
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), 8);
  EXPECT_EQ(walkable_.GetCurrentAreaPhysical(), Enums::AREA_FOUNTAIN);
  EXPECT_EQ(Point("fountain_seat"), nullptr) << "the end-game area loads no points";
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_SLERPPAN);
  EXPECT_EQ(Kid()->mState.mPosition.x, 20.0f) << "placed from fountain_endgame";

  // 100 ms still, 500 ms of swing, 200 ms still: the pan's 800 ms.
  int ms = 0;
  while (walkable_.mWorldState == BriskoWorld::STATE_ENDGAME_PAN && ms < 5000) {
    Frame(50);
    ms += 50;
  }
  // The pan began in the frame that entered the state (100 ms of camera).
  EXPECT_GE(ms + 100, 800);
  EXPECT_LE(ms + 100, 850);
  EXPECT_TRUE(static_cast<SlerpPanCamera*>(CameraManager::Get()->GetCamera(0))->IsFinished());
  EXPECT_EQ(walkable_.mWorldState, BriskoWorld::STATE_ENDGAME_STICKER);

  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "StickerBookGame") << "the final sticker";
  Profile()->CloseStickerBook();
  walkable_.mPaused = false;
  ASSERT_GT(RunUntil(BriskoWorld::STATE_ENDGAME_FADE_IN, 100, 20), 0);
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_FOUNTAIN) << "back in the fountain, not area 8";
  EXPECT_NE(Point("fountain_seat"), nullptr) << "area 3 loaded again on the way back";
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_HINGE);

  ASSERT_GT(RunUntil(BriskoWorld::STATE_WALKING, 100, 20), 0);
  EXPECT_EQ(PadDepth(), 1) << "freed";
  EXPECT_TRUE(Kid()->mState.mConversationsAllowed);
  EXPECT_TRUE(Kid()->IsLocalControlActive());
  EXPECT_FALSE(walkable_.mEndgamePending);
}

// The world's set (2) gives way to the end game's (7) as the sequence starts
// and comes back on the way to the fountain, so the game walks on with set 2.
TEST_F(WorldSoundTest, EndGameEndsWithTheWorldsSoundSetLoadedAgain) {
  RunEndGame();
  std::set<int> loaded = {AUDIODATA_WORLD};  // as the world runs
  std::vector<std::pair<int, int>> swaps;    // (+set loaded or -set unloaded, state)
  for (const AudioCall& c : gAudioCalls) {
    if (c.request == Audio::REQUEST_LOAD_DATA) loaded.insert(c.value), swaps.push_back({c.value, c.state});
    if (c.request == Audio::REQUEST_UNLOAD_DATA) loaded.erase(c.value), swaps.push_back({-c.value, c.state});
  }
  EXPECT_EQ(loaded, (std::set<int>{2})) << "set 2 again, set 7 gone";
  const std::vector<std::pair<int, int>> want = {{-2, BriskoWorld::STATE_ENDGAME_FADE_OUT},
                                                 {7, BriskoWorld::STATE_ENDGAME_FADE_OUT},
                                                 {-7, BriskoWorld::STATE_ENDGAME_RETURN},
                                                 {2, BriskoWorld::STATE_ENDGAME_RETURN}};
  EXPECT_EQ(swaps, want);
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_FOUNTAIN);
}

// Loop 6 starts as the pan is set up, is turned towards the camera's view in
// every update of the pan (about 16 frames of 50 ms for its 800 ms) and stops
// only when the world leaves area 8.
TEST_F(WorldSoundTest, TheEndGameLoopFollowsTheCameraForTheWholePan) {
  RunEndGame();
  const std::vector<AudioCall> starts = Calls(Audio::REQUEST_START_SFX, 6);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].state, BriskoWorld::STATE_ENDGAME_FADE_OUT);
  EXPECT_EQ(starts[0].a, 0);
  EXPECT_EQ(starts[0].b, 100);
  const std::vector<AudioCall> played = Calls(Audio::REQUEST_PLAY_SFX, 5);
  ASSERT_EQ(played.size(), 1u) << "the sting";
  EXPECT_EQ(played[0].b, 100);

  const std::vector<AudioCall> stops = Calls(Audio::REQUEST_STOP_SFX, 6);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].state, BriskoWorld::STATE_ENDGAME_RETURN);

  const std::vector<AudioCall> updates = Calls(Audio::REQUEST_UPDATE_SFX, 6);
  ASSERT_GE(updates.size(), 16u);
  EXPECT_LE(updates.size(), 18u);
  for (const AudioCall& u : updates) {
    SCOPED_TRACE(u.cameraPos.x);
    EXPECT_EQ(u.state, BriskoWorld::STATE_ENDGAME_PAN);
    EXPECT_EQ(u.b, -1);
    EXPECT_EQ(u.c, -1);
    EXPECT_NEAR(u.a, HandAzimuth(u.cameraPos, u.cameraTarget), 1);
  }
  // At the start the camera at (0 10 0) looks at (0 0 -10): the point
  // (0 -10 -10) lies straight ahead. At the end, from (10 10 0), it lies an
  // eighth of a turn to the other side: -45 degrees, -8191 + 65535.
  EXPECT_EQ(updates.front().cameraPos.x, 0.0f);
  EXPECT_EQ(updates.front().a, 0);
  EXPECT_EQ(updates.back().cameraPos.x, 10.0f);
  EXPECT_EQ(updates.back().a, 57344);
  // Every update lies between the start's and the stop's requests.
  size_t first = gAudioCalls.size(), last = 0, start = 0, stop = 0;
  for (size_t i = 0; i < gAudioCalls.size(); ++i) {
    const AudioCall& c = gAudioCalls[i];
    if (c.value != 6) continue;
    if (c.request == Audio::REQUEST_UPDATE_SFX) first = std::min(first, i), last = std::max(last, i);
    if (c.request == Audio::REQUEST_START_SFX) start = i;
    if (c.request == Audio::REQUEST_STOP_SFX) stop = i;
  }
  EXPECT_LT(start, first);
  EXPECT_LT(last, stop);
}

}  // namespace
