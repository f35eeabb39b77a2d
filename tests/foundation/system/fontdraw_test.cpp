/*
 * Checks text layout, measuring, glyph lookup and font validation without a real renderer. Fonts
 * are built in memory by the font writer, loaded through FONT_createsize and drawn through a
 * recording driver whose callbacks append to global logs; the tests then compare codes, pen
 * positions and batch sizes. Driver and extensions are global state, so the fixture installs them
 * before each test and removes them afterwards. The last tests damage font files byte by byte and
 * look up the texts the built-in fonts must cover.
 */
#include "foundation/system/fontdraw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/builtinfonts.h"
#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "tools/font/fontwriter.h"

namespace {

using brisko::tools::FontDesc;
using brisko::tools::FontGlyph;
using brisko::tools::FontKern;

// The code is that of the glyph drawn, not of the character asked for, which makes fallbacks
// visible.
struct Placed {
  int code;
  float x, y;
};
// The logs are globals because the driver callbacks are plain functions without a user argument;
// SetUp empties them.
std::vector<Placed> gDrawn;
std::vector<int> gBatches;
std::vector<int> gFirstFlags;
int gStarts = 0, gEnds = 0, gCreates = 0, gDestroys = 0;

void RecDraw(FONT*, const FONTCHAR* g, float x, float y) { gDrawn.push_back({g->code.get(), x, y}); }
void RecStart(FONT*) { ++gStarts; }
void RecEnd(FONT*) { ++gEnds; }
void RecCreate(FONT*) { ++gCreates; }
void RecDestroy(FONT*) { ++gDestroys; }
// Logs the batch size and also unpacks the batch into gDrawn, so position checks read the same
// with or without batching.
void RecArray(FONT*, const FONTCHARBUF* b, int n) {
  gBatches.push_back(n);
  for (int i = 0; i < n; ++i) gDrawn.push_back({b[i].glyph->code.get(), b[i].x, b[i].y});
}
// Keeps the batch size and the first flag alone; glyphs built into a list do not reach gDrawn.
void RecBuild(FONT*, const FONTCHARBUF*, int n, void*, int first) {
  gBatches.push_back(n);
  gFirstFlags.push_back(first);
}

std::string gPrinted;
// Appends, so a message printed in several pieces can still be searched as one string.
void CapturePrint(PRINTCHANNEL, const char* text) { gPrinted += text; }

FONTDRIVER gRecorder = {RecDraw, RecStart, RecEnd, RecCreate, RecDestroy};

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gDrawn.clear();
    gBatches.clear();
    gFirstFlags.clear();
    gStarts = gEnds = gCreates = gDestroys = 0;
    FONT_installdriver(&gRecorder);
    // Without extensions, text is drawn glyph by glyph through RecDraw; tests that want batches
    // install their own.
    FONT_installdriverextensions(nullptr);
  }
  void TearDown() override {
    FONT_installdriver(nullptr);
    FONT_installdriverextensions(nullptr);
    // Freed at the very end, since the loaded fonts may be used until the test is over.
    for (void* p : loaded_) std::free(p);
  }
  FONT* Load(const std::vector<uint8_t>& bytes) {
    // std::aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes become 131
    // / 32 * 32 = 128. The font is still told its true size.
    void* p = std::aligned_alloc(32, (bytes.size() + 31) / 32 * 32);
    std::memcpy(p, bytes.data(), bytes.size());
    loaded_.push_back(p);
    return FONT_createsize(p, static_cast<uint32_t>(bytes.size()));
  }
  std::vector<void*> loaded_;
};

