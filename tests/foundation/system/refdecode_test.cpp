/*
 * Tests the RefPack decoder with handwritten streams, round trips through the compressor and
 * streams that must be refused. REF_decode returns the number of bytes written or -1 and reports
 * the input it used, while unpack answers 0 for data it cannot unpack. Decode asks unpacksizez for
 * the size first and then unpacks into a buffer of exactly that size. CommandKinds reads a packed
 * stream by itself, to prove that a round trip really used the commands it is meant to cover.
 */
#include "foundation/system/refdecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tools/refpack/refpack.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const Bytes& in, brisko::tools::RefPackOptions o = {}) {
  return brisko::tools::RefPackCompress(in.data(), in.size(), o);
}

// The command kinds a stream uses: 2, 3 and 4 for the copies, 1 for a literal
// block, 0 for the stop command. Walks by the same table as the decoder but is
// written independently, so a shared mistake shows up as a missing kind.
std::set<int> CommandKinds(const Bytes& s) {
  std::set<int> kinds;
  // Commands start after the two signature bytes and one or two sizes of 3 or 4 bytes: 2 + 3 = 5,
  // 2 + 4 = 6, 2 + 3 + 3 = 8 or 2 + 4 + 4 = 10.
  size_t i = (s[0] & 0x01) ? ((s[0] & 0x80) ? 10 : 8) : ((s[0] & 0x80) ? 6 : 5);
  while (i < s.size()) {
    const uint8_t b = s[i];
    // Each step skips the command and the literals behind it. A copy carries 0 to 3 literals: 0x09
    // has 1 in its low two bits, so the step is 3. A literal block holds at least 4: 0xE0 gives 4,
    // 0xE1 gives 8. The stream must be well formed, as the bytes after a command are read without
    // a length check.
    if (b < 0x80) { kinds.insert(2); i += 2 + (b & 3); }
    else if (b < 0xC0) { kinds.insert(3); i += 3 + (s[i + 1] >> 6); }
    else if (b < 0xE0) { kinds.insert(4); i += 4 + (b & 3); }
    else if (b < 0xFC) { kinds.insert(1); i += 1 + ((b & 0x1F) << 2) + 4; }
    else { kinds.insert(0); break; }
  }
  return kinds;
}

brisko::tools::RefPackOptions PackedSize() {
  brisko::tools::RefPackOptions o;
  o.packedSize = true;
  return o;
}

brisko::tools::RefPackOptions LiteralsOnly() {
  brisko::tools::RefPackOptions o;
  o.literalsOnly = true;
  return o;
}

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(rng());
  return b;
}

// Random bytes with a block repeated at the given distance.
Bytes MatchAt(size_t distance, size_t length, uint32_t seed) {
  // The block starts at 32 and its copy at distance + 32, which leaves 32 random bytes on both
  // sides of the pair. A match of the wanted length therefore exists at exactly this distance.
  Bytes b = Random(distance + length + 64, seed);
  for (size_t i = 0; i < length; ++i) b[distance + 32 + i] = b[32 + i];
  return b;
}

Bytes Decode(const Bytes& packed, int* result) {
  // Data that is not recognised has size 0, so the buffer is then empty.
  Bytes out(size_t(unpacksizez(packed.data(), int(packed.size()))));
  *result = unpack(packed.data(), int(packed.size()), out.data(), int(out.size()));
  return out;
}

TEST(RefDecode, EndCommandCarriesThreeLiterals) {
  // The size 3 is stored high byte first. 0xFF stops the stream and its low two bits announce
  // three literals, so all nine bytes count as used.
  const Bytes s = {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 0x61, 0x62, 0x63};
  char out[3];
  int used = 0;
  EXPECT_EQ(REF_decode(out, 3, s.data(), int(s.size()), &used), 3);
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(used, 9);
}

TEST(RefDecode, ShortCopyRepeatsOneLiteral) {
  // 0x09 0x00: one literal, then five copies from one byte back.
  const Bytes s = {0x10, 0xFB, 0x00, 0x00, 0x06, 0x09, 0x00, 'x', 0xFC};
  // The copy overlaps its own output: each byte read is the one just written, so copying a block
  // at once would pick up bytes that do not exist yet.
  char out[6];
  EXPECT_EQ(REF_decode(out, 6, s.data(), int(s.size()), nullptr), 6);
  EXPECT_EQ(std::string(out, 6), "xxxxxx");
}

TEST(RefDecode, PackedSizeFieldIsSkipped) {
  Bytes s = Compress(Bytes(0x456, 'q'), PackedSize());
  ASSERT_EQ(s[0], 0x11);
  // A false packed size is written over the real one in bytes 2 to 4; the unpacked size follows in
  // bytes 5 to 7.
  s[2] = 0x00, s[3] = 0x01, s[4] = 0x23;  // the packed size is never read
  EXPECT_EQ(unpacksizez(s.data(), int(s.size())), 0x456);
  Bytes out(0x456);
  EXPECT_EQ(REF_decode(out.data(), int(out.size()), s.data(), int(s.size()), nullptr), 0x456);
  EXPECT_EQ(out, Bytes(0x456, 'q'));
}

