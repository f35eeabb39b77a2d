// Stream channels end to end: the engine started headless on the virtual clock,
// requests written by the stream writer queued from memory, the stream service
// run every mixer frame, and the output read back from the WAV file.
#include "audio/engine/stream/sndstrm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/sfilter.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/snduserdata.h"
#include "audio/engine/sndsystem.h"
#include "audio/engine/sndvtimer.h"
#include "tests/audio/stream/streams_fixture.h"
#include "tools/sndstream/sndstream.h"

namespace {

using namespace Snd;
using streamtest::Streams;
namespace Writer = Tools::SndStream;

std::vector<int16_t> Ramp(int n, int from, int step) {
  std::vector<int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(int16_t(from + step * i));
  return v;
}

TEST_F(Streams, ARequestQueuedTwiceRepeatsWithNoGap) {
  Start("sndstrm_repeat.wav");
  // 1000 samples in chunks of 300 with an empty chunk among them.
  const std::vector<int16_t> ramp = Ramp(1000, 2000, 7);
  std::vector<uint8_t> request;
  Writer::AppendHeader(&request, {32000, 1, 7, 1000});
  for (int at = 0; at < 1000; at += 300) {
    std::vector<uint8_t> bytes;
    for (int i = at; i < std::min(at + 300, 1000); ++i) {
      bytes.push_back(uint8_t(uint16_t(ramp[size_t(i)]) >> 8));
      bytes.push_back(uint8_t(ramp[size_t(i)]));
    }
    Writer::AppendData(&request, uint32_t(bytes.size() / 2), {bytes});
    if (at == 300) Writer::AppendData(&request, 0, {{}});
  }
  Writer::AppendEnd(&request);
  const int first = SNDSTRM_queuemem(channel, 0, request.data(), 0);
  const int second = SNDSTRM_queuemem(channel, 0, request.data(), 0);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  SNDSTRMSTATUS status;
  ASSERT_EQ(SNDSTRM_status(channel, &status), 0);
  EXPECT_EQ(status.requests, 2);
  EXPECT_EQ(status.head, first);
  Run(45);  // the first has played out, the second is playing
  ASSERT_EQ(SNDSTRM_status(channel, &status), 0);
  EXPECT_EQ(status.requests, 1);
  EXPECT_EQ(status.head, second);
  SNDSTRMREQUESTSTATUS rs;
  SNDSTRM_requeststatus(first, &rs);
  EXPECT_EQ(rs.state, 3);
  Run(45);
  ASSERT_EQ(SNDSTRM_status(channel, &status), 0);
  EXPECT_EQ(status.requests, 0);

  const std::vector<int16_t> out = Finish();
  size_t f = 0;
  while (f < out.size() && out[f] == 0) f += 2;  // the left channel
  ASSERT_LT(f / 2 + 2000, out.size() / 2);
  const size_t start = f / 2;
  auto left = [&](size_t i) { return int(out[2 * (start + i)]); };
  for (size_t i = 0; i < 1000; ++i) {
    ASSERT_NE(left(i), 0) << i;
    if (i > 0) {
      ASSERT_GT(left(i), left(i - 1)) << "the ramp rises sample by sample " << i;
    }
    ASSERT_EQ(left(1000 + i), left(i)) << "the repetition starts right after the last sample " << i;
  }
  for (size_t i = 2000; i < 2100; ++i) ASSERT_EQ(left(i), 0) << i;
}

TEST_F(Streams, AFormatChangeMidQueuePlaysTheEarlierOutThenRestartsTheVoices) {
  Start("sndstrm_format.wav");
  std::vector<uint8_t> mono, stereo;
  Writer::AppendPcmRequest(&mono, 32000, {Ramp(1000, 3000, 3)}, 256);
  Writer::AppendPcmRequest(&stereo, 32000, {std::vector<int16_t>(1000, -4000), std::vector<int16_t>(1000, 6000)},
                           256);
  // The second output channel to the right speaker: there is no voice for it
  // while the mono sound plays, and the stereo sound takes it when it starts.
  ASSERT_EQ(SNDSTRM_setazimuth(channel, 1, 90.0f), 0);
  const int a = SNDSTRM_queuemem(channel, 0, mono.data(), 0);
  const int b = SNDSTRM_queuemem(channel, 0, stereo.data(), 0);
  ASSERT_GE(b, 0);
  Run(15);
  EXPECT_EQ(PlayingSoftwareVoices(), 1);  // still the mono sound
  Run(30);
  SNDSTRMREQUESTSTATUS rs;
  SNDSTRM_requeststatus(a, &rs);
  EXPECT_EQ(rs.state, 3);
  SNDSTRM_requeststatus(b, &rs);
  EXPECT_EQ(rs.state, 2);
  EXPECT_EQ(PlayingSoftwareVoices(), 2);  // restarted with two channels
  Run(30);

  const std::vector<int16_t> out = Finish();
  // The mono ramp is whole and the same on both sides; later the right side
  // carries the stereo request's positive channel over the centred negative one.
  size_t f = 0;
  while (f < out.size() && out[f] == 0) f += 2;
  const size_t start = f / 2;
  for (size_t i = 1; i < 1000; ++i) {
    ASSERT_GT(out[2 * (start + i)], out[2 * (start + i - 1)]) << i;
    ASSERT_EQ(out[2 * (start + i)], out[2 * (start + i) + 1]) << i;
  }
  int opposite = 0;
  for (size_t i = 2 * (start + 1000); i + 1 < out.size(); i += 2) opposite += out[i] < 0 && out[i + 1] > 0;
  EXPECT_GE(opposite, 900);
}

TEST_F(Streams, HoldsLevelsAndControls) {
  Start("sndstrm_hold.wav");
  std::vector<uint8_t> request;
  Writer::AppendPcmRequest(&request, 32000, {Ramp(2000, 1000, 1)}, 500);
  const int r = SNDSTRM_queuemem(channel, -1, request.data(), 0);
  ASSERT_GE(r, 0);
  Run(30);
  SNDSTRMREQUESTSTATUS rs;
  ASSERT_EQ(SNDSTRM_requeststatus(r, &rs), 0);
  EXPECT_EQ(rs.state, 1);  // header seen, held
  EXPECT_EQ(rs.positionMs, 0);
  EXPECT_EQ(rs.totalMs, 62);
  ASSERT_EQ(SNDSTRM_modifyhold(r, 0), 0);
  Run(30);
  ASSERT_EQ(SNDSTRM_requeststatus(r, &rs), 0);
  EXPECT_EQ(rs.state, 2);
  EXPECT_GT(rs.positionMs, 15);

  EXPECT_EQ(SNDSTRM_autovol(channel, 0, 64), 0);
  EXPECT_EQ(SNDSTRM_getprogvol(channel), 64);
  // 100 ms is five ticks of the variable timer's 20 ms: 64 + 12.6 a tick.
  auto tick = [] {
    SndCriticalScope lock;
    ++sndvtimer().tick;
    SNDSYSI_variabletimerservice();
  };
  ASSERT_EQ(SNDSYSI_variabletimerperiod(), 20.0f);
  EXPECT_EQ(SNDSTRM_autovol(channel, 100, 127), 0);
  SNDSTRMI_service();
  EXPECT_EQ(SNDSTRM_getprogvol(channel), 64) << "the stream service does not step fades";
  tick();
  EXPECT_EQ(SNDSTRM_getprogvol(channel), 77);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(SNDSTRM_getprogvol(channel), 114);
  tick();
  EXPECT_EQ(SNDSTRM_getprogvol(channel), 127);
  if (sndvtimer().list != nullptr) tick();  // five float steps may end a rounding short of 1.0
  EXPECT_EQ(sndvtimer().list, nullptr) << "the faders left the timer at their target";
  EXPECT_EQ(SNDSTRM_getprogvol(channel), 127);

  // A pitch multiplier above 4.0 is stored, and reaches the sound, as 4.0.
  ASSERT_EQ(SNDSTRM_pitchmult(channel, 20000), 0);
  int masters = 0;
  for (int v = 0; v < sndvoices().count; ++v) {
    const CHANPUB& c = sndvoices().voices[v];
    if (c.state != kVoicePlaying || c.handle < 0) continue;
    ++masters;
    EXPECT_EQ(c.pitchMultiplier, 0x4000);
  }
  EXPECT_EQ(masters, 1);

  EXPECT_EQ(SNDSTRM_modifyhold(r + 1, 0), kErrStreamBad);
  EXPECT_EQ(SNDSTRM_pitchmult(kStreamChannels, 4096), kErrStreamBad);
  EXPECT_EQ(SNDSTRM_fxlevel(channel, kMaxFxBuses, 1), kErrStreamBad);
}

TEST_F(Streams, EveryRequestRecordInUseRefusesTheQueue) {
  Start("sndstrm_full.wav");
  std::vector<uint8_t> request;
  Writer::AppendPcmRequest(&request, 32000, {Ramp(10, 1, 1)}, 10);
  for (int i = 0; i < 4; ++i) ASSERT_GE(SNDSTRM_queuemem(channel, -1, request.data(), 0), 0) << i;
  EXPECT_EQ(SNDSTRM_queuemem(channel, -1, request.data(), 0), kErrStreamNoRequest);
  EXPECT_EQ(SNDSTRM_purge(channel), 0);
  SNDSTRMSTATUS status;
  SNDSTRM_status(channel, &status);
  EXPECT_EQ(status.requests, 0);
  EXPECT_GE(SNDSTRM_queuemem(channel, 0, request.data(), 0), 0);
}

}  // namespace

