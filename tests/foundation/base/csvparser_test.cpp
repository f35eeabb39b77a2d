/*
 * Checks cCSVParser and the cParser helpers on texts held in memory. Reading starts with the
 * header line, after which NextRecord steps through the records until it answers 0, and fields are
 * fetched by column name. The fixture rebuilds the memory pools for a test because the CString
 * values need them, and routes printed text into one shared string, where the message about an
 * overlong line is looked for.
 */
#include "foundation/base/csvparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "foundation/system/printstr.h"
#include "tests/support/memreset.h"

namespace {

// The static string outlives a single test, so SetUp has to clear it.
std::string& Printed() {
  static std::string text;
  return text;
}

// The device table takes a plain function, which can carry no state of its own; hence the shared
// string behind Printed().
void Capture(PRINTCHANNEL, const char* text) { Printed() += text; }

// Pool 0 for the texts and a capture of the print channel.
void BringUp() {
  ResetMemoryManager();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  PRINT_init();
  PRINTdevicelist[3] = PRINTDEVICEINFO{"test", Capture, 0};
  PRINT_setdevicestate(3, 1);
}

class CsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BringUp();
    // The string pool is set up after the memory pools. The captured text is cleared last, so that
    // output from the set-up is not taken for the parser's.
    CString::InitPool();
    Printed().clear();
  }
  // Down again, so that a later test's strings do not come from these pools.
  void TearDown() override { ForgetMemoryManager(); }
  // Every record's fields of the given columns, as text.
  static std::vector<std::vector<std::string>> Table(std::string text, const std::vector<const char*>& columns) {
    // The parser reads the by-value copy of text, which lives until this function returns, so the
    // caller's case table stays as it was.
    cCSVParser p(text.data(), int(text.size()));
    std::vector<std::vector<std::string>> rows;
    while (p.NextRecord()) {
      std::vector<std::string> row;
      for (const char* c : columns) {
        // A new CString for each column, so that a field that reads empty cannot show the text of
        // the one before.
        CString s;
        p.GetStringField(c, s);
        row.push_back(s.c_str());
      }
      rows.push_back(row);
    }
    // Asking again after the end must still answer 0 and not start over.
    EXPECT_EQ(p.NextRecord(), 0);
    return rows;
  }
};

using Rows = std::vector<std::vector<std::string>>;

