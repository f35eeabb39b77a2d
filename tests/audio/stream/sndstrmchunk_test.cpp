// Reading sound-stream chunks written by the stream writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/sndspeakers.h"
#include "audio/engine/stream/sndstrmchunk.h"
#include "foundation/system/printstr.h"
#include "tools/sndstream/sndstream.h"

namespace {

using Snd::SndStreamChunk;
using Snd::SNDSTRMI_readchunk;

// Collects what the print device registered in the refusal test receives. It is a global because
// that device's callback is a lambda without captures.
std::string gPrinted;

// Splits a chunk stream by its little-endian headers.
std::vector<std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& s) {
  std::vector<std::vector<uint8_t>> out;
  // The size field counts the 8-byte header as well, so adding it lands on the next header. Sizes
  // are not checked against the input, so pass only whole chunks from the writer.
  for (size_t at = 0; at + 8 <= s.size();) {
    const uint32_t size = uint32_t(s[at + 4]) | uint32_t(s[at + 5]) << 8 | uint32_t(s[at + 6]) << 16 |
                          uint32_t(s[at + 7]) << 24;
    out.emplace_back(s.begin() + long(at), s.begin() + long(at + size));
    at += size;
  }
  return out;
}

TEST(StreamChunks, HeaderGivesFormatCountAndRate) {
  std::vector<uint8_t> s;
  Tools::SndStream::AppendHeader(&s, {32000, 2, 7, 4800});
  Snd::SndStreamHeader h;
  Snd::SndStreamData d;
  // The channel count passed in is 0, as before the first header of a stream; a header must be
  // readable without it.
  ASSERT_EQ(SNDSTRMI_readchunk(s.data(), s.size(), 0, &h, &d), SndStreamChunk::Header);
  EXPECT_EQ(h.format, (Snd::SNDSAMPLEFORMAT{32000, 2, 7}));
  EXPECT_EQ(h.sampleCount, 4800);
  EXPECT_EQ(h.bytesPerSecond, 128000);  // two bytes a sample, two channels
}

// The expected rates multiply before they divide, in integers: codec 4 gives 44100 x 51 / 256 =
// 8785, the fraction dropped. Codecs 16 and 23 give a flat 16 whatever the rate and channels, and
// codec 9 gives 0.
TEST(StreamChunks, DataRateByCodec) {
  struct Case {
    uint8_t codec;
    int32_t rate;
  } cases[] = {{4, 22050 * 2 * 51 / 256}, {7, 22050 * 2 * 2}, {10, 22050 * 2 * 136 / 256},
               {22, 22050 * 2 * 102 / 256}, {16, 16}, {23, 16}, {9, 0}};
  for (const Case& c : cases) EXPECT_EQ(Snd::SNDSTRMI_calcdatarate({22050, 2, c.codec}), c.rate) << int(c.codec);
}

