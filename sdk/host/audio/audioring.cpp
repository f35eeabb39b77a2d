#include "sdk/host/audio/audioring.h"

#include <algorithm>

namespace {

// How much of each pull's measure of the ring's level goes into the level the
// rate follows: the console pushes in bursts when its alarm is late, and the
// rate should follow the clocks' drift, not the bursts (about a third of a
// second at 512-frame pulls).
constexpr double kLevelSmoothing = 0.05;

}  // namespace

void HostAudioRing::Reset(uint16_t channels, uint32_t blockFrames, uint32_t bufferFrames) {
  channels_ = channels;
  blockFrames_ = blockFrames;
  const size_t bufferBlocks = (size_t(bufferFrames) + blockFrames - 1) / blockFrames;
  // Room for four device buffers and margins and a late burst: the device
  // drains a whole buffer at a time, and the console keeps pushing meanwhile.
  const size_t slots = 4 * bufferBlocks + 4 * kMarginBlocks + kLateBlocks;
  ring_.assign(slots * blockFrames * channels, 0);
  sequence_.assign(slots, 0);
  head_ = count_ = offset_ = 0;
  start_ = bufferBlocks + kMarginBlocks;
  high_ = start_ + kLateBlocks;
  pushed_ = expected_ = 0;
  playing_ = pulled_ = false;
  frac_ = 0;
  level_ = double(start_ * blockFrames);
  prev_.assign(channels, 0);
  cur_.assign(channels, 0);
  counts_ = HostAudioDeviceCounts{};
  counts_.bufferFrames = bufferFrames;
}

size_t HostAudioRing::HeldFrames() const { return count_ * blockFrames_ - offset_; }

bool HostAudioRing::Push(const int16_t* samples) {
  if (sequence_.empty()) return false;
  const uint64_t seq = pushed_++;
  const size_t slots = sequence_.size();
  const size_t blockSamples = blockFrames_ * channels_;
  // Until the device first asks (it may take a while to start), the newest
  // sound is kept; after that a full ring refuses the new block.
  if (count_ == slots && !pulled_) {
    head_ = (head_ + 1) % slots;
    --count_;
  }
  if (count_ == slots) {
    ++counts_.dropped;
  } else {
    const size_t slot = (head_ + count_) % slots;
    std::copy(samples, samples + blockSamples, &ring_[slot * blockSamples]);
    sequence_[slot] = seq;
    ++count_;
  }
  // After the device lost more time than a late burst (it was held up while
  // the console's clock went on) the oldest go, so the sound is late by no
  // more than that burst (the block being read goes too).
  while (pulled_ && count_ > high_) {
    head_ = (head_ + 1) % slots;
    --count_;
    offset_ = 0;
    ++counts_.dropped;
  }
  const bool start = !playing_ && count_ >= start_;
  if (start) playing_ = true;
  return start;
}

bool HostAudioRing::NextFrame() {
  if (count_ == 0) return false;
  if (offset_ == 0) {
    const uint64_t seq = sequence_[head_];
    // A later block than expected follows blocks the full ring refused or
    // dropped (counted there); an earlier or repeated one is out of order.
    if (seq < expected_) ++counts_.outOfOrder;
    expected_ = seq + 1;
    ++counts_.blocks;
  }
  const int16_t* frame = &ring_[(head_ * blockFrames_ + offset_) * channels_];
  prev_.swap(cur_);
  for (uint16_t c = 0; c < channels_; ++c) cur_[c] = frame[c];
  if (++offset_ == blockFrames_) {
    offset_ = 0;
    head_ = (head_ + 1) % sequence_.size();
    --count_;
  }
  return true;
}

void HostAudioRing::Pull(int16_t* out, size_t frames) {
  if (sequence_.empty()) {
    std::fill(out, out + frames * channels_, int16_t(0));
    return;
  }
  if (!pulled_ && count_ > 0) expected_ = sequence_[head_];
  pulled_ = true;
  // Above the start level the device plays slower than the console makes
  // sound, so the ring is read faster; below it slower. At the margin's
  // length from the start level the change is at its most.
  const double target = double(start_ * blockFrames_);
  level_ += kLevelSmoothing * (double(HeldFrames()) - level_);
  const double margin = double(kMarginBlocks * blockFrames_);
  const double change = std::clamp((level_ - target) / margin * kMaxRateChange, -kMaxRateChange, kMaxRateChange);
  const double step = 1.0 + change;
  size_t i = 0;
  for (; i < frames; ++i) {
    bool dry = false;
    while (frac_ >= 1.0) {
      if (!NextFrame()) {
        dry = true;
        break;
      }
      frac_ -= 1.0;
    }
    if (dry) break;
    for (uint16_t c = 0; c < channels_; ++c) {
      const double v = double(prev_[c]) + (double(cur_[c]) - double(prev_[c])) * frac_;
      out[i * channels_ + c] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    frac_ += step;
  }
  if (i < frames && playing_) ++counts_.underruns;
  std::fill(out + i * channels_, out + frames * channels_, int16_t(0));
}