TEST(RefDecode, DataThatIsNotRefPackIsLeftAlone) {
  // Only the second signature byte differs from a valid stream, and the output must keep its 0xEE
  // bytes.
  const Bytes s = {0x10, 0xFA, 0x00, 0x00, 0x03, 0xFF, 0x61, 0x62, 0x63};
  Bytes out(3, 0xEE);
  EXPECT_EQ(unpack(s.data(), int(s.size()), out.data(), 3), 0);
  EXPECT_EQ(out, Bytes(3, 0xEE));
  EXPECT_EQ(unpacksizez(s.data(), int(s.size())), 0);
}

TEST(RefDecode, SizesOfTheWholeHeaderFamily) {
  struct Case {
    Bytes header;
    int size;
  } cases[] = {
      {{0x10, 0xFB, 0x01, 0x02, 0x03}, 0x010203},
      {{0x90, 0xFB, 0x01, 0x02, 0x03, 0x04}, 0x01020304},
      {{0x91, 0xFB, 9, 9, 9, 9, 0x00, 0x00, 0x10, 0x00}, 0x1000},
      {{0x1E, 0xFB, 0x00, 0x12, 0x34}, 0x1234},
      {{0x47, 0xFB, 0x00, 0x00, 0x05}, 5},
      {{0xB5, 0xFB, 0x00, 0x01, 0x00, 0x00}, 0x10000},
      {{0x20, 0xFB, 0x00, 0x00, 0x05}, 0},  // not of the family
      {{0x10, 0xFB, 0x00, 0x00}, 0},        // header cut short
  };
  // For 0x91 the leading packed size, the four 9s, is skipped. 0x47 and 0xB5 also have bit 0 set,
  // yet the size right after their signature is the answer, so that bit alone does not decide
  // here.
  for (const Case& c : cases)
    EXPECT_EQ(unpacksizez(c.header.data(), int(c.header.size())), c.size) << int(c.header[0]);
  // Measured, but this system cannot unpack them.
  const Bytes other = {0x30, 0xFB, 0x00, 0x00, 0x01, 0xFD, 0x00};
  uint8_t out[1];
  EXPECT_EQ(unpack(other.data(), int(other.size()), out, 1), 0);
}

struct RoundTrip {
  const char* what;
  Bytes data;
  std::set<int> kinds;  // command kinds the stream must use
  brisko::tools::RefPackOptions options = {};
};

