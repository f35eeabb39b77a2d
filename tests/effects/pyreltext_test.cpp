/*
 * Checks how effect text becomes data, from a single line up to values blended in memory. The
 * tokeniser cuts one line into upper-cased tokens and returns where the next line begins. A token
 * table then looks up the key and converts the values into the member at the row's offset,
 * reporting unknown keys and bad values on the print channel. The same rows drive the blending,
 * adding and scaling of whole records, and a channel uses one to interpolate between its keys.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreltext.h"
#include "pyreltest.h"

namespace {

// Copies the tokens into strings of their own, because the parser holding them ends with this
// call. The optional next receives the position BuildArgs returned.
std::vector<std::string> Tokens(const std::string& line, unsigned* next = nullptr) {
  cPyrelArgsParser args;
  const unsigned pos = args.BuildArgs(line.c_str(), 0, unsigned(line.size()));
  if (next) *next = pos;
  std::vector<std::string> out;
  for (unsigned i = 0; i < args.Count(); ++i) out.emplace_back(args.Arg(i));
  return out;
}

using V = std::vector<std::string>;

// Blanks and commas separate tokens and vanish, while < > = { and } are tokens themselves even
// with no blanks around them. Quotes keep blanks inside one token, but the text in them is
// upper-cased too.
TEST(PyrelTokeniser, OneLineAsTokens) {
  struct Case {
    const char* line;
    V tokens;
  } cases[] = {
      {"<PYREL_PARTICLES name=\"Big Fire\">", {"<", "PYREL_PARTICLES", "NAME", "=", "BIG FIRE", ">"}},
      {"COLOUR0 = 255, 128, 0, 255", {"COLOUR0", "=", "255", "128", "0", "255"}},
      {"COLOUR0 = 255 128 0 255", {"COLOUR0", "=", "255", "128", "0", "255"}},
      {"a=b{c}", {"A", "=", "B", "{", "C", "}"}},
      {"\t  key\t=  1.5  ", {"KEY", "=", "1.5"}},
      {"x = \"a,b\"", {"X", "=", "A", "B\""}},     // a comma ends a quoted token
      {"x = ab\"cd", {"X", "=", "AB\"CD"}},         // a quote inside a plain token stays
      {"\xE9t\xE9 = 1", {"\xE9T\xE9", "=", "1"}},  // bytes above 0x7F are ordinary
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

TEST(PyrelTokeniser, LineEndsAndTheNextPosition) {
  unsigned next = 0;
  EXPECT_EQ(Tokens("A = 1\nB = 2", &next), (V{"A", "=", "1"}));
  // The line feed is at index 5, so the next line starts at 6.
  EXPECT_EQ(next, 6u);
  EXPECT_EQ(Tokens("A\r\nB", &next), V{"A"});
  EXPECT_EQ(next, 2u);  // the carriage return ends the line; the feed is an empty line
  // A zero byte ends the whole text.
  const char text[] = "A = 1\0B = 2\n";
  cPyrelArgsParser args;
  // Index 5 is the zero byte. The returned position is the end of the text, not the byte after the
  // zero, so a loop over lines stops there and never sees B = 2.
  EXPECT_EQ(args.BuildArgs(text, 5, sizeof text - 1), unsigned(sizeof text - 1));
  EXPECT_EQ(args.Count(), 0u);
}

TEST(PyrelTokeniser, ThirtyTwoTokensAndTwoHundredFiftySixBytesAtMost) {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "T" + std::to_string(i) + " ";
  const V forty = Tokens(line);
  // The tokens run from T0 to T39; the first 32 are kept and the rest dropped without failing the
  // line.
  ASSERT_EQ(forty.size(), 32u);
  EXPECT_EQ(forty.back(), "T31");
  // A value longer than the buffer is cut, never written past it.
  const std::string longValue(600, 'q');
  const V cut = Tokens("KEY = " + longValue + " AFTER");
  // Whether AFTER still appears is left open; only the key, the sign and the cut value are
  // required.
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut[0], "KEY");
  std::size_t bytes = 0;
  // Each token is counted with its terminating zero, since those bytes share the 256 too.
  for (const std::string& t : cut) bytes += t.size() + 1;
  EXPECT_LE(bytes, 256u);
  EXPECT_EQ(cut[2].substr(0, 10), std::string(10, 'Q'));
}

TEST(PyrelTokeniser, SectionHeadsAndSkipping) {
  cPyrelArgsParser args;
  const std::string head = "< DESCRIPTOR anything = \"x\" >";
  args.BuildArgs(head.c_str(), 0, unsigned(head.size()));
  // After the section name a head needs its attributes in the order name, equals sign, value. The
  // second line has the same kinds of token with the sign after the value, and is refused.
  EXPECT_TRUE(args.IsChunkHeader());
  const std::string notHead = "< DESCRIPTOR name \"x\" = >";
  args.BuildArgs(notHead.c_str(), 0, unsigned(notHead.size()));
  EXPECT_FALSE(args.IsChunkHeader());

  const std::string text =
      "{\n<A name=\"1\">\n{\nK = 1\n}\n<a name=\"2\">\n{\n}\n}\nREST = 1\n<A name=\"3\">\n";
  // Counting begins inside the opening brace and ends at its partner, so the third A, beyond it,
  // is left out. The lower-case a counts.
  EXPECT_EQ(cPyrelArgsParser::GetChunkCount(text.c_str(), 0, unsigned(text.size()), "A"), 2u);
  // Nested braces are matched on the way, so the skip ends after the outer closing brace and not
  // after the first one it meets.
  const unsigned after = args.ChunkSkip(text.c_str(), 0, unsigned(text.size()));
  EXPECT_EQ(text.substr(after, 4), "REST");
}

TEST(PyrelHash, ElfHashFoldsCaseAndStops) {
  // h = 'a' = 0x61, then (0x61 << 4) + 'b' = 0x672.
  EXPECT_EQ(ELFHASH::BuildHash("AB"), 0x672u);
  EXPECT_EQ(ELFHASH::BuildHash("ab"), 0x672u);
  // The stop character and what follows it stay out of the hash, so a name with an extension
  // hashes like the bare name.
  EXPECT_EQ(ELFHASH::BuildHash("ab.c", '.'), 0x672u);
  EXPECT_EQ(ELFHASH::BuildHash(""), 0u);
  // A byte above 0x7F counts as negative: (0 << 4) + (−1) = 0xFFFFFFFF, then the
  // top nibble is folded in and cleared: 0x0FFFFFFF ^ 0xF0 = 0x0FFFFF0F.
  EXPECT_EQ(ELFHASH::BuildHash("\xFF"), 0x0FFFFF0Fu);
  // Long names keep the top nibble clear.
  EXPECT_EQ(ELFHASH::BuildHash("EMITTER_LIFE_INFINITE") & 0xF0000000u, 0u);
}

// One member for each kind of row below. str is allocated when a line is written to it and must be
// released through MemberFree.
struct Sample {
  uint8_t u8;
  int16_t s16;
  uint32_t u32;
  float fp;
  uint32_t flags;
  uint32_t hash;
  uint32_t rgba;
  float vec[4];
  float quat[4];
  float mat[16];
  char* str;
};

// Value names must be in upper case: the tokeniser upper-cases the text, and this lookup does not
// fold case.
cKeyStringTable::Entry gSizeNames[] = {{0, "SMALL", 0}, {1, "LARGE", 0}};
cKeyStringTable gSizeTable(2, gSizeNames);

// The second column depends on the kind: the table of value names for SIZE, the bit mask for
// DO_REPEAT, otherwise 0. Only the array is passed to the token table, so the last row with its
// null name must stay as the end mark.
sPyrelMemberToken gSampleTokens[] = {
    {PYREL_MEMBER_U8, reinterpret_cast<uintptr_t>(&gSizeTable), offsetof(Sample, u8), "SIZE", 0},
    {PYREL_MEMBER_S16, 0, offsetof(Sample, s16), "S16", 0},
    {PYREL_MEMBER_U32, 0, offsetof(Sample, u32), "U32", 0},
    {PYREL_MEMBER_FP32, 0, offsetof(Sample, fp), "SCALE", 0},
    {PYREL_MEMBER_FLAG, 0x4, offsetof(Sample, flags), "DO_REPEAT", 0},
    {PYREL_MEMBER_HASH, 0, offsetof(Sample, hash), "ID", 0},
    {PYREL_MEMBER_RGBA, 0, offsetof(Sample, rgba), "COLOUR0", 0},
    {PYREL_MEMBER_VECTOR, 0, offsetof(Sample, vec), "POS_BASE", 0},
    {PYREL_MEMBER_QUAT, 0, offsetof(Sample, quat), "ROT", 0},
    {PYREL_MEMBER_MATRIX, 0, offsetof(Sample, mat), "XFORM", 0},
    {PYREL_MEMBER_STRING, 0, offsetof(Sample, str), "NAME", 0},
    {0, 0, 0, nullptr, 0},
};

class MemberTokens : public PyrelTest {
 protected:
  // Takes the same path as loaded text, tokeniser first and then table, so the keys in these tests
  // may be in lower case.
  void Write(const std::string& line) {
    cPyrelArgsParser args;
    args.BuildArgs(line.c_str(), 0, unsigned(line.size()));
    table_.MemberBuild(args, &s_, &alloc_);
  }
  cPyrelTokenTable table_{gSampleTokens};
  Sample s_{};
};

TEST_F(MemberTokens, KeyLinesWriteTheirMembers) {
  // The flag starts set among other bits, so clearing it must leave exactly 0xF0.
  s_.flags = 0xF0 | 0x4;
  s_.vec[3] = 9;
  Write("scale = 1.5");
  Write("DO_REPEAT = 0");
  Write("SIZE = LARGE");
  Write("S16 = -2");
  // The largest 32-bit value does not fit a signed integer, so this shows that the number is read
  // as unsigned.
  Write("U32 = 4294967295");
  Write("ID = Fire");
  Write("COLOUR0 = 255, 128, 0, 64");
  Write("POS_BASE = 1 2 3");
  Write("ROT = 0 0 0 1");
  Write("NAME = spark.tga");
  EXPECT_EQ(s_.fp, 1.5f);
  EXPECT_EQ(s_.flags, 0xF0u);
  EXPECT_EQ(s_.u8, 1);
  EXPECT_EQ(s_.s16, -2);
  EXPECT_EQ(s_.u32, 0xFFFFFFFFu);
  EXPECT_EQ(s_.hash, ELFHASH::BuildHash("FIRE"));
  // Red is in the lowest byte and alpha in the highest: 255, 128, 0, 64 are FF, 80, 00, 40, read
  // from the right.
  EXPECT_EQ(s_.rgba, 0x400080FFu);
  EXPECT_EQ(s_.vec[0], 1);
  EXPECT_EQ(s_.vec[2], 3);
  EXPECT_EQ(s_.vec[3], 0);  // w is 0 without a sixth token
  EXPECT_EQ(s_.quat[3], 1);
  ASSERT_NE(s_.str, nullptr);
  EXPECT_STREQ(s_.str, "SPARK.TGA");
  Write("DO_REPEAT = 7");
  // Any value but 0 sets the row's own bit, here 0x4; the 7 itself is not stored.
  EXPECT_EQ(s_.flags, 0xF4u);
  Write("NAME = again");  // the earlier text goes back to the small-block pages
  EXPECT_STREQ(s_.str, "AGAIN");
  // Needed before the test ends, because the fixture's TearDown expects no block left alive.
  table_.MemberFree(&s_, &alloc_);
  EXPECT_EQ(s_.str, nullptr);
  EXPECT_TRUE(PrintedLines().empty());
}

TEST_F(MemberTokens, LinesThatDoNotFitWriteNothingOrZero) {
  // Starting values other than 0 tell a member that was left alone from one that was written as 0.
  s_.u8 = 5;
  s_.rgba = 0x11223344u;
  s_.mat[0] = 7;
  Write("SIZE = HUGE");  // not a value name: 0
  EXPECT_EQ(s_.u8, 0);
  Write("COLOUR0 = 1 2 3");  // RGBA needs four values
  EXPECT_EQ(s_.rgba, 0x11223344u);
  Write("XFORM = 1 0 0 0 0 1 0 0");  // a matrix needs sixteen
  EXPECT_EQ(s_.mat[0], 7);
  Write("SCALE =");
  EXPECT_EQ(s_.fp, 0);
  ASSERT_EQ(PrintedLines().size(), 1u) << "short lines are not errors";
  EXPECT_TRUE(Printed("SIZE: unknown value HUGE"));
}

TEST_F(MemberTokens, UnknownKeysAndMalformedNumbersAreReportedWithTheLine) {
  PyrelSetSourceName("data/effects/test.lef");
  const std::string text = "SCALE = 2\nBOGUS = 1\nU32 = 12abc\n";
  cPyrelArgsParser args;
  unsigned pos = 0;
  // BuildArgs returns a position past the line end, so each turn moves on and the loop ends when
  // pos reaches the size.
  while (pos < text.size()) {
    pos = args.BuildArgs(text.c_str(), pos, unsigned(text.size()));
    table_.MemberBuild(args, &s_, &alloc_);
  }
  // The source name outlives the parser, so it is cleared here to keep it out of later reports.
  PyrelSetSourceName(nullptr);
  EXPECT_TRUE(Printed("data/effects/test.lef:2: unknown key BOGUS"));
  EXPECT_TRUE(Printed("data/effects/test.lef:3: U32: malformed number \"12ABC\""));
  // The digits before the bad character are still stored, in spite of the report.
  EXPECT_EQ(s_.u32, 12u);
}

TEST_F(MemberTokens, LookUpIgnoresCaseAndNullNames) {
  EXPECT_NE(table_.GetpToken("pos_base"), nullptr);
  EXPECT_EQ(table_.GetpToken(nullptr), nullptr);
  // The whole name has to match; the beginning of POS_BASE is not enough.
  EXPECT_EQ(table_.GetpToken("POS"), nullptr);
  // A miss gives 0, which is also the key of SMALL, so the result alone cannot tell the two apart.
  EXPECT_EQ(gSizeTable.GetKey("large"), 0u) << "value names are case-sensitive";
  EXPECT_EQ(gSizeTable.GetKey("LARGE"), 1u);
  EXPECT_STREQ(gSizeTable.GetpString(1), "LARGE");
  EXPECT_EQ(gSizeTable.GetpString(9), nullptr);
}

TEST_F(MemberTokens, MemberArithmetic) {
  Sample a{}, b{}, out{};
  a.u8 = 250;
  b.u8 = 10;
  a.s16 = -100;
  b.s16 = 100;
  a.fp = 1;
  b.fp = 3;
  a.rgba = cColour8(200, 0, 0, 255).rgba;
  b.rgba = cColour8(100, 10, 0, 255).rgba;
  a.vec[0] = 0;
  b.vec[0] = 10;
  a.vec[3] = 5;
  b.vec[3] = 7;
  out.vec[3] = 42;
  a.hash = 123;
  table_.Lerp(&a, &b, 0.5f, &out);
  EXPECT_EQ(out.u8, 130);  // 250 + trunc(0.5 × −240)
  EXPECT_EQ(out.s16, 0);
  EXPECT_EQ(out.fp, 2);
  // Each channel is blended by itself: red goes from 200 to 150 and green from 0 to 5.
  EXPECT_EQ(out.rgba, cColour8(150, 5, 0, 255).rgba);
  EXPECT_EQ(out.vec[0], 5);
  EXPECT_EQ(out.vec[3], 42) << "a vector blend leaves w";
  EXPECT_EQ(out.hash, 123u) << "hashes are copied from the first";
  table_.Add(&a, &b, &out);
  EXPECT_EQ(out.u8, 4);  // 260 wraps
  // 200 + 100 = 300 wraps to 44 and alpha 510 to 254, with no carry into the neighbouring channel.
  EXPECT_EQ(cColour8(out.rgba).R(), 44u) << "colour channels wrap on their own";
  EXPECT_EQ(cColour8(out.rgba).A(), 254u);
  // Unlike the blend, Add includes w: 5 + 7.
  EXPECT_EQ(out.vec[3], 12);
  // Scales a into out, so the sums left in out by Add do not count: 250 x 0.5 = 125.
  table_.Mul(&a, &out, 0.5f);
  EXPECT_EQ(out.u8, 125);
  EXPECT_EQ(out.fp, 0.5f);
  table_.Lerp(nullptr, &b, 0.5f, &out);  // nothing happens
  EXPECT_EQ(out.fp, 0.5f);
}

TEST(PyrelChannel, EvaluatesBetweenItsKeys) {
  static sPyrelMemberToken token[] = {{PYREL_MEMBER_FP32, 0, 0, "V", 0}, {0, 0, 0, nullptr, 0}};
  // The last two keys share time 1, so the span between them is 0 and must not be divided by.
  const float times[3] = {0, 1, 1};
  const float values[3] = {10, 20, 30};
  sPyrelChannel ch;
  ch.token = token;
  ch.keyCount = 3;
  ch.times = times;
  ch.values = reinterpret_cast<const uint8_t*>(values);
  ch.valueStride = 4;
  float out = 0;
  // A quarter of the way from 10 to 20 gives 12.5.
  ch.Evaluate(0.25f, reinterpret_cast<unsigned char*>(&out));
  EXPECT_EQ(out, 12.5f);
  ch.Evaluate(5, reinterpret_cast<unsigned char*>(&out));  // the last key, equal times
  EXPECT_EQ(out, 30);
}
}  // namespace
