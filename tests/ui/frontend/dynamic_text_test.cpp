// Dynamic text layout: the font table and font list readers, words with the
// Japanese break rules, lines, scrolling, alignment, button tokens, the wide
// screen and the fall-back to the built-in font. The test font's glyphs are
// all 8 texels wide with an advance of 8, so a text of n glyphs measures 8n;
// "Body" at size 8 is that font at scale 1, and its lines are 8 + 2 apart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/fontdraw.h"
#include "tools/font/fontwriter.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/player/VizoCharacterTextInst.h"

namespace {

// Writes a font with one solid glyph per code. The width is stored in a byte, so the advance must
// not exceed 255.
std::vector<uint8_t> BlockFontFile(const std::u16string& codes, int advance) {
  brisko::tools::FontDesc d;
  d.lineHeight1 = 8;
  for (char16_t c : codes) {
    brisko::tools::FontGlyph g;
    g.code = c;
    g.width = static_cast<uint8_t>(advance);
    g.height = 8;
    g.advance = advance;
    d.glyphs.push_back(g);
  }
  d.page.name = "page";
  d.page.type = 0x11;
  d.page.width = 16;
  d.page.height = 8;
  // One byte for each texel of the 16 x 8 page.
  d.page.pixels.assign(128, 0xFF);
  return brisko::tools::WriteFont(d);
}

struct Line {
  std::u16string text;
  float x, y;
  bool visible;
  bool operator==(const Line& o) const { return text == o.text && x == o.x && y == o.y && visible == o.visible; }
};

// Sets up the text system with two fonts and tears it down around each test. The list and the font
// bytes are members because the library is handed pointers to them.
class DynamicTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FONT_init();
    std::u16string latin;
    for (char16_t c = 0x20; c < 0x7F; ++c) latin += c;
    // The vectors must not be resized once their data pointers are in list_, or the images would
    // dangle.
    body_ = BlockFontFile(latin + u"日本語です。", 8);
    aux_ = BlockFontFile(u"ABCDEFGHIJKLMNO", 10);
    list_.count = 2;
    list_.images[0] = body_.data();
    list_.images[1] = aux_.data();
    // The names field takes a non-const pointer, so the cast is needed; the literals must not be
    // written through it.
    list_.names[0] = const_cast<char*>("block");
    list_.names[1] = const_cast<char*>("auxgraph");
    // The columns are movie font, size, bitmap font, line height, text x and y, x and y scale,
    // glyph x and y, and filter mode. This row maps "Body" at size 8 to "block".
    static const char kTable[] = "Body,8,block,8,0,0,1,1,0,0,0\r\n";
    ASSERT_EQ(VizoZFParseFontTable(kTable, sizeof kTable - 1), 1);
    ASSERT_TRUE(VizoZFInit(&list_, 4096));
    ASSERT_NE(list_.fonts[0], nullptr);
    // Grammar and aspect ratio are global. Setting them here keeps a test that stopped at a failed
    // ASSERT from passing its settings on to the next.
    VizoZFSetGrammar(0);
    VizoZFSetAspectRatio(0);
  }
  void TearDown() override {
    // Strings go first, while the text system is still up, and the fonts they point to go last.
    for (void* s : strings_) deallocateStringZF(s, 0);
    VizoZFShutdown();
    VizoZFClearFontTable();
    // The fonts are still in list_ after the shutdown and are destroyed here; a slot without a
    // font is skipped.
    for (int i = 0; i < list_.count; ++i)
      if (list_.fonts[i] != nullptr) FONT_destroy(list_.fonts[i]);
  }
  // Lays out one string with "Body". The defaults give left alignment, auto-size 3 and scroll 1,
  // the unscrolled position.
  AllocatedString* Alloc(const char16_t* text, float width, float height, bool multiline, int align = 0,
                         int autoSize = 3, uint32_t scroll = 1, float size = 8, float left = 0) {
    // A member, because the allocator writes results such as textWidth, textHeight and maxScroll
    // back into it for the tests to read. They describe the latest call only, so read them before
    // calling again.
    p_ = VizoAllocateStringParameters{};
    p_.fontName = "Body";
    p_.left = left;
    p_.right = left + width;
    p_.bottom = height;
    p_.multiline = multiline ? 1 : 0;
    p_.alignment = align;
    p_.autoSize = autoSize;
    p_.scroll = scroll;
    p_.fontSize = size;
    p_.textColour = 0xFFFFFFFFu;
    p_.text16 = text;
    auto* s = static_cast<AllocatedString*>(allocateStringZF(&p_));
    // Only real strings are kept for TearDown. A null is handed back, so that tests can check a
    // refusal.
    if (s != nullptr) strings_.push_back(s);
    return s;
  }
  static std::vector<Line> Lines(const AllocatedString* s) {
    std::vector<Line> out;
    for (const ZFTextLine* l = s->lines; l != nullptr; l = l->next) out.push_back({l->text, l->x, l->y, l->visible});
    return out;
  }
  static std::vector<std::u16string> Texts(const AllocatedString* s) {
    std::vector<std::u16string> out;
    for (const Line& l : Lines(s)) out.push_back(l.text);
    return out;
  }

  std::vector<uint8_t> body_, aux_;
  VizoAuxFontList list_ = {};
  VizoAllocateStringParameters p_{};
  std::vector<void*> strings_;
};

