/*
 * Builds layer III test input: a synthetic PCM WAV image, granule packets cut from an MP3 stream,
 * and raw PCM patches to put among them. Packetise walks the stream frame by frame, reads side
 * information and main data through separate bit readers, and repacks them with a fresh BitWriter
 * for each granule. Packetise and AppendPatch append to the caller's vector, so packets written
 * before a failure stay in it. WAV fields are little-endian, patch fields big-endian.
 */
#include "tools/layer3/layer3pack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tools::Layer3 {
namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Reads bits from the top of each byte down. Past the end it yields zero bits while pos still
// advances, so callers that care must check the length first, as Packetise does for main data.
struct BitReader {
  const uint8_t* data;
  size_t bytes;
  size_t pos = 0;
  uint32_t Get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) {
      const size_t byte = pos >> 3;
      const uint32_t bit = byte < bytes ? (data[byte] >> (7 - (pos & 7))) & 1u : 0u;
      v = v << 1 | bit;
    }
    return v;
  }
};

// Starting with used at 8 makes the first Put open a new byte, so a new writer leaves the bytes
// already in out alone. Unused low bits of the last byte stay zero, which pads the packet.
struct BitWriter {
  std::vector<uint8_t>* out;
  int used = 8;  // bits used in the last byte
  void Put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used == 8) {
        out->push_back(0);
        used = 0;
      }
      out->back() |= uint8_t(((v >> i) & 1u) << (7 - used));
      ++used;
    }
  }
};

// Rows are MPEG-1, MPEG-2 and MPEG-2.5; the column is the header's two-bit rate code.
constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
// In kbit/s, row 0 for MPEG-1 and row 1 for the two lower-rate versions. Columns 0 and 15 hold no
// usable rate, and Packetise refuses them before the lookup.
constexpr int kBitrates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};

}  // namespace

std::vector<uint8_t> MakeTestWav(int rate, int channels, double seconds) {
  const int frames = int(rate * seconds);
  std::vector<uint8_t> out;
  auto tag = [&out](const char* text) {
    for (; *text != 0; ++text) out.push_back(uint8_t(*text));
  };
  tag("RIFF");
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data chunk header make 36.
  Put32(&out, uint32_t(36 + frames * channels * 2));
  tag("WAVEfmt ");
  Put32(&out, 16);
  Put16(&out, 1);
  Put16(&out, uint32_t(channels));
  Put32(&out, uint32_t(rate));
  Put32(&out, uint32_t(rate * channels * 2));
  Put16(&out, uint32_t(channels * 2));
  Put16(&out, 16);
  tag("data");
  Put32(&out, uint32_t(frames * channels * 2));
  // A fixed seed makes the noise, and so the file, repeat for the same arguments.
  uint32_t noise = 12345;
  // Keeps the sweep below half the sample rate: 11025 Hz gives a top of 4410, while 44100 Hz would
  // give 17640 and is held to 8000.
  const double top = std::min(8000.0, rate * 0.4);
  double phase = 0.0;
  for (int n = 0; n < frames; ++n) {
    const double t = double(n) / rate;
    const double sweepHz = 100.0 * std::pow(top / 100.0, t / seconds);
    // The phase is summed step by step because the frequency changes with each sample; this keeps
    // the sine free of jumps.
    phase += 2.0 * M_PI * sweepHz / rate;
    const double chord = std::sin(2 * M_PI * 220.0 * t) + std::sin(2 * M_PI * 277.18 * t) +
                         std::sin(2 * M_PI * 329.63 * t);
    noise = noise * 1103515245u + 12345u;
    // The shift leaves a signed 24-bit value, so the division gives noise from -1 up to just below
    // 1.
    const double white = double(int32_t(noise) >> 8) / double(1 << 23);
    const double burstPhase = std::fmod(t, 0.5);
    // A burst starts each half second and lasts 30 ms, by when it has decayed to about 0.03 of its
    // starting strength.
    const double burst = burstPhase < 0.03 ? white * std::exp(-burstPhase * 120.0) : 0.0;
    for (int c = 0; c < channels; ++c) {
      const double v = c == 0 ? 0.15 * chord + 0.25 * std::sin(phase) + 0.4 * burst
                              : 0.12 * chord - 0.2 * std::sin(phase * 0.5) + 0.3 * burst;
      // Channel 0 can peak near 0.45 + 0.25 + 0.4 = 1.1, so the clamp is needed before scaling to
      // 16 bits.
      Put16(&out, uint32_t(uint16_t(int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 30000.0)))));
    }
  }
  return out;
}

