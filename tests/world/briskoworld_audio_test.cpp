// What the running audio hears of the walkable world as the player walks
// through a gate into an area not visited before: the footsteps sound while
// the player walks up to the gate and while the world fades out and in around
// the introduction, and are silent while the area switches and while its
// introduction plays (the world's states 2, 10 and 11); the new area's
// ambience and music start as the area switches.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "audio/game/AuMusicManager.h"
#include "foundation/base/CString.h"
#include "tests/world/worldaudio_fixture.h"
#include "world/characteranimationevents.h"

namespace {

using worldtest::SoundInstance;

class GateWalk : public worldtest::WorldAudioTest {
 protected:
  // From 3 m in front of the trigger (radius 2.5 around (10 0 -4)) the kid
  // walks in half a metre a frame, then under the AI into the stadium, until
  // it walks freely there; after each frame, `each` runs.
  void WalkThroughTheGate(const std::function<void()>& each) {
    EnterAndWalk();
    Profile()->SetAreaVisited(Enums::AREA_STADIUM, false);
    const int gate = GateIndex("school_to_stadium");
    ASSERT_GE(gate, 0);
    walkable_.mGates[gate].UnlockGate();
    hmVector3 at(10, 0, 2);
    for (int f = 0; f < 200; ++f) {
      if (walkable_.mWorldState == BriskoWorld::STATE_WALKING) {
        if (walkable_.GetCurrentAreaAbstract() == Enums::AREA_STADIUM) return;
        at.z -= 0.5f;
        Kid()->mState.SetPosition(at);
      }
      Frame(100);
      each();
    }
    FAIL() << "not walking in the stadium after 200 frames";
  }
};

TEST_F(GateWalk, FootstepsAreSilentWhileTheAreaSwitchesAndIsIntroduced) {
  std::map<int, int> frames, heard;  // by the world's state after the frame
  const size_t from = SeenCount();
  WalkThroughTheGate([&] {
    // One step of the walk's animation, on grass (surface 3, sound 2).
    Kid()->mWalkSurface = 3;
    const size_t before = Made(Tivs::KrentClassIndex::WSFX_Footsteps, from).size();
    PlayerCharacterAnimationEventHandler::sInstance.HandleEvent(CString("CHAR_FOOTSTEP"), Kid());
    ++frames[walkable_.mWorldState];
    heard[walkable_.mWorldState] += int(Made(Tivs::KrentClassIndex::WSFX_Footsteps, from).size() - before);
  });
  const std::set<int> silent = {BriskoWorld::STATE_AREA_SWITCH, BriskoWorld::STATE_AREA_NIS_START,
                                BriskoWorld::STATE_AREA_NIS};
  for (int state : {BriskoWorld::STATE_WALKING, BriskoWorld::STATE_AREA_FADE_OUT, BriskoWorld::STATE_AREA_SWITCH,
                    BriskoWorld::STATE_AREA_NIS_START, BriskoWorld::STATE_AREA_NIS, BriskoWorld::STATE_AREA_NIS_FADE,
                    BriskoWorld::STATE_PLAYER_WALK_IN})
    EXPECT_GT(frames[state], 0) << "the walk passes through state " << state;
  for (const auto& [state, n] : frames) {
    SCOPED_TRACE(state);
    EXPECT_EQ(heard[state], silent.count(state) != 0 ? 0 : n);
  }
  for (const SoundInstance* step : Made(Tivs::KrentClassIndex::WSFX_Footsteps, from))
    EXPECT_EQ(step->sent.front().members, (std::vector<int32_t>{2, 0})) << "the grass step";
}

// The stadium's ambience (its bed and its random elements) is made once, in
// the update that switches the area, and the world music asked for then is
// the stadium's.
TEST_F(GateWalk, TheNewAreasAmbienceAndMusicStartAsTheAreaSwitches) {
  const size_t from = SeenCount();
  int switched = -1, frame = 0;
  WalkThroughTheGate([&] {
    ++frame;
    if (switched < 0 && walkable_.GetCurrentAreaAbstract() == Enums::AREA_STADIUM) switched = frame;
  });
  ASSERT_GT(switched, 0);
  for (Tivs::KrentClassIndex cls : {Tivs::KrentClassIndex::AMB_Stadium, Tivs::KrentClassIndex::WSFX_Amb_Stadium_RndmElem}) {
    const std::vector<const SoundInstance*> made = Made(cls, from);
    ASSERT_EQ(made.size(), 1u) << int(cls);
    EXPECT_EQ(made[0]->sent.front().state, BriskoWorld::STATE_AREA_NIS_START) << "left for the introduction";
  }
  EXPECT_TRUE(Made(Tivs::KrentClassIndex::AMB_Schoolyard, from).empty());
  EXPECT_EQ(AuMusicManager::Instance()->GetRequestedTrack(), AUDIOMUSIC_WORLD);
  EXPECT_STREQ(AuMusicManager::TrackFile(AUDIOMUSIC_WORLD), "world_stadium.asf");
}

}  // namespace
