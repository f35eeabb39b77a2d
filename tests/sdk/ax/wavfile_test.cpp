/*
 * Writes two stereo frames through HostWavFile into a temporary file and checks the bytes on disk,
 * then checks that an open which has to fail gives a reason and leaves the object closed.
 */
#include "sdk/host/audio/wavfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::vector<uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(WavFile, HeaderSizesFollowTheSoundAndSamplesAreLittleEndian) {
  const std::string path = ::testing::TempDir() + "wavfile_test.wav";
  HostWavFile wav;
  std::string why;
  ASSERT_TRUE(wav.Open(path, 32000, 2, &why)) << why;
  // Read while the writer is still open: the whole header is on disk before the first sample.
  EXPECT_EQ(Read(path).size(), 44u);
  const int16_t frames[] = {1, -1, 0x1234, -32768};
  wav.Write(frames, 2);
  wav.Close();
  const std::vector<uint8_t> b = Read(path);
  ASSERT_EQ(b.size(), 44u + 8u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out its own tag and size field, so 44 header bytes count as 36; two
  // frames of two 16-bit samples add 8.
  EXPECT_EQ(Le32(b, 4), 36u + 8u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 24), 32000u);
  EXPECT_EQ(Le32(b, 28), 32000u * 4u);  // bytes a second
  EXPECT_EQ(Le32(b, 40), 8u);
  const uint8_t want[] = {0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[44 + i], want[i]) << i;
}

TEST(WavFile, AFileThatCannotBeMadeSaysWhy) {
  HostWavFile wav;
  std::string why;
  EXPECT_FALSE(wav.Open("/nonexistent/dir/out.wav", 32000, 2, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(wav.IsOpen());
}

}  // namespace