// A small font: 8-texel advances, line height 10, upper-case letters only.
FontDesc Standard(bool wide, bool withFallback = true) {
  FontDesc d;
  d.wideRecords = wide;
  // The two parts add up to the line height of 10.
  d.lineHeight1 = 7;
  d.lineHeight2 = 3;
  for (int c = 'A'; c <= 'Z'; ++c) {
    FontGlyph g;
    g.code = static_cast<uint16_t>(c);
    g.width = 6;
    g.height = 9;
    g.advance = 8;
    g.xOffset = 1;
    g.yOffset = -2;
    d.glyphs.push_back(g);
  }
  if (withFallback) {
    FontGlyph box;
    box.code = 0x7F;
    box.width = 5;
    box.height = 5;
    box.advance = 6;
    d.glyphs.push_back(box);
  }
  d.page.type = 0x18;
  d.page.width = 32;
  d.page.height = 32;
  d.page.hasPalette = true;
  d.page.paletteType = 0x30;
  d.page.paletteColours = 16;
  return d;
}

TEST_F(FontTest, LayoutAndLineFeed) {
  FONT* f = Load(brisko::tools::WriteFont(Standard(false)));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(gCreates, 1);
  // The driver receives pen positions: the glyph offset of 1 is not added, so A is at 100 and B at
  // 108. The line feed returns to the starting x and moves down by 10.
  FONT_drawtexta(f, 100, 50, "AB\nC");
  ASSERT_EQ(gDrawn.size(), 3u);
  EXPECT_EQ(gDrawn[0].x, 100);
  EXPECT_EQ(gDrawn[1].x, 108);
  EXPECT_EQ(gDrawn[2].code, 'C');
  EXPECT_EQ(gDrawn[2].x, 100);
  EXPECT_EQ(gDrawn[2].y, 60);
  // One start and end pair surrounds the whole call, not each line.
  EXPECT_EQ(gStarts, 1);
  EXPECT_EQ(gEnds, 1);
}

TEST_F(FontTest, ScalesAndExtraAdvance) {
  FONT* f = Load(brisko::tools::WriteFont(Standard(true)));
  ASSERT_NE(f, nullptr);
  // The last two fields are the x of B and the y of C: 8 * 0.75 = 6 for the scaled advance, and 8
  // + 2.5 = 10.5 with the extra one.
  struct Case {
    float xScale, yScale, extra;
    float secondX, nextLineY;
  };
  const Case cases[] = {
      {0.75f, 1.0f, 0.0f, 6.0f, 10.0f},  // a line feed still moves the full line height
      {1.0f, 1.55f, 0.0f, 8.0f, 15.0f},  // 15.5 truncated after scaling
      {1.0f, 1.0f, 2.5f, 10.5f, 10.0f},
  };
  for (const Case& c : cases) {
    gDrawn.clear();
    // All three settings are written in each round, so no case inherits from the one before.
    f->xScale = c.xScale;
    f->yScale = c.yScale;
    f->extraAdvance = c.extra;
    FONT_drawtextw(f, 0, 0, u"AB\nC");
    ASSERT_EQ(gDrawn.size(), 3u);
    EXPECT_FLOAT_EQ(gDrawn[1].x, c.secondX);
    EXPECT_FLOAT_EQ(gDrawn[2].y, c.nextLineY);
  }
}

