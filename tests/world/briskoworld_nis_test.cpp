// The story sequences: the gauntlet takes the player into area 7 without
// loading its points of interest and hands over to the area introduction; the
// end game pans through area 8, shows the final sticker and ends in area 3
// with the AI's area loaded again only on the way back, its sounds heard in
// the running audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine/krentloader.h"
#include "audio/game/AuKrentManager.h"
#include "engine/cameras/slerppancamera.h"
#include "tests/world/briskoworld_fixture.h"
#include "tests/world/worldaudio_fixture.h"

namespace {

using worldtest::SoundInstance;
using worldtest::WorldAudioTest;
using worldtest::WorldTest;

// The loader's records of the world's sound set (2, "World_SFX.abk", bank and
// record 4) and the end game's (7, "NIS.abk", record 9).
constexpr int kWorldSetRecord = 4;
constexpr int kNisSetRecord = 9;

class WorldSoundTest : public WorldAudioTest {
 protected:
  // Which of the two sets is loaded at the end of a frame, by the world's state then.
  struct SetsLoaded {
    int state;
    bool world, nis;
    bool operator==(const SetsLoaded&) const = default;
  };
  void Note() {
    const AuKrentManager* k = AuKrentManager::Instance();
    sets_.push_back({walkable_.mWorldState, k->ModuleRecord(kWorldSetRecord)->state == AuKrentFile::kLoaded,
                     k->ModuleRecord(kNisSetRecord)->state == AuKrentFile::kLoaded});
  }
  bool RunNoting(int state, int ms, int limit) {
    for (int f = 0; f < limit; ++f) {
      Frame(ms);
      Note();
      if (walkable_.mWorldState == state) return true;
    }
    return false;
  }
  // The end game from free walking to free walking again.
  void RunEndGame() {
    EnterAndWalk();
    from_ = SeenCount();
    sets_.clear();
    walkable_.StartEndgameNISAfterConversation();
    ASSERT_TRUE(RunNoting(BriskoWorld::STATE_ENDGAME_STICKER, 50, 200));
    Profile()->CloseStickerBook();
    walkable_.mPaused = false;
    ASSERT_TRUE(RunNoting(BriskoWorld::STATE_WALKING, 100, 40));
  }
  // The end game's sound class: the sting is variation 0, the loop variation 1.
  std::vector<const SoundInstance*> Nis(int variation) const {
    std::vector<const SoundInstance*> out;
    for (const SoundInstance* s : Made(Tivs::KrentClassIndex::WSFX_NIS, from_))
      if (s->sent.front().members[0] == variation) out.push_back(s);
    return out;
  }
  size_t from_ = 0;
  std::vector<SetsLoaded> sets_;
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
  const AuKrentManager* k = AuKrentManager::Instance();
  ASSERT_EQ(k->ModuleRecord(kWorldSetRecord)->state, AuKrentFile::kLoaded) << "as the world runs";
  RunEndGame();
  // Every frame of the sequence up to the way back holds set 7 alone; the
  // frame that leaves for the fountain swaps back.
  ASSERT_FALSE(sets_.empty());
  std::vector<SetsLoaded> want;
  for (const SetsLoaded& got : sets_) {
    const bool back = got.state == BriskoWorld::STATE_ENDGAME_FADE_IN || got.state == BriskoWorld::STATE_WALKING;
    want.push_back({got.state, back, !back});
  }
  EXPECT_EQ(sets_, want);
  EXPECT_EQ(sets_.front().state, BriskoWorld::STATE_ENDGAME_FADE_OUT);
  EXPECT_EQ(sets_.back().state, BriskoWorld::STATE_WALKING);
  const auto returns = std::count_if(sets_.begin(), sets_.end(), [](const SetsLoaded& f) {
    return f.state == BriskoWorld::STATE_ENDGAME_RETURN;
  });
  EXPECT_GT(returns, 0) << "the way back waits for its fade with set 7";
  EXPECT_STREQ(k->ModuleRecord(kWorldSetRecord)->path, "data/audio/Krent/World_SFX.abk");
  EXPECT_EQ(walkable_.GetCurrentAreaAbstract(), Enums::AREA_FOUNTAIN);
}

// Loop 6 starts as the pan is set up, is turned towards the camera's view in
// every update of the pan (about 16 frames of 50 ms for its 800 ms) and stops
// only when the world leaves area 8. The sting (5) plays once.
TEST_F(WorldSoundTest, TheEndGameLoopFollowsTheCameraForTheWholePan) {
  RunEndGame();
  const std::vector<const SoundInstance*> loops = Nis(1);
  ASSERT_EQ(loops.size(), 1u);
  const SoundInstance& loop = *loops[0];
  EXPECT_EQ(loop.sent.front().state, BriskoWorld::STATE_ENDGAME_FADE_OUT);
  EXPECT_EQ(loop.sent.front().members, (std::vector<int32_t>{1, 0})) << "straight ahead";
  EXPECT_EQ(Nis(0).size(), 1u) << "the sting";

  ASSERT_TRUE(loop.released);
  EXPECT_EQ(loop.release.state, BriskoWorld::STATE_ENDGAME_RETURN);

  const std::vector<worldtest::SoundMoment> updates(loop.sent.begin() + 1, loop.sent.end());
  ASSERT_GE(updates.size(), 16u);
  EXPECT_LE(updates.size(), 18u);
  for (const worldtest::SoundMoment& u : updates) {
    SCOPED_TRACE(u.cameraPos.x);
    EXPECT_EQ(u.state, BriskoWorld::STATE_ENDGAME_PAN);
    EXPECT_EQ(u.members[0], 1) << "the variation stays";
    EXPECT_NEAR(u.members[1], HandAzimuth(u.cameraPos, u.cameraTarget), 1);
  }
  // At the start the camera at (0 10 0) looks at (0 0 -10): the point
  // (0 -10 -10) lies straight ahead. At the end, from (10 10 0), it lies an
  // eighth of a turn to the other side: -45 degrees, -8191 + 65535.
  EXPECT_EQ(updates.front().cameraPos.x, 0.0f);
  EXPECT_EQ(updates.front().members[1], 0);
  EXPECT_EQ(updates.back().cameraPos.x, 10.0f);
  EXPECT_EQ(updates.back().members[1], 57344);
  // Every update lies between the start and the stop.
  EXPECT_LT(loop.sent.front().order, updates.front().order);
  EXPECT_LT(updates.back().order, loop.release.order);
}

}  // namespace