TEST(StreamChunks, DataChunkPointsAtEachChannel) {
  std::vector<uint8_t> s;
  Tools::SndStream::AppendData(&s, 3, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  Snd::SndStreamHeader h;
  Snd::SndStreamData d;
  ASSERT_EQ(SNDSTRMI_readchunk(s.data(), s.size(), 2, &h, &d), SndStreamChunk::Data);
  EXPECT_EQ(d.frames, 3u);
  // The pointer lies inside the caller's buffer, so nothing is copied and the buffer must outlive
  // the SndStreamData.
  EXPECT_EQ(d.channel[0], s.data() + 20);  // 8 header + 4 count + 2 x 4 offsets
  EXPECT_EQ(d.channel[1][0], 7);
  EXPECT_EQ(d.bytes[0], 6u);
  EXPECT_EQ(d.bytes[1], 6u);
}

TEST(StreamChunks, EmptyOtherAndBadChunks) {
  Snd::SndStreamHeader h;
  Snd::SndStreamData d;
  std::vector<uint8_t> empty;
  Tools::SndStream::AppendData(&empty, 0, {});
  // One channel is announced but the chunk carries none: the zero frame count alone makes it
  // Empty, not Bad.
  EXPECT_EQ(SNDSTRMI_readchunk(empty.data(), empty.size(), 1, &h, &d), SndStreamChunk::Empty);
  std::vector<uint8_t> end;
  Tools::SndStream::AppendEnd(&end);
  EXPECT_EQ(SNDSTRMI_readchunk(end.data(), end.size(), 1, &h, &d), SndStreamChunk::Other);
  std::vector<uint8_t> data;
  // 20 bytes: 8 of header, 4 of count, one 4-byte offset at bytes 12 to 15 and 4 of samples. The
  // cases break it from there: byte 15 belongs to the offset, six channels would need a table
  // ending at byte 36, and a cut at 10 leaves half the count.
  Tools::SndStream::AppendData(&data, 2, {{1, 2, 3, 4}});
  // Each refusal says why on the print channel.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int channels;
    const char* line;
  } cases[] = {
      {"offset past the chunk", [&] { auto b = data; b[15] = 9; return b; }(), 1,
       "SNDSTRM: a channel's data starts outside its chunk\n"},
      {"table longer than the chunk", data, 6, "SNDSTRM: a data chunk shorter than its offset table\n"},
      {"no channels known", data, 0, "SNDSTRM: a data chunk before a usable header\n"},
      {"cut before the count", std::vector<uint8_t>(data.begin(), data.begin() + 10), 1,
       "SNDSTRM: a data chunk without its frame count\n"},
      {"header without PT", [] { std::vector<uint8_t> b = {'S', 'C', 'H', 'l', 12, 0, 0, 0, 'X', 'T', 0, 0}; return b; }(), 1,
       "SNDSTRM: a stream header without its patch tag\n"},
  };
  PRINT_init();
  PRINTdevicelist[3] = PRINTDEVICEINFO{"test", [](PRINTCHANNEL, const char* text) { gPrinted += text; }, 0};
  PRINT_setdevicestate(3, 1);
  for (const Case& c : cases) {
    // The callback appends, so without this a case would also see the lines of those before it.
    gPrinted.clear();
    EXPECT_EQ(SNDSTRMI_readchunk(c.bytes.data(), c.bytes.size(), c.channels, &h, &d), SndStreamChunk::Bad) << c.what;
    EXPECT_EQ(gPrinted, c.line) << c.what;
  }
  // The device goes off before its entry is emptied, so the slot is never switched on with a null
  // callback.
  PRINT_setdevicestate(3, 0);
  PRINTdevicelist[3] = PRINTDEVICEINFO{nullptr, nullptr, 0};
}

TEST(StreamChunks, AFormatChangeMidQueueShowsInTheNextHeader) {
  std::vector<uint8_t> s;
  std::vector<int16_t> tone(200, 1000);
  Tools::SndStream::AppendPcmRequest(&s, 32000, {tone}, 128);
  Tools::SndStream::AppendPcmRequest(&s, 32000, {tone, tone}, 128);
  std::vector<Snd::SNDSAMPLEFORMAT> formats;
  // Data chunks are read with the channel count of the latest header, so it is carried from chunk
  // to chunk and starts at 0.
  int channels = 0;
  uint32_t frames = 0;
  for (const auto& c : Chunks(s)) {
    Snd::SndStreamHeader h;
    Snd::SndStreamData d;
    switch (SNDSTRMI_readchunk(c.data(), c.size(), channels, &h, &d)) {
      case SndStreamChunk::Header:
        formats.push_back(h.format);
        channels = h.format.channels;
        break;
      case SndStreamChunk::Data:
        frames += d.frames;
        // PCM takes two bytes a sample in each channel: 200 samples in chunks of 128 give 256
        // bytes, then 144.
        EXPECT_EQ(d.bytes[d.channels - 1], 2u * d.frames);
        break;
      default:
        break;
    }
  }
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].channels, 1);
  EXPECT_EQ(formats[1].channels, 2);  // the stream layer restarts its voices here
  // Frames count once however many channels they have: 200 mono and 200 stereo make 400, not 600.
  EXPECT_EQ(frames, 400u);
}

}  // namespace