// Splits a text by calling VizoZFGetNextWord until it has passed the terminator. Grammar 1 turns
// the Japanese rules on; it is set back to 0 before returning.
std::vector<std::u16string> Words(const char16_t* text, int grammar) {
  VizoZFSetGrammar(grammar);
  std::vector<std::u16string> out;
  const int length = static_cast<int>(std::u16string(text).size());
  char16_t word[128];
  bool newline = false;
  // Position length is the terminator, which is read as well, so the loop ends only when a call
  // answers a position beyond it.
  for (int at = 0; at <= length;) {
    at = VizoZFGetNextWord(word, text, at, 128, &newline);
    if (word[0] != 0) out.push_back(word);  // the terminator alone ends the text
  }
  VizoZFSetGrammar(0);
  return out;
}

TEST_F(DynamicTextTest, JapaneseWordsNeverBreakBeforeAClosingMark) {
  EXPECT_EQ(Words(u"日本語です。", 1), (std::vector<std::u16string>{u"日本", u"語で", u"す。"}));
  // Three glyphs split as one and two, since splitting them as two and one would start a word with
  // the closing mark.
  EXPECT_EQ(Words(u"です。", 1), (std::vector<std::u16string>{u"で", u"す。"}));
  EXPECT_EQ(Words(u"日本語です。", 0), (std::vector<std::u16string>{u"日本語です。"})) << "plain rules";
  EXPECT_EQ(Words(u"Hello world", 1), (std::vector<std::u16string>{u"Hello ", u"world"})) << "letters stay together";
}

TEST_F(DynamicTextTest, LinesOfAMultiLineField) {
  const struct {
    const char16_t* text;
    float width;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"Hello world", 87, {u"Hello ", u"world"}},  // 88 wide, one pixel too narrow
      {u"Hello world", 89, {u"Hello world"}},
      {u"A Supercalifragilistic B", 60, {u"A ", u"Supercalifragilistic ", u"B"}},
      {u"A\nB", 200, {u"A\n", u"B"}},
      {u"A\n", 200, {u"A\n", u""}},
      {u"A\rB", 200, {u"A\rB"}},
  };
  for (const auto& c : cases) {
    AllocatedString* s = Alloc(c.text, c.width, 200, true);
    ASSERT_NE(s, nullptr);
    // The message narrows the text unit by unit, which loses nothing because these texts are
    // ASCII.
    EXPECT_EQ(Texts(s), c.lines) << std::string(c.text, c.text + std::u16string(c.text).size());
  }
}

