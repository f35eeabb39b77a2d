// The facade and the music manager over the test disc: what a silent (not
// started) facade does, the pause modes and the home-menu pause, and the music's
// repeat queue, fades and duck, heard in the WAV output.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "audio/engine/krentloader.h"
#include "audio/engine/sndrmt.h"
#include "audio/engine/sndsystem.h"
#include "audio/engine/stream/sndstrm.h"
#include "audio/game/AuKrentManager.h"
#include "audio/game/AuMusicManager.h"
#include "foundation/system/systask.h"
#include "tests/audio/game/gameaudio_fixture.h"
#include "tests/audio/stream/streams_fixture.h"
#include "tools/sndstream/sndstream.h"

namespace {

using gameaudio::GameAudio;

TEST_F(GameAudio, NotStartedEveryCallDoesNothing) {
  Audio* a = Audio::Instance();
  a->LoadData(AUDIODATA_COMMON);
  a->PlaySFX(AUDIOKRENTFEHUDSFX(3), 0, 100);
  a->StartSFX(AUDIOKRENTBESFX(25), 0, 100);
  a->PlayMusic(AUDIOMUSIC_FRONTEND);
  a->Pause(Audio::PAUSE_ALL);
  a->SetAudioMode(1);
  EXPECT_FALSE(a->IsRunning());
  EXPECT_FALSE(a->IsSFXActive(AUDIOKRENTBESFX(25)));
  EXPECT_FALSE(a->IsMusicEnabled());
  EXPECT_EQ(a->GetPauseMode(), Audio::PAUSE_NONE);
  EXPECT_EQ(a->GetMode(), -1);
  EXPECT_EQ(AuKrentManager::mInstance, nullptr) << "no manager was made";
  EXPECT_EQ(AuMusicManager::mInstance, nullptr);
}

// The engine runs with the game's settings while the facade runs, and stops
// with it.
TEST_F(GameAudio, TheStartSetsTheEngineUpAndTheShutDownStopsIt) {
  ASSERT_TRUE(Audio::Instance()->Initialize());
  EXPECT_TRUE(Snd::System::IsInited());
  Snd::SNDSYSOPTS o;
  Snd::SNDSYS_getopts(&o);
  EXPECT_EQ(o.set.maxBanks, 16);
  EXPECT_EQ(o.set.voicesDevice0, 32);
  EXPECT_EQ(o.set.voicesDevice2, 48);
  EXPECT_EQ(o.set.outputRate, 32000);
  EXPECT_EQ(o.set.resampleQuality, 100) << "quality 1.0 as a percentage";
  EXPECT_EQ(o.set.heapThreshold, 95);
  EXPECT_EQ(o.set.stealEqualPriority, 0);
  EXPECT_NE(o.abort, nullptr);
  EXPECT_NE(o.abort, &Snd::SNDHALX_abortmsg) << "the game's own handler replaces the default one";
  EXPECT_EQ(Snd::gMaxFxBuses, 4);
  Audio::Instance()->Destroy();
  EXPECT_EQ(Audio::mInstance, nullptr);
  EXPECT_FALSE(Snd::System::IsInited());
}

int gTaskRuns = 0;
int CountRuns(int, int) { return ++gTaskRuns, 0; }

// The programmed level of the music channel on the 0-127 scale, and the
// position of the request at its head.
int MusicLevel() { return Snd::SNDSTRM_getprogvol(AuMusicManager::Instance()->GetChannel()); }
int MusicPositionMs() {
  Snd::SNDSTRMSTATUS s;
  Snd::SNDSTRM_status(AuMusicManager::Instance()->GetChannel(), &s);
  Snd::SNDSTRMREQUESTSTATUS r;
  Snd::SNDSTRM_requeststatus(s.head, &r);
  return r.positionMs;
}
int MusicHead() {
  Snd::SNDSTRMSTATUS s;
  Snd::SNDSTRM_status(AuMusicManager::Instance()->GetChannel(), &s);
  return s.head;
}
int MusicRequests() {
  Snd::SNDSTRMSTATUS s;
  Snd::SNDSTRM_status(AuMusicManager::Instance()->GetChannel(), &s);
  return s.requests;
}

// A rising ramp of 3200 samples (100 ms), repeated `times`.
std::vector<int16_t> Ramp(int times = 1) {
  std::vector<int16_t> v;
  for (int i = 0; i < 3200 * times; ++i) v.push_back(int16_t(2000 + 7 * (i % 3200)));
  return v;
}

class Music : public GameAudio {
 protected:
  void SetUp() override {
    GameAudio::SetUp();
    std::vector<uint8_t> track;
    Tools::SndStream::AppendPcmRequest(&track, 32000, {Ramp()}, 400);
    WriteDisc("data/audio/Music/dodgeball.asf", track);
    track.clear();
    Tools::SndStream::AppendPcmRequest(&track, 32000, {Ramp(10)}, 400);
    WriteDisc("data/audio/Music/footie.asf", track);
    ASSERT_TRUE(Audio::Instance()->Initialize());
  }
};

TEST_F(Music, ATrackRepeatsWithNoGapQueuedOneAhead) {
  Audio* a = Audio::Instance();
  Frames(20, 10);  // the start-up tone (the disc's Control class) plays out first
  a->PlayMusic(AUDIOMUSIC_DODGEBALL);
  EXPECT_EQ(MusicRequests(), 0) << "queued in the next update";
  Frames(1, 10);
  EXPECT_EQ(MusicRequests(), 1);
  Frames(1, 10);
  EXPECT_EQ(MusicRequests(), 2);
  Frames(5, 10);
  EXPECT_EQ(MusicRequests(), 2) << "no third while two are held";
  EXPECT_EQ(MusicLevel(), 38) << "127 x 0.3";
  // 100 ms each: once one has played out the next update queues another, so
  // over 300 ms at least three requests reach the head and never more than
  // two are held.
  std::set<int> heads;
  for (int i = 0; i < 30; ++i) {
    Frames(1, 10);
    EXPECT_LE(MusicRequests(), 2);
    heads.insert(MusicHead());
  }
  EXPECT_GE(heads.size(), 3u);
  a->Destroy();  // closes the WAV
  const std::vector<int16_t> out = streamtest::ReadWavSamples(wav_);
  size_t f = 2 * 32 * 150;  // after the start-up tone
  while (f < out.size() && out[f] == 0) f += 2;
  ASSERT_LT(f / 2 + 6400, out.size() / 2);
  auto left = [&](size_t i) { return int(out[f + 2 * i]); };
  for (size_t i = 0; i < 3200; ++i) {
    ASSERT_NE(left(i), 0) << i;
    ASSERT_EQ(left(3200 + i), left(i)) << "the repetition follows the last sample at once " << i;
  }
  EXPECT_LT(left(3200), left(3199)) << "the ramp's end, then its start again";
}

TEST_F(Music, DuckFadesStopPurgesAndDisableBlocks) {
  AuMusicManager* m = AuMusicManager::Instance();
  Audio* a = Audio::Instance();
  a->PlayMusic(AUDIOMUSIC_DODGEBALL);
  Frames(2, 10);
  // Outside the game's walkable world a duck lasts until the next update, as
  // no celebration asks for it.
  a->DuckMusic(0.5f);
  EXPECT_TRUE(m->IsDucking());
  Frames(1, 10);
  EXPECT_FALSE(m->IsDucking());
  a->SetAudioMode(1);
  a->DuckMusic(0.5f);
  EXPECT_TRUE(m->IsDucking());
  Frames(60, 10);  // 500 ms fade; the repeat queue goes on meanwhile
  EXPECT_EQ(MusicLevel(), 19) << "127 x 0.3 x 0.5 = 19.05";
  a->UnduckMusic();
  Frames(60, 10);
  EXPECT_EQ(MusicLevel(), 38);
  // Stop, then another track in the same frame: the old one fades for 300 ms,
  // the requests go, and the new one starts after.
  a->StopMusic();
  a->PlayMusic(AUDIOMUSIC_TETHERBALL);
  EXPECT_EQ(m->GetState(), AuMusicManager::kStopping);
  EXPECT_EQ(m->GetRequestedTrack(), AUDIOMUSIC_TETHERBALL);
  Frames(20, 10);
  EXPECT_EQ(m->GetState(), AuMusicManager::kStopping) << "200 ms into the fade";
  Frames(15, 10);
  EXPECT_EQ(m->GetState(), AuMusicManager::kPlaying);
  a->StopMusic();
  Frames(40, 10);
  EXPECT_EQ(m->GetState(), AuMusicManager::kIdle);
  EXPECT_EQ(MusicRequests(), 0);
  // Disabled, nothing plays; enabling asks for the world music.
  a->DisableMusic();
  EXPECT_FALSE(a->IsMusicEnabled());
  a->PlayMusic(AUDIOMUSIC_RC_OFFROAD);
  EXPECT_EQ(m->GetRequestedTrack(), AUDIOMUSIC_NONE);
  a->EnableMusic();
  EXPECT_TRUE(a->IsMusicEnabled());
  EXPECT_EQ(m->GetRequestedTrack(), AUDIOMUSIC_WORLD);
  EXPECT_STREQ(AuMusicManager::TrackFile(AUDIOMUSIC_DODGEBALL), "dodgeball.asf");
  EXPECT_EQ(AuMusicManager::TrackFile(AUDIOMUSIC_WORLD), nullptr) << "no world, no area";
  EXPECT_EQ(AuMusicManager::TrackFile(AUDIOMUSICTYPES(10)), nullptr);
}

TEST_F(Music, PauseModesAndTheSystemPause) {
  Audio* a = Audio::Instance();
  AuKrentManager* k = AuKrentManager::Instance();
  a->PlayMusic(AUDIOMUSIC_FOOTIE);  // one second long
  Frames(4, 10);
  // Pause everything: the music stands still and the event sounds hold.
  a->Pause(Audio::PAUSE_ALL);
  EXPECT_TRUE(k->IsPaused());
  Frames(3, 10);
  const int p1 = MusicPositionMs();
  EXPECT_GT(p1, 0);
  Frames(3, 10);
  EXPECT_EQ(MusicPositionMs(), p1) << "pitch 0";
  // The home-menu pause during it touches nothing, yet sleeps 50 ms and runs
  // the task list ten times.
  SYNCTASK_add(&CountRuns, -1, 0);
  gTaskRuns = 0;
  const OSTime t0 = OSGetTime();
  a->SystemPause();
  EXPECT_EQ(gTaskRuns, 10);
  EXPECT_GE(OSGetTime() - t0, OSMillisecondsToTicks(50));
  a->SystemUnPause();
  EXPECT_EQ(gTaskRuns, 20);
  Frames(2, 10);
  EXPECT_EQ(MusicPositionMs(), p1) << "still paused by the game";
  EXPECT_TRUE(k->IsPaused());
  a->UnPause();
  EXPECT_FALSE(k->IsPaused());
  EXPECT_EQ(a->GetPauseMode(), Audio::PAUSE_NONE);
  Frames(3, 10);
  const int p2 = MusicPositionMs();
  EXPECT_GT(p2, p1);
  // Pause keeping the music: the event sounds hold, the music plays on, and
  // UnPause leaves it alone.
  a->Pause(Audio::PAUSE_KEEP_MUSIC);
  EXPECT_TRUE(k->IsPaused());
  Frames(2, 10);
  EXPECT_GT(MusicPositionMs(), p2);
  // The home-menu pause now stops the music and resumes it.
  a->SystemPause();
  const int p3 = MusicPositionMs();
  Frames(2, 10);
  EXPECT_EQ(MusicPositionMs(), p3);
  a->SystemUnPause();
  EXPECT_TRUE(k->IsPaused()) << "the game pause stays";
  Frames(2, 10);
  EXPECT_GT(MusicPositionMs(), p3);
  // Entering the front end ends the game pause first.
  a->SetAudioMode(1);
  a->SetAudioMode(0);
  EXPECT_EQ(a->GetPauseMode(), Audio::PAUSE_NONE);
  EXPECT_FALSE(k->IsPaused());
  a->UnPause();  // without a pause: nothing
  // With no game pause the home-menu pause holds the event sounds too.
  a->SystemPause();
  EXPECT_TRUE(k->IsPaused());
  a->SystemUnPause();
  EXPECT_FALSE(k->IsPaused());
  SYNCTASK_del(&CountRuns);
}

}  // namespace

