// audiostream OUT IN.mp3 CHANNELS: one stream request of the layer III codec
// (23), its data chunks ten granules each; both channels of a stereo request name
// the same packets, which the first channel's stage decodes for both.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/layer3/layer3pack.h"
#include "tools/sndstream/sndstream.h"

namespace {
constexpr int kGranule = 576;
constexpr int kDecoderStartSkip = 1105;  // samples the decoder holds back after a reset
constexpr size_t kGranulesPerChunk = 10;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: audiostream OUT IN.mp3 CHANNELS\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<uint8_t> mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int channels = std::atoi(argv[3]);
  std::vector<uint8_t> packets;
  std::vector<size_t> starts;
  std::string error;
  if (channels < 1 || channels > 2 || !Tools::Layer3::Packetise(mp3, &packets, &error, &starts) ||
      starts.size() < 2) {
    std::fprintf(stderr, "audiostream: %s: %s\n", argv[2], error.empty() ? "no granules" : error.c_str());
    return 1;
  }
  const int total = int(starts.size()) * kGranule - kDecoderStartSkip;
  std::vector<uint8_t> out;
  Tools::SndStream::AppendHeader(&out, {32000, channels, 23, total});
  for (size_t g = 0; g < starts.size(); g += kGranulesPerChunk) {
    const size_t last = std::min(g + kGranulesPerChunk, starts.size());
    const size_t end = last < starts.size() ? starts[last] : packets.size();
    const std::vector<uint8_t> bytes(packets.begin() + long(starts[g]), packets.begin() + long(end));
    const int frames = int(last - g) * kGranule - (g == 0 ? kDecoderStartSkip : 0);
    Tools::SndStream::AppendData(&out, uint32_t(frames), std::vector<std::vector<uint8_t>>(size_t(channels), bytes));
  }
  Tools::SndStream::AppendEnd(&out);
  std::ofstream f(argv[1], std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return f ? 0 : 1;
}
