// Command strings: the decomposer's parse and getters, the composer's replies
// and the UTF-8 converters, with the cases of the protocol and the bounds at
// their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qipmemory.h"
#include "ui/frontend/qiputil.h"

namespace {

using Qip::CmdComposer;
using Qip::CmdDecomposer;

// Copies by length, so the text does not depend on a NUL right after the verb.
std::string Verb(const CmdDecomposer& d) { return std::string(d.GetVerbPtr(), d.GetVerbLength()); }

// A value read as text, or "<absent>".
std::string Text(const CmdDecomposer& d, const char* name, int size = 256) {
  // The spare byte keeps the check at index n in range even if n equals size. The '#' fill means a
  // '\0' found there was written by the getter and is not left over.
  std::vector<char> out(static_cast<size_t>(size) + 1, '#');
  const int n = d.GetStringByName(name, out.data(), size);
  // A negative answer means the name is missing; 0 is a present but empty value and gives "". The
  // tables rely on telling the two apart.
  if (n < 0) return "<absent>";
  EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
  return std::string(out.data(), static_cast<size_t>(n));
}

// One command with the parse result expected from it. The verb and pairs are checked for a refused
// command too: "Go?a=1&b=" fails, yet keeps its verb and its first pair.
struct ParseCase {
  const char* why;
  std::string command;
  bool ok;
  std::string verb;
  int pairs;
  std::vector<std::pair<const char*, std::string>> values;
};

TEST(CmdDecomposer, ParsesVerbAndPairs) {
  // A name runs up to the next '=', so in "Go?a&b=c" the name is "a&b". An '&' ends a value only
  // if another '=' follows: "a=1&" keeps it as text, while "a=1&b=" starts a second name.
  const ParseCase cases[] = {
      {"no question mark", "ShowMenu", true, "ShowMenu", 0, {}},
      {"leading ? is verb", "?a=1", true, "?a=1", 0, {}},
      {"trailing name without value", "Go?a=1&b=", false, "Go", 1, {{"a", "1"}, {"b", "<absent>"}}},
      {"empty value", "Go?a=&b=2", true, "Go", 2, {{"a", ""}, {"b", "2"}}},
      {"trailing & is text", "Go?a=1&", true, "Go", 1, {{"a", "1&"}}},
      {"= inside a value", "Go?a=b=c", true, "Go", 1, {{"a", "b=c"}}},
      {"& inside a name", "Go?a&b=c", true, "Go", 1, {{"a&b", "c"}, {"a", "<absent>"}}},
      {"first of duplicates", "Go?k=1&k=2", true, "Go", 2, {{"k", "1"}}},
      {"escapes decoded", "Go?s=50%25%26", true, "Go", 1, {{"s", "50%&"}}},
      {"plus is not a space", "Go?s=a+b", true, "Go", 1, {{"s", "a+b"}}},
      {"lone % at the end", "Go?s=ab%", true, "Go", 1, {{"s", "ab%"}}},
      {"% and one character at the end", "Go?s=ab%4", true, "Go", 1, {{"s", "ab%4"}}},
      {"% and two characters at the end", "Go?s=ab%41", true, "Go", 1, {{"s", "abA"}}},
      {"names compare by length", "Go?ab=1", true, "Go", 1, {{"a", "<absent>"}, {"abc", "<absent>"}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.why);
    // Built empty first because a constructor returns nothing; calling FromBuffer separately gives
    // an answer to check.
    CmdDecomposer d("");
    EXPECT_EQ(d.FromBuffer(c.command.c_str()), c.ok);
    EXPECT_EQ(Verb(d), c.verb);
    EXPECT_EQ(d.GetPairCount(), c.pairs);
    for (const auto& [name, value] : c.values) EXPECT_EQ(Text(d, name), value) << name;
  }
}

TEST(CmdDecomposer, ReadsAtMost64Pairs) {
  std::string command = "Go?";
  // Builds p0=0 to p64=64, which is 65 pairs. The first one takes no '&', since one there would
  // become part of its name.
  for (int i = 0; i < 65; ++i) command += (i ? "&p" : "p") + std::to_string(i) + "=" + std::to_string(i);
  CmdDecomposer d(command.c_str());
  // The excess pair is dropped and the earlier ones stay readable, so p63 is the last that can be
  // found.
  EXPECT_EQ(d.GetPairCount(), 64);
  EXPECT_EQ(Text(d, "p63"), "63");
  EXPECT_EQ(Text(d, "p64"), "<absent>");
}

TEST(CmdDecomposer, RefusesPairsTooLongForTheLengthFields) {
  // The value of b is one byte longer than the 65535 a 16-bit length can hold. The pair c=3 after
  // it shows that parsing ends at the refused pair: the count stays 1.
  const std::string command = "Go?a=1&b=" + std::string(65536, 'x') + "&c=3";
  CmdDecomposer d("");
  EXPECT_FALSE(d.FromBuffer(command.c_str()));
  EXPECT_EQ(d.GetPairCount(), 1);
  EXPECT_EQ(Text(d, "a"), "1");
  EXPECT_EQ(Text(d, "b"), "<absent>");
  // 65535 still fits.
  const std::string fits = "Go?b=" + std::string(65535, 'x');
  // The same object is parsed again, so a refused command does not stop the next one from being
  // read.
  EXPECT_TRUE(d.FromBuffer(fits.c_str()));
  // The default size of Text, 256, would cut this value, so a larger buffer is passed.
  EXPECT_EQ(Text(d, "b", 70000).size(), 65535u);
}

TEST(CmdDecomposer, StringGetterStopsAtTheBufferSize) {
  CmdDecomposer d("Go?v=abcdef&e=%41%42");
  char out[8] = "#######";
  // The size includes the terminator: 4 leaves room for "abc" and its NUL, and the answer counts
  // only the 3 characters. out[4] is the first byte past the size and must keep its '#'.
  EXPECT_EQ(d.GetStringByName("v", out, 4), 3);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(out[4], '#');
  // A decoded escape counts as one byte.
  EXPECT_EQ(d.GetStringByName("e", out, 2), 1);
  EXPECT_STREQ(out, "A");
  // An absent name must leave the buffer alone, without even a terminator, so a caller can put a
  // default there beforehand.
  char untouched[4] = "xyz";
  EXPECT_EQ(d.GetStringByName("none", untouched, 4), -1);
  EXPECT_STREQ(untouched, "xyz");
}

TEST(CmdDecomposer, DeprecatedStringGetter) {
  CmdDecomposer d("Go?a=&b=hi");
  char out[16];
  // The length goes in as the buffer size and comes back as the value's length, so it has to be
  // set again before the next call.
  int length = 16;
  EXPECT_TRUE(d.GetStringByName("b", out, &length));
  EXPECT_EQ(length, 2);
  length = 16;
  // This form answers false for an empty value as well as for a missing one. Only the length tells
  // them apart: 0 for empty, -1 for missing.
  EXPECT_FALSE(d.GetStringByName("a", out, &length));
  EXPECT_EQ(length, 0);
  length = 16;
  EXPECT_FALSE(d.GetStringByName("c", out, &length));
  EXPECT_EQ(length, -1);
}

TEST(CmdDecomposer, IntegerGetter) {
  struct Case {
    const char* why;
    std::string command;
    // The answer is the length of the value as it stands in the command, not the number:
    // "50%25%26" answers 8 while the value read is 50.
    int answer;
    int32_t value;  // 12345 when the output stays untouched
  };
  // The longest value accepted is 63 characters. One more answers 0 and leaves the output alone,
  // which differs from the -1 of an absent name.
  const Case cases[] = {
      {"escapes are not decoded", "Go?n=50%25%26", 8, 50},
      {"atoi stops at a letter", "Go?n=-7x", 3, -7},
      {"white space skipped", "Go?n= 42", 3, 42},
      {"no digits", "Go?n=abc", 3, 0},
      {"'=' last belongs to the name", "Go?n=", -1, 12345},
      {"63 digits", "Go?n=" + std::string(62, '0') + "7", 63, 7},
      {"64 digits", "Go?n=" + std::string(64, '1'), 0, 12345},
      {"absent", "Go?m=1", -1, 12345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CmdDecomposer d(c.command.c_str());
    int32_t v = 12345;
    EXPECT_EQ(d.GetIntByName("n", &v), c.answer);
    EXPECT_EQ(v, c.value);
  }
}

TEST(CmdDecomposer, IntegerArrayGetter) {
  struct Case {
    const char* why;
    std::string command;
    int capacity;
    // The number of elements in the command, which may exceed the capacity: three elements with
    // room for two answer 3 and store 2.
    int answer;
    std::vector<int32_t> stored;
  };
  // The literals are split after \x7f because a hex escape takes in all hex digits that follow, so
  // "\x7f2" would be read as one escape. In the last case the element is 62 zeros and "12"; cut at
  // 63 characters it loses the 2 and reads as 1.
  const Case cases[] = {
      {"capacity below the count", "Go?ids=1\x7f" "2\x7f" "3", 2, 3, {1, 2, 99}},
      {"empty value", "Go?ids=&x=1", 4, 1, {0, 99, 99, 99}},
      {"two delimiters in a row", "Go?ids=4\x7f\x7f" "5", 3, 3, {4, 0, 5}},
      {"& closes an element", "Go?ids=7&", 3, 2, {7, 0, 99}},
      {"absent", "Go?x=1", 2, -1, {99, 99}},
      {"64-character element is cut at 63", "Go?ids=" + std::string(62, '0') + "12\x7f" "3", 2, 2, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CmdDecomposer d(c.command.c_str());
    // Sized by the expected list, which can be longer than the capacity. The slots past the
    // capacity must still hold 99 afterwards.
    std::vector<int32_t> out(c.stored.size(), 99);
    EXPECT_EQ(d.GetIntArrayByName("ids", out.data(), c.capacity), c.answer);
    EXPECT_EQ(out, c.stored);
  }
}

TEST(CmdDecomposer, HexDigits) {
  EXPECT_EQ(Qip::HexDigitToInt('0'), 0);
  EXPECT_EQ(Qip::HexDigitToInt('9'), 9);
  EXPECT_EQ(Qip::HexDigitToInt('A'), 10);
  EXPECT_EQ(Qip::HexDigitToInt('F'), 15);
  // The function subtracts 55 without a range check, so 'a' (97) gives 42 and not 10.
  EXPECT_EQ(Qip::HexDigitToInt('a'), 'a' - 55);  // lower case is not a digit
}

std::string Reply(CmdComposer& c) { return c.ReleaseBuffer(); }

TEST(CmdComposer, Replies) {
  struct Case {
    const char* why;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*build)(CmdComposer&);
    std::string reply;
  };
  const Case cases[] = {
      {"escaped value after an integer",
       [](CmdComposer& c) {
         c.SetIntByName("score", 5);
         c.SetStringByName("name", "a&b=c");
       },
       "score=5&name=a%26b%3Dc"},
      {"reserved name characters", [](CmdComposer& c) { c.SetIntByName("a=b", 1); }, "a_b=1"},
      {"every reserved character of a name", [](CmdComposer& c) { c.SetIntByName("%&=+", 0); }, "____=0"},
      {"every escape of a value", [](CmdComposer& c) { c.SetStringByName("v", "%&=+?"); }, "v=%25%26%3D%2B?"},
      {"arrays after the pairs",
       [](CmdComposer& c) {
         const unsigned slot = c.CreateArray("list");
         c.AddIntToArray(slot, 1);
         c.AddIntToArray(slot, 2);
         // Set after the array was filled, yet n comes first in the reply: arrays are kept apart
         // and joined behind the pairs on release.
         c.SetIntByName("n", 2);
       },
       "n=2&list=1\x7f" "2"},
      {"empty array", [](CmdComposer& c) { c.CreateArray("list"); }, "list="},
      {"array names are not replaced", [](CmdComposer& c) { c.AddStringToArray(c.CreateArray("a+b"), "x&"); },
       "a+b=x%26"},
      {"float elements",
       [](CmdComposer& c) {
         // Floats are written with six decimals. Both values are exact in binary, so the expected
         // text does not hang on rounding.
         const unsigned s = c.CreateArray("f");
         c.AddFloatToArray(s, 1.5f);
         c.AddFloatToArray(s, -2.0f);
       },
       "f=1.500000\x7f-2.000000"},
      {"16-bit value escaped then UTF-8", [](CmdComposer& c) { c.SetStringByName("t", u"\u00e9&\u4e2d"); },
       "t=\xc3\xa9%26\xe4\xb8\xad"},
      {"16-bit array element",
       [](CmdComposer& c) {
         const unsigned s = c.CreateArray("a");
         c.AddStringToArray(s, u"=\u00e9");
         c.AddStringToArray(s, "z");
       },
       "a=%3D\xc3\xa9\x7fz"},
      {"two arrays in creation order",
       [](CmdComposer& c) {
         const unsigned a = c.CreateArray("a");
         const unsigned b = c.CreateArray("b");
         // Filled in reverse, so the reply shows that the order of creation decides and not the
         // order of filling.
         c.AddIntToArray(b, 2);
         c.AddIntToArray(a, 1);
       },
       "a=1&b=2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    // Both sizes are well above the longest reply here, so these cases do not depend on growth,
    // which GrowsFromAnySize covers.
    CmdComposer c(4096, 512);
    k.build(c);
    EXPECT_EQ(Reply(c), k.reply);
    EXPECT_EQ(Reply(c), k.reply) << "a second release answers the same text";
  }
}

TEST(CmdComposer, SeventeenthArrayIsRefused) {
  CmdComposer c(64, 16);
  // A repeated name is not merged: each call takes a new slot, numbered from 0 to 15.
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(c.CreateArray("a"), i);
  EXPECT_EQ(c.CreateArray("a"), CmdComposer::kNoArray);
  // Adding to kNoArray fails quietly, so a caller may pass on the result of CreateArray unchecked.
  // Slot 16 is the first index past the last array.
  EXPECT_FALSE(c.AddIntToArray(CmdComposer::kNoArray, 1));
  EXPECT_FALSE(c.AddStringToArray(16, "x"));
}

TEST(CmdComposer, GrowsFromAnySize) {
  // Size 0 matters because a buffer that grew only by doubling would stay at 0.
  for (const int size : {0, 1, 2, 7}) {
    SCOPED_TRACE(size);
    CmdComposer c(size, size);
    std::string expected;
    const unsigned slot = c.CreateArray("values");
    std::string array = "values=";
    for (int i = 0; i < 200; ++i) {
      // Setting the same name again appends another pair and does not replace the earlier one, so
      // the reply holds 200 pairs of 15 characters with '&' between them.
      c.SetStringByName("k", "0123456789&");
      expected += (i ? "&" : "") + std::string("k=0123456789%26");
      c.AddIntToArray(slot, i);
      array += std::to_string(i) + (i < 199 ? "\x7f" : "");
    }
    EXPECT_EQ(Reply(c), expected + "&" + array);
  }
}

TEST(Utf8, Encodes) {
  char out[16];
  // The answer counts bytes without the NUL: 2 for the first unit and 3 for the second.
  EXPECT_EQ(Qip::ConvertUCS2TOUTF8(out, u"\u00e9\u4e2d", 16), 5);
  EXPECT_EQ(std::string(out), "\xc3\xa9\xe4\xb8\xad");
  // Edges of the encoded sizes.
  EXPECT_EQ(Qip::ConvertUCS2TOUTF8(out, u"\u007f\u0080\u07ff\u0800\uffff", 16), 1 + 2 + 2 + 3 + 3);
  EXPECT_EQ(std::string(out), "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf");
}

TEST(Utf8, EncoderBounds) {
  struct Case {
    const char16_t* text;
    int size;
    int answer;
    std::string out;
  };
  const Case cases[] = {
      {u"abcdef", 4, 3, "abc"},
      {u"abc", 4, 3, "abc"},
      {u"\u00e9", 2, 0, ""},           // two bytes and the NUL need three
      {u"\u00e9", 3, 2, "\xc3\xa9"},
      {u"a\u4e2d", 4, 1, "a"},         // a three-byte unit does not fit after one byte
      {u"abc", 1, 0, ""},
  };
  for (const Case& c : cases) {
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Qip::ConvertUCS2TOUTF8(out, c.text, c.size), c.answer);
    EXPECT_EQ(std::string(out), c.out);
    EXPECT_EQ(out[c.size], '#') << "wrote past the size";
  }
  // With size 0 there is no room for a terminator either, so nothing may be written.
  char untouched = '#';
  EXPECT_EQ(Qip::ConvertUCS2TOUTF8(&untouched, u"a", 0), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(Utf8, DecoderBounds) {
  struct Case {
    const char* why;
    std::string in;
    int length;  // -1: NUL-ended
    // A size in bytes although the output is in 16-bit units: 8 bytes hold 4 units, three
    // characters and the terminator; 7 bytes hold only 3 units.
    int dstBytes;
    std::u16string out;
  };
  const Case cases[] = {
      {"three sizes", "a\xc3\xa9\xe4\xb8\xad", -1, 16, u"a\u00e9\u4e2d"},
      {"four-byte lead stops", "ab\xf0\x9f\x98\x80" "c", -1, 16, u"ab"},
      {"continuation lead stops", "a\x80" "b", -1, 16, u"a"},
      {"capacity counts units and the terminator", "abcdef", -1, 8, u"abc"},
      {"odd byte size rounds down", "abcdef", -1, 7, u"ab"},
      {"sequence cut by the length", "a\xe4\xb8\xad", 3, 16, u"a"},
      {"sequence cut by the NUL", "a\xe4", -1, 16, u"a"},
      {"explicit length", "abcdef", 2, 16, u"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    const int units = Qip::ConvertUTF8TOUCS2(out, c.in.c_str(), c.dstBytes, c.length);
    EXPECT_EQ(units, static_cast<int>(c.out.size()));
    EXPECT_EQ(std::u16string(out), c.out);
    // At 16 bytes the limit is the end of the array itself, so there is no unit behind it to
    // check.
    if (c.dstBytes / 2 < 8) {
      EXPECT_EQ(out[c.dstBytes / 2], u'#');
    }
  }
}

TEST(Utf8, UnboundedForms) {
  char bytes[16];
  std::memset(bytes, '#', sizeof bytes);
  // The terminator is written but not counted: the bytes were filled with '#', so the comparison
  // below needs a NUL at index 3.
  EXPECT_EQ(UCS2ToUTF8(u"\u00e9z", 2, bytes), 3);
  EXPECT_EQ(std::string(bytes), "\xc3\xa9z");
  // -1 encodes the 0 unit too and answers its byte.
  std::memset(bytes, '#', sizeof bytes);
  EXPECT_EQ(UCS2ToUTF8(u"ab", -1, bytes), 3);
  EXPECT_EQ(bytes[2], '\0');
  EXPECT_EQ(bytes[3], '\0');

  // The movie-text decoder cuts at its buffer size minus one.
  char16_t units[4];
  std::fill(std::begin(units), std::end(units), u'#');
  // The size here is in units, unlike the byte size of ConvertUTF8TOUCS2: 3 units hold "ab" and
  // the terminator.
  EXPECT_EQ(UTF8ToUCS2("abcdef", 6, units, 3), 2);
  EXPECT_EQ(std::u16string(units), u"ab");
  EXPECT_EQ(units[3], u'#');
  EXPECT_EQ(UTF8ToUCS2("\xe4\xb8\xad!", 4, units, 4), 2);
  EXPECT_EQ(std::u16string(units), u"\u4e2d!");
  // A negative count writes nothing.
  std::fill(std::begin(units), std::end(units), u'#');
  EXPECT_EQ(UTF8ToUCS2("abc", -1, units, 4), 0);
  EXPECT_EQ(units[0], u'#');
}

}  // namespace