TEST_F(FontTest, MissingCharactersFallBack) {
  FontDesc d = Standard(true);
  d.kerning.push_back({'A', 'B', -3});  // "AB" kerns; "aB" must too, through the upper-case glyph
  FONT* f = Load(brisko::tools::WriteFont(d));
  ASSERT_NE(f, nullptr);
  FONT_drawtexta(f, 0, 0, "aB");
  ASSERT_EQ(gDrawn.size(), 2u);
  // There is no lower-case glyph, so the other case is tried first. B then lands at 8 - 3 = 5,
  // which needs the pair to be looked up with A and not with the typed a.
  EXPECT_EQ(gDrawn[0].code, 'A');
  EXPECT_EQ(gDrawn[1].x, 8 - 3);
  gDrawn.clear();
  FONT_drawtexta(f, 0, 0, "A1B");  // no '1': drawn as the 0x7F box
  ASSERT_EQ(gDrawn.size(), 3u);
  EXPECT_EQ(gDrawn[1].code, 0x7F);
  EXPECT_EQ(gDrawn[2].x, 8 + 6);
  // The glyph is the right-hand one of the pair and the code is the character before it.
  EXPECT_EQ(FONT_getkern(f, FONTINLINE_getcharacter(f, 'B'), 'A'), -3);
  EXPECT_EQ(FONT_getkern(f, FONTINLINE_getcharacter(f, 'B'), 'C'), 0);

  FONT* bare = Load(brisko::tools::WriteFont(Standard(false, false)));
  ASSERT_NE(bare, nullptr);
  gDrawn.clear();
  // With neither a glyph nor a 0x7F box the character is skipped and the pen stays, so B follows A
  // at 8.
  FONT_drawtextw(bare, 0, 0, u"A\u3042B");  // nothing covers it: no gap
  ASSERT_EQ(gDrawn.size(), 2u);
  EXPECT_EQ(gDrawn[1].x, 8);
}

TEST_F(FontTest, NotFoundGlyphReplacement) {
  FONT* f = Load(brisko::tools::WriteFont(Standard(false)));
  gnNotFoundGlyph = 'Q';
  FONT_drawtexta(f, 0, 0, "1\x05");
  // Reset before the assertions, because a failed ASSERT leaves the test at once and the global
  // would carry over into later ones.
  gnNotFoundGlyph = 0;
  ASSERT_EQ(gDrawn.size(), 2u);
  // The replacement is preferred to the 0x7F box for characters from 0x20 up.
  EXPECT_EQ(gDrawn[0].code, 'Q');
  EXPECT_EQ(gDrawn[1].code, 0x7F);  // below 0x20: no replacement
}

TEST_F(FontTest, NarrowRecordKerning) {
  FontDesc d = Standard(false);
  d.kerning.push_back({'V', 'A', -2});
  d.kerning.push_back({'A', 'V', -1});
  FONT* f = Load(brisko::tools::WriteFont(d));
  ASSERT_NE(f, nullptr);
  // Order matters: V before A gives -2, while A before V gives -1.
  EXPECT_EQ(FONT_getkern(f, FONTINLINE_getcharacter(f, 'A'), 'V'), -2);
  EXPECT_EQ(FONT_getkern(f, FONTINLINE_getcharacter(f, 'V'), 'A'), -1);
  EXPECT_EQ(FONT_getkern(f, FONTINLINE_getcharacter(f, 'V'), 'V'), 0);
  // A previous code of 0 matches no pair and gives 0.
  EXPECT_EQ(FONT_getkern(f, FONTINLINE_getcharacter(f, 'A'), 0), 0);
}

TEST_F(FontTest, NoPairsMeansTheKerningTableIsNeverRead) {
  std::vector<uint8_t> bytes = brisko::tools::WriteFont(Standard(false));
  // The same offset is refused in the damaged fonts below, where the font has a pair. Without
  // pairs it must not matter.
  WriteBE32(&bytes[24], 0x7FFFFFF0u);  // kerning table far outside the file
  FONT* f = Load(bytes);
  ASSERT_NE(f, nullptr);
  FONT_drawtexta(f, 0, 0, "ABC");
  EXPECT_EQ(gDrawn.size(), 3u);
}

TEST_F(FontTest, GlyphArrayBatches) {
  FONT* f = Load(brisko::tools::WriteFont(Standard(true)));
  FONTDRIVEREXT ext{};
  // The size says how much of the record is filled in and copied; slots left out here stay null
  // from the empty initialiser.
  ext.size = sizeof ext;
  ext.drawarray = RecArray;
  FONT_installdriverextensions(&ext);
  const std::string text(300, 'M');
  FONT_drawtexta(f, 0, 0, text.c_str());
  // 300 glyphs split into 128 + 128 + 44.
  EXPECT_EQ(gBatches, (std::vector<int>{128, 128, 44}));
  ASSERT_EQ(gDrawn.size(), 300u);
  // The pen carries on across batches and does not restart with each one.
  EXPECT_EQ(gDrawn[299].x, 299 * 8);
}

