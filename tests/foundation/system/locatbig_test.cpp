/*
 * Checks the lookup functions that read archive directories straight from memory, using archives
 * made by BigWrite and then altered byte by byte. Lookups take the bytes and the number available,
 * and walk the entries from the end of the fixed header to the end of the directory. The tests
 * cover the header kinds, names in other letter case, trailers, short or inconsistent headers and
 * entries whose data lies outside.
 */
#include "foundation/system/locatbig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/big/big.h"

namespace {

using Bytes = std::vector<uint8_t>;
using brisko::tools::BigEntry;
using brisko::tools::BigWrite;
using brisko::tools::BigWriteOptions;

// The width applies to kind 3, where it shows up as the digit of the tag: BIG3, BIG4 or BIG5.
BigWriteOptions Kind(int kind, int width = 4) {
  BigWriteOptions o;
  o.kind = kind;
  o.offsetWidth = width;
  return o;
}

BigWriteOptions WithTrailer(char letter, int number, uint32_t value) {
  BigWriteOptions o;
  o.trailer = true;
  o.trailerValues = {letter, number, value};
  return o;
}

// The fill byte identifies the entry, 1 or 2, and the last entry has no data, so a size of 0 has
// to count as found.
std::vector<BigEntry> ThreeEntries() {
  return {{"Data\\Models\\Kid.o", Bytes(100, 1)},
          {"sound.bnk", Bytes(7, 2)},
          {"empty", {}}};
}

int Avail(const Bytes& b) { return int(b.size()); }

struct KindCase {
  const char* what;
  BigWriteOptions options;
  int kind;
};

// gtest finds this by name and prints the label in place of the raw bytes of the parameter.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.what; }

class BigKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(BigKinds, EntriesOpenByNameInAnyLetterCase) {
  const Bytes a = BigWrite(ThreeEntries(), GetParam().options);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(BIG_typeofheader(a.data(), Avail(a)), GetParam().kind);
  EXPECT_EQ(BIG_count(a.data(), Avail(a)), 3);

  int offset = -1, size = -1;
  const char* name = BIG_locateentryz(a.data(), Avail(a), "data\\MODELS\\kid.O", 0, &offset, &size);
  ASSERT_NE(name, nullptr);
  // The name comes back as stored, not as asked for.
  EXPECT_STREQ(name, "Data\\Models\\Kid.o");
  EXPECT_EQ(size, 100);
  EXPECT_GE(offset, BIG_sizeofheader(a.data(), Avail(a)));
  EXPECT_EQ(a[size_t(offset)], 1);

  const uint8_t* snd = static_cast<const uint8_t*>(BIG_locate(a.data(), Avail(a), "SOUND.BNK"));
  ASSERT_NE(snd, nullptr);
  EXPECT_EQ(snd[0], 2);
  EXPECT_EQ(BIG_locateoffset(a.data(), Avail(a), "sound.bnk"), int(snd - a.data()));

