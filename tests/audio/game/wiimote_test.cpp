// The controller-speaker manager over the test disc's global and dodgeball
// banks (six patches each): which patch each value plays, from which bank, with
// no direct signal, a full send to the controller's bus and half the volume.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "audio/engine/snddriver.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/sndrmt.h"
#include "audio/engine/sndvoice.h"
#include "audio/game/AuWiimoteManager.h"
#include "core/requirementchecks.h"
#include "sdk/host/input/hostinput.h"
#include "sdk/host/input/inputscript.h"
#include "sdk/wpad/wpad.h"
#include "tests/audio/game/gameaudio_fixture.h"

namespace {

using gameaudio::GameAudio;

const Snd::CHANPUB* VoiceOf(int handle) {
  const int v = Snd::SNDVOICEI_get(handle);
  return v >= 0 ? &Snd::sndvoices().voices[v] : nullptr;
}

TEST_F(GameAudio, ControllerSpeakerSoundsPlayTheirPatchOnTheControllersBus) {
  ASSERT_TRUE(Audio::Instance()->Initialize());
  AuWiimoteManager* w = AuWiimoteManager::Instance();
  // Bus i reaches controller i alone, each through the speaker effect.
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(Snd::snddrv().buses[i], nullptr);
    EXPECT_EQ(Snd::snddrv().buses[i]->mask, 1u << i) << i;
    EXPECT_EQ(Snd::sndmix().busStates[i], 2) << i;
  }
  ASSERT_GE(w->GlobalBank(), 0);
  EXPECT_EQ(w->MinigameBank(), -1);
  const Snd::CHANPUB* v = VoiceOf(w->PlaySFX(2, AUDIOWIIMOTESFX(3), 4096));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->bank, w->GlobalBank());
  EXPECT_EQ(v->patch, 3);
  EXPECT_EQ(v->dryLevel, 0);
  EXPECT_EQ(v->fxLevel[2], 1.0f);
  EXPECT_EQ(v->fxLevel[0], 0.0f);
  EXPECT_FLOAT_EQ(v->fadeLevel, 63.0f / 127.0f) << "127 x 0.5";
  // Sets without a controller-speaker bank load nothing.
  Audio::Instance()->LoadData(AUDIODATA_BUGHUNT);
  Audio::Instance()->LoadData(AUDIODATA_WORLD);
  EXPECT_EQ(w->MinigameBank(), -1);
  Audio::Instance()->LoadData(AUDIODATA_DODGEBALL);
  ASSERT_GE(w->MinigameBank(), 0);
  v = VoiceOf(w->PlaySFX(0, AUDIOWIIMOTESFX(24), 4096));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->bank, w->MinigameBank());
  EXPECT_EQ(v->patch, 4);
  std::set<int> seen;
  for (int i = 0; i < 60; ++i) {
    bool global = true;
    seen.insert(AuWiimoteManager::PatchOf(AUDIOWIIMOTESFX(22), &global));
    EXPECT_FALSE(global);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
  struct Case {
    int sfx, patch;
    bool global;
  } cases[] = {{0, 0, true},   {5, 5, true},   {6, 0, false},  {10, 4, false}, {11, 0, false}, {21, 10, false},
               {23, 3, false}, {27, 7, false}, {28, 0, false}, {33, 5, false}, {35, 0, false}, {37, 0, false},
               {43, 6, false}, {44, 0, false}, {49, 5, false}, {50, 0, false}, {56, 6, false}, {58, 0, false}};
  for (const Case& c : cases) {
    bool global = !c.global;
    EXPECT_EQ(AuWiimoteManager::PatchOf(AUDIOWIIMOTESFX(c.sfx), &global), c.patch) << c.sfx;
    EXPECT_EQ(global, c.global) << c.sfx;
  }
  // A loop is kept until stopped, on its controller only; starting it again
  // stops the old voice first.
  Audio::Instance()->StartSFX(1, AUDIOWIIMOTESFX(57), 4096);
  EXPECT_TRUE(Audio::Instance()->IsLoopPlaying(1, AUDIOWIIMOTESFX(57)));
  EXPECT_FALSE(Audio::Instance()->IsLoopPlaying(0, AUDIOWIIMOTESFX(57)));
  Audio::Instance()->StartSFX(1, AUDIOWIIMOTESFX(57), 4096);
  Audio::Instance()->StartSFX(3, AUDIOWIIMOTESFX(57), 4096);
  Audio::Instance()->StopSFX(1, AUDIOWIIMOTESFX(57));
  EXPECT_FALSE(Audio::Instance()->IsLoopPlaying(1, AUDIOWIIMOTESFX(57)));
  EXPECT_TRUE(Audio::Instance()->IsLoopPlaying(3, AUDIOWIIMOTESFX(57)));
  Audio::Instance()->StopSFX(AUDIOWIIMOTESFX(57));
  EXPECT_FALSE(Audio::Instance()->IsLoopPlaying(3, AUDIOWIIMOTESFX(57)));
  // Unloading any set removes the minigame bank; a play then finds no bank.
  Audio::Instance()->UnloadData(AUDIODATA_BUGHUNT);
  EXPECT_EQ(w->MinigameBank(), -1);
  EXPECT_LT(w->PlaySFX(0, AUDIOWIIMOTESFX(24), 4096), 0);
}