TEST_F(FontTest, DisplayListBuild) {
  FONT* f = Load(brisko::tools::WriteFont(Standard(true)));
  FONTDRIVEREXT ext{};
  ext.size = sizeof ext;
  ext.drawarray = RecArray;
  ext.dlbuild = RecBuild;
  ext.dlsize = [](int n) { return n * 10; };
  FONT_installdriverextensions(&ext);
  const std::u16string text(130, u'Z');
  // The size is asked for the whole text at once, 130 * 10, although building then goes in
  // batches.
  EXPECT_EQ(FONTDL_getsizew(text.c_str()), 1300);
  int list = 0;
  FONTDL_buildw(f, &list, text.c_str());
  EXPECT_EQ(gBatches, (std::vector<int>{128, 2}));
  // The flag is set for the first batch alone, so a driver can tell a new list from a continued
  // one.
  EXPECT_EQ(gFirstFlags, (std::vector<int>{1, 0}));
  // A short record copies only what it says it holds.
  FONTDRIVEREXT shortExt = ext;
  // Comes to 4, which ends before the function slots. They must then be null and not keep the
  // pointers installed earlier.
  shortExt.size = 4 + sizeof(void*) * 0;
  FONT_installdriverextensions(&shortExt);
  EXPECT_EQ(FONTcurrentdriverext.drawarray, nullptr);
  EXPECT_EQ(FONTDL_getsizew(text.c_str()), 0);
}

TEST_F(FontTest, Measuring) {
  FONT* f = Load(brisko::tools::WriteFont(Standard(true)));
  float l = -1, t = -1, w = -1, h = -1;
  FONT_getrecta(f, "AB", &l, &t, &w, &h);
  // Cells at x 1 and 9 (offset 1), 6 wide; y offset -2, 9 high.
  EXPECT_EQ(l, 1);
  EXPECT_EQ(t, -2);
  // Ink runs from x 1 to 9 + 6 = 15, so the width is 14; the trailing advance does not count.
  EXPECT_EQ(w, 14);
  EXPECT_EQ(h, 9);
  FONT_getrectw(f, u"A\nB", nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 6);
  // The second line starts at 10 - 2 = 8 and ends at 17; measured from the top at -2 that is 19.
  // Unwanted results may be passed as null.
  EXPECT_EQ(h, 19);
  l = t = w = h = -1;
  FONT_getrecta(f, "", &l, &t, &w, &h);
  // An empty text writes zeros to the outputs and does not leave them at -1.
  EXPECT_EQ(l + t + w + h, 0);
  FONT_getrecta(f, "\x01", &l, nullptr, nullptr, &h);  // only the box: 0x7F at the pen
  EXPECT_EQ(h, 5);
  EXPECT_EQ(gDrawn.size(), 0u);  // measuring draws nothing
  EXPECT_EQ(gStarts, 0);
}

TEST_F(FontTest, GlyphSearch) {
  FontDesc d = Standard(false);
  for (int c : {0x100, 0x3042, 0x30FC, 0x7000}) {
    FontGlyph g;
    g.code = static_cast<uint16_t>(c);
    d.glyphs.push_back(g);
  }
  FONT* f = Load(brisko::tools::WriteFont(d));
  ASSERT_NE(f, nullptr);
  // Takes in the first and last codes of the table and those on either side of its gaps.
  for (int c : {int{'A'}, int{'M'}, int{'Z'}, 0x7F, 0x100, 0x3042, 0x30FC, 0x7000})
    EXPECT_NE(FONTINLINE_getcharacter(f, c), nullptr) << c;
  // The lookup is exact: the letter a gives null here, because trying the other case belongs to
  // drawing. The misses lie below, between and above the stored codes.
  for (int c : {0, int{' '}, int{'a'}, 0x3043, 0xFFFF}) EXPECT_EQ(FONTINLINE_getcharacter(f, c), nullptr) << c;
}

