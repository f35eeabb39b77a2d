/*
 * Streams 16-bit sound into a file behind a 44-byte header that is rewritten in place. Open puts
 * the header down first, Write appends samples and counts frames, and UpdateHeader returns to the
 * start to store the sizes that count gives.
 */
#include "sdk/host/audio/wavfile.h"

#include <cerrno>
#include <cstring>

namespace {

// Low byte first, as WAV wants, whatever the host's own byte order.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

constexpr uint32_t kHeaderSize = 44;
// The data chunk may not grow past what its 32-bit size can say.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderSize;

}  // namespace

HostWavFile::~HostWavFile() { Close(); }

bool HostWavFile::Open(const std::string& path, uint32_t rate, uint16_t channels,
                       std::string* why) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  rate_ = rate;
  channels_ = channels;
  frames_ = 0;
  sinceHeader_ = 0;
  UpdateHeader();
  return true;
}

void HostWavFile::Write(const int16_t* samples, uint32_t frames) {
  if (file_ == nullptr) return;
  const uint32_t frameBytes = 2u * channels_;
  // Summed in 64 bits so it can't wrap; a block that would pass the limit is left out whole.
  if ((uint64_t(frames_) + frames) * frameBytes > kMaxDataBytes) return;
  uint8_t buf[4096];
  uint32_t done = 0;
  const uint32_t total = frames * channels_;
  while (done < total) {
    uint32_t n = 0;
    for (; n < sizeof buf / 2 && done < total; ++n, ++done) Put16(buf + 2 * n, uint16_t(samples[done]));
    std::fwrite(buf, 2, n, file_);
  }
  frames_ += frames;
  sinceHeader_ += frames;
  if (sinceHeader_ >= rate_) UpdateHeader();
}

void HostWavFile::UpdateHeader() {
  const uint32_t dataBytes = frames_ * 2u * channels_;
  uint8_t h[kHeaderSize];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, channels_);
  Put32(h + 24, rate_);
  Put32(h + 28, rate_ * 2u * channels_);
  Put16(h + 32, 2u * channels_);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_);
  // Back to the end, or the next Write would overwrite sound.
  std::fseek(file_, 0, SEEK_END);
  std::fflush(file_);
  sinceHeader_ = 0;
}

void HostWavFile::Close() {
  if (file_ == nullptr) return;
  UpdateHeader();
  std::fclose(file_);
  file_ = nullptr;
}
