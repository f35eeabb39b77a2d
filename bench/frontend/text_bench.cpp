// Dynamic text layout: 40 word-wrapped multi-line fields (20 Latin, 20
// Japanese with its break rules) laid out and freed, as a screen of them is
// when it opens or its language changes; and, apart, every string of the test
// disc's English and Japanese tables laid out once. Anchor: the console's
// 16.7 ms frame, which the HUD shares; the goal of a whole UI frame is under
// 2 ms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/frontend/bench_font.h"
#include "foundation/system/fontdraw.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/player/VizoCharacterTextInst.h"

namespace {

// The fonts installed for the renderer while a benchmark runs.
class Fonts {
 public:
  explicit Fonts(const std::vector<std::u16string>& texts) {
    FONT_init();
    body_ = febench::Font(febench::Codes(texts));
    aux_ = febench::Font(u"ABCDEFGHIJKLMNO");
    list_.count = 2;
    list_.images[0] = body_.data();
    list_.images[1] = aux_.data();
    list_.names[0] = const_cast<char*>("body");
    list_.names[1] = const_cast<char*>("auxgraph");
    VizoZFParseFontTable(febench::kFontTable, sizeof febench::kFontTable - 1);
    VizoZFInit(&list_, 4096);
  }
  ~Fonts() {
    VizoZFShutdown();
    VizoZFClearFontTable();
    for (int i = 0; i < list_.count; ++i)
      if (list_.fonts[i] != nullptr) FONT_destroy(list_.fonts[i]);
  }

 private:
  std::vector<uint8_t> body_, aux_;
  VizoAuxFontList list_ = {};
};

void* LayOut(const char16_t* text, int alignment) {
  VizoAllocateStringParameters p{};
  p.fontName = "Body";
  p.right = 300;
  p.bottom = 200;
  p.multiline = 1;
  p.autoSize = 3;
  p.alignment = alignment;
  p.scroll = 1;
  p.fontSize = 16;
  p.textColour = 0xFFFFFFFFu;
  p.text16 = text;
  return allocateStringZF(&p);
}

void BM_LayOutFortyWrappedFields(benchmark::State& state) {
  const std::u16string latinText =
      u"Press 'X button' to throw the ball as far as you can, then run around the court before the other "
      u"team catches it and tags you out of the game for the rest of the round.";
  const std::u16string japaneseText = u"ボールをできるだけ遠くに投げて、相手のチームがボールを取る前にコートを走りましょう。";
  Fonts fonts({japaneseText});
  std::vector<void*> strings(40);
  for (auto _ : state) {
    for (int i = 0; i < 40; ++i) {
      const bool japanese = i >= 20;
      VizoZFSetGrammar(japanese ? 1 : 0);
      strings[i] = LayOut(japanese ? japaneseText.c_str() : latinText.c_str(), i % 3);
    }
    for (void* s : strings) deallocateStringZF(s, 0);
  }
  state.counters["fields_per_frame_budget_2ms"] =
      benchmark::Counter(40.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayOutFortyWrappedFields)->Unit(benchmark::kMicrosecond);

// The strings of a table's text (KEY<TAB>text lines, '#' comments).
std::vector<std::u16string> TableStrings(const std::string& path) {
  std::vector<std::u16string> out;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    char16_t text[1024];
    FEManager::ConvertUTF8TOUCS2(text, line.c_str() + tab + 1, 1024);
    out.emplace_back(text);
  }
  return out;
}

void BM_LayOutTheDiscStrings(benchmark::State& state) {
  const std::vector<std::u16string> english = TableStrings(BRISKO_SOURCE_DIR "/tests/disc/locale/ENG_US.txt");
  const std::vector<std::u16string> japanese = TableStrings(BRISKO_SOURCE_DIR "/tests/disc/locale/JPN_JP.txt");
  if (english.empty() || japanese.empty()) {
    state.SkipWithError("the test disc's string tables could not be read");
    return;
  }
  std::vector<std::u16string> all = english;
  all.insert(all.end(), japanese.begin(), japanese.end());
  Fonts fonts(all);
  std::vector<void*> strings;
  for (auto _ : state) {
    for (size_t i = 0; i < all.size(); ++i) {
      VizoZFSetGrammar(i >= english.size() ? 1 : 0);
      strings.push_back(LayOut(all[i].c_str(), 0));
    }
    for (void* s : strings) deallocateStringZF(s, 0);
    strings.clear();
  }
  state.counters["strings"] = static_cast<double>(all.size());
}
BENCHMARK(BM_LayOutTheDiscStrings)->Unit(benchmark::kMicrosecond);

}  // namespace