namespace {

// Builds a generic patch: the four tag letters, four zero bytes, then the tag list.
std::vector<uint8_t> Gstr(const std::vector<uint8_t>& tags) {
  std::vector<uint8_t> p(8 + tags.size(), 0);
  const uint8_t tag[] = {'G', 'S', 'T', 'R'};
  std::copy(std::begin(tag), std::end(tag), p.begin());
  std::copy(tags.begin(), tags.end(), p.begin() + 8);
  return p;
}

TEST(GenericPatches, OnlyTheirTagsCountAndTheRestTakeTheDefaults) {
  struct Case {
    const char* what;
    std::vector<uint8_t> patch;
    bool ok;
    uint8_t channels;
    uint16_t rate;
    int32_t count;
    uint8_t codec;
    int userData;
  };
  // An entry is a tag, a length and that many value bytes, high byte first: 0x84, 2, 0x56, 0x22 is
  // 22050. The 4 channels after 0xFE must not be read, so the count stays 2. In the case cut
  // short, the length promises 4 bytes and one follows.
  const Case cases[] = {
      {"defaults", Gstr({0xFF}), true, 1, 48000, 0, 10, 0},
      // 2 channels, 22050 Hz, 4096 samples, codec 7; volume (0x0E) and the
      // loop (0x87) are skipped; 0xFE ends the list like 0xFF.
      {"tags", Gstr({0x82, 1, 2, 0x84, 2, 0x56, 0x22, 0x85, 4, 0, 0, 0x10, 0, 0xA0, 1, 7, 0x0E, 1, 5, 0x87, 4, 0, 0,
                     0, 9, 0x14, 2, 0xAA, 0xBB, 0xFE, 0x82, 1, 4}),
       true, 2, 22050, 4096, 7, 1},
      {"cut short", Gstr({0x82, 4, 2}), false, 0, 0, 0, 0, 0},
      {"seven channels", Gstr({0x82, 1, 7, 0xFF}), false, 0, 0, 0, 0, 0},
      {"no end", Gstr({0x82, 1, 2}), false, 0, 0, 0, 0, 0},
      {"not generic", {'P', 'T', 0, 0, 0x82, 1, 2, 0xFF}, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Snd::SNDIPATCHHEADER h;
    const uint8_t* end = c.patch.data() + c.patch.size();
    ASSERT_EQ(Snd::SNDI_patchtohdrgen(c.patch.data(), end, &h), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(h.channels, c.channels) << c.what;
    EXPECT_EQ(h.sampleRate, c.rate) << c.what;
    EXPECT_EQ(h.sampleCount, c.count) << c.what;
    EXPECT_EQ(h.codec, c.codec) << c.what;
    EXPECT_EQ(h.flags, 4) << c.what;
    EXPECT_EQ(h.version, 3) << c.what;
    // Still the default in the second case, although its list carries a volume of 5; the loop
    // length likewise stays -1.
    EXPECT_EQ(h.volume, 127) << c.what;
    EXPECT_EQ(h.loopLength, -1) << c.what;
    // Fatal on a mismatch, because the lines below index the first block.
    ASSERT_EQ(h.userDataCount, c.userData) << c.what;
    if (c.userData) {
      EXPECT_EQ(h.userData[0].length, 2u);
      EXPECT_EQ(h.userData[0].bytes[1], 0xBB);
    }
    for (int ch = 0; ch < c.channels; ++ch) EXPECT_EQ(h.azimuth[ch], Snd::SNDI_defaultazimuth(c.channels, ch));
  }
}

TEST(GenericPatches, AStreamHeaderMayBeGeneric) {
  // The sample count takes two bytes here (0x03E8 = 1000) and four in the table above, so the
  // length byte decides how many are read.
  const std::vector<uint8_t> patch = Gstr({0x82, 1, 2, 0x84, 2, 0x7D, 0x00, 0x85, 2, 0x03, 0xE8, 0xFF});
  std::vector<uint8_t> chunk = {'S', 'C', 'H', 'l', uint8_t(8 + patch.size()), 0, 0, 0};
  chunk.insert(chunk.end(), patch.begin(), patch.end());
  Snd::SndStreamHeader h;
  Snd::SndStreamData d;
  ASSERT_EQ(SNDSTRMI_readchunk(chunk.data(), chunk.size(), 0, &h, &d), SndStreamChunk::Header);
  EXPECT_EQ(h.format, (Snd::SNDSAMPLEFORMAT{32000, 2, 10}));  // XA by default
  EXPECT_EQ(h.sampleCount, 1000);
  EXPECT_EQ(h.bytesPerSecond, 32000 * 2 * 136 / 256);
  chunk.pop_back();  // the list loses its end
  // The size field follows the shorter chunk, so the missing end of the list is what gets it
  // refused, not a size that disagrees.
  chunk[4] = uint8_t(chunk.size());
  EXPECT_EQ(SNDSTRMI_readchunk(chunk.data(), chunk.size(), 0, &h, &d), SndStreamChunk::Bad);
}

}  // namespace
