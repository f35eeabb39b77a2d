// The AV player over a memory movie: codec choice from the first video chunk,
// the clock following the audio, decode timing and the silent fallback.
#include "movie/avplayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie/audioplayer.h"
#include "movie/vidp_mad_codec.h"
#include "movie_fixture.h"
#include "sdk/os/clock.h"
#include "tools/movie/moviewriter.h"

namespace {

// A stream channel that plays whatever the test says it has played.
struct FakeAudio : VIDP::AudioStream {
  static FakeAudio* last;
  static int opened;
  bool started = false;
  unsigned pitch = 0x1000;
  int played = 0;
  int total = 1000;
  int latency = 0;
  bool known = true;
  FakeAudio() { last = this; ++opened; }
  ~FakeAudio() override { last = nullptr; }
  void Start() override { started = true; }
  void SetPitch(unsigned m) override { pitch = m; }
  bool Status(int* p, int* remaining) override {
    *p = played;
    *remaining = total - played;
    return known;
  }
  int OutputLatencyMs() override { return latency; }
  static VIDP::AudioStream* Open(TAPSTRUCTtag*, int) { return new FakeAudio; }
};
FakeAudio* FakeAudio::last = nullptr;
int FakeAudio::opened = 0;

void AddDcFrame(madtool::MovieWriter* w, const char* tag, int dc) {
  madtool::BitWriter b;
  if (std::string(tag) != "MADk") b.Put(0b00, 2);
  for (int k = 0; k < 6; ++k) madtool::PutCoefficients(&b, dc, {});
  w->AddMad(tag, 2184500, 16, 16, 1, b.Finish());  // 30 frames a second
}

class AvPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    OSHostSetClock(OSHostClock::Virtual);
    movietest::UseHostMemory();
    VIDP::gAudioStreamOpen = nullptr;
  }
  void TearDown() override {
    delete player;
    VIDP::gAudioStreamOpen = VIDP::OpenEngineAudioStream;
  }
  void Play(const std::vector<uint8_t>& movie, VIDP::AV_PLAYER::SOUND_ENUM sound) {
    bytes = movie;
    player = new VIDP::AV_PLAYER;
    player->Init(bytes.data(), int(bytes.size()), 64 << 10, 0, nullptr, 0, 0, 0, VIDP::AV_PLAYER::LOAD_MEMORY, sound);
    first = player->GetFirstFrame(1, 33);
  }
  static std::vector<uint8_t> Movie(int frames, bool withAudio = true) {
    madtool::MovieWriter w;
    w.AddChunk("XXXX", {1, 2, 3});  // unknown tags are discarded
    for (int i = 0; i < frames; ++i) {
      AddDcFrame(&w, i == 0 ? "MADk" : "MADm", i);
      if (withAudio) w.AddChunk("SCDl", std::vector<uint8_t>(16, uint8_t(i)));
      w.AddChunk("Mxyz", {9});  // an 'M' chunk of no codec reaches the player, never a codec
    }
    w.AddEnd();
    return w.Bytes();
  }
  static int Dc(VIDP::FRAME* f) { return f ? int(static_cast<VIDP::MAD_FRAME*>(f)->Y()[0]) - 128 : -1000; }
  void AdvanceMs(int ms) { OSHostAdvanceTicks(OSMillisecondsToTicks(ms)); }

  std::vector<uint8_t> bytes;
  VIDP::AV_PLAYER* player = nullptr;
  VIDP::FRAME* first = nullptr;
};

TEST_F(AvPlayer, TheFirstMadChunkChoosesTheCodec) {
  Play(Movie(3), VIDP::AV_PLAYER::SOUND_OFF);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, 1);
  EXPECT_EQ(Dc(first), 0);
  EXPECT_NEAR(player->GetDecoder()->GetFrameRate(), 30.0f, 0.001f);
}

TEST_F(AvPlayer, ASilentPlayerRunsFromTheClockAndHasNoAudioToWaitFor) {
  Play(Movie(4), VIDP::AV_PLAYER::SOUND_OFF);
  EXPECT_TRUE(player->IsAudioFinished());
  EXPECT_FALSE(player->IsAudioActive());
  player->GetDecoder()->ReleaseFrame(first);
  // Position (ms + 33) * 0.03: the second picture is due at once, the third
  // once the position passes frame 2, after 34 ms.
  ASSERT_TRUE(player->IsTimeForDecode());
  VIDP::FRAME* f = player->GetFrame(player->GetFramePosition());
  EXPECT_EQ(Dc(f), 1);
  player->GetDecoder()->ReleaseFrame(f);
  EXPECT_EQ(player->GetCurrentFrameNumber(), 2u);
  AdvanceMs(33);
  EXPECT_FALSE(player->IsTimeForDecode());
  AdvanceMs(1);
  EXPECT_TRUE(player->IsTimeForDecode());
  f = player->GetFrame(player->GetFramePosition());
  EXPECT_EQ(Dc(f), 2);
  player->GetDecoder()->ReleaseFrame(f);
}

