/*
 * Builds string tables and key indexes with the writer tools, opens them with Locale and looks up
 * texts by key. A lookup hashes the key, finds the hash in the index and takes the string whose
 * number stands there. Other tests cut or damage the bytes before the Locale is made, or turn on
 * the global switch that answers the key itself.
 */
#include "foundation/base/Locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/loc/locwriter.h"

namespace {

// Holds one table with a single language and its index. The bytes are open to the tests, which
// change them before they call Make.
struct Fixture {
  Fixture(const std::vector<std::pair<std::string, uint32_t>>& keys, const std::vector<std::u16string>& strings)
      : table(brisko::tools::WriteLocFile({strings})), index(brisko::tools::WriteStringIdx(keys)) {}
  Locale Make() {
    return Locale(table.data(), static_cast<uint32_t>(table.size()), index.data(),
                  static_cast<uint32_t>(index.size()), false);
  }
  std::vector<uint8_t> table, index;
};

TEST(Locale, HashOfKeys) {
  struct Case {
    const char* key;
    unsigned hash;
  };
  // The hash starts at 0xFFFFFFFF and goes h * 33 + byte, modulo 2^32. For "abc": 64, then 64 * 33
  // + 98 = 2210, then 2210 * 33 + 99 = 73029. The byte 0xE9 adds 233 - 256 = -23.
  const Case cases[] = {
      {"abc", 73029u},
      {"", 0xFFFFFFFFu},
      {"a", 0xFFFFFFFFu * 33u + 97u},
      {"\xE9", 0xFFFFFFFFu * 33u - 23u},  // bytes above 0x7F count as negative
  };
  for (const Case& c : cases) EXPECT_EQ(Locale::ComputeHash(c.key), c.hash) << c.key;
  EXPECT_NE(Locale::ComputeHash("T_Loading"), Locale::ComputeHash("t_loading"));
  EXPECT_EQ(Locale::ComputeHash("T_Loading"), brisko::tools::LocKeyHash("T_Loading"));
}

TEST(Locale, LookupsThroughTheIndex) {
  Fixture fx({{"T_Loading", 2}, {"abc", 0}, {"TRC_YES", 1}, {"T_Missing", 7}},
             {u"first", u"Yes", u"Loading..."});
  Locale loc = fx.Make();
  struct Case {
    const char* key;
    const char16_t* text;
  };
  const Case cases[] = {
      {"T_Loading", u"Loading..."}, {"abc", u"first"}, {"TRC_YES", u"Yes"},
      {"T_Missing", nullptr},  // number 7: the table has 3 strings
      {"t_loading", nullptr},  // keys differ by case
      {"nothing", nullptr},
  };
  for (const Case& c : cases) {
    const char16_t* s = loc.GetString(c.key);
    if (c.text == nullptr) {
      EXPECT_EQ(s, nullptr) << c.key;
    } else {
      ASSERT_NE(s, nullptr) << c.key;
      EXPECT_EQ(std::u16string(s), c.text);
    }
  }
  EXPECT_EQ(loc.FindStringIndex(73029u), 0);
  EXPECT_EQ(loc.FindStringIndex(73028u), -1);
  // GetString also takes a hash that is already worked out.
  EXPECT_EQ(std::u16string(loc.GetString(73029)), u"first");
}

TEST(Locale, EmptyIndexAnswersNull) {
  Fixture fx({}, {u"x"});
  Locale loc = fx.Make();
  EXPECT_EQ(loc.GetString("abc"), nullptr);
  EXPECT_EQ(loc.FindStringIndex(0), -1);
}

TEST(Locale, TruncatedIndexSearchesOnlyWhatWasLoaded) {
  Fixture fx({{"abc", 0}, {"zzz", 0}, {"T_Loading", 0}}, {u"x"});
  fx.index.resize(8 + 8);  // the count still says 3
  Locale loc = fx.Make();
  int found = 0;
  // The 16 bytes left have room for one of the three keys. The test counts hits, so it need not
  // know which key comes first in the index.
  for (const char* k : {"abc", "zzz", "T_Loading"}) found += loc.GetString(k) != nullptr;
  EXPECT_EQ(found, 1);
}

TEST(Locale, DamagedTableGivesNull) {
  Fixture fx({{"abc", 0}}, {u"x"});
  fx.table[14] = 3;  // current language past the count
  Locale loc = fx.Make();
  EXPECT_FALSE(loc.HasTable());
  EXPECT_EQ(loc.GetString("abc"), nullptr);
}

TEST(Locale, DeveloperSwitchAnswersTheKeyInOneBuffer) {
  Fixture fx({{"abc", 0}}, {u"x"});
  Locale loc = fx.Make();
  gLocaleToggleStringId = true;
  const char16_t* a = loc.GetString("abc");
  const char16_t* b = loc.GetString("T_Other");
  // Switched off before the checks, because the flag is global and would otherwise reach later
  // tests.
  gLocaleToggleStringId = false;
  // Both answers share one buffer, so the second call overwrites the first text; a caller has to
  // use or copy it before asking again.
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::u16string(b), u"T_Other");
  const std::string longKey(300, 'k');
  gLocaleToggleStringId = true;
  // A 300-character key is cut to 127 characters.
  EXPECT_EQ(std::u16string(loc.GetString(longKey.c_str())).size(), 127u);
  gLocaleToggleStringId = false;
}

}  // namespace
