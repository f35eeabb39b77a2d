// The speech manager over the engine's stream channels: the test disc's speech
// set, a sentence chosen and streamed out of its speech data archive by the
// headless engine into a WAV file, and the tones read back where each request
// plays, with silence before and after.
#include "tests/support/memreset.h"
#include "audio/game/AuSpeechManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/speech/spch.h"
#include "audio/engine/stream/sndstrmchunk.h"
#include "foundation/base/bkFile.h"
#include "tests/audio/stream/disc_streams_fixture.h"

namespace {

// The engine's channels, with each queued file offset written down.
struct Recording : AuSpeechEngineStreams {
  std::vector<int> offsets;
  int QueueFile(int channel, int hold, const char* file, int offset) override {
    offsets.push_back(offset);
    return AuSpeechEngineStreams::QueueFile(channel, hold, file, offset);
  }
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One stream request of the speech data: its sample count, rate and samples.
struct Request {
  int rate = 0;
  std::vector<int> samples;
};
Request ReadRequest(const std::vector<uint8_t>& archive, size_t at) {
  Request r;
  while (at + 8 <= archive.size()) {
    const uint8_t* p = archive.data() + at;
    const size_t size = size_t(p[4] | p[5] << 8 | p[6] << 16 | uint32_t(p[7]) << 24);
    if (size < 8 || size > archive.size() - at) break;
    Snd::SndStreamHeader h;
    Snd::SndStreamData d;
    const Snd::SndStreamChunk kind = Snd::SNDSTRMI_readchunk(p, size, 1, &h, &d);
    if (kind == Snd::SndStreamChunk::Header) r.rate = h.format.rate;
    if (kind == Snd::SndStreamChunk::Data)
      for (uint32_t i = 0; i < d.frames && 2 * i + 1 < d.bytes[0]; ++i)
        r.samples.push_back(int16_t(d.channel[0][2 * i] << 8 | d.channel[0][2 * i + 1]));
    if (kind == Snd::SndStreamChunk::Other) break;  // the end chunk
    at += size;
  }
  return r;
}

// Rising zero crossings per sample over [from, to).
double Crossings(const std::vector<int>& v, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i) n += v[i - 1] < 0 && v[i] >= 0;
  return double(n) / double(to - from);
}

class SpeechStreams : public streamtest::DiscStreams {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    DiscStreams::SetUp();
    for (const char* f : {"Events.evt", "spchhdr.viv", "spchdat.viv", "spchdat.bh"}) {
      const std::vector<uint8_t> bytes = ReadFile(std::string("disc/data/audio/Speech/") + f);
      ASSERT_FALSE(bytes.empty()) << "the test disc's speech set: " << f;
      WriteDisc(std::string("data/audio/Speech/") + f, bytes);
    }
    archive = ReadFile("disc/data/audio/Speech/spchdat.viv");
    bkIO::mInstance = new bkIO;
    AuSpeechManager::SetStreams(&streams);
  }
  void TearDown() override {
    if (AuSpeechManager::mInstance) AuSpeechManager::mInstance->Destroy();
    AuSpeechManager::SetStreams(AuSpeechStreams::Engine());
    delete bkIO::mInstance;
    bkIO::mInstance = nullptr;
    DiscStreams::TearDown();
  }
  Recording streams;
  std::vector<uint8_t> archive;
};

TEST_F(SpeechStreams, AChosenSentencePlaysFromTheSpeechDataIntoTheWav) {
  StartEngine("speech_sentence.wav");
  AuSpeechManager* m = AuSpeechManager::Instance();
  ASSERT_TRUE(m->Initialize());
  ASSERT_GE(AuSpeechManager::mStreamHandle, 0);
  Run(30);  // silence first
  m->Play(AUDIOSPEECHGENDER_MALE, 2, 4);
  m->Update(16);
  ASSERT_GE(streams.offsets.size(), 2u);  // a greeting, then a name
  const size_t queued = streams.offsets.size();
  // The channel is busy: the next update asks for nothing more.
  m->Play(AUDIOSPEECHGENDER_FEMALE, 0, 3);
  m->Update(16);
  EXPECT_EQ(streams.offsets.size(), queued);

  std::vector<Request> requests;
  double seconds = 0;
  for (int offset : streams.offsets) {
    requests.push_back(ReadRequest(archive, size_t(offset)));
    ASSERT_EQ(requests.back().rate, 22050);
    ASSERT_GT(requests.back().samples.size(), 500u);
    seconds += double(requests.back().samples.size()) / 22050.0;
  }
  Run(int(seconds * 1000) + 100);
  // The first sentence has played out; the update lets the queued one start.
  m->Update(16);
  EXPECT_GT(streams.offsets.size(), queued);
  m->Destroy();

  const std::vector<int> out = Left();
  const size_t start = FirstSound(out);
  EXPECT_GE(start, size_t(30 * 32));  // the first 30 ms are silent
  ASSERT_LT(start, out.size());
  // Each request's tone fills its span of the 32 kHz output back to back, at
  // the pitch its samples have in the data.
  double at = double(start);
  for (size_t r = 0; r < requests.size(); ++r) {
    const std::vector<int>& in = requests[r].samples;
    const double span = double(in.size()) * 32000.0 / 22050.0;
    const size_t from = size_t(at) + 40, to = size_t(at + span) - 40;
    ASSERT_LT(to, out.size());
    std::vector<int> source(in.begin(), in.end());
    const double expected = Crossings(source, 0, source.size()) * 22050.0 / 32000.0;
    EXPECT_NEAR(Crossings(out, from, to), expected, expected * 0.03) << "request " << r;
    int peak = 0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(out[i]));
    EXPECT_GT(peak, 3000) << "request " << r;
    EXPECT_LE(peak, 8000) << "request " << r;
    at += span;
  }
  // Nothing more of the first sentence: the second starts a gap later or never.
  const size_t end = size_t(at) + 4;
  const size_t next = FirstSound(out, end);
  EXPECT_GT(next, end + 32) << "silence after the sentence";
}

}  // namespace
