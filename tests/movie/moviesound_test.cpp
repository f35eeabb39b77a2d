// Movie sound end to end: the AV player's audio tap played by a stream channel
// of the sound engine, started headless on the virtual clock writing a WAV
// file. The test disc's logo movie carries a 500 Hz tone from 200 ms (picture
// 6 at 30 a second) to 500 ms; with the game's decode lead of 33 ms, picture 6
// is asked for 33 ms before the tone is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/sndsys.h"
#include "audio/engine/sndutil.h"
#include "movie/audioplayer.h"
#include "movie/avplayer.h"
#include "movie_fixture.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tests/audio/stream/streams_fixture.h"
#include "tools/movie/moviewriter.h"

namespace {

constexpr int kLeadMs = 33;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int NowMs() { return int(OSTicksToMilliseconds(OSGetTime())); }

class MovieSound : public ::testing::Test {
 protected:
  void SetUp() override {
    movietest::UseHostMemory();
    wav = ::testing::TempDir() + "moviesound_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
          ".wav";
    MEMHostInitBanks();
    HostOptions o = HostDefaultOptions();
    o.headless = true;
    o.wavFile = wav;
    HostSetOptions(o);
    OSHostSetClock(OSHostClock::Virtual);
    Snd::SndPlatformSettings settings;
    ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
    VIDP::gAudioStreamOpen = VIDP::OpenEngineAudioStream;
  }
  void TearDown() override {
    delete player;
    if (Snd::SNDSYS_inited()) Snd::SNDSYS_restore();
    HostSetOptions(HostDefaultOptions());
  }
  struct Shown {
    unsigned frame;
    int ms;  // on the virtual clock, which the headless WAV follows from 0
  };
  // The game's loop: the sound service and a decode check every 3 ms, until
  // the video has ended and the audio has drained (or `limitMs`).
  std::vector<Shown> Play(int limitMs) {
    std::vector<Shown> shown;
    VIDP::FRAME* f = player->GetFirstFrame(1, kLeadMs);
    if (f == nullptr) return shown;
    shown.push_back({0, NowMs()});
    player->GetDecoder()->ReleaseFrame(f);
    bool videoDone = false;
    for (int t = 0; t < limitMs; t += 3) {
      Snd::SNDSYS_service();
      if (!videoDone && player->IsTimeForDecode()) {
        f = player->GetFrame(player->GetFramePosition());
        if (f == nullptr) {
          videoDone = true;
        } else {
          shown.push_back({player->GetCurrentFrameNumber() - 1, NowMs()});
          player->GetDecoder()->ReleaseFrame(f);
        }
      }
      if (videoDone && player->IsAudioFinished()) {
        finishedMs = NowMs();
        break;
      }
      OSHostAdvanceTicks(OSMillisecondsToTicks(3));
    }
    return shown;
  }
  // The engine stopped, the WAV's left channel.
  std::vector<int> Left() {
    delete player;
    player = nullptr;
    Snd::SNDSYS_restore();
    const std::vector<int16_t> s = streamtest::ReadWavSamples(wav);
    std::vector<int> left;
    for (size_t i = 0; i + 1 < s.size(); i += 2) left.push_back(s[i]);
    return left;
  }
  static int AskedAt(const std::vector<Shown>& shown, unsigned frame) {
    for (const Shown& s : shown)
      if (s.frame >= frame) return s.ms;
    return -1;
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x80000);
  std::string wav;
  int finishedMs = -1;
  VIDP::AV_PLAYER* player = nullptr;
  std::vector<uint8_t> video, audio;
};

// The tone's first and last heard samples, in output samples (32 a millisecond).
void ToneSpan(const std::vector<int>& left, size_t* first, size_t* last) {
  *first = 0;
  while (*first < left.size() && left[*first] == 0) ++*first;
  *last = left.size();
  while (*last > *first && left[*last - 1] == 0) --*last;
}

int RisingCrossings(const std::vector<int>& v, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to && i < v.size(); ++i) n += v[i - 1] < 0 && v[i] >= 0;
  return n;
}