TEST(Font, SwitchCase) {
  struct Case {
    int in, out;
  };
  // Latin-1 letters swap case by 0x20. The multiplication sign 0xD7, the division sign 0xF7 and
  // 0xFF have no partner in that range and come back unchanged.
  const Case cases[] = {{'A', 'a'}, {'z', 'Z'}, {0xC0, 0xE0}, {0xD7, 0xD7}, {0xDE, 0xFE},
                        {0xF7, 0xF7}, {0xFE, 0xDE}, {0xFF, 0xFF}, {'1', '1'}, {0x3042, 0x3042}};
  for (const Case& c : cases) EXPECT_EQ(FONT_switchcase(c.in), c.out) << c.in;
}

TEST_F(FontTest, DamagedFontsAreRefused) {
  PRINT_init();
  // Device 3 collects the printed text, so that a refusal can be checked for its message as well
  // as its null result.
  PRINTdevicelist[3] = {"test", CapturePrint, 0};
  PRINT_setdevicestate(3, 1);
  const std::vector<uint8_t> good = brisko::tools::WriteFont(Standard(true));
  FontDesc kd = Standard(true);
  kd.kerning.push_back({'A', 'B', -1});
  const std::vector<uint8_t> kerned = brisko::tools::WriteFont(kd);
  // One way to spoil a sound font: damage edits a copy of the bytes, and cut lowers the size
  // passed to FONT_createsize without touching them.
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    void (*damage)(std::vector<uint8_t>&);
    uint32_t cut;
  };
  const Case cases[] = {
      {"stated size beyond the load", good, [](std::vector<uint8_t>&) {}, 1},
      {"glyph count beyond the file", good, [](std::vector<uint8_t>& b) { WriteBE16(&b[10], 60000); }, 0},
      {"glyph table outside", good, [](std::vector<uint8_t>& b) { WriteBE32(&b[20], 0x7FFFFFF0u); }, 0},
      {"page outside", good, [](std::vector<uint8_t>& b) { WriteBE32(&b[28], 0x7FFFFFF0u); }, 0},
      {"page data cut", good, [](std::vector<uint8_t>& b) { WriteBE16(&b[ReadBE32(&b[28]) + 4], 4096); }, 0},
      {"kerning table outside", kerned, [](std::vector<uint8_t>& b) { WriteBE32(&b[24], 0x7FFFFFF0u); }, 0},
      {"kerning pair count too big", kerned, [](std::vector<uint8_t>& b) { WriteBE32(&b[ReadBE32(&b[24])], 100000); }, 0},
      {"kerning run past the pairs", kerned, [](std::vector<uint8_t>& b) {
         // The records start at 128 and take 16 bytes each, so B, the second, is at 144. Its field
         // at 156 becomes 5, while the file holds one pair.
         const size_t bRec = 128 + 16 * 1;  // 'B'
         WriteBE16(&b[bRec + 12], 5); }, 0},
      // The driver writes header fields when it creates the font, so nothing
      // the font is checked for may lie inside the header.
      {"glyph table inside the header", good, [](std::vector<uint8_t>& b) {
         // 40 + 5 * 16 = 120, still below the 128 bytes of the header.
         WriteBE32(&b[20], 40);
         WriteBE16(&b[10], 5); }, 0},  // five records, all inside the header
      {"kerning table inside the header", kerned, [](std::vector<uint8_t>& b) { WriteBE32(&b[24], 36); }, 0},
      {"page inside the header", good, [](std::vector<uint8_t>& b) { WriteBE32(&b[28], 0x40); }, 0},
      {"page chain back into the header", good, [](std::vector<uint8_t>& b) {
         // The low 24 bits of the page's first word lead to the next page, relative to this one. A
         // step back wraps: from 0x240 to 0x40 is -0x200, stored as 0xFFFE00.
         const uint32_t page = ReadBE32(&b[28]);
         WriteBE32(&b[page], 0x18000000u | ((0x40 - page) & 0xFFFFFFu)); }, 0},
      {"driver slot set in the file", good, [](std::vector<uint8_t>& b) { WriteBE32(&b[124], 0x80001000u); }, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = c.bytes;
    c.damage(bad);
    void* p = std::aligned_alloc(32, (bad.size() + 31) / 32 * 32);
    std::memcpy(p, bad.data(), bad.size());
    loaded_.push_back(p);
    gPrinted.clear();
    EXPECT_EQ(FONT_createsize(p, static_cast<uint32_t>(bad.size()) - c.cut), nullptr) << c.why;
    EXPECT_NE(gPrinted.find("FONT: bad font"), std::string::npos) << c.why;
  }
  // Refusal comes before the driver's create callback, which must not see a bad font.
  EXPECT_EQ(gCreates, 0);
  PRINTdevicelist[3] = {nullptr, nullptr, 0};
}

