// The host's sound device (SDL2): the console's blocks of interleaved 16-bit
// samples go into a ring of blocks that the device's own thread drains. The
// console makes a block every 3 ms from its clock and the device asks for its
// whole buffer at its own pace, so the ring holds the device's buffer and a
// margin of blocks besides, starts playing once the buffer and the margin are
// held, and pads with silence only when it runs dry (an underrun). When the
// device lost time the console did not (the whole process was held up, say),
// the ring holds more than the margin twice over and its oldest blocks are
// dropped, as is a block that finds it full. Underruns and blocks out of
// order (earlier than the one played before) are counted in the device's
// callback, dropped blocks where they are refused.
#pragma once

#include <cstdint>
#include <string>

// False, with the reason, when no device can be opened. blockFrames: the
// frames of every pushed block; quiet: the sound libraries' own diagnostics
// stay off standard error.
bool HostAudioDeviceOpen(uint32_t rate, uint16_t channels, uint32_t blockFrames, bool quiet, std::string* why);
// One block of blockFrames frames.
void HostAudioDevicePush(const int16_t* samples);
void HostAudioDeviceClose();

struct HostAudioDeviceCounts {
  uint64_t blocks = 0;       // played
  uint64_t underruns = 0;    // callbacks that found the ring short, once playing
  uint64_t outOfOrder = 0;   // blocks earlier than the one played before
  uint64_t dropped = 0;      // blocks dropped as too late or refused by the full ring
  uint32_t bufferFrames = 0; // the device's buffer
};
HostAudioDeviceCounts HostAudioDeviceGetCounts();
