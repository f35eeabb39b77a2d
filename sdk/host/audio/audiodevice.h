// The host's sound device (SDL2), fed from the ring of the console's blocks
// (audioring.h) that the device's own thread drains.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/host/audio/audioring.h"

// False, with the reason, when no device can be opened. blockFrames: the
// frames of every pushed block; quiet: the sound libraries' own diagnostics
// stay off standard error.
bool HostAudioDeviceOpen(uint32_t rate, uint16_t channels, uint32_t blockFrames, bool quiet, std::string* why);
// One block of blockFrames frames.
void HostAudioDevicePush(const int16_t* samples);
void HostAudioDeviceClose();

HostAudioDeviceCounts HostAudioDeviceGetCounts();
