// Dynamic text layout: fonts chosen through the font table, button tokens,
// words with the Japanese break rules, lines, alignment and auto-size; each
// string is laid out once, when the player allocates it.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/system/fontdraw.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/qiputil.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/frontend/vizohalxfontstate.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoHost.h"

using namespace vizohalxfont;

namespace {

constexpr int kWordCapacity = 128;
constexpr uint32_t kInUse = 1u;
constexpr uint32_t kBorder = 2u;
constexpr uint32_t kBackground = 4u;

struct Token {
  const char16_t* text;
  char16_t glyph;
  char16_t code;
};
// Each quoted name becomes one code unit in the stored text. The codes skip 10 to 13, so a line
// feed (10) or carriage return (13) is still read as a line break. IsButtonCode repeats these
// ranges and has to change with the table.
const Token kTokens[] = {
    {u"'X button'", u'A', 1},        {u"'Circle button'", u'B', 2}, {u"'Triangle button'", u'C', 3},
    {u"'Square button'", u'D', 4},   {u"'L button'", u'E', 5},      {u"'R button'", u'F', 6},
    {u"'Start button'", u'G', 7},    {u"'Select button'", u'H', 8}, {u"'Analog button'", u'I', 9},
    {u"'DPadU button'", u'J', 14},   {u"'DPadR button'", u'K', 15}, {u"'DPadD button'", u'L', 16},
    {u"'DPadL button'", u'M', 17},   {u"'DPadAll button'", u'N', 18}, {u"'Vert Separator'", u'O', 19},
};

// Characters that may not end a line, such as opening brackets; VizoZFGetNextWord does not break
// after them.
const char16_t kJapaneseBegin[] = {0xFF08, 0x3014, 0xFF3B, 0xFF5B, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x2018, 0x201C};
// Characters that may not start a line, such as closing brackets, small kana and the full stop;
// the word before gives up its last character to go with them.
const char16_t kJapaneseEnd[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF09, 0x3015, 0xFF3D, 0xFF5D, 0x3009, 0x300B,
                                 0x300D, 0x300F, 0x3011, 0x2019, 0x201D, 0x309D, 0x309E, 0x30FD, 0x30FE, 0x3005,
                                 0xFF1F, 0xFF01, 0xFF1A, 0xFF1B, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3083,
                                 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
                                 0x30E7, 0x30EE, 0x3063, 0x30F5, 0x30C3, 0x30F6, 0x30FB, 0x2026, 0x30FC};

template <size_t N>
bool In(const char16_t (&table)[N], char16_t c) {
  for (char16_t t : table)
    if (t == c) return true;
  return false;
}

bool AsciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The string handles given out point into this array, and a slot is free when its kInUse bit is
// clear.
AllocatedString gStrings[kVizoMaxStrings] = {};
int gnAllocStrings = 0;

int Length(const char16_t* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

void Print(const char* text) {
  if (gVizoFuncs.pPrint != nullptr) gVizoFuncs.pPrint("%s", text);
}

// The first row that names the field's font at its size, with its font.
void FindFont(AllocatedString& s, const char* name, float size) {
  // The fallback stands unless a row and its installed font are both found. A null row later
  // selects the fixed colour, unit scales and a spacing taken from the font size.
  s.font = FONTstand;
  s.row = nullptr;
  if (name == nullptr) return;
  const int wanted = static_cast<int>(size);
  for (int i = 0; i < VizoZFFontTableSize(); ++i) {
    const VizoFontTableRow* row = VizoZFFontTableRow(i);
    if (std::strcmp(row->movieFont, name) != 0 || row->size != wanted) continue;
    if (gpInstalledFonts != nullptr)
      for (int f = 0; f < gpInstalledFonts->count; ++f)
        if (gpInstalledFonts->fonts[f] != nullptr && std::strcmp(gpInstalledFonts->names[f], row->bitmapFont) == 0) {
          s.font = gpInstalledFonts->fonts[f];
          s.row = row;
          return;
        }
    // A matching row whose font is not installed ends the search: later rows are not tried and the
    // fallback stays.
    char text[160];
    std::snprintf(text, sizeof text, "<< VizoHalxFont >>Fonttable match found but font %s not loaded\n", row->bitmapFont);
    Print(text);
    return;
  }
}

// The line owns its copy of the text until FreeLines releases both. When the copy cannot be had
// the record is freed again, so the caller gets a whole line or null.
ZFTextLine* NewLine(const char16_t* text, int length, float x, float y) {
  auto* line = static_cast<ZFTextLine*>(HostAlloc(sizeof(ZFTextLine)));
  if (line == nullptr) return nullptr;
  *line = ZFTextLine{x, y, nullptr, false, false, nullptr, nullptr};
  line->text = static_cast<char16_t*>(HostAlloc(static_cast<unsigned>(length + 1) * 2u));
  if (line->text == nullptr) {
    HostFree(line);
    return nullptr;
  }
  std::memcpy(line->text, text, static_cast<size_t>(length) * 2);
  line->text[length] = 0;
  return line;
}

void FreeLines(AllocatedString& s) {
  for (ZFTextLine* line = s.lines; line != nullptr;) {
    ZFTextLine* next = line->next;
    HostFree(line->text);
    HostFree(line->list);
    HostFree(line);
    line = next;
  }
  s.lines = nullptr;
}

// Lays out the text into lines (the string's font parameters are set).
class Layout {
 public:
  // Scroll counts from 1. With a spacing of 20, scroll 1 starts the first line at 0 and scroll 3
  // starts it at -40, which leaves two lines above the field. tail_ holds the address of the link
  // to fill next, so lines are appended in order without a walk.
  Layout(AllocatedString& s, float spacing) : s_(s), spacing_(spacing), y_((1.0f - s.scroll) * spacing) { tail_ = &s.lines; }

  void Finish(const char16_t* text, int length, float width, bool alwaysVisible = false) {
    float x = 0.0f;
    if (!s_.multiline)
      x = 0.0f;
    else if (s_.alignment == 1)
      x = static_cast<float>(s_.width) - width;
    else if (s_.alignment == 2)
      x = (static_cast<float>(s_.width) - width) / 2.0f;
    if (width > widest_) widest_ = width;
    if (ZFTextLine* line = NewLine(text, length, x, y_)) {
      // Only a line that fits whole counts as visible: with height 50 and spacing 20 the lines at
      // 0 and 20 do, the one at 40 does not.
      line->visible = alwaysVisible || (y_ >= 0.0f && y_ + spacing_ <= static_cast<float>(s_.height));
      if (line->visible) ++s_.visibleCount;
      *tail_ = line;
      tail_ = &line->next;
    }
    ++s_.lineCount;
    y_ += spacing_;
  }
  float Widest() const { return widest_; }

 private:
  AllocatedString& s_;
  float spacing_;
  float y_;
  float widest_ = 0.0f;
  ZFTextLine** tail_;
};

// Takes words one at a time and fills a line until the next word would reach the field width;
// returns the width of the widest line. Measuring uses the font's current scales, so
// SetFontParameters has to run first.
float LayOut(AllocatedString& s, const char16_t* text) {
  const float spacing = LineSpacing(s);
  Layout layout(s, spacing);
  s.lineCount = s.visibleCount = 0;
  const int length = Length(text);
  if (!s.multiline) {
    layout.Finish(text, length, PixelWidth(s, text), true);
    s.maxScroll = 1;
    return layout.Widest();
  }
  const float field = static_cast<float>(s.width);
  char16_t line[4096];
  int lineLength = 0;
  float lineWidth = 0.0f;
  char16_t word[kWordCapacity];
  int at = 0;
  bool open = true;  // a line is started and not yet finished
  while (at <= length) {
    bool newline = false;
    const int next = VizoZFGetNextWord(word, text, at, kWordCapacity, &newline);
    // The returned index passes the length only when the terminator was read, so a text ending in
    // a space gives one more, empty word before the loop ends.
    const bool last = next > length;
    at = next;
    const int wordLength = Length(word);
    float wordWidth;
    // From 70 % of the field on, the word is measured as the growth of the joined line, which
    // takes in the kerning across the seam where a break is near. The terminator is then put back,
    // as the word is not accepted yet.
    if (lineWidth >= 0.7f * field && lineLength + wordLength < 4095) {
      const float before = PixelWidth(s, line);
      std::memcpy(line + lineLength, word, static_cast<size_t>(wordLength + 1) * 2);
      wordWidth = PixelWidth(s, line) - before;
      line[lineLength] = 0;
    } else {
      wordWidth = PixelWidth(s, word);
    }
    const float width = lineWidth + wordWidth;
    auto append = [&] {
      const int n = lineLength + wordLength < 4095 ? wordLength : 4095 - lineLength;
      std::memcpy(line + lineLength, word, static_cast<size_t>(n) * 2);
      lineLength += n;
      line[lineLength] = 0;
      lineWidth += wordWidth;
      open = true;
    };
    auto finish = [&] {
      layout.Finish(line, lineLength, lineWidth);
      lineLength = 0;
      line[0] = 0;
      lineWidth = 0.0f;
      open = false;
    };
    // Reaching the field width exactly counts as too wide: in a field of 100, a line of 80 and a
    // word of 20 wrap. A word's width includes its trailing space.
    if (width >= field || newline) {
      if (newline && width < field) {
        append();
        finish();
        // A break opens the next line even with nothing after it, so a text that ends in a newline
        // gets a final empty line.
        open = true;
      } else if (PixelWidth(s, word) >= field) {
        // Wrapping cannot make room for a word as wide as the field or wider, so it gets a line of
        // its own and runs over the edge unsplit.
        if (lineLength > 0) finish();
        append();
        finish();
        if (!last) open = true;
      } else {
        finish();
        append();
        if (newline) {
          finish();
          open = true;
        }
      }
    } else {
      append();
    }
    if (last) break;
  }
  if (open) layout.Finish(line, lineLength, lineWidth);
  s.hiddenLines = gSettings.scrollEnabled && s.visibleCount < s.lineCount;
  if (s.hiddenLines) s.autoScrollOffset = -spacing;
  s.maxScroll = s.lineCount - s.visibleCount + 1;
  return layout.Widest();
}

}  // namespace

namespace vizohalxfont {

bool IsButtonCode(char16_t c) { return (c >= 1 && c <= 9) || (c >= 14 && c <= 19); }

int GlyphChar(int code) {
  for (const Token& t : kTokens)
    if (t.code == code) return t.glyph;
  return 0;
}

float GlyphWidth(int code) {
  FONT* aux = gSettings.auxFont;
  const int c = GlyphChar(code);
  if (aux == nullptr || c == 0) return 0.0f;
  const FONTCHAR* glyph = FONTINLINE_getcharacter(aux, c);
  return glyph != nullptr ? static_cast<float>(FONT_advance(aux, glyph)) : 0.0f;
}

// PixelWidth reads the horizontal scale set here, so this has to run before a string is measured.
// Filter modes other than 1 and 2 leave the font's filtering as it was.
void SetFontParameters(const AllocatedString& s, FONT* font) {
  if (font == nullptr) return;
  if (s.row != nullptr) {
    font->colour = VizoAuxVornGLHALX_TransformColour(s.colour);
    font->xScale = s.row->xScale * (gSettings.wide ? kWideFactor : 1.0f);
    font->yScale = s.row->yScale;
    if (s.row->filterMode == 1) font->filtering = 0u;
    if (s.row->filterMode == 2) font->filtering = 1u;
  } else {
    font->colour = 0x00AA00FFu;
    font->xScale = 1.0f;
    font->yScale = 1.0f;
  }
}

float LineSpacing(const AllocatedString& s) {
  // Without a row the top byte of the flags, the font size, serves as the height: size 18 with the
  // default extra spacing of 2 gives 20.
  const float base = s.row != nullptr ? static_cast<float>(s.row->lineHeight) * s.row->yScale
                                      : static_cast<float>(s.flags >> 24);
  return base + gSettings.extraLineSpacing;
}

float PixelWidth(const AllocatedString& s, const char16_t* text) {
  FONT* font = s.font;
  if (font == nullptr || text == nullptr) return 0.0f;
  float width = 0.0f;
  if (!s.buttonGlyphs) {
    float l = 0, t = 0, h = 0;
    FONT_getrectw(font, text, &l, &t, &width, &h);
  } else {
    const float xs = font->xScale.get();
    int previous = 0;
    for (const char16_t* p = text; *p != 0; ++p) {
      if (IsButtonCode(*p)) {
        width += GlyphWidth(*p);
        previous = 0;
        continue;
      }
      const FONTCHAR* glyph = FONTINLINE_getcharacter(font, *p);
      if (glyph == nullptr) continue;
      width += static_cast<float>(FONT_getkern(font, glyph, previous) + FONT_advance(font, glyph)) * xs;
      previous = *p;
    }
  }
  const float factor = VizoAuxVornGLHALX_GetCustomControlMatrix()->m[0][0];
  // Divides out the control's horizontal scale: 150 at a factor of 1.5 gives 100. A factor of 0.01
  // or less is not divided by.
  return factor > 0.01f ? width / factor : width;
}

}  // namespace vizohalxfont

// Copies one word from start, with the space or line break that ends it, and returns where the
// next one begins; after the terminator that is one past the text's length.
int VizoZFGetNextWord(char16_t* word, const char16_t* text, int start, int capacity, bool* newline) {
  *newline = false;
  int n = 0;
  int i = start;
  while (true) {
    const char16_t c = text[i];
    if (c == 0) {
      word[n] = 0;
      return i + 1;
    }
    if (c == u' ') {
      word[n++] = c;
      word[n] = 0;
      return i + 1;
    }
    // A carriage return ends a line only when a line feed follows; a lone one is copied like other
    // characters.
    if (c == u'\n' || (c == u'\r' && text[i + 1] == u'\n')) {
      word[n++] = c;
      // The pair is stepped over together even when the buffer has room for only one of the two;
      // otherwise the line feed would start a second, empty line.
      if (c == u'\r' && n < capacity - 1) word[n++] = text[++i];
      else if (c == u'\r') ++i;
      word[n] = 0;
      *newline = true;
      return i + 1;
    }
    word[n++] = c;
    ++i;
    // Under rule set 1 a break is possible after most characters, but not before two are held, so
    // taking the last one back below still leaves one in the word and the caller moves on.
    if (gSettings.grammarRules == 1 && n >= 2) {
      const char16_t next = text[i];
      // No break inside Latin words and numbers, after an opening bracket, or within a run of
      // closing marks.
      const bool noBreak = AsciiAlnum(c) || In(kJapaneseBegin, c) || (In(kJapaneseEnd, c) && In(kJapaneseEnd, next));
      if (!noBreak) {
        if (In(kJapaneseEnd, next) && !In(kJapaneseEnd, c)) {
          word[n - 1] = 0;  // c moves on with the character it must not be parted from
          return i - 1;
        }
        if (c != 0x00A0) {
          word[n] = 0;
          return i;
        }
      }
    }
    if (n >= capacity - 1) {
      word[n] = 0;
      return i;
    }
  }
}

// Each known token shrinks to its one-unit code, so "Press 'X button'" goes from 16 units to 7. A
// quote that starts no token is copied as it is, and text beyond size - 1 units is cut.
bool VizoZFInsertGraphics(char16_t* out, int size, const char16_t* text) {
  bool found = false;
  int n = 0;
  if (size <= 0) return false;
  for (const char16_t* p = text; *p != 0 && n < size - 1;) {
    if (*p == u'\'') {
      const Token* hit = nullptr;
      for (const Token& t : kTokens) {
        const int len = Length(t.text);
        int k = 0;
        while (k < len && p[k] == t.text[k]) ++k;
        if (k == len) {
          hit = &t;
          break;
        }
      }
      if (hit != nullptr) {
        out[n++] = hit->code;
        p += Length(hit->text);
        found = true;
        continue;
      }
    }
    out[n++] = *p++;
  }
  out[n] = 0;
  return found;
}

int VizoZFStringCount() { return gnAllocStrings; }

void* allocateStringZF(VizoAllocateStringParameters* p) {
  if (p == nullptr) return nullptr;
  // The text in 16-bit units: the layer's, else the UTF-8 widened here.
  static char16_t widened[4096];
  const char16_t* text = p->text16;
  if (text == nullptr && p->text != nullptr) {
    UTF8ToUCS2(p->text, static_cast<int>(std::strlen(p->text)), widened, 4096);
    text = widened;
  }
  if (text == nullptr || text[0] == 0) return nullptr;
  const bool wide = gSettings.wide != 0;
  const float factor = wide ? kWideFactor : 1.0f;
  float left = p->left * factor, right = p->right * factor;
  float top = p->top, bottom = p->bottom;
  if (gnAllocStrings >= kVizoMaxStrings) {
    Print("<< VizoHalxFont >>no string record free: the text is not shown\n");
    return nullptr;
  }
  AllocatedString* s = nullptr;
  for (AllocatedString& r : gStrings)
    if ((r.flags & kInUse) == 0) {
      s = &r;
      break;
    }
  if (s == nullptr) return nullptr;
  *s = AllocatedString{};
  s->flags = kInUse | (static_cast<uint32_t>(static_cast<int>(p->fontSize) & 0xFF) << 24) | (p->border ? kBorder : 0u) |
             (p->background ? kBackground : 0u);
  FindFont(*s, p->fontName, p->fontSize);
  s->width = static_cast<int32_t>(right - left);
  s->height = static_cast<int32_t>(bottom - top);
  s->colour = p->textColour;
  s->alignment = p->alignment;
  s->autoSize = p->autoSize;
  s->multiline = p->multiline != 0;
  s->scroll = static_cast<float>(p->scroll);
  s->xScale = factor;
  s->yScale = 1.0f;
  SetFontParameters(*s, s->font);
  if (gpTextBuffer == nullptr) {
    gpTextBuffer = static_cast<char16_t*>(HostAlloc(4096u * 2u));
    gnTextBufferSize = gpTextBuffer != nullptr ? 4096 : 0;
    if (gpTextBuffer == nullptr) return nullptr;
  }
  // Tokens are replaced before any measuring, because PixelWidth takes its button path by this
  // flag.
  s->buttonGlyphs = VizoZFInsertGraphics(gpTextBuffer, gnTextBufferSize, text);
  float w = 0.0f;
  if (!s->multiline) {
    w = PixelWidth(*s, gpTextBuffer);
    if (wide) w *= factor;
    const float design = wide ? kDesignToScreen : 1.0f;
    // The box is fitted to the text, and autoSize picks the part that stays put: 0 the left edge,
    // 1 the right, 2 the middle. For edges 100 and 300 and a width of 80 outside wide mode, 1
    // gives 220 to 300 and 2 gives 160 to 240. Other values go by the alignment.
    switch (p->autoSize) {
      case 0: right = left + w; break;
      case 1: left = right - w; break;
      case 2: {
        const float mid = (left + right) / 2.0f;
        left = mid - w / 2.0f;
        right = mid + w / 2.0f;
        break;
      }
      default:
        if (p->alignment == 2) {
          const float mid = (left + right) / 2.0f;
          left = (mid - w * design / 2.0f) * design;
          right = (mid + w * design / 2.0f) * design;
          if (!wide) left = mid - w / 2.0f, right = mid + w / 2.0f;
        } else if (p->alignment == 1) {
          left = right - w * design;
        } else {
          right = left + w * design;
        }
        break;
    }
  }
  s->left = std::trunc(left);
  s->top = std::trunc(top);
  s->right = std::trunc(right);
  s->bottom = std::trunc(bottom);
  s->borderColour = p->borderColour;
  s->backgroundColour = p->backgroundColour;
  const float widest = LayOut(*s, gpTextBuffer);
  const float design2 = wide ? kDesignToScreen * kDesignToScreen : 1.0f;
  p->maxScroll = static_cast<uint32_t>(s->maxScroll);
  if (!s->multiline) {
    p->textHeight = static_cast<float>(s->height);
    p->textWidth = w * design2;
  } else {
    p->textHeight = static_cast<float>(s->lineCount) * LineSpacing(*s);
    p->textWidth = widest * design2;
  }
  ++gnAllocStrings;
  return s;
}

void deallocateStringZF(void* string, int) {
  auto* s = static_cast<AllocatedString*>(string);
  // A repeated call finds the bit clear and does nothing, so the count drops once per string as
  // long as the slot has not been reused.
  if (s == nullptr || (s->flags & kInUse) == 0) return;
  s->flags &= ~kInUse;
  FreeLines(*s);
  --gnAllocStrings;
}