TEST_F(DynamicTextTest, ScrollingMovesTheLinesUpAndCountsWhatFits) {
  const char16_t* ten = u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
  AllocatedString* s = Alloc(ten, 100, 40, true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->lineCount, 10);
  EXPECT_EQ(s->visibleCount, 4) << "lines 10 apart in a field 40 high";
  EXPECT_EQ(s->maxScroll, 7);
  EXPECT_EQ(p_.maxScroll, 7u);
  EXPECT_EQ(p_.textHeight, 100.0f);
  s = Alloc(ten, 100, 40, true, 0, 3, 3);
  ASSERT_NE(s, nullptr);
  const std::vector<Line> lines = Lines(s);
  ASSERT_EQ(lines.size(), 10u);
  // Scroll 3 moves the text up by two lines of 10. The lines at index 2 to 5 then have their tops
  // at 0 to 30 and are the visible ones.
  EXPECT_EQ(lines[0].y, -20.0f);
  EXPECT_FALSE(lines[0].visible);
  EXPECT_FALSE(lines[1].visible);
  EXPECT_TRUE(lines[2].visible);
  EXPECT_TRUE(lines[5].visible);
  EXPECT_FALSE(lines[6].visible);
}

// The first glyph drawn of each line, with its pen's y, by a font driver
// that records instead of drawing.
std::vector<std::pair<char16_t, float>>& Drawn() {
  // Kept in a static because the driver's callback is a plain function pointer and cannot carry a
  // vector with it.
  static std::vector<std::pair<char16_t, float>> drawn;
  return drawn;
}

std::vector<std::pair<char16_t, float>> Draw(AllocatedString* s) {
  // Every call adds an entry, so entries stand for lines only while a drawn line has a single
  // glyph, as "1" to "9" do.
  static FONTDRIVER recorder = {[](FONT*, const FONTCHAR* g, float, float y) {
                                  Drawn().push_back({static_cast<char16_t>(g->code.get()), y});
                                },
                                nullptr, nullptr, nullptr, nullptr};
  // The current driver and its extension are global, so both are saved here and put back after the
  // draw. The extension is restored last, so that installing the driver cannot alter it
  // afterwards.
  const FONTDRIVEREXT ext = FONTcurrentdriverext;
  FONTDRIVER* driver = FONTcurrentdriver;
  FONTcurrentdriverext = FONTDRIVEREXT{};
  FONT_installdriver(&recorder);
  Drawn().clear();
  drawStringZF(s, 0, 0);
  FONT_installdriver(driver);
  FONTcurrentdriverext = ext;
  // Returned by value: the copy stays valid when the next Draw clears the shared list.
  return Drawn();
}

// With auto-scroll on, a string with hidden lines starts one line (L = 10)
// down, at the offset -L, and the frame time that moves it never advances; a
// line shows while it lies within the margin of the field (40 high): lines
// 1 to 3 (tops 10 to 30) at margin 0, lines 1 to 4 at margin 1 (a top from -10
// and a bottom up to 50), where the plain drawing shows lines 1 to 4 from 0.
TEST_F(DynamicTextTest, AutoScrollStartsALineDownAndShowsLinesWithinItsMargin) {
  const char16_t* ten = u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
  AllocatedString* plain = Alloc(ten, 100, 40, true);
  ASSERT_NE(plain, nullptr);
  const auto base = Draw(plain);
  ASSERT_EQ(base.size(), 4u);
  // The pen's y may include an offset of the font, so the scrolled lines are compared with the
  // first line of the plain drawing and not with fixed numbers.
  const float y0 = base[0].second;
  const struct {
    int margin;
    std::u16string lines;
  } cases[] = {{0, u"123"}, {1, u"1234"}};
  for (const auto& c : cases) {
    VizoZFSetAutoScroll(true, c.margin, 1, 10.0f);
    AllocatedString* s = Alloc(ten, 100, 40, true);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->hiddenLines);
    std::u16string shown;
    int i = 0;
    for (const auto& [code, y] : Draw(s)) {
      shown += code;
      EXPECT_EQ(y, y0 + 10.0f * static_cast<float>(i + 1)) << c.margin << " line " << i;
      ++i;
    }
    EXPECT_EQ(shown, c.lines) << c.margin;
    Alloc(ten, 100, 40, true);  // laid out again: the same start
    EXPECT_EQ(strings_.back() != nullptr ? static_cast<AllocatedString*>(strings_.back())->autoScrollOffset : 0.0f,
              -10.0f);
  }
  // The setting is global and would otherwise reach the tests that run later.
  VizoZFSetAutoScroll(false, 0, 1, 20.0f);
  EXPECT_FALSE(Alloc(ten, 100, 40, true)->hiddenLines) << "off: nothing scrolls";
}