bool Packetise(const std::vector<uint8_t>& mp3, std::vector<uint8_t>* packets, std::string* error,
               std::vector<size_t>* starts) {
  size_t at = 0;
  // An ID3v2 size holds 7 bits a byte and leaves out the 10-byte tag header: size bytes 0, 0, 2, 1
  // mean 257, so the frames start at 267.
  if (mp3.size() >= 10 && std::memcmp(mp3.data(), "ID3", 3) == 0)
    at = 10 + (size_t(mp3[6] & 0x7F) << 21 | size_t(mp3[7] & 0x7F) << 14 | size_t(mp3[8] & 0x7F) << 7 |
               size_t(mp3[9] & 0x7F));
  bool first = true;
  int frames = 0;
  while (at + 4 <= mp3.size()) {
    const uint8_t* f = mp3.data() + at;
    if (f[0] != 0xFF || (f[1] & 0xE0) != 0xE0) {
      // An ID3v1 tag closes the stream, but only after at least one audio frame.
      if (frames > 0 && std::memcmp(f, "TAG", 3) == 0) break;
      *error = "no frame header at byte " + std::to_string(at);
      return false;
    }
    const int version = (f[1] >> 3) & 3;
    const int layer = (f[1] >> 1) & 3;
    const bool crc = (f[1] & 1) == 0;
    const int bitrate = f[2] >> 4, rateCode = (f[2] >> 2) & 3, padding = (f[2] >> 1) & 1;
    const int mode = f[3] >> 6, modeExt = (f[3] >> 4) & 3;
    if (layer != 1 || version == 1 || rateCode == 3 || bitrate == 0 || bitrate == 15) {
      *error = "not a layer III frame at byte " + std::to_string(at);
      return false;
    }
    const bool mpeg1 = version == 3;
    const int rate = kRates[mpeg1 ? 0 : version == 2 ? 1 : 2][rateCode];
    // The division must round down: 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with the
    // padding bit set.
    const size_t size = size_t((mpeg1 ? 144000 : 72000) * kBitrates[mpeg1 ? 0 : 1][bitrate] / rate + padding);
    if (at + size > mp3.size()) break;  // a cut last frame
    const int channels = mode == 3 ? 1 : 2;
    const size_t sideBytes = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
    const size_t sideAt = 4 + (crc ? 2 : 0);
    if (first) {
      first = false;
      const uint8_t* s = f + sideAt + sideBytes;
      // The encoder's information frame looks like audio but carries its name where main data
      // would start. Only the first frame is tested, and it is not counted in frames.
      if (at + sideAt + sideBytes + 4 <= mp3.size() &&
          (std::memcmp(s, "Xing", 4) == 0 || std::memcmp(s, "Info", 4) == 0)) {
        at += size;
        continue;
      }
    }
    BitReader side{f + sideAt, sideBytes};
    // This field says how far back in earlier frames the main data begins. Anything but zero means
    // the granules cannot be cut from this frame alone.
    if (side.Get(mpeg1 ? 9 : 8) != 0) {
      *error = "frame " + std::to_string(frames) + " uses the bit reservoir";
      return false;
    }
    // The private bits are unused but must be read to bring the position to the scfsi bits, or to
    // the first granule when there are none.
    side.Get(mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    int scfsi[2] = {0, 0};
    if (mpeg1)
      for (int c = 0; c < channels; ++c) scfsi[c] = int(side.Get(4));
    const int granules = mpeg1 ? 2 : 1;
    // Side information bits per granule and channel. For MPEG-1 stereo, 9 + 3 + 8 + 4 * 59 is 256
    // bits, the 32 bytes of sideBytes.
    const int fieldBits = mpeg1 ? 59 : 63;
    const size_t sideStart = side.pos;
    // Declared outside the granule loop because the second granule's main data follows the first's
    // without byte alignment.
    BitReader main{f + sideAt + sideBytes, size - sideAt - sideBytes};
    for (int g = 0; g < granules; ++g) {
      if (starts != nullptr) starts->push_back(packets->size());
      packets->push_back(0);  // marker
      BitWriter w{packets};
      w.Put(uint32_t(version << 6 | rateCode << 4 | mode << 2 | modeExt), 8);
      w.Put(uint32_t(g), 1);
      // The scfsi bits say which scale factors granule 1 takes over from granule 0, so they mean
      // nothing for granule 0.
      if (mpeg1 && g == 1)
        for (int c = 0; c < channels; ++c) w.Put(uint32_t(scfsi[c]), 4);
      uint32_t mainBits = 0;
      for (int c = 0; c < channels; ++c) {
        // In MPEG-1 stereo, granule 1 of channel 0 starts 2 * 59 = 118 bits after sideStart.
        BitReader block{f + sideAt, sideBytes, sideStart + size_t((g * channels + c) * fieldBits)};
        // The first 12 bits give the channel's main data length in bits; the sum over the channels
        // is what the copy below takes from main.
        const uint32_t part23 = block.Get(12);
        mainBits += part23;
        w.Put(part23, 12);
        for (int left = fieldBits - 12; left > 0; left -= 16) {
          const int n = left < 16 ? left : 16;
          w.Put(block.Get(n), n);
        }
      }
      // Checked before copying, since the reader would otherwise fill the missing part with zeros.
      if (main.pos + mainBits > main.bytes * 8) {
        *error = "frame " + std::to_string(frames) + " has more main data than bytes";
        return false;
      }
      for (uint32_t left = mainBits; left > 0;) {
        const int n = left < 16 ? int(left) : 16;
        w.Put(main.Get(n), n);
        left -= uint32_t(n);
      }
    }
    ++frames;
    at += size;
  }
  if (frames == 0) {
    *error = "no audio frames";
    return false;
  }
  return true;
}

// The marker 0xEE sets a patch apart from a granule packet's zero marker. The count is per
// channel, so channels must not be zero; distance and count are stored as 16 bits.
void AppendPatch(std::vector<uint8_t>* packets, int distance, const std::vector<int16_t>& samples, int channels) {
  const int n = int(samples.size()) / channels;
  packets->push_back(0xEE);
  packets->push_back(uint8_t(uint16_t(distance) >> 8));
  packets->push_back(uint8_t(distance));
  packets->push_back(uint8_t(uint16_t(n) >> 8));
  packets->push_back(uint8_t(n));
  for (int16_t s : samples) {
    packets->push_back(uint8_t(uint16_t(s) >> 8));
    packets->push_back(uint8_t(s));
  }
}

}  // namespace Tools::Layer3