#include "core/GameState.h"

namespace {

// The game-state machine switches the mode: the world's state gives the game
// mode (the front end's set goes), the front end's gives it back.
TEST_F(GameAudio, TheGameStatesSwitchTheMode) {
  ASSERT_TRUE(Audio::Instance()->Initialize());
  const GameState::State before = GameState::CurrentState();
  GameState::SetNewState(GameState::STATE_BRISKO);
  EXPECT_EQ(Audio::Instance()->GetMode(), 1);
  EXPECT_EQ(AuKrentManager::Instance()->ModuleRecord(3)->state, AuKrentFile::kIdle);
  GameState::SetNewState(GameState::STATE_BOOTFLOW);
  EXPECT_EQ(Audio::Instance()->GetMode(), 1);
  GameState::SetNewState(GameState::STATE_FRONTEND);
  EXPECT_EQ(Audio::Instance()->GetMode(), 0);
  EXPECT_EQ(AuKrentManager::Instance()->ModuleRecord(3)->state, AuKrentFile::kLoaded);
  GameState::SetNewState(before);
}

// The facade starts in the mode of the game's state: the game's (1) in the
// world and on the ways into it and out of a multiplayer game, the front end's
// (0) in every other.
TEST_F(GameAudio, TheFacadeStartsInTheModeOfTheGameState) {
  const GameState::State before = GameState::CurrentState();
  const struct {
    GameState::State state;
    int mode;
  } cases[] = {{GameState::STATE_BK2FE, 0},  {GameState::STATE_FE2BK, 1},    {GameState::STATE_BOOT2FE, 0},
               {GameState::STATE_FE2MP, 1},  {GameState::STATE_MP2FE, 1},    {GameState::STATE_FRONTEND, 0},
               {GameState::STATE_BRISKO, 1}, {GameState::STATE_BOOTFLOW, 0}};
  for (const auto& c : cases) {
    GameState::SetNewState(c.state);
    ASSERT_TRUE(Audio::Instance()->Initialize());
    EXPECT_EQ(Audio::Instance()->GetMode(), c.mode) << "state " << c.state;
    Audio::Instance()->Destroy();
  }
  GameState::SetNewState(before);
}

}  // namespace