  // By index, and the empty name past the end.
  char out[64];
  EXPECT_STREQ(BIG_name(a.data(), Avail(a), 1, out, sizeof out), "sound.bnk");
  // Index 3 is one past the last entry; the buffer is emptied so it does not keep the name from
  // the call before.
  EXPECT_EQ(BIG_name(a.data(), Avail(a), 3, out, sizeof out), nullptr);
  EXPECT_STREQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(
    AllHeaderKinds, BigKinds,
    ::testing::Values(KindCase{"C0FB", Kind(1), 1}, KindCase{"BIGF", Kind(2), 2},
                      KindCase{"BIG4", Kind(3, 4), 3},
                      KindCase{"BIG5", Kind(3, 5), 3},
                      KindCase{"BIG3", Kind(3, 3), 3},
                      KindCase{"BIGF with trailer",
                               WithTrailer('L', 231, 0xCAFEF00D),
                               2}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in these names, so the spaces are
      // replaced. The cast avoids passing a negative char to isalnum.
      std::string n = info.param.what;
      for (char& c : n) if (!isalnum(uint8_t(c))) c = '_';
      return n;
    });

TEST(LocatBig, AFiveByteOffsetUsesItsLowWord) {
  Bytes a = BigWrite({{"x", Bytes(3, 9)}}, Kind(3, 5));
  ASSERT_EQ(a[3], '5');
  // Byte 16 is the first of the first entry, right after the fixed header.
  a[16] = 0x7F;  // the high byte of the 40-bit offset is dropped
  int offset = 0, size = 0;
  ASSERT_NE(BIG_locateentryz(a.data(), Avail(a), "x", 0, &offset, &size), nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(a[size_t(offset)], 9);
}

TEST(LocatBig, APrefixOfANameIsNoMatch) {
  const Bytes a = BigWrite(ThreeEntries());
  int offset = 5, size = 5;
  // Both directions are tried: a query shorter than the stored name, and below one that continues
  // past it. A failed lookup also sets the outputs to 0, here from 5.
  EXPECT_EQ(BIG_locateentryz(a.data(), Avail(a), "sound", 0, &offset, &size), nullptr);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(BIG_locateentryz(a.data(), Avail(a), "sound.bnk2", 0, &offset, &size), nullptr);
  EXPECT_EQ(BIG_locateoffset(a.data(), Avail(a), nullptr), 0);
  EXPECT_EQ(BIG_locate(a.data(), Avail(a), nullptr), nullptr);
}

TEST(LocatBig, ATrailerShortensTheDirectory) {
  const Bytes a = BigWrite({{"one", Bytes(4, 1)}},
                           WithTrailer('Q', 42, 0x01020304));
  int number = 0;
  unsigned value = 0;
  EXPECT_EQ(BIG_debuginfo(a.data(), Avail(a), &number, &value), 8);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(value, 0x01020304u);
  // Declaring more entries than there are: the walk ends at the trailer, which is
  // not read as an entry.
  Bytes more = a;
  // The low byte of the big-endian count at 8 to 11, raised from 1 to 2.
  more[11] = 2;
  char out[16];
  EXPECT_EQ(BIG_name(more.data(), Avail(more), 1, out, sizeof out), nullptr);
  EXPECT_EQ(BIG_debuginfo(BigWrite(ThreeEntries()).data(), 1 << 20, nullptr, nullptr), 0);
}

TEST(LocatBig, NoArchiveHasNoEntries) {
  const char text[] = "Hello, this is not an archive at all";
  EXPECT_EQ(BIG_typeofheader(text, sizeof text), 0);
  EXPECT_EQ(BIG_sizeofheader(text, sizeof text), 0);
  EXPECT_EQ(BIG_count(text, sizeof text), 0);
  EXPECT_EQ(BIG_locateentryz(text, sizeof text, nullptr, 0, nullptr, nullptr), nullptr);
  // The literal is split after \x20 because a hex escape takes in all hex digits that follow, and
  // would swallow the letters a to f.
  const char big0[] = "BIG0\0\0\0\0\0\0\0\1\0\0\0\x20" "abcdefghijklmnop";
  EXPECT_EQ(BIG_typeofheader(big0, sizeof big0), 0);  // a zero-width offset field
  EXPECT_EQ(BIG_typeofheader(nullptr, 100), 0);
}

TEST(LocatBig, TheCountFieldDoesNotBoundTheDirectory) {
  // Three entries behind a count field that says one, in each header kind: the
  // walk runs to the header's end, so every entry is found by name and index.
  struct Case {
    const char* what;
    BigWriteOptions options;
    size_t countAt, countWidth;
  } cases[] = {{"C0FB", Kind(1), 4, 2}, {"BIGF", Kind(2), 8, 4}, {"BIG4", Kind(3, 4), 8, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes a = BigWrite(ThreeEntries(), c.options);
    ASSERT_FALSE(a.empty());
    // Writes a big-endian 1 into the count field: zeros, then 1 in its last byte.
    for (size_t i = 0; i < c.countWidth; ++i) a[c.countAt + i] = i + 1 == c.countWidth ? 1 : 0;
    // BIG_count reports the field as it stands, although the lookups below find three entries.
    EXPECT_EQ(BIG_count(a.data(), Avail(a)), 1);
    int offset = 0, size = 0;
    EXPECT_STREQ(BIG_locateentryz(a.data(), Avail(a), "EMPTY", 0, &offset, &size), "empty");
    EXPECT_EQ(size, 0);
    const uint8_t* snd = static_cast<const uint8_t*>(BIG_locate(a.data(), Avail(a), "sound.bnk"));
    ASSERT_NE(snd, nullptr);
    EXPECT_EQ(snd[0], 2);
    char out[64];
    const char* names[] = {"Data\\Models\\Kid.o", "sound.bnk", "empty"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(BIG_name(a.data(), Avail(a), i, out, sizeof out), names[i]);
    EXPECT_EQ(BIG_name(a.data(), Avail(a), 3, out, sizeof out), nullptr);
  }
}

TEST(LocatBig, DirectoriesCutShortEndSafely) {
  const Bytes a = BigWrite(ThreeEntries(), Kind(2));
  const int header = BIG_sizeofheader(a.data(), Avail(a));
  // Only part of the header present: entries wholly inside it are found, the rest
  // are not, and nothing past the bytes given is read (each copy is exactly sized).
  for (int n = 0; n <= header; ++n) {
    const Bytes cut(a.begin(), a.begin() + n);
    const char* name = BIG_locateentryz(cut.data(), n, "empty", 0, nullptr, nullptr);
    // This is the last entry, so it turns up only when the whole header is present.
    EXPECT_EQ(name != nullptr, n == header) << n;
    char out[8];
    BIG_name(cut.data(), n, 0, out, sizeof out);
  }
  // A name that runs to the end of the header without its terminator.
  Bytes bad = BigWrite({{"abc", {}}}, Kind(2));
  // The name starts at 16 + 8 = 24, so its terminator is at 27, the byte replaced here.
  bad[16 + 8 + 3] = 'd';
  EXPECT_EQ(BIG_locateentryz(bad.data(), Avail(bad), nullptr, 0, nullptr, nullptr), nullptr);
  // A header size below the fixed part, or beyond what an int holds.
  Bytes tiny = a;
  // The header size at 12 to 15 becomes 8, less than the 16 bytes of the fixed part.
  tiny[12] = tiny[13] = tiny[14] = 0, tiny[15] = 8;
  EXPECT_EQ(BIG_sizeofheader(tiny.data(), Avail(tiny)), 0);
  Bytes huge = a;
  huge[12] = 0xFF;
  EXPECT_EQ(BIG_count(huge.data(), Avail(huge)), 0);
}

TEST(LocatBig, DataOutsideTheArchiveIsNotHandedOut) {
  Bytes a = BigWrite({{"x", Bytes(10, 1)}}, Kind(2));
  // Byte 23 is the low byte of the size, so 10 becomes 200.
  a[16 + 4 + 3] = 200;  // the size now runs past the end
  EXPECT_EQ(BIG_locate(a.data(), Avail(a), "x"), nullptr);
  int offset = 0, size = 0;
  // The entry lookup reports the fields unchecked, so a caller that uses them must ask
  // BIG_entryfits; BIG_locate refuses by itself.
  EXPECT_NE(BIG_locateentryz(a.data(), Avail(a), "x", 0, &offset, &size), nullptr);
  EXPECT_FALSE(BIG_entryfits(offset, size, Avail(a)));
}

TEST(LocatBig, NamesAreCopiedWithinTheirBuffer) {
  const Bytes a = BigWrite(ThreeEntries());
  char out[8];
  std::memset(out, 'z', sizeof out);
  EXPECT_EQ(BIG_name(a.data(), Avail(a), 0, out, 6), out);
  // A limit of 6 leaves room for five characters and the terminator; the byte after it stays
  // untouched.
  EXPECT_STREQ(out, "Data\\");
  EXPECT_EQ(out[6], 'z');
}

TEST(BigWriter, RefusesWhatAKindCannotHold) {
  // 1 << 24 is one more than 24 bits can hold.
  EXPECT_TRUE(BigWrite({{"big", Bytes(1 << 24, 0)}}, Kind(1)).empty());
  // The explicit length keeps the embedded zero, at which a plain C string would end.
  EXPECT_TRUE(BigWrite({{std::string("a\0b", 3), {}}}).empty());
  EXPECT_TRUE(BigWrite({}, Kind(3, 9)).empty());
  // Refusal is an empty result, whereas an archive without entries is valid and consists of its
  // 16-byte header.
  const Bytes empty = BigWrite({});
  EXPECT_EQ(BIG_count(empty.data(), Avail(empty)), 0);
  EXPECT_EQ(BIG_sizeofheader(empty.data(), Avail(empty)), 16);
}

}  // namespace
