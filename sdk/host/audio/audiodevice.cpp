#include "sdk/host/audio/audiodevice.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace {

struct Device {
  std::mutex lock;
  SDL_AudioDeviceID id = 0;
  uint16_t channels = 2;
  HostAudioRing ring;
};

Device& TheDevice() {
  static Device* d = new Device;  // the device thread may outlive static destructors
  return *d;
}

void Pull(void*, Uint8* out, int bytes) {
  Device& d = TheDevice();
  std::lock_guard<std::mutex> lk(d.lock);
  d.ring.Pull(reinterpret_cast<int16_t*>(out), size_t(bytes) / 2 / d.channels);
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
  d.ring.Reset(channels, blockFrames, have.samples);
  return true;
}

void HostAudioDevicePush(const int16_t* samples) {
  Device& d = TheDevice();
  bool start = false;
  {
    std::lock_guard<std::mutex> lk(d.lock);
    if (d.id == 0) return;
    start = d.ring.Push(samples);
  }
  if (start) SDL_PauseAudioDevice(d.id, 0);
}

HostAudioDeviceCounts HostAudioDeviceGetCounts() {
  Device& d = TheDevice();
  std::lock_guard<std::mutex> lk(d.lock);
  return d.ring.Counts();
}

void HostAudioDeviceClose() {
  Device& d = TheDevice();
  SDL_AudioDeviceID id = 0;
  {
    std::lock_guard<std::mutex> lk(d.lock);
    id = d.id;
    d.id = 0;
  }
  if (id != 0) SDL_CloseAudioDevice(id);
}
