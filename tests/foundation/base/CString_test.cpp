/*
 * Checks a reference-counted string class by comparing c_str() addresses: equal pointers mean two
 * strings share a buffer, different ones mean a write has split them. Exact text, counts and
 * capacities are then checked around that sharing. Character storage comes from pools, so the
 * tests that allocate heavily finish with CheckPools and a look at how many free pools remain.
 */
#include "foundation/base/CString.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(CString, CopiesShareUntilOneIsWritten) {
  CString a("hello");
  CString b = a;
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(CString::RefCount(a), 2);
  // Writing through operator[] must first give b its own copy, because a still points at the same
  // characters.
  b[0] = 'j';
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(b.c_str(), "jello");
  EXPECT_NE(a.c_str(), b.c_str());
  EXPECT_EQ(CString::RefCount(a), 1);
  // A buffer handed out through operator[] is not shared again.
  CString c = b;
  EXPECT_NE(c.c_str(), b.c_str());
  EXPECT_STREQ(c.c_str(), "jello");
  a += " world";
  EXPECT_STREQ(a.c_str(), "hello world");
  EXPECT_STREQ(c.c_str(), "jello");
  CString d = a;
  d = d;  // self-assignment changes nothing
  EXPECT_EQ(CString::RefCount(a), 2);
  d = "other";
  EXPECT_EQ(CString::RefCount(a), 1);
  // The source lies inside the buffer being replaced, so the characters must be copied before that
  // buffer is released or overwritten. "other" from index 2 is "her".
  d = d.c_str() + 2;  // from its own characters
  EXPECT_STREQ(d.c_str(), "her");
  d += d;
  EXPECT_STREQ(d.c_str(), "herher");
  d += d.c_str() + 3;
  EXPECT_STREQ(d.c_str(), "herherher");
  EXPECT_TRUE(CString::CheckPools());
}

TEST(CString, EmptyStringsShareOneBuffer) {
  CString first;
  // The count covers every live empty string in the process, so the test measures changes from
  // this value, not absolute numbers.
  const int before = CString::RefCount(first);
  CString a(nullptr), b(""), c;
  CString d = a;
  EXPECT_EQ(a.c_str(), CString::emptystring);
  EXPECT_EQ(b.c_str(), CString::emptystring);
  EXPECT_EQ(d.c_str(), CString::emptystring);
  EXPECT_EQ(CString::RefCount(first), before + 4);
  EXPECT_EQ(a.length(), 0);
  a += "";
  EXPECT_EQ(a.c_str(), CString::emptystring);
  a += "x";
  EXPECT_NE(a.c_str(), CString::emptystring);
  EXPECT_STREQ(CString::emptystring, "");
  // a left the shared buffer on its first real character, so b, c and d remain: before + 3.
  EXPECT_EQ(CString::RefCount(first), before + 3);
}

TEST(CString, AppendsGrowByDoubling) {
  CString s;
  std::set<int> capacities;
  for (int i = 0; i < 100; ++i) {
    s += "x";
    capacities.insert(CString::Capacity(s));
  }
  EXPECT_EQ(s.length(), 100);
  EXPECT_EQ(s.c_str(), std::string(100, 'x'));
  // Growing by a fixed small step would give far more than eight distinct capacities over 100
  // one-character appends.
  EXPECT_LE(capacities.size(), 8u);
  EXPECT_GE(CString::Capacity(s), 101);
  EXPECT_TRUE(CString::CheckPools());
}

TEST(CString, Erase) {
  struct Case {
    const char* in;
    int pos, len;
    const char* out;
  } cases[] = {
      {"0123456789", 0, 10, ""},     {"0123456789", 3, 1000, "012"}, {"0123456789", 3, 2, "01256789"},
      {"0123456789", 10, 1, "0123456789"}, {"0123456789", 0, 1, "123456789"}, {"0123456789", 9, 1, "012345678"},
  };
  // A length past the end is clipped, so (3, 1000) leaves "012", and a position equal to the
  // length erases nothing. keep shares the buffer and must not see the erase.
  for (const Case& c : cases) {
    CString s(c.in);
    CString keep = s;
    s.erase(c.pos, c.len);
    EXPECT_STREQ(s.c_str(), c.out) << c.in << " " << c.pos << " " << c.len;
    EXPECT_EQ(s.length(), int(std::string(c.out).size()));
    EXPECT_STREQ(keep.c_str(), c.in);
  }
  CString all("0123456789");
  all.erase(0, 10);
  EXPECT_EQ(all.c_str(), CString::emptystring);
}

