// The host's sound device (SDL2): frames of interleaved 16-bit samples go into a
// ring buffer that the device's own thread drains. The console makes a frame
// every 3 ms from its clock and the device asks at its own pace, so the ring
// starts playing only once it holds a margin, pads with silence when it runs dry
// and drops the oldest sound when it overflows.
#pragma once

#include <cstdint>
#include <string>

// False, with the reason, when no device can be opened.
bool HostAudioDeviceOpen(uint32_t rate, uint16_t channels, std::string* why);
void HostAudioDevicePush(const int16_t* samples, uint32_t frames);
void HostAudioDeviceClose();