namespace {

TEST_F(Streams, TheTableHoldsTheOptionsStreamCount) {
  ASSERT_EQ(System::SetStreams(2), 0);
  Start("sndstrm_table.wav");
  EXPECT_EQ(SNDSTRMI_tablesize(), 2);
  std::vector<uint8_t> second(memory.size()), third(memory.size());
  const int b = SNDSTRM_create(&options, 4, 45, second.data(), int(second.size()));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(SNDSTRM_create(&options, 4, 45, third.data(), int(third.size())), kErrStreamNone);
  SNDSTRMI_destroyall();  // what the engine's restore does
  SNDSTRMSTATUS status;
  EXPECT_EQ(SNDSTRM_status(channel, &status), kErrStreamBad);
  EXPECT_EQ(SNDSTRM_status(b, &status), kErrStreamBad);
  channel = -1;
}

}  // namespace

namespace {

int gStageCalls = 0;
int CountingStage(SFILTERNODE* node, int count, float* in, float* out, int arg) {
  ++gStageCalls;
  return node->next != nullptr ? node->next->process(node->next, count, in, out, arg) : 0;
}

int gUserDataMode = -1;
std::vector<uint8_t> gUserData;
void UserData(int mode, const SNDIPATCHHEADER::Block* blocks, int count, int) {
  gUserDataMode = mode;
  gUserData.clear();
  if (count > 0) gUserData.assign(blocks[0].bytes, blocks[0].bytes + blocks[0].length);
}

// A stereo stream on a stereo output, whose layout spreads two channels to
// 0xc000 (left) and 0x4000 (right).
TEST_F(Streams, AzimuthsTakeTheLayoutSpreadTheFilterSetUpIsAddedAndHeaderBlocksReachTheClients) {
  Start("sndstrm_azimuth.wav");
  ASSERT_GE(SNDSYS_adduserdataclient(UserData), 0);
  SNDFILTERDEF stage;
  stage.size = int(sizeof(SFILTERNODE));
  stage.order = 20;
  stage.process = CountingStage;
  ASSERT_EQ(SNDSTRMI_setfilter(channel, &stage), 0);
  std::vector<uint8_t> request;
  Writer::AppendHeader(&request, {32000, 2, 7, 2000}, {7, 8, 9});
  std::vector<uint8_t> silence(4000, 0);
  Writer::AppendData(&request, 2000, {silence, silence});
  Writer::AppendEnd(&request);
  ASSERT_GE(SNDSTRM_queuemem(channel, 0, request.data(), 0), 0);
  Run(9);
  EXPECT_EQ(gUserDataMode, kUserDataStream);
  EXPECT_EQ(gUserData, (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_GT(gStageCalls, 0) << "the set-up stage runs in the voices' chains";

  auto azimuths = [] {
    std::vector<int> a;
    for (int v = 0; v < sndvoices().count; ++v) {
      const CHANPUB& c = sndvoices().voices[v];
      if (c.state == kVoicePlaying && c.kind == kKindSoftware) a.push_back(c.azimuth);
    }
    return a;
  };
  EXPECT_EQ(azimuths(), (std::vector<int>{0xc000, 0x4000})) << "the header's, with the spread";
  // All channels to 90 degrees (16384): each keeps its spread on top.
  ASSERT_EQ(SNDSTRM_setazimuth(channel, -1, 90.0f), 0);
  EXPECT_EQ(azimuths(), (std::vector<int>{0x0000, 0x8000}));
  // One channel on its own takes exactly what it is given.
  ASSERT_EQ(SNDSTRM_setazimuth(channel, 1, 45.0f), 0);
  EXPECT_EQ(azimuths(), (std::vector<int>{0x0000, 8192}));
  // Back to the layout's default.
  ASSERT_EQ(SNDSTRM_setazimuth(channel, -1, kAzimuthUnset), 0);
  EXPECT_EQ(azimuths(), (std::vector<int>{0xc000, 0x4000}));
  SNDSYS_removeuserdataclient(UserData);
}

}  // namespace
