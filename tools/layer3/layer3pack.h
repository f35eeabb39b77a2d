// Writers for layer III test data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tools::Layer3 {

// A 16-bit PCM WAV image: a chord, a rising sweep and a few sharp noise bursts
// (so an encoder switches to short blocks), different in each channel.
std::vector<uint8_t> MakeTestWav(int rate, int channels, double seconds);

// One granule packet stream from a standard layer III file whose frames all
// start their main data at their own side information (an encoder run without
// its bit reservoir). The encoder's information frame and any ID3v2 tag are
// skipped. Each packet is a zero marker byte, the header byte, the granule bit,
// the scfsi bits (first-standard granule 1), the side information and the
// granule's main data, padded to a byte. Returns false with `error` set when the
// file is not of that kind.
// `starts`, when given, receives the offset of each packet's marker.
bool Packetise(const std::vector<uint8_t>& mp3, std::vector<uint8_t>* packets, std::string* error,
               std::vector<size_t>* starts = nullptr);

// Appends a raw PCM patch: `distance` from the granule's end, then `samples`
// (interleaved per channel, channel 0 first).
void AppendPatch(std::vector<uint8_t>* packets, int distance, const std::vector<int16_t>& samples, int channels);

}  // namespace Tools::Layer3
