#include "sdk/host/audio/audiodevice.h"

#include <SDL.h>

#include <mutex>
#include <vector>

namespace {

struct Device {
  std::mutex lock;
  SDL_AudioDeviceID id = 0;
  uint16_t channels = 2;
  std::vector<int16_t> ring;  // samples
  size_t head = 0, count = 0;  // oldest sample, samples held
  size_t margin = 0;           // samples held before playing starts
  bool playing = false;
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
  size_t i = 0;
  for (; i < want && d.count > 0; ++i) {
    dst[i] = d.ring[d.head];
    d.head = (d.head + 1) % d.ring.size();
    --d.count;
  }
  for (; i < want; ++i) dst[i] = 0;
}

}  // namespace

bool HostAudioDeviceOpen(uint32_t rate, uint16_t channels, std::string* why) {
  Device& d = TheDevice();
  if (d.id != 0) return true;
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
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    *why = SDL_GetError();
    return false;
  }
  std::lock_guard<std::mutex> lk(d.lock);
  d.id = id;
  d.channels = channels;
  d.ring.assign(size_t(rate) * channels / 4, 0);  // a quarter of a second
  d.head = d.count = 0;
  d.margin = size_t(rate) * channels * 40 / 1000;  // 40 ms
  d.playing = false;
  return true;
}

void HostAudioDevicePush(const int16_t* samples, uint32_t frames) {
  Device& d = TheDevice();
  bool start = false;
  {
    std::lock_guard<std::mutex> lk(d.lock);
    if (d.id == 0) return;
    const size_t n = size_t(frames) * d.channels;
    for (size_t i = 0; i < n; ++i) {
      if (d.count == d.ring.size()) {  // full: the oldest goes
        d.head = (d.head + 1) % d.ring.size();
        --d.count;
      }
      d.ring[(d.head + d.count) % d.ring.size()] = samples[i];
      ++d.count;
    }
    start = !d.playing && d.count >= d.margin;
    if (start) d.playing = true;
  }
  if (start) SDL_PauseAudioDevice(d.id, 0);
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