// The wallball set's bank holds the seven patches its sounds 50 to 56 play.
TEST_F(GameAudio, TheWallballSpeakerSoundsPlayTheirSevenPatches) {
  ASSERT_TRUE(Audio::Instance()->Initialize());
  AuWiimoteManager* w = AuWiimoteManager::Instance();
  Audio::Instance()->LoadData(AUDIODATA_WALLBALL);
  ASSERT_GE(w->MinigameBank(), 0);
  for (int sfx = 50; sfx <= 56; ++sfx) {
    const Snd::CHANPUB* v = VoiceOf(w->PlaySFX(sfx % 4, AUDIOWIIMOTESFX(sfx), 4096));
    ASSERT_NE(v, nullptr) << sfx;
    EXPECT_EQ(v->bank, w->MinigameBank()) << sfx;
    EXPECT_EQ(v->patch, sfx - 50);
  }
  Audio::Instance()->UnloadData(AUDIODATA_WALLBALL);
  EXPECT_EQ(w->MinigameBank(), -1);
}

// Which remotes the requirement flows would call connected, as the test says.
class Connections final : public RequirementChecks {
 public:
  bool IsCoreControllerConnected(int channel) override { return connected[channel]; }
  bool IsCoreControllerRegistered(int) override { return false; }
  void DisableHomeMenu() override {}
  void EnableHomeMenu() override {}
  bool connected[4] = {};
};

// A remote that comes back has its speaker switched on again (on, then play,
// each at the remote's next sample); one that stays connected is left as it is.
TEST_F(GameAudio, AReconnectedRemoteHasItsSpeakerSwitchedOnAgain) {
  HostInputReset();
  WPADHostReset();
  HostInputScript script;
  int line = 0;
  std::string error;
  ASSERT_TRUE(script.Parse("0 0 dev=core\n", &line, &error)) << error;
  HostInputSetSource(&script);
  WPADInit();
  const auto samples = [] {
    for (int i = 0; i < 3; ++i) {
      OSHostAdvanceRetrace();
      WPADProbe(0, nullptr);
    }
  };
  samples();
  Connections remotes;
  RequirementChecks::Install(&remotes);
  ASSERT_TRUE(Audio::Instance()->Initialize());
  Snd::FxPresetWiiRmtSpeaker* speakers = Snd::RmtSpeaker();
  ASSERT_NE(speakers, nullptr);
  samples();
  ASSERT_TRUE(speakers->controllers[0].on) << "switched on at the start";
  struct Step {
    bool connected, switchedOffBefore, on;
    const char* what;
  } steps[] = {
      {false, true, false, "not connected"},
      {true, false, true, "connects: on again"},
      {true, true, false, "stays connected: left off"},
      {false, false, false, "goes"},
      {true, false, true, "comes back: on again"},
  };
  for (const Step& s : steps) {
    if (s.switchedOffBefore) {
      speakers->SpeakerOff(0);
      samples();
    }
    remotes.connected[0] = s.connected;
    Audio::Instance()->Update(16);
    samples();
    EXPECT_EQ(speakers->controllers[0].on != 0, s.on) << s.what;
  }
  Audio::Instance()->Destroy();
  RequirementChecks::Install(nullptr);
  HostInputReset();
  WPADHostReset();
}

}  // namespace