TEST(CString, Searches) {
  const CString s("abcabc");
  EXPECT_EQ(s.find('c'), 2);
  EXPECT_EQ(s.find('c', 3), 5);
  EXPECT_EQ(s.find('c', 6), -1);
  EXPECT_EQ(s.find('z'), -1);
  EXPECT_EQ(s.find("bc"), 1);
  EXPECT_EQ(s.find("bc", 2), 4);
  EXPECT_EQ(s.find("", 3), 3);
  EXPECT_EQ(s.find("cab", 3), -1);
  EXPECT_EQ(s.rfind("c", 100), 5);
  EXPECT_EQ(s.rfind("abc", 100), 3);
  // The position limits where a match may start: the one at 3 lies beyond 2, so the one at 0 is
  // found.
  EXPECT_EQ(s.rfind("abc", 2), 0);
  EXPECT_EQ(s.rfind("x", 100), -1);
  EXPECT_EQ(CString().rfind("", 0), -1);
  EXPECT_EQ(s.compare("abcabc"), 0);
  EXPECT_LT(s.compare("abd"), 0);
  EXPECT_GT(s.compare("abc"), 0);
  // As a signed char 0xE9 is -23, so the result is -23 - 97 = -120. An unsigned comparison would
  // give a positive number.
  EXPECT_EQ(CString("\xE9").compare("a"), int(static_cast<signed char>('\xE9')) - 'a');  // signed
  EXPECT_EQ(s.compare(3, 3, "abcdef"), 0);
  EXPECT_NE(s.compare(3, 4, "abcdef"), 0);
  // Position 6 is the terminator, so the difference is 0 - 'q'.
  EXPECT_EQ(s.compare(6, 1, "q"), -'q');
  EXPECT_STREQ(s.substr(2, 3).c_str(), "cab");
  EXPECT_STREQ(s.substr(4, 100).c_str(), "bc");
  EXPECT_STREQ(s.substr(6, 1).c_str(), "");
  EXPECT_EQ(CString::StrLen(nullptr), 0);
  EXPECT_EQ(CString::Align(1), 4 - 0);
  EXPECT_EQ((CString::Align(5) + 20) % 4, 0);
}

TEST(CString, PoolsComeAndGo) {
  CString::InitPool();
  const int before = CString::PoolCount();
  {
    CString big1(std::string(200000, 'a').c_str());
    CString big2(std::string(150000, 'b').c_str());
    EXPECT_GE(CString::PoolCount(), before + 2);
    EXPECT_TRUE(CString::CheckPools());
  }
  // At most one wholly free pool is kept.
  EXPECT_LE(CString::numfreepools, 1);
  EXPECT_LE(CString::PoolCount(), before + 1);
  EXPECT_TRUE(CString::CheckPools());
}

TEST(CString, BlocksMergeAndSplitUnderChurn) {
  std::mt19937 rng(5);
  std::vector<std::unique_ptr<CString>> live;
  for (int i = 0; i < 5000; ++i) {
    const unsigned r = rng() % 4;
    // An empty list forces a creation, since the other branches take a remainder by live.size().
    if (r < 2 || live.empty()) {
      live.push_back(std::make_unique<CString>(std::string(rng() % 300 + 1, char('a' + i % 26)).c_str()));
    } else if (r == 2) {
      live.erase(live.begin() + long(rng() % live.size()));
    } else {
      *live[rng() % live.size()] += std::string(rng() % 500, 'z').c_str();
    }
  }
  EXPECT_TRUE(CString::CheckPools());
  live.clear();
  EXPECT_TRUE(CString::CheckPools());
  EXPECT_LE(CString::numfreepools, 1);
}

}  // namespace