// Every character the built-in fonts are there for has a glyph.
TEST_F(FontTest, BuiltInFontsCoverTheirTexts) {
  FONT* stand = FONT_createsize(FONTstandfile, FONTstandfileSize);
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->count.get(), 111);
  // 0x20 to 0x8E is 111 codes, the same as the count above, so the font has no other glyphs.
  for (int c = 0x20; c <= 0x8E; ++c) EXPECT_NE(FONTINLINE_getcharacter(stand, c), nullptr) << c;
  const SHAPE* page = FONT_page(stand);
  EXPECT_EQ(SHAPE_gettype(page), 0x18);
  EXPECT_EQ(page->width.get(), 96);
  EXPECT_EQ(page->height.get(), 120);
  EXPECT_EQ(FONT_advance(stand, FONTINLINE_getcharacter(stand, 'W')), 8);
  EXPECT_EQ(stand->lineHeight1 + stand->lineHeight2, 10);

  struct Font {
    FONT* font;
    const char16_t* text;
  };
  FONT* embedded = FONT_createsize(gEmbeddedFontData, gEmbeddedFontDataSize);
  FONT* win = FONT_createsize(FONTwinfile, FONTwinfileSize);
  ASSERT_NE(embedded, nullptr);
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(SHAPE_gettype(FONT_page(embedded)), 0x19);
  EXPECT_EQ(FONT_page(embedded)->width.get(), 256);
  EXPECT_EQ(FONT_page(embedded)->height.get(), 256);
  EXPECT_EQ(FONT_page(embedded)->width.get(), 256);
  const Font cases[] = {
      {embedded, u"ロードしています..."},
      {embedded, u"Lädt … Chargement... Caricamento in corso... Cargando... Loading..."},
      {win, u"エラーが発生しました。イジェクトボタンを押してディスクを取り出してから、Wii本体の電源をOFFにして、"
            u"本体の取扱説明書の指示に従ってください。"},
      {win, u"ゲームを続ける場合はWiiリモコンのボタンを押してください。ディスクを読めませんでした。"},
      {win, u"Drücke den Ausgabeknopf. Veuillez vous référer au mode d'emploi. Si è verificato. Pulsa el Botón."},
  };
  // Uses the exact lookup and not drawing, where a fallback would hide a missing glyph.
  for (const Font& c : cases)
    for (const char16_t* p = c.text; *p; ++p)
      EXPECT_NE(FONTINLINE_getcharacter(c.font, *p), nullptr) << std::hex << static_cast<int>(*p);
  EXPECT_NE(FONTINLINE_getcharacter(embedded, 0x30FC), nullptr);
  float w = 0;
  FONT_getrectw(embedded, u"ロードしています...", nullptr, nullptr, &w, nullptr);
  EXPECT_GT(w, 100);
  EXPECT_LT(w, 400);
}

}  // namespace