// Each case lists the columns to ask for and the rows expected in that order. In "a,b\n//\n//,2\n"
// the line "//" alone is a record, but "//,2" goes on after the slashes and is skipped as a
// comment, which leaves one row. In the header "  a  , b" the names become "a  " and "b", so
// asking for "a" finds no column and reads empty.
TEST_F(CsvTest, Records) {
  const struct {
    const char* why;
    std::string text;
    std::vector<const char*> columns;
    Rows rows;
  } cases[] = {
      {"plain table", "name,age\nann,9\nbob,10\n", {"name", "age"}, {{"ann", "9"}, {"bob", "10"}}},
      {"columns by name, any order", "a,b,c\n1,2,3\n", {"c", "a", "b"}, {{"3", "1", "2"}}},
      {"two commas make an empty field", "a,b,c\n1,,3\n", {"a", "b", "c"}, {{"1", "", "3"}}},
      {"missing trailing fields read empty", "a,b,c\n1\n", {"a", "b", "c"}, {{"1", "", ""}}},
      {"unknown column reads empty", "a\n1\n", {"zz"}, {{""}}},
      {"no quoting: a comma inside quotes still splits", "a,b\n\"x,y\",z\n", {"a", "b"}, {{"\"x", "y\""}}},
      {"quotes are ordinary bytes", "a\n\"q\"\n", {"a"}, {{"\"q\""}}},
      {"CR LF lines", "a,b\r\n1,2\r\n", {"a", "b"}, {{"1", "2"}}},
      {"blank and comment lines", "a\n\n// note\n1\n   \n//x\n2\n", {"a"}, {{"1"}, {"2"}}},
      {"a line of exactly // is a record", "a,b\n//\n//,2\n", {"a", "b"}, {{"//", ""}}},
      {"trailing blank and comment lines end the table", "a\n1\n\n// end\n\n", {"a"}, {{"1"}}},
      {"no final line feed", "a\n1\n2", {"a"}, {{"1"}, {"2"}}},
      {"fields are left-trimmed only", "a,b\n  x  ,y\n", {"a", "b"}, {{"x  ", "y"}}},
      {"bytes above 0x7E are white space", "a\n\xC3x\n", {"a"}, {{"x"}}},
      {"header names keep inner trailing spaces", "  a  , b\n1,2\n", {"a  ", "b", "a"}, {{"1", "2", ""}}},
      {"a trailing comma adds an empty column", "a,\n1,2\n", {"a", ""}, {{"1", "2"}}},
      {"case-sensitive names", "Name\nx\n", {"name", "Name"}, {{"", "x"}}},
      {"header only", "a,b\n", {"a"}, {}},
      {"empty text", "", {"a"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Table(c.text, c.columns), c.rows) << c.why;
}

TEST_F(CsvTest, Numbers) {
  // The lines give, in order: leading blanks skipped, 42; digits up to the first other character,
  // 12; no digits at all, 0; an empty field, 0; a number too large for an int, held at 2147483647.
  // The floats were picked to be exact in binary, so they can be compared with EXPECT_EQ.
  std::string text = "i,f\n 42,1.5\n12abc,-2.25e1\nabc,x\n,\n99999999999,0\n";
  cCSVParser p(text.data(), int(text.size()));
  const struct {
    int i;
    float f;
  } rows[] = {{42, 1.5f}, {12, -22.5f}, {0, 0.0f}, {0, 0.0f}, {2147483647, 0.0f}};
  for (const auto& r : rows) {
    ASSERT_EQ(p.NextRecord(), 1);
    int i = -1;
    float f = -1;
    EXPECT_TRUE(p.GetIntField("i", i));
    p.GetFloatField("f", f);
    EXPECT_EQ(i, r.i);
    EXPECT_EQ(f, r.f);
    int missing = -1;
    // GetIntField answers true even for a column that does not exist and sets the value to 0, so
    // its result cannot tell a missing column from a zero.
    EXPECT_TRUE(p.GetIntField("nothing", missing));
    EXPECT_EQ(missing, 0);
  }
  EXPECT_EQ(p.NextRecord(), 0);
}

TEST_F(CsvTest, LimitsAreCutCleanly) {
  // A line over 1023 bytes keeps its first 1023 and drops the rest, which must
  // not come back as a record of its own; a field keeps 127 bytes.
  std::string longField(2000, 'x');
  // Three records: a field of 130 bytes that is cut to 127, a line of 2005 bytes that is cut to
  // 1023, and a short line that shows where reading goes on afterwards.
  std::string text = "a,b\n" + std::string(130, 'y') + ",2\n" + longField + ",tail\n3,4\n";
  cCSVParser p(text.data(), int(text.size()));
  CString s;
  ASSERT_EQ(p.NextRecord(), 1);
  p.GetStringField("a", s);
  // The cut shortens the stored field but not the reading position: column b after it is still
  // "2".
  EXPECT_EQ(std::string(s.c_str()), std::string(127, 'y'));
  p.GetStringField("b", s);
  EXPECT_STREQ(s.c_str(), "2");
  ASSERT_EQ(p.NextRecord(), 1);
  p.GetStringField("b", s);
  EXPECT_STREQ(s.c_str(), "");  // ",tail" was past the cut
  EXPECT_NE(Printed().find("cut"), std::string::npos);
  // Were the rest of the long line not skipped, this record would begin with leftover x's instead
  // of "3".
  ASSERT_EQ(p.NextRecord(), 1);
  p.GetStringField("a", s);
  EXPECT_STREQ(s.c_str(), "3");
  EXPECT_EQ(p.NextRecord(), 0);

  // Columns past 64 are ignored.
  std::string header;
  // The header has columns c0 to c69, and the record below holds each column's own number, so a
  // wrong column would show in the value. The comma goes before every name but the first.
  for (int i = 0; i < 70; ++i) header += (i ? "," : "") + std::string("c") + std::to_string(i);
  std::string wide = header + "\n";
  for (int i = 0; i < 70; ++i) wide += (i ? "," : "") + std::to_string(i);
  cCSVParser w(wide.data(), int(wide.size()));
  EXPECT_EQ(w.GetNumColumns(), 64);
  ASSERT_EQ(w.NextRecord(), 1);
  int v = -1;
  w.GetIntField("c63", v);
  EXPECT_EQ(v, 63);
  // c64 is the 65th column, past the limit, so it reads as an unknown one does: 0, not 64.
  w.GetIntField("c64", v);
  EXPECT_EQ(v, 0);
}

TEST_F(CsvTest, LowLevelHelpers) {
  char dst[8];
  int n = -1;
  EXPECT_STREQ(cParser::GetToken("abc,def", 7, dst, sizeof dst, ',', &n), "abc");
  EXPECT_EQ(n, 3);
  // Eight bytes hold seven characters and the terminator. The count is what was copied, 7, not the
  // length of the token in the source.
  EXPECT_STREQ(cParser::GetToken("abcdefghijk", 11, dst, sizeof dst, ',', &n), "abcdefg");
  EXPECT_EQ(n, 7);
  EXPECT_STREQ(cParser::GetToken("abc", 0, dst, sizeof dst, ',', &n), "");
  // A zero byte ends the token after "ab", even though the length given is 5.
  EXPECT_STREQ(cParser::GetToken("ab\0cd", 5, dst, sizeof dst, ',', &n), "ab");

  char t[] = " \t x y \r ";
  // Both trims answer how many bytes they took off: here blank, CR and blank from the end, then
  // blank, tab and blank from the front. The six passed to the second call is the length left by
  // the first, 9 - 3.
  EXPECT_EQ(cParser::TrimWhiteSpaceRight(t, int(sizeof t - 1), 0), 3);
  EXPECT_STREQ(t, " \t x y");
  EXPECT_EQ(cParser::TrimWhiteSpaceLeft(t, 6, 0), 3);
  EXPECT_STREQ(t, "x y");

  const char* line = " 12 ,x,7";
  const char* cursor = line;
  int remaining = 8, value = 0;
  char* text = nullptr;
  // Each call moves the cursor past its field and the separator, so the three calls read 12, x and
  // 7 in turn.
  EXPECT_TRUE(cCSVParser::GetInt(cursor, remaining, value, 0, 20, ','));
  EXPECT_EQ(value, 12);
  cCSVParser::GetString(cursor, text, remaining, ',');
  EXPECT_STREQ(text, "x");
  // 7 lies outside the range 0 to 5: the answer is false, but value still receives the 7
  // unclamped.
  EXPECT_FALSE(cCSVParser::GetInt(cursor, remaining, value, 0, 5, ','));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(cursor, nullptr);  // the end
}

}  // namespace
