/*
 * Builds string files in memory with WriteLocFile, passes them to LOCALE_create and reads texts
 * back with LOCALE_getstr, by string number or through an identifier map. A Buf holds each file,
 * so the calls get its real address and exact size and the end of the data is a true boundary.
 * Tests that expect a text call LOCALE_create with 1 as its last argument before the first lookup.
 * The last test damages a good file in one way at a time and expects null from LOCALE_create.
 */
#include "foundation/system/loctable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/mem/endian.h"
#include "tools/loc/locwriter.h"

namespace {

using brisko::tools::WriteLocFile;

// An aligned, exactly sized copy, so ASan sees any read past the loaded size.
struct Buf {
  explicit Buf(const std::vector<uint8_t>& b) : bytes(b) {}
  void* data() { return bytes.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
  std::vector<uint8_t> bytes;
};

std::vector<std::u16string> Six() { return {u"zero", u"one", u"two", u"three", u"four", u"five"}; }

TEST(LocTable, LookupByNumber) {
  Buf f(WriteLocFile({Six()}));
  ASSERT_EQ(LOCALE_create(f.data(), f.size(), 1), f.data());
  struct Case {
    unsigned id;
    const char16_t* text;
  };
  // Six strings have the numbers 0 to 5, so 6 is the first one outside. The two large ids would be
  // negative as signed numbers and could slip under a signed comparison with the count.
  const Case cases[] = {{0, u"zero"}, {5, u"five"}, {6, nullptr}, {0xFFFFFFFFu, nullptr}, {0x80000000u, nullptr}};
  for (const Case& c : cases) {
    const char16_t* s = LOCALE_getstr(f.data(), f.size(), c.id);
    if (c.text == nullptr) {
      EXPECT_EQ(s, nullptr) << c.id;
    } else {
      ASSERT_NE(s, nullptr) << c.id;
      EXPECT_EQ(std::u16string(s), c.text);
    }
  }
}

TEST(LocTable, IdentifierMap) {
  // Each pair is an identifier and the string number it leads to, so 5 gives string 2, "two". The
  // pairs are out of order on purpose of coverage: 5, 9, 1.
  const std::vector<std::pair<uint16_t, uint16_t>> map = {{5, 2}, {9, 4}, {1, 0}};
  Buf f(WriteLocFile({Six()}, 0, &map));
  ASSERT_NE(LOCALE_create(f.data(), f.size(), 1), nullptr);
  EXPECT_EQ(std::u16string(LOCALE_getstr(f.data(), f.size(), 5)), u"two");
  EXPECT_EQ(std::u16string(LOCALE_getstr(f.data(), f.size(), 0x00010005u)), u"two");  // low 16 bits
  EXPECT_EQ(std::u16string(LOCALE_getstr(f.data(), f.size(), 9)), u"four");
  EXPECT_EQ(LOCALE_getstr(f.data(), f.size(), 2), nullptr);  // string 2 exists, identifier 2 does not
  const std::vector<std::pair<uint16_t, uint16_t>> empty;
  // An empty map differs from no map at all: lookups still go through it, so even id 0 finds
  // nothing although string 0 exists.
  Buf g(WriteLocFile({Six()}, 0, &empty));
  for (unsigned id : {0u, 1u, 5u}) EXPECT_EQ(LOCALE_getstr(g.data(), g.size(), id), nullptr);
}

TEST(LocTable, CurrentLanguageChoosesTheTable) {
  // The last argument makes table 1 current, so the same numbers 0 and 1 give the second language.
  Buf f(WriteLocFile({{u"hello", u"bye"}, {u"bonjour", u"au revoir"}}, 1));
  ASSERT_NE(LOCALE_create(f.data(), f.size(), 1), nullptr);
  EXPECT_EQ(std::u16string(LOCALE_getstr(f.data(), f.size(), 0)), u"bonjour");
  EXPECT_EQ(std::u16string(LOCALE_getstr(f.data(), f.size(), 1)), u"au revoir");
}

TEST(LocTable, StringsReadNativelyAndConvertIsIdempotentHere) {
  Buf f(WriteLocFile({{u"AB"}}));
  // The offset of the first table is at byte 16 of the file. The table's own first string offset
  // is 16 bytes into it and counts from the table's start, not the file's.
  const uint32_t table = ReadLE32(f.bytes.data() + 16);
  const uint8_t* raw = f.bytes.data() + table + ReadLE32(f.bytes.data() + table + 16);
  const uint8_t expect[6] = {0x41, 0, 0x42, 0, 0, 0};
  EXPECT_EQ(std::memcmp(raw, expect, 6), 0);
  const std::vector<uint8_t> before = f.bytes;
  LOCALE_create(f.data(), f.size(), 0);
  EXPECT_EQ(f.bytes, before);
  LOCALE_create(f.data(), f.size(), 1);
  LOCALE_create(f.data(), f.size(), 1);
  EXPECT_EQ(std::u16string(LOCALE_getstr(f.data(), f.size(), 0)), u"AB");
  EXPECT_EQ(USTR_length(u""), 0);
  EXPECT_EQ(USTR_length(u"AB"), 2);
}

TEST(LocTable, DamagedFilesGiveNull) {
  const std::vector<uint8_t> good = WriteLocFile({Six(), Six()});
  const uint32_t table0 = ReadLE32(good.data() + 16);
  struct Case {
    const char* why;
    void (*damage)(std::vector<uint8_t>&, uint32_t table);
  };
  // Offsets are stored low byte first, so changing their fourth byte (16 + 3, t + 16 + 3) moves
  // them by far more than the file's size. With two languages, 2 at byte 14 is the first current
  // language out of range.
  const Case cases[] = {
      {"current language past the count", [](std::vector<uint8_t>& b, uint32_t) { b[14] = 2; }},
      {"language count beyond the file", [](std::vector<uint8_t>& b, uint32_t) { b[12] = 0xFF; b[13] = 0xFF; }},
      {"table offset outside", [](std::vector<uint8_t>& b, uint32_t) { b[16 + 3] = 0x40; }},
      {"string count beyond the file", [](std::vector<uint8_t>& b, uint32_t t) { b[t + 15] = 0x10; }},
      {"string offset outside", [](std::vector<uint8_t>& b, uint32_t t) { b[t + 16 + 3] = 0x7F; }},
      {"odd string offset", [](std::vector<uint8_t>& b, uint32_t t) { b[t + 16] |= 1; }},
      {"map outside", [](std::vector<uint8_t>& b, uint32_t) { b[8] = 1; b[4] = 0xF0; b[7] = 0x7F; }},
      {"no terminator", [](std::vector<uint8_t>& b, uint32_t) { b.resize(b.size() - 2); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.damage(bad, table0);
    // After the resize case, bad may still own its old, longer storage; the copy in Buf is made
    // from the shortened size.
    Buf f(bad);
    EXPECT_EQ(LOCALE_create(f.data(), f.size(), 1), nullptr) << c.why;
    // Lookups run although LOCALE_create has refused the file. Measuring a returned string walks
    // to its terminator, so one that leaves the buffer is noticed.
    for (unsigned id = 0; id < 7; ++id) {
      const char16_t* s = LOCALE_getstr(f.data(), f.size(), id);
      if (s != nullptr) {
        EXPECT_GE(USTR_length(s), 0);  // whatever is returned lies wholly inside
      }
    }
  }
  // Ten bytes end before the language count at byte 12, so not even the header is whole.
  std::vector<uint8_t> tiny(10, 0);
  EXPECT_EQ(LOCALE_create(tiny.data(), 10, 1), nullptr);
  EXPECT_EQ(LOCALE_getstr(tiny.data(), 10, 0), nullptr);
  EXPECT_EQ(LOCALE_getstr(nullptr, 0, 0), nullptr);
}

}  // namespace