TEST_F(AvPlayer, WithoutAStreamingSoundEngineSoundOnPlaysSilently) {
  Play(Movie(2), VIDP::AV_PLAYER::SOUND_ON);
  EXPECT_FALSE(player->IsAudioActive());
  EXPECT_TRUE(player->IsAudioFinished());
}

TEST_F(AvPlayer, TheClockFollowsTheAudio) {
  VIDP::gAudioStreamOpen = &FakeAudio::Open;
  Play(Movie(3), VIDP::AV_PLAYER::SOUND_ON);
  ASSERT_NE(FakeAudio::last, nullptr);
  FakeAudio& audio = *FakeAudio::last;
  EXPECT_TRUE(audio.started);
  EXPECT_TRUE(player->IsAudioActive());
  // 300 ms ahead of a clock at 0: drift 300 passes 264, the start moves by 300 / 8.
  audio.played = 300;
  EXPECT_EQ(player->SyncedAudioTime(), 37);
  EXPECT_EQ(player->GetDrift(), 0);
  // 301 - 37 = 264 is not past the limit.
  audio.played = 301;
  EXPECT_EQ(player->SyncedAudioTime(), 37);
  EXPECT_EQ(player->GetDrift(), 264);
  // (302 - 37) + (264 - 264 / 8) = 265 + 231 = 496: the start moves by 62.
  audio.played = 302;
  EXPECT_EQ(player->SyncedAudioTime(), 99);
  // No new audio position: the clock runs freely.
  AdvanceMs(10);
  EXPECT_EQ(player->SyncedAudioTime(), 109);
  // The output latency is taken off the played time.
  audio.latency = 50;
  audio.played = 352;
  EXPECT_EQ(player->SyncedAudioTime(), 109);
}

TEST_F(AvPlayer, TheAudioFinishesWhenNothingIsLeft) {
  VIDP::gAudioStreamOpen = &FakeAudio::Open;
  Play(Movie(2), VIDP::AV_PLAYER::SOUND_ON);
  FakeAudio& audio = *FakeAudio::last;
  audio.played = 999;
  EXPECT_FALSE(player->IsAudioFinished());
  audio.played = 1000;
  EXPECT_TRUE(player->IsAudioFinished());
}

TEST_F(AvPlayer, AnUnknownRequestWaitsOnlyWhileTheTapHasChunks) {
  VIDP::gAudioStreamOpen = &FakeAudio::Open;
  Play(Movie(2), VIDP::AV_PLAYER::SOUND_ON);
  FakeAudio::last->known = false;
  // The audio chunks wait in their tap: the request may still start.
  EXPECT_FALSE(player->IsAudioFinished());
  delete player;
  player = nullptr;
  // A movie without audio chunks never has a request to play.
  Play(Movie(2, false), VIDP::AV_PLAYER::SOUND_ON);
  FakeAudio::last->known = false;
  EXPECT_TRUE(player->IsAudioFinished());
}

TEST_F(AvPlayer, SpeedIsCappedAtFourTimesAndPauseFreezesTheClock) {
  VIDP::gAudioStreamOpen = &FakeAudio::Open;
  Play(Movie(2), VIDP::AV_PLAYER::SOUND_ON);
  player->SetSpeed(0x8000);
  EXPECT_EQ(FakeAudio::last->pitch, 0x4000u);
  AdvanceMs(10);
  EXPECT_EQ(player->SyncedAudioTime(), 40);
  player->Pause();
  AdvanceMs(100);
  EXPECT_EQ(player->SyncedAudioTime(), 40);
  player->UnPause();
  AdvanceMs(5);
  EXPECT_EQ(player->SyncedAudioTime(), 45);
}

TEST_F(AvPlayer, AStreamThatOpensWithAVp6FrameHasNoPictures) {
  madtool::MovieWriter w;
  w.AddChunk("MV0K", std::vector<uint8_t>(8, 0));
  AddDcFrame(&w, "MADk", 0);
  w.AddEnd();
  Play(w.Bytes(), VIDP::AV_PLAYER::SOUND_OFF);
  EXPECT_EQ(first, nullptr);
  EXPECT_FALSE(player->GetDecoder()->HasCodec());
  EXPECT_EQ(player->GetFrame(5.0f), nullptr);
}

TEST_F(AvPlayer, MissingMemoryHooksLeaveAnUnusablePlayer) {
  VIDP::vidp_sys.alloc = nullptr;
  bytes = Movie(1);
  player = new VIDP::AV_PLAYER;
  player->Init(bytes.data(), int(bytes.size()), 64 << 10, 0, nullptr, 0, 0, 0, VIDP::AV_PLAYER::LOAD_MEMORY,
               VIDP::AV_PLAYER::SOUND_OFF);
  EXPECT_FALSE(player->IsUsable());
  EXPECT_EQ(player->GetFirstFrame(1, 33), nullptr);
  movietest::UseHostMemory();
}

}  // namespace
