// The ring of sound blocks between the console's clock and the host's sound
// device. The console pushes a block of interleaved 16-bit frames every 3 ms;
// the device pulls its whole buffer at its own pace. The ring starts playing
// once it holds the device's buffer and a margin of blocks, and pads with
// silence only when it runs dry (an underrun).
//
// The two clocks never run at quite the same rate, so the ring reads its
// frames a little faster while it holds more than the start level and a
// little slower while it holds less (interpolating between frames), which
// keeps it near that level without a gap or a cut in the sound. Only when
// it holds more than a burst of the console's catching up above that level
// (the device itself was held up, say) are the oldest blocks dropped, as is a block that finds
// the ring full. Underruns and blocks out of order are counted where the
// device pulls, dropped blocks where they go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct HostAudioDeviceCounts {
  uint64_t blocks = 0;       // played
  uint64_t underruns = 0;    // pulls that found the ring short, once playing
  uint64_t outOfOrder = 0;   // blocks earlier than the one played before
  uint64_t dropped = 0;      // blocks dropped as too late or refused by the full ring
  uint32_t bufferFrames = 0; // the device's buffer
};

class HostAudioRing {
 public:
  // Blocks held beyond the device's buffer before playing starts: what the
  // console's clock may fall behind the device's requests (about 48 ms at
  // 96-frame blocks) before the device runs dry.
  static constexpr size_t kMarginBlocks = 16;
  // Blocks held beyond the start level before the oldest are dropped: more
  // than the console makes at once when its clock fell behind (150 ms), so a
  // burst of catching up is played, and the faster reading takes it back.
  static constexpr size_t kLateBlocks = 64;
  // The most the reading rate leaves the console's: enough for the slack of
  // a device that paces itself by sleeping, far from a change of pitch one
  // would hear as a tune going out.
  static constexpr double kMaxRateChange = 0.03;

  void Reset(uint16_t channels, uint32_t blockFrames, uint32_t bufferFrames);
  // One block of blockFrames frames. True when the device should be told to
  // start playing (once, when the start level is first reached).
  bool Push(const int16_t* samples);
  // Fills frames frames of out, as the device's callback asks.
  void Pull(int16_t* out, size_t frames);
  const HostAudioDeviceCounts& Counts() const { return counts_; }

 private:
  bool NextFrame();  // moves cur_ to prev_ and reads the next frame into cur_
  size_t HeldFrames() const;

  uint16_t channels_ = 2;
  size_t blockFrames_ = 0;
  std::vector<int16_t> ring_;       // whole blocks
  std::vector<uint64_t> sequence_;  // each slot's block number
  size_t head_ = 0, count_ = 0;     // oldest block, blocks held
  size_t offset_ = 0;               // frames of the oldest block already read
  size_t start_ = 0;                // blocks held before playing starts
  size_t high_ = 0;                 // more than this and the oldest go
  uint64_t pushed_ = 0;             // the next block's number
  uint64_t expected_ = 0;           // the block number that should play next
  bool playing_ = false;            // the device was told to play
  bool pulled_ = false;             // and has asked for sound once
  double frac_ = 0;                 // how far the output is from prev_ towards cur_
  double level_ = 0;                // the frames held, smoothed over the pulls
  std::vector<int32_t> prev_, cur_; // the two frames the output lies between
  HostAudioDeviceCounts counts_;
};
