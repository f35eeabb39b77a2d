#include "sdk/host/audio/audioring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kBlock = 96;    // the console's 3 ms at 32000 Hz
constexpr uint32_t kBuffer = 512;  // what the device asks for at a time
constexpr double kPi = 3.14159265358979323846;

// A 440 Hz tone at 10000, the same on both sides, continuous across blocks:
// its steepest step between frames is 2 pi 440 / 32000 * 10000, about 864.
struct Tone {
  uint64_t frame = 0;
  void Block(int16_t* out) {
    for (uint32_t i = 0; i < kBlock; ++i, ++frame) {
      const auto v = int16_t(std::lround(10000.0 * std::sin(2 * kPi * 440.0 * double(frame) / 32000.0)));
      out[2 * i] = out[2 * i + 1] = v;
    }
  }
};

// The console pushes `blocks` blocks; the device, paused until the ring says
// start, then pulls its buffer each time it has played that many frames at
// `speed` times the console's rate. Returns what the device played.
std::vector<int16_t> Play(HostAudioRing& ring, Tone& tone, size_t blocks, double speed, bool* started) {
  std::vector<int16_t> played, block(kBlock * 2), buffer(kBuffer * 2);
  double owed = 0;
  for (size_t b = 0; b < blocks; ++b) {
    tone.Block(block.data());
    if (ring.Push(block.data())) *started = true;
    if (!*started) continue;
    owed += kBlock * speed;
    while (owed >= kBuffer) {
      owed -= kBuffer;
      ring.Pull(buffer.data(), kBuffer);
      played.insert(played.end(), buffer.begin(), buffer.end());
    }
  }
  return played;
}

int LargestStep(const std::vector<int16_t>& s) {
  int most = 0;
  for (size_t i = 2; i < s.size(); ++i) most = std::max(most, std::abs(s[i] - s[i - 2]));
  return most;
}

TEST(AudioRing, ADeviceOfAnotherRateIsFedWithoutAGapACutOrAStep) {
  // A minute each: a device as fast as the console, a real one's crystal a
  // little off either way, and one that paces itself by sleeping, 2 % off.
  for (double speed : {1.0, 1.0005, 0.9995, 0.98, 1.02}) {
    SCOPED_TRACE(speed);
    HostAudioRing ring;
    ring.Reset(2, kBlock, kBuffer);
    Tone tone;
    bool started = false;
    const std::vector<int16_t> played = Play(ring, tone, 20000, speed, &started);
    const HostAudioDeviceCounts& c = ring.Counts();
    EXPECT_EQ(c.underruns, 0u);
    EXPECT_EQ(c.outOfOrder, 0u);
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_EQ(c.bufferFrames, kBuffer);
    // Every block pushed was played, bar those the ring still holds.
    EXPECT_GT(c.blocks, 20000u - 2 * (kBuffer / kBlock + 1 + HostAudioRing::kMarginBlocks));
    // A dropped block or a run of silence would be a step of thousands.
    EXPECT_LE(LargestStep(played), 900);
  }
}

TEST(AudioRing, ALateBurstIsPlayedAHeldUpDeviceLosesTheOldestBlocksAndARingRunDryIsAnUnderrun) {
  HostAudioRing ring;
  ring.Reset(2, kBlock, kBuffer);
  Tone tone;
  bool started = false;
  Play(ring, tone, 1000, 1.0, &started);
  ASSERT_TRUE(started);
  std::vector<int16_t> block(kBlock * 2);
  const auto pushWithoutPulls = [&](int blocks) {
    for (int b = 0; b < blocks; ++b) {
      tone.Block(block.data());
      ring.Push(block.data());
    }
  };
  // The console's clock catches up 150 ms at once (50 blocks, the most it
  // makes in one go): all of it is played.
  pushWithoutPulls(50);
  Play(ring, tone, 3000, 1.0, &started);
  EXPECT_EQ(ring.Counts().dropped, 0u);
  // The device is held up for 600 ms while the console's clock goes on.
  pushWithoutPulls(200);
  EXPECT_GT(ring.Counts().dropped, 100u);
  Play(ring, tone, 1000, 1.0, &started);
  EXPECT_EQ(ring.Counts().outOfOrder, 0u);
  EXPECT_EQ(ring.Counts().underruns, 0u);
  // The console stops: the device drains the ring, then gets silence.
  std::vector<int16_t> buffer(kBuffer * 2, 1);
  for (int i = 0; i < 20; ++i) ring.Pull(buffer.data(), kBuffer);
  EXPECT_GT(ring.Counts().underruns, 0u);
  for (int16_t v : buffer) ASSERT_EQ(v, 0);
}

}  // namespace