TEST_F(MovieSound, TheDiscsLogoPlaysItsToneWhereItsPicturesAre) {
  video = ReadFile("disc/data/video/ntsc/Vorn_ID_NTSC_4x3_english.vp6");
  ASSERT_FALSE(video.empty()) << "the test disc's logo movie";
  player = new VIDP::AV_PLAYER;
  player->Init(video.data(), int(video.size()), 0x280000, 0, nullptr, 0, 0, 0, VIDP::AV_PLAYER::LOAD_MEMORY,
               VIDP::AV_PLAYER::SOUND_ON);
  const std::vector<Shown> shown = Play(3000);
  ASSERT_TRUE(player->IsAudioActive());
  ASSERT_GE(shown.size(), 19u);
  EXPECT_GE(finishedMs, 0) << "the movie ends once its audio has drained";
  const int picture6 = AskedAt(shown, 6);
  ASSERT_GE(picture6, 0);

  const std::vector<int> left = Left();
  size_t first = 0, last = 0;
  ToneSpan(left, &first, &last);
  ASSERT_LT(first, left.size()) << "the WAV holds the movie's sound";
  // Heard a decode lead after picture 6 was asked for (within a service step
  // and a mixer frame), for 300 ms, at 500 Hz, and nothing else.
  EXPECT_NEAR(double(first) / 32.0, picture6 + kLeadMs, 5.0);
  EXPECT_NEAR(double(last - first) / 32.0, 300.0, 1.0);
  EXPECT_NEAR(RisingCrossings(left, first, last), 150, 1);
  // Twenty pictures at 30 a second: the sound track lasts 667 ms from its start.
  EXPECT_GE(finishedMs, int(first / 32) - 200 + 660);
  EXPECT_LT(finishedMs, int(first / 32) - 200 + 700);
}

// Two files: pictures in one, the sound in the other, each on its own stream.
TEST_F(MovieSound, TwoFilesPlayThePicturesOfOneAndTheSoundOfTheOther) {
  madtool::MovieWriter v;
  for (int i = 0; i < 10; ++i) {
    madtool::BitWriter b;
    if (i > 0) b.Put(0b00, 2);
    for (int k = 0; k < 6; ++k) madtool::PutCoefficients(&b, i, {});
    v.AddMad(i == 0 ? "MADk" : "MADm", madtool::DurationWord(30.0), 16, 16, 1, b.Finish());
  }
  v.AddEnd();
  video = v.Bytes();
  // 1000 Hz for the movie's 333 ms, in chunks of 50 ms.
  std::vector<int16_t> tone(32000 / 3);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(5000 * std::sin(2 * M_PI * 1000.0 * double(i) / 32000));
  madtool::MovieWriter a;
  for (const std::vector<uint8_t>& c : madtool::AudioChunksPerPicture({tone}, 32000, 20.0, 7)) a.AppendRaw(c);
  a.AddEnd();
  audio = a.Bytes();
  player = new VIDP::AV_PLAYER;
  player->Init(video.data(), int(video.size()), 0x200000, 0, audio.data(), int(audio.size()), 0x80000, 0,
               VIDP::AV_PLAYER::LOAD_MEMORY, VIDP::AV_PLAYER::SOUND_ON);
  const std::vector<Shown> shown = Play(2000);
  ASSERT_TRUE(player->IsAudioActive());
  EXPECT_EQ(shown.size(), 10u);
  EXPECT_GE(finishedMs, 333);
  const std::vector<int> left = Left();
  size_t first = 0, last = 0;
  ToneSpan(left, &first, &last);
  ASSERT_LT(first, left.size());
  EXPECT_NEAR(double(last - first), double(tone.size()), 32.0);
  EXPECT_NEAR(RisingCrossings(left, first, last), 333, 2);
}

}  // namespace
