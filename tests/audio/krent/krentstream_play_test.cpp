// Event-engine stream players over the engine's stream channels: a module
// bank's player streams its sound from a file on the disc, the headless engine
// plays it into a WAV file, and the samples are read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentstream.h"
#include "audio/engine/tivs.h"
#include "tests/audio/stream/disc_streams_fixture.h"
#include "tools/krentbank/krentbank.h"
#include "tools/sndstream/sndstream.h"
#include "tools/soundclass/soundclass.h"

namespace {

constexpr uint16_t kSystem = 5;
constexpr int kBase = 64;  // where the bank's sounds start in the stream file

struct Heap : Vorn::Allocator::IAllocator {
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override { return std::malloc(size); }
  void Free(void* block, unsigned long) override { std::free(block); }
  int AddRef() override { return 1; }
  int Release() override { return 1; }
};
Heap gHeap;

// The one gain that takes `in` to what was heard from `at` (least squares).
double Gain(const std::vector<int>& out, size_t at, const std::vector<int16_t>& in) {
  double num = 0, den = 0;
  for (size_t i = 0; i < in.size() && at + i < out.size(); ++i) {
    num += double(out[at + i]) * in[i];
    den += double(in[i]) * in[i];
  }
  return den > 0 ? num / den : 0;
}

std::vector<int16_t> Ramp(int n, int from, int step) {
  std::vector<int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(int16_t(from + step * i));
  return v;
}

// Position and remaining time of the player go to two globals; Run starts
// (1) and stops (0) it.
std::string Graph(int entryWord, int offset, int loopOffset) {
  return "import global Run 5 2\nimport global Pos 5 3\nimport global Left 5 4\nclass Streamed 5 1\n"
         "module run global @Run 0\n"
         "module p player 1  " +
         std::to_string(entryWord) + " " + std::to_string(offset) + " " + std::to_string(loopOffset) +
         "  0 0 0 0 1 -1 0 0 0  0 0\n"
         "input p.12 run\n"
         "module pos setglobal @Pos 0 100000000 -1 0\ninput pos.4 p.13\n"
         "module left setglobal @Left 0 2147483647 -1 0\ninput left.4 p.14\n";
}

class StreamPlayers : public streamtest::DiscStreams {
 protected:
  void SetUp() override {
    DiscStreams::SetUp();
    ASSERT_EQ(Tivs::System::SetAllocator(&gHeap), 0);
    ASSERT_EQ(Tivs::System::Init(), 0);
    StartEngine("krentstream_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                ".wav");
    Snd::SNDKRENT_setstreamops(Snd::SNDKRENT_streamchannelops());
    ASSERT_GT(Snd::SNDKRENT_streaminit(pool.data(), int(pool.size()), 2), 0);
    soundclass::Description d;
    d.systemKey = kSystem;
    d.classes = {{"Streamed", 1}};
    d.globals = {{"Run", 2, 0}, {"Pos", 3, 0}, {"Left", 4, 0}};
    block = soundclass::Write(d);
    ASSERT_TRUE(registry.Load(block.data(), block.size()));
    Tivs::System::Subscribe(&registry);
    const Tivs::InterfaceId r{"Run", kSystem, 2}, p{"Pos", kSystem, 3}, l{"Left", kSystem, 4};
    ASSERT_EQ(run.Set(&r), 0);
    ASSERT_EQ(pos.Set(&p), 0);
    ASSERT_EQ(left.Set(&l), 0);
  }
  void TearDown() override {
    if (instance) instance->Release();
    Snd::SNDKRENTI_restore();
    Snd::SNDKRENT_streamrestore();
    StopEngine();
    Tivs::System::Unsubscribe(&registry);
    Tivs::System::Restore();
    DiscStreams::TearDown();
  }
  void Play(const std::string& graph) {
    krentbank::Bank b;
    std::string error;
    ASSERT_TRUE(krentbank::Parse(graph, &b, &error)) << error;
    bankFile = krentbank::Write(b);
    ASSERT_GT(Snd::SNDKRENT_addmodulebank(bankFile.data(), int(bankFile.size()), "data/audio/Krent/music.ast", kBase,
                                          nullptr),
              0);
    Tivs::ClassHandle h;
    const Tivs::InterfaceId id{"Streamed", kSystem, 1};
    ASSERT_EQ(h.Set(&id), 0);
    int32_t parameter = 0;
    ASSERT_EQ(Tivs::Class::CreateInstance(&h, &parameter, &instance), 0);
    SetRun(1);
  }
  // Everything torn down, the engine stopped: the WAV's left channel.
  std::vector<int> Heard() {
    if (instance) instance->Release();
    instance = nullptr;
    Snd::SNDKRENTI_restore();
    Snd::SNDKRENT_streamrestore();
    return Left();
  }
  void SetRun(int32_t v) { Tivs::GlobalVariable::Set(&run, &v); }
  // Channels free of any player: both can be taken at the lowest priority.
  static int FreeChannels() {
    int n = 0;
    for (int i = 0; i < 2; ++i) n += Snd::SNDKRENTI_streamgethandle(0) >= 0;
    return n;
  }
  std::vector<uint8_t> pool = std::vector<uint8_t>(0x32000);
  std::vector<uint8_t> block, bankFile;
  Tivs::Block registry;
  Tivs::GlobalVariableHandle run, pos, left;
  Tivs::Class* instance = nullptr;
};

TEST_F(StreamPlayers, AKindOnePlayerPlaysItsFileRangeOnceAndStops) {
  // 1600 samples (50 ms) at 32 kHz, mono, 64 bytes into the file.
  const std::vector<int16_t> sound = Ramp(1600, 1200, 5);
  std::vector<uint8_t> file(kBase, 0);
  Tools::SndStream::AppendPcmRequest(&file, 32000, {sound}, 512);
  WriteDisc("data/audio/Krent/music.ast", file);
  Play(Graph(1 | 5 << 8, 0, 0));
  Run(30);
  // Part way: the position counts up and the remaining time down from 50 ms.
  const int32_t at = int32_t(pos.entry->value), rest = int32_t(left.entry->value);
  EXPECT_GT(at, 0);
  EXPECT_LT(at, 50);
  EXPECT_EQ(at + rest, 50);
  Run(120);
  EXPECT_EQ(FreeChannels(), 2);  // the stream finished: the player let its channel go
  EXPECT_EQ(int32_t(left.entry->value), 0);

  const std::vector<int> out = Heard();
  const size_t start = FirstSound(out);
  ASSERT_LT(start + 1700, out.size());
  // Every sample heard is the file's sample at one fixed gain; then silence.
  const double gain = Gain(out, start, sound);
  EXPECT_GT(gain, 0.3);
  EXPECT_LE(gain, 1.0);
  for (size_t i = 0; i < sound.size(); ++i) ASSERT_NEAR(out[start + i], gain * sound[i], 1.0) << i;
  for (size_t i = start + sound.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(StreamPlayers, AKindTwoPlayerPlaysItsStartThenRepeatsTheLoopUntilStopped) {
  // Start: 1000 rising samples; loop: 400 falling ones right after it.
  const std::vector<int16_t> head = Ramp(1000, 1000, 4), loop = Ramp(400, -1000, -6);
  std::vector<uint8_t> file(kBase, 0);
  Tools::SndStream::AppendPcmRequest(&file, 32000, {head}, 500);
  const int loopAt = int(file.size()) - kBase;
  Tools::SndStream::AppendPcmRequest(&file, 32000, {loop}, 400);
  WriteDisc("data/audio/Krent/music.ast", file);
  Play(Graph(2 | 5 << 8, 0, loopAt));
  Run(150);
  // In a loop pass: its position counts on from the start part's 31 ms.
  const int32_t at = int32_t(pos.entry->value), rest = int32_t(left.entry->value);
  EXPECT_GE(at, 31);
  EXPECT_GT(rest, 0);
  EXPECT_LE(rest, 12);
  SetRun(0);
  Run(30);
  EXPECT_EQ(FreeChannels(), 2);

  const std::vector<int> out = Heard();
  const size_t start = FirstSound(out);
  ASSERT_LT(start + 3000, out.size());
  const double gain = Gain(out, start, head);
  for (size_t i = 0; i < head.size(); ++i) ASSERT_NEAR(out[start + i], gain * head[i], 1.0) << i;
  // The loop follows with no gap, pass after pass; at the stop the sound fades
  // out within a pass, never louder than the loop.
  size_t i = start + head.size(), k = 0;
  for (; i < out.size() && std::abs(out[i] - gain * loop[k % loop.size()]) <= 1.0; ++i) ++k;
  EXPECT_GE(k, 6 * loop.size()) << "whole passes before the stop";
  const size_t stop = i;
  for (; i < out.size() && out[i] != 0; ++i, ++k) ASSERT_LE(std::abs(out[i]), std::abs(gain * loop[k % loop.size()]) + 1);
  EXPECT_LT(i - stop, 3 * loop.size());
  for (; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

}  // namespace