TEST(RefDecode, RoundTripsEveryCommandKind) {
  // Words drawn at random, with the opening repeated far beyond 16 KB at the end.
  static const char* const kWords[] = {"file ", "system ", "read ", "thread ", "archive ",
                                       "entry ", "stream ", "chunk ", "a ", "the ", "of ",
                                       "priority ", "callback ", "operation ", "mount "};
  std::mt19937 rng(11);
  std::string text;
  while (text.size() < 40000) text += kWords[rng() % 15];
  text += text.substr(0, 300);
  const Bytes mixed(text.begin(), text.end());
  // The distances lie on both sides of the limits between the copy commands: two bytes reach back
  // 1024, three bytes 16384 and four bytes 131072.
  const RoundTrip cases[] = {
      {"empty", {}, {0}},
      {"one byte", {0x42}, {0}},
      {"all literals", Random(1000, 1), {0, 1}, LiteralsOnly()},
      {"incompressible", Random(5000, 2), {0, 1}},
      {"long run", Bytes(100000, 'a'), {0, 4}},
      {"distance 1024, short", MatchAt(1024, 10, 3), {2}},
      {"distance 1025, needs three bytes", MatchAt(1025, 30, 4), {3}},
      {"distance 16384", MatchAt(16384, 60, 5), {3}},
      {"distance 16385, needs four bytes", MatchAt(16385, 20, 6), {4}},
      {"distance 131072, the window's end", MatchAt(131072, 1028, 7), {4}},
      {"mixed text", mixed, {0, 1, 2, 3, 4}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes packed = Compress(c.data, c.options);
    // Only the presence of the listed kinds is required; a stream may use others too.
    for (int k : c.kinds) EXPECT_TRUE(CommandKinds(packed).count(k)) << "kind " << k;
    // Starts at a value that would differ from every expected size, so a result that was never set
    // cannot pass.
    int result = -2;
    const Bytes out = Decode(packed, &result);
    EXPECT_EQ(result, int(c.data.size()));
    EXPECT_EQ(out, c.data);
    int used = 0;
    Bytes again(c.data.size());
    // For empty data unpack gives 0, the same as on failure. REF_decode tells the two apart, since
    // it returns -1 on failure.
    EXPECT_EQ(REF_decode(again.data(), int(again.size()), packed.data(), int(packed.size()), &used),
              int(c.data.size()));
    EXPECT_EQ(used, int(packed.size()));
  }
}

TEST(RefDecode, LargeInputsGetFourByteSizes) {
  // 1 << 24 is one more than the largest size that fits in three bytes, 0xFFFFFF, so the
  // compressor has to set bit 0x80 in the type.
  const Bytes data(size_t(1) << 24, 7);
  const Bytes packed = Compress(data);
  EXPECT_EQ(packed[0], 0x90);
  EXPECT_EQ(unpacksizez(packed.data(), int(packed.size())), 1 << 24);
}

TEST(RefDecode, TheTypeByteIsNotChecked) {
  // Any type decodes; its bit 0x80 picks 4-byte sizes and bit 0x01 a leading
  // packed size. unpack still refuses the types that are not RefPack.
  struct Case {
    Bytes stream;
    int consumed;
  } cases[] = {
      {{0x00, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b', 'c'}, 9},
      {{0x50, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b', 'c'}, 9},
      {{0x13, 0xFB, 0x00, 0x00, 0x09, 0x00, 0x00, 0x03, 0xFF, 'a', 'b', 'c'}, 12},
      {{0x12, 0xFB, 0x00, 0x00, 0x04, 0xE0, 'a', 'b', 'c', 'd', 0xFC}, 11},
      {{0xA1, 0xFB, 0, 0, 0, 9, 0, 0, 0, 3, 0xFF, 'a', 'b', 'c'}, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.stream[0]));
    const size_t want = c.stream[0] == 0x12 ? 4 : 3;
    Bytes out(want, 0);
    int used = 0;
    ASSERT_EQ(REF_decode(out.data(), int(out.size()), c.stream.data(), int(c.stream.size()), &used),
              int(want));
    EXPECT_EQ(used, c.consumed);
    EXPECT_EQ(std::string(out.begin(), out.end()), want == 4 ? "abcd" : "abc");
    EXPECT_EQ(unpack(c.stream.data(), int(c.stream.size()), out.data(), int(out.size())), 0);
  }
}

TEST(RefDecode, BadStreamsFailCleanly) {
  // An output of 16 bytes shows that the size in the header is the limit, not the buffer: 0x09
  // 0x00 would write 1 + 5 = 6 bytes where 3 are announced. In the far copy, 0x01 0x05 reaches
  // back 6 bytes when only one has been written.
  struct Case {
    const char* what;
    Bytes stream;
    int outSize;
  } cases[] = {
      {"not a RefPack header", {0x10, 0xFA, 0x00, 0x00, 0x01, 0xFD, 0x61}, 1},
      {"no stop command", {0x10, 0xFB, 0x00, 0x00, 0x01, 0xE0, 1, 2, 3, 4}, 1},
      {"copy before the start", {0x10, 0xFB, 0x00, 0x00, 0x03, 0x00, 0x00, 0xFC}, 3},
      {"copy far before the start", {0x10, 0xFB, 0x00, 0x00, 0x05, 0x01, 0x05, 'a', 0xFC}, 5},
      {"copy past the unpacked size", {0x10, 0xFB, 0x00, 0x00, 0x03, 0x09, 0x00, 'x', 0xFC}, 16},
      {"literals past the unpacked size", {0x10, 0xFB, 0x00, 0x00, 0x02, 0xFF, 'a', 'b', 'c'}, 16},
      {"stops short of the size", {0x10, 0xFB, 0x00, 0x00, 0x04, 0xFF, 'a', 'b', 'c'}, 16},
      {"literals cut short", {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b'}, 3},
      {"output smaller than the size", {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b', 'c'}, 2},
      {"header only", {0x10, 0xFB, 0x00, 0x00, 0x03}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(size_t(c.outSize));
    // Starts at 99 to show that a failed call sets the count to 0 instead of leaving it alone.
    int used = 99;
    EXPECT_EQ(REF_decode(out.data(), c.outSize, c.stream.data(), int(c.stream.size()), &used), -1);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(unpack(c.stream.data(), int(c.stream.size()), out.data(), c.outSize), 0);
  }
  EXPECT_EQ(REF_decode(nullptr, 0, nullptr, 0, nullptr), -1);
}

TEST(RefDecode, EveryTruncationOfAStreamFails) {
  Bytes data;
  for (int i = 0; i < 3000; ++i) data.push_back(uint8_t(i * 7 / 13));
  const Bytes packed = Compress(data);
  // The output has its full size throughout, so only the missing input can make a call fail.
  Bytes out(data.size());
  // The last cut lacks a single byte, and the first is empty.
  for (size_t n = 0; n < packed.size(); ++n) {
    // Exactly sized copies, so a sanitizer sees any read past the cut.
    const Bytes cut(packed.begin(), packed.begin() + long(n));
    ASSERT_EQ(REF_decode(out.data(), int(out.size()), cut.data(), int(cut.size()), nullptr), -1) << n;
  }
}

}  // namespace