TEST_F(DynamicTextTest, AlignmentPlacesEachLineInTheField) {
  const struct {
    int align;
    float x;
  } cases[] = {{0, 0}, {1, 60}, {2, 30}};
  for (const auto& c : cases) {
    AllocatedString* s = Alloc(u"ABCDE", 100, 40, true, c.align);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->lines, nullptr);
    EXPECT_EQ(s->lines->x, c.x) << c.align;
  }
}

TEST_F(DynamicTextTest, ButtonTokensBecomeGlyphsAndOtherApostrophesStay) {
  AllocatedString* s = Alloc(u"Press 'X button' now", 400, 20, false, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->buttonGlyphs);
  // The whole token, apostrophes included, is replaced by the single unit 1, so the text measures
  // 6 x 8 + 10 + 4 x 8 = 90.
  EXPECT_EQ(Texts(s), std::vector<std::u16string>{std::u16string(u"Press ") + char16_t(1) + u" now"});
  EXPECT_EQ(p_.textWidth, 48.0f + 10.0f + 32.0f) << "the glyph of \"A\" in the auxgraph font is 10 wide";
  EXPECT_EQ(s->right, 90.0f) << "auto-size to the right";
  // With the apostrophe of "It's" in front, 'Y button' stays as text and the string uses no button
  // glyph.
  s = Alloc(u"It's 'Y button'", 400, 20, false);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->buttonGlyphs);
  EXPECT_EQ(Texts(s), std::vector<std::u16string>{u"It's 'Y button'"});
  char16_t small[4];
  VizoZFInsertGraphics(small, 4, u"abcdef");
  EXPECT_EQ(std::u16string(small), u"abc") << "cut at the buffer's size minus one";
}

TEST_F(DynamicTextTest, WideScreenSqueezesTheFieldAndWidensTheText) {
  VizoZFSetAspectRatio(1);
  AllocatedString* s = Alloc(u"AB", 200, 20, false, 0, 3, 1, 8, 100);
  ASSERT_NE(s, nullptr);
  // The left edge 100 x 640/854 = 74.94. The text measures 16 x 640/854 with
  // the font's squeezed x scale, and that again x 640/854 is w = 8.986; the
  // right edge is left + w x 854/640 = 86.93, and the text width handed back
  // w x (854/640)^2, the 16 of the design frame.
  EXPECT_EQ(s->left, 74.0f);
  EXPECT_EQ(s->right, 86.0f);
  EXPECT_NEAR(p_.textWidth, 16.0, 1e-3);
  VizoZFSetAspectRatio(0);
}

TEST_F(DynamicTextTest, FieldsWithoutARowUseTheBuiltInFont) {
  ASSERT_NE(FONTstand, nullptr);
  // The row is looked up by exact size, so 9 does not fall back to the row for 8.
  AllocatedString* s = Alloc(u"AB", 100, 20, false, 0, 3, 1, 9);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->font, FONTstand) << "a row for Body at 8, not at 9";
  EXPECT_EQ(s->row, nullptr);
  // The built-in font keeps this colour even though Alloc asked for another one.
  EXPECT_EQ(FONTstand->colour.get(), 0x00AA00FFu);
  EXPECT_EQ(FONTstand->xScale.get(), 1.0f);
  // With the table empty, size 8 has no row any more and takes the built-in font too.
  VizoZFClearFontTable();
  s = Alloc(u"AB", 100, 20, false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->font, FONTstand) << "no font table";
}

TEST_F(DynamicTextTest, TheStringRecordsAreRefusedPastTheirCount) {
  std::vector<void*> made;
  // Starts from the current count, so the loop fills exactly the records that are still free.
  for (int i = VizoZFStringCount(); i < kVizoMaxStrings; ++i) {
    void* s = Alloc(u"A", 10, 10, false);
    ASSERT_NE(s, nullptr) << i;
  }
  EXPECT_EQ(Alloc(u"A", 10, 10, false), nullptr) << "the 257th";
  deallocateStringZF(strings_.back(), 0);
  // Removed from the list because it is already freed; TearDown would free it a second time.
  strings_.pop_back();
  EXPECT_NE(Alloc(u"A", 10, 10, false), nullptr);
  EXPECT_EQ(Alloc(u"", 10, 10, false), nullptr) << "an empty text makes no string";
}

