#include "sdk/host/audio/audiodevice.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <vector>

namespace {

// Blocks held beyond the device's buffer: what the console's clock may fall
// behind the device's requests (about 48 ms) before the device runs dry.
constexpr size_t kMarginBlocks = 16;

struct Device {
  std::mutex lock;
  SDL_AudioDeviceID id = 0;
  uint16_t channels = 2;
  size_t blockSamples = 0;
  std::vector<int16_t> ring;       // whole blocks
  std::vector<uint64_t> sequence;  // each slot's block number
  size_t head = 0, count = 0;      // oldest block, blocks held
  size_t offset = 0;               // samples of the oldest block already played
  size_t start = 0;                // blocks held before playing starts
  size_t high = 0;                 // more than this and the oldest go
  uint64_t pushed = 0;             // the next block's number
  uint64_t expected = 0;           // the block number that should play next
  bool playing = false;             // the device was told to play
  bool pulled = false;              // and has asked for sound once
  HostAudioDeviceCounts counts;
};

Device& TheDevice() {
  static Device* d = new Device;  // the device thread may outlive static destructors
  return *d;
}

void Pull(void*, Uint8* out, int bytes) {
  Device& d = TheDevice();
  std::lock_guard<std::mutex> lk(d.lock);
  int16_t* dst = reinterpret_cast<int16_t*>(out);
  const size_t want = size_t(bytes) / 2;
  const size_t slots = d.sequence.size();
  size_t i = 0;
  if (!d.pulled && d.count > 0) d.expected = d.sequence[d.head];
  d.pulled = true;
  while (i < want && d.count > 0) {
    if (d.offset == 0) {
      const uint64_t seq = d.sequence[d.head];
      // A later block than expected follows blocks the full ring refused
      // (counted there); an earlier or repeated one is out of order.
      if (seq < d.expected) ++d.counts.outOfOrder;
      d.expected = seq + 1;
      ++d.counts.blocks;
    }
    const int16_t* block = &d.ring[d.head * d.blockSamples];
    while (i < want && d.offset < d.blockSamples) dst[i++] = block[d.offset++];
    if (d.offset == d.blockSamples) {
      d.offset = 0;
      d.head = (d.head + 1) % slots;
      --d.count;
    }
  }
  if (i < want && d.playing) ++d.counts.underruns;
  for (; i < want; ++i) dst[i] = 0;
}

// ALSA's library prints its own errors on standard error (a missing card, a
// plug-in it cannot load) before SDL reports anything; SDL loads it by name,
// so loading it first and giving it a silent handler keeps them quiet. A
// system without it has nothing to silence.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (lib == nullptr) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&SilentAlsa);
}

}  // namespace

bool HostAudioDeviceOpen(uint32_t rate, uint16_t channels, uint32_t blockFrames, bool quiet, std::string* why) {
  Device& d = TheDevice();
  if (d.id != 0) return true;
  if (blockFrames == 0 || channels == 0) {
    *why = "no block size";
    return false;
  }
  if (quiet) QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *why = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = int(rate);
  want.format = AUDIO_S16SYS;
  want.channels = uint8_t(channels);
  want.samples = 512;
  want.callback = &Pull;
  // The device converts whatever it really runs at; the callback always sees
  // the console's rate and layout.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (id == 0) {
    *why = SDL_GetError();
    return false;
  }
  std::lock_guard<std::mutex> lk(d.lock);
  d.id = id;
  d.channels = channels;
  d.blockSamples = size_t(blockFrames) * channels;
  const size_t bufferBlocks = (size_t(have.samples) + blockFrames - 1) / blockFrames;
  // Room for four device buffers and margins: the device drains a whole
  // buffer at a time, and the console keeps pushing meanwhile.
  const size_t slots = 4 * bufferBlocks + 4 * kMarginBlocks;
  d.ring.assign(slots * d.blockSamples, 0);
  d.sequence.assign(slots, 0);
  d.head = d.count = d.offset = 0;
  d.start = bufferBlocks + kMarginBlocks;
  d.high = d.start + kMarginBlocks;
  d.pushed = d.expected = 0;
  d.playing = d.pulled = false;
  d.counts = HostAudioDeviceCounts{};
  d.counts.bufferFrames = have.samples;
  return true;
}

void HostAudioDevicePush(const int16_t* samples) {
  Device& d = TheDevice();
  bool start = false;
  {
    std::lock_guard<std::mutex> lk(d.lock);
    if (d.id == 0) return;
    const uint64_t seq = d.pushed++;
    const size_t slots = d.sequence.size();
    // Until the device first asks (it may take a while to start), the newest
    // sound is kept; after that a full ring refuses the new block.
    if (d.count == slots && !d.pulled) {
      d.head = (d.head + 1) % slots;
      --d.count;
    }
    if (d.count == slots) {
      ++d.counts.dropped;
    } else {
      const size_t slot = (d.head + d.count) % slots;
      std::copy(samples, samples + d.blockSamples, &d.ring[slot * d.blockSamples]);
      d.sequence[slot] = seq;
      ++d.count;
    }
    // After the device lost time (the process was held up while the console's
    // clock made up its blocks) the oldest go, so the sound is late by no
    // more than the margin twice over.
    while (d.pulled && d.count > d.high && d.offset == 0) {
      d.head = (d.head + 1) % slots;
      --d.count;
      ++d.counts.dropped;
    }
    start = !d.playing && d.count >= d.start;
    if (start) d.playing = true;
  }
  if (start) SDL_PauseAudioDevice(d.id, 0);
}

HostAudioDeviceCounts HostAudioDeviceGetCounts() {
  Device& d = TheDevice();
  std::lock_guard<std::mutex> lk(d.lock);
  return d.counts;
}

void HostAudioDeviceClose() {
  Device& d = TheDevice();
  SDL_AudioDeviceID id = 0;
  {
    std::lock_guard<std::mutex> lk(d.lock);
    id = d.id;
    d.id = 0;
    d.playing = false;
  }
  if (id != 0) SDL_CloseAudioDevice(id);
}
