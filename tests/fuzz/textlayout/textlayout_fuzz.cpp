// String layout of random 16-bit texts: the first 12 bytes choose the field
// (width, height, scroll, multi-line, alignment, auto-size), the rules and the
// screen and auto-scroll, the rest is the text. A string is laid out into lines
// that stay in their records, with button tokens, word wrap and both break
// rules, and drawn (through the font layer's empty driver).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/system/fontdraw.h"
#include "tools/font/fontwriter.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/player/VizoCharacterTextInst.h"

namespace {

std::vector<uint8_t> Font(char16_t first, char16_t last, int advance) {
  brisko::tools::FontDesc d;
  d.lineHeight1 = 8;
  for (char16_t c = first; c <= last; ++c) {
    brisko::tools::FontGlyph g;
    g.code = c;
    g.width = static_cast<uint8_t>(advance);
    g.height = 8;
    g.advance = advance;
    d.glyphs.push_back(g);
  }
  d.page.name = "page";
  d.page.type = 0x11;
  d.page.width = 8;
  d.page.height = 8;
  d.page.pixels.assign(64, 0xFF);
  return brisko::tools::WriteFont(d);
}

std::vector<uint8_t> gBody, gAux;
VizoAuxFontList gList = {};

bool SetUp() {
  FONT_init();
  gBody = Font(0x20, 0x7E, 7);
  gAux = Font(u'A', u'O', 10);
  gList.count = 2;
  gList.images[0] = gBody.data();
  gList.images[1] = gAux.data();
  gList.names[0] = const_cast<char*>("body");
  gList.names[1] = const_cast<char*>("auxgraph");
  static const char kTable[] = "Body,8,body,8,0,0,1,1,0,0,1\r\n";
  VizoZFParseFontTable(kTable, sizeof kTable - 1);
  return VizoZFInit(&gList, 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  if (!ready || size < 12) return 0;
  VizoAllocateStringParameters p{};
  p.fontName = (data[0] & 1) != 0 ? "Body" : "Other";
  p.left = static_cast<float>(static_cast<int8_t>(data[1]));
  p.right = p.left + static_cast<float>(data[2]) * 2.0f;
  p.bottom = static_cast<float>(data[3]);
  p.scroll = data[4] % 16;
  p.multiline = data[5] & 1;
  p.alignment = data[6] % 4;
  p.autoSize = data[7] % 5;
  p.fontSize = static_cast<float>(data[8] % 40);
  p.textColour = 0xFFFFFFFFu;
  VizoZFSetGrammar(data[9] & 1);
  VizoZFSetAspectRatio(data[10] & 1);
  // Auto-scroll on or off, with a margin and an end pause of 0 to 3 lines.
  VizoZFSetAutoScroll((data[11] & 1) != 0, (data[11] >> 1) & 3, (data[11] >> 3) & 3, 10.0f);
  std::vector<char16_t> text((size - 12) / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size - 12; i += 2) text[i / 2] = static_cast<char16_t>(data[12 + i] | (data[13 + i] << 8));
  p.text16 = text.data();
  void* s = allocateStringZF(&p);
  if (s != nullptr) {
    volatile size_t sink = 0;
    for (const ZFTextLine* l = static_cast<AllocatedString*>(s)->lines; l != nullptr; l = l->next)
      for (const char16_t* c = l->text; *c != 0; ++c) sink = sink + 1;
    drawStringZF(s, 0, 0);
    deallocateStringZF(s, 0);
  }
  return 0;
}