TEST(FontFiles, TheTableReader) {
  const struct {
    std::string text;
    int rows;
    const char* firstFont;
  } cases[] = {
      {"/ comment\r\nBody, 12,\tblock,8,0,0,1,1,0,0,1\r\n", 1, "Body"},
      {"/ one\r\n/ two\r\nBody,12,block,8,0,0,1,1,0,0,1\r\n", 2, "/ two"},  // the line after a comment is data
      {"Body,12,block,8,0,0,1,1,0,0,1,extra,fields\r\nHead,20,block,8,0,0,1,1,0,0,1", 2, "Body"},
      {"Body,12", 1, "Body"},
      {"", 0, nullptr},
  };
  for (const auto& c : cases) {
    VizoZFClearFontTable();
    EXPECT_EQ(VizoZFParseFontTable(c.text.data(), static_cast<int>(c.text.size())), c.rows) << c.text;
    // An empty text yields no row, so there is no first row to look at.
    if (c.firstFont != nullptr) {
      ASSERT_NE(VizoZFFontTableRow(0), nullptr);
      EXPECT_STREQ(VizoZFFontTableRow(0)->movieFont, c.firstFont);
    }
  }
  VizoZFClearFontTable();
  // Neighbouring columns hold different values, so a column read one place off would show. The
  // fractions are exact in binary and can be compared with EXPECT_EQ. 38 is the length of the text
  // without its NUL.
  VizoZFParseFontTable("Body, 12,\tblock,8,0.5,-1,2,1.5,3,4,2\r\n", 38);
  const VizoFontTableRow* r = VizoZFFontTableRow(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->size, 12);
  EXPECT_STREQ(r->bitmapFont, "block");
  EXPECT_EQ(r->lineHeight, 8);
  EXPECT_EQ(r->textX, 0.5f);
  EXPECT_EQ(r->textY, -1.0f);
  EXPECT_EQ(r->xScale, 2.0f);
  EXPECT_EQ(r->yScale, 1.5f);
  EXPECT_EQ(r->glyphX, 3.0f);
  EXPECT_EQ(r->glyphY, 4.0f);
  EXPECT_EQ(r->filterMode, 2);
  // More than 32 rows: the excess is refused.
  VizoZFClearFontTable();
  std::string many;
  // One row more than the table holds; the answer counts the rows taken, not those read.
  for (int i = 0; i < 33; ++i) many += "Body,12,block,8,0,0,1,1,0,0,1\r\n";
  EXPECT_EQ(VizoZFParseFontTable(many.data(), static_cast<int>(many.size())), 32);
  EXPECT_EQ(VizoZFFontTableSize(), 32);
  VizoZFClearFontTable();
}

TEST(FontFiles, TheListReader) {
  std::vector<std::string> names;
  // Leading white space is dropped, a comma ends the name, and an empty line makes no call. A lone
  // \n ends a line as well, and the last line needs no ending.
  const std::string text = " block,ignored\r\n\r\n\tauxgraph\nlast";
  EXPECT_EQ(VizoZFParseFontList(text.data(), static_cast<int>(text.size()),
                                [](const char* n, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(n); },
                                &names),
            3);
  EXPECT_EQ(names, (std::vector<std::string>{"block", "auxgraph", "last"}));
}

// Not a fixture test, because SetUp there has already called VizoZFInit and the first call here
// would be refused.
TEST(FontFiles, ASecondInitIsRefused) {
  VizoAuxFontList list = {};
  EXPECT_TRUE(VizoZFInit(&list, 16));
  EXPECT_FALSE(VizoZFInit(&list, 16));
  VizoZFShutdown();
  // A shutdown makes a new start possible, which the fixture relies on from test to test.
  EXPECT_TRUE(VizoZFInit(&list, 16));
  VizoZFShutdown();
}

}  // namespace
