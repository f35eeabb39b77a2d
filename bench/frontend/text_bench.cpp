// Dynamic text layout: 40 word-wrapped multi-line fields (20 Latin, 20
// Japanese with its break rules) laid out and freed, as a screen of them is
// when it opens or its language changes. Anchor: the console's 16.7 ms frame,
// which the HUD shares; the goal of a whole UI frame is under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/system/fontdraw.h"
#include "tools/font/fontwriter.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/player/VizoCharacterTextInst.h"

namespace {

std::vector<uint8_t> Font(const std::u16string& codes) {
  brisko::tools::FontDesc d;
  d.lineHeight1 = 16;
  for (char16_t c : codes) {
    brisko::tools::FontGlyph g;
    g.code = c;
    g.width = 12;
    g.height = 16;
    g.advance = c < 0x100 ? 9 : 16;
    d.glyphs.push_back(g);
  }
  d.page.name = "page";
  d.page.type = 0x11;
  d.page.width = 16;
  d.page.height = 16;
  d.page.pixels.assign(256, 0xFF);
  return brisko::tools::WriteFont(d);
}

void BM_LayOutFortyWrappedFields(benchmark::State& state) {
  FONT_init();
  const std::u16string latinText =
      u"Press 'X button' to throw the ball as far as you can, then run around the court before the other "
      u"team catches it and tags you out of the game for the rest of the round.";
  const std::u16string japaneseText = u"ボールをできるだけ遠くに投げて、相手のチームがボールを取る前にコートを走りましょう。";
  std::u16string codes;
  for (char16_t c = 0x20; c < 0x7F; ++c) codes += c;
  for (char16_t c : japaneseText)
    if (c >= 0x100 && codes.find(c) == std::u16string::npos) codes += c;
  std::sort(codes.begin(), codes.end());
  std::vector<uint8_t> body = Font(codes), aux = Font(u"ABCDEFGHIJKLMNO");
  VizoAuxFontList list = {};
  list.count = 2;
  list.images[0] = body.data();
  list.images[1] = aux.data();
  list.names[0] = const_cast<char*>("body");
  list.names[1] = const_cast<char*>("auxgraph");
  static const char kTable[] = "Body,16,body,16,0,0,1,1,0,0,1\r\n";
  VizoZFParseFontTable(kTable, sizeof kTable - 1);
  VizoZFInit(&list, 4096);
  std::vector<void*> strings(40);
  for (auto _ : state) {
    for (int i = 0; i < 40; ++i) {
      const bool japanese = i >= 20;
      VizoZFSetGrammar(japanese ? 1 : 0);
      VizoAllocateStringParameters p{};
      p.fontName = "Body";
      p.right = 300;
      p.bottom = 200;
      p.multiline = 1;
      p.autoSize = 3;
      p.alignment = i % 3;
      p.scroll = 1;
      p.fontSize = 16;
      p.textColour = 0xFFFFFFFFu;
      p.text16 = japanese ? japaneseText.c_str() : latinText.c_str();
      strings[i] = allocateStringZF(&p);
    }
    for (void* s : strings) deallocateStringZF(s, 0);
  }
  state.counters["fields_per_frame_budget_2ms"] =
      benchmark::Counter(40.0 * state.iterations(), benchmark::Counter::kIsRate);
  VizoZFShutdown();
  VizoZFClearFontTable();
  for (int i = 0; i < list.count; ++i)
    if (list.fonts[i] != nullptr) FONT_destroy(list.fonts[i]);
}
BENCHMARK(BM_LayOutFortyWrappedFields)->Unit(benchmark::kMicrosecond);

}  // namespace
