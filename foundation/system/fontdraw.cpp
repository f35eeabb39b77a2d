/*
 * Turns strings into glyph positions for an installed driver to draw, measures text, and checks
 * font files before use. A font passes CheckFont once, on creation, and later lookups read its
 * tables by offset without testing them again. Drawing, measuring and list building share the
 * Layout template, which finds each glyph, applies kerning, moves the pen and hands the result to
 * driver hooks or to a bounding box. The driver, its extension hooks and the substitute glyph are
 * globals, so a change affects every later call for all fonts.
 */
#include "foundation/system/fontdraw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/system/abortmsg.h"
#include "foundation/system/builtinfonts.h"
#include "foundation/system/creates.h"
#include "foundation/system/loctable.h"
#include "foundation/system/printstr.h"

namespace {

void NullDraw(FONT*, const FONTCHAR*, float, float) {}

// The wide flag sets the stride of the glyph table and also decides whether a record may be cast
// to FONTCHARWIDE, so every walk over glyphs must take its step from here.
int RecordSize(const FONT* font) { return (font->flags.get() & FONT_FLAG_WIDERECORDS) ? 16 : 12; }

const uint8_t* Base(const FONT* font) { return reinterpret_cast<const uint8_t*>(font); }

const FONTCHAR* Record(const FONT* font, int i) {
  return reinterpret_cast<const FONTCHAR*>(Base(font) + font->glyphOffset.get() +
                                           static_cast<uint32_t>(i) * RecordSize(font));
}

// The kerning table is a big-endian 32-bit pair count followed directly by the pairs. Call it only
// when some glyph has a kernCount, since CheckFont leaves kernOffset unchecked otherwise.
const FONTKERNPAIR* Pairs(const FONT* font, uint32_t* count) {
  const uint8_t* k = Base(font) + font->kernOffset.get();
  *count = ReadBE32(k);
  return reinterpret_cast<const FONTKERNPAIR*>(k + 4);
}

bool Bad(const char* why) {
  PRINT_string(PRINT_CH_ALERT, "FONT: bad font (%s)\n", why);
  return false;
}

// Everything layout reads lies inside the font's stated size, and past the
// header: the driver writes header fields when it creates the font, so a table or
// a page block inside the header would change after it was checked.
bool CheckFont(const FONT* font) {
  const uint64_t size = font->size.get();
  if (size < sizeof(FONT)) return Bad("short header");
  const int rec = RecordSize(font);
  const uint32_t count = font->count.get();
  // The table size is computed in 64 bits so a large count cannot wrap past the test. With 100
  // narrow records, 1200 bytes must fit between glyphOffset and the end.
  if (font->glyphOffset.get() < sizeof(FONT) ||
      font->glyphOffset.get() + static_cast<uint64_t>(count) * rec > size)
    return Bad("glyph table");
  bool kerning = false;
  // A font in which no glyph kerns may hold anything in kernOffset. That is sound because
  // FONT_getkern returns before touching the table when kernCount is 0.
  for (uint32_t i = 0; i < count; ++i) kerning |= Record(font, static_cast<int>(i))->kernCount != 0;
  if (kerning) {
    const uint64_t at = font->kernOffset.get();
    // The four count bytes must be inside the font before Pairs reads them; only then can the
    // length of the pair list be tested.
    if (at < sizeof(FONT) || at + 4 > size) return Bad("kerning table");
    uint32_t pairs;
    Pairs(font, &pairs);
    if (at + 4 + 4ull * pairs > size) return Bad("kerning pairs");
    // Only wide records carry a kernIndex, so only they can name a run that passes the end of the
    // pairs. Narrow fonts search the whole list instead.
    if (rec == 16) {
      for (uint32_t i = 0; i < count; ++i) {
        const FONTCHARWIDE* g = static_cast<const FONTCHARWIDE*>(Record(font, static_cast<int>(i)));
        if (g->kernCount != 0 && static_cast<uint32_t>(g->kernIndex.get()) + g->kernCount > pairs)
          return Bad("kerning run");
      }
    }
  }
  const uint64_t page = font->pageOffset.get();
  if (page < sizeof(FONT) || page + sizeof(SHAPE) > size) return Bad("texture page");
  // The page's chain may not reach back into the header either.
  if (!SHAPE_checkchain(Base(font) + sizeof(FONT), static_cast<uint32_t>(size - sizeof(FONT)),
                        reinterpret_cast<const SHAPE*>(Base(font) + page)))
    return Bad("texture page");
  return true;
}

// One walk shared by drawing, measuring and display-list building.
enum class Mode { Draw, Measure, Build };

// Starts inside out, so the first glyph measured replaces all four limits, and a box still
// inverted afterwards means nothing was measured.
struct Bounds {
  float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
};

// Unit must be unsigned, because each character is widened to int and used as a glyph code.
// Measure mode needs bounds and calls no driver hook; Build mode passes list through to the
// driver.
template <typename Unit>
void Layout(FONT* font, float x, float y, const Unit* s, Mode mode, Bounds* bounds, void* list) {
  if (font == nullptr || s == nullptr) return;
  const float xScale = font->xScale.get(), yScale = font->yScale.get();
  const float extra = font->extraAdvance.get();
  const int lineStep = font->lineHeight1 + font->lineHeight2;
  float penX = x, penY = y;
  int previous = 0;
  FONTCHARBUF batch[FONT_BATCH];
  int batched = 0;
  bool firstBatch = true;
  const bool useArray = mode != Mode::Measure && FONTcurrentdriverext.drawarray != nullptr;
  // Hands over the collected glyphs and empties the batch. Building marks the first batch with 1
  // and later ones with 0, so the driver can tell a new list from a continued one.
  auto flush = [&]() {
    if (batched == 0) return;
    if (mode == Mode::Build) {
      if (FONTcurrentdriverext.dlbuild) FONTcurrentdriverext.dlbuild(font, batch, batched, list, firstBatch ? 1 : 0);
      firstBatch = false;
    } else {
      FONTcurrentdriverext.drawarray(font, batch, batched);
    }
    batched = 0;
  };
  if (mode != Mode::Measure && FONTcurrentdriver->start) FONTcurrentdriver->start(font);
  for (const Unit* p = s; *p != 0; ++p) {
    int c = static_cast<int>(*p);
    const FONTCHAR* g = FONTINLINE_getcharacter(font, c);
    // A line feed breaks the line only if the font has no glyph for code 10, so this test must
    // come before the fallbacks. Clearing previous stops kerning across the break. The step is cut
    // to a whole number: yScale 1.5 with a lineStep of 15 gives 22, not 22.5.
    if (g == nullptr && c == 10) {
      penX = x;
      previous = 0;
      penY += static_cast<float>(static_cast<int>(yScale * static_cast<float>(lineStep)));
      continue;
    }
    // Fallbacks run in order: the other letter case, the substitute glyph if one is set, then code
    // 0x7F. Each overwrites c, so kerning of the next character sees the code actually drawn.
    // Control codes below 0x20 pass over the substitute.
    if (g == nullptr) {
      c = FONT_switchcase(c);
      g = FONTINLINE_getcharacter(font, c);
    }
    if (g == nullptr && gnNotFoundGlyph != 0 && c >= 0x20) {
      c = gnNotFoundGlyph;
      g = FONTINLINE_getcharacter(font, c);
    }
    if (g == nullptr) {
      c = 0x7F;
      g = FONTINLINE_getcharacter(font, c);
    }
    if (g == nullptr) continue;  // skipped: no gap, previous unchanged
    // Kerning moves the pen before the glyph is placed, so it shifts this glyph and all that
    // follow on the line.
    penX += static_cast<float>(FONT_getkern(font, g, previous)) * xScale;
    if (mode == Mode::Measure) {
      const float gx = penX + static_cast<float>(g->xOffset) * xScale;
      const float gy = penY + static_cast<float>(g->yOffset) * yScale;
      const float gx2 = gx + static_cast<float>(g->width) * xScale;
      const float gy2 = gy + static_cast<float>(g->height) * yScale;
      if (gx < bounds->minX) bounds->minX = gx;
      if (gy < bounds->minY) bounds->minY = gy;
      if (gx2 > bounds->maxX) bounds->maxX = gx2;
      if (gy2 > bounds->maxY) bounds->maxY = gy2;
    } else if (useArray) {
      batch[batched++] = {g, penX, penY};
      if (batched == FONT_BATCH) flush();
    } else if (FONTcurrentdriver->draw) {
      FONTcurrentdriver->draw(font, g, penX, penY);
    }
    penX += static_cast<float>(FONT_advance(font, g)) * xScale;
    // The extra advance is added as it stands, not multiplied by xScale.
    penX += extra;
    previous = c;
  }
  // The last, partly filled batch must go out before the driver's end hook runs.
  if (useArray) flush();
  if (mode != Mode::Measure && FONTcurrentdriver->end) FONTcurrentdriver->end(font);
}

// Measures from a pen at 0,0, so left and top are offsets from the drawing position. The box
// covers glyph rectangles, not the final pen position, and all four results are 0 for empty or
// null text. Any output pointer may be null.
template <typename Unit>
void GetRect(FONT* font, const Unit* s, float* left, float* top, float* width, float* height) {
  Bounds b;
  Layout(font, 0.0f, 0.0f, s, Mode::Measure, &b, nullptr);
  if (left) *left = b.maxX > b.minX ? b.minX : 0.0f;
  if (top) *top = b.maxY > b.minY ? b.minY : 0.0f;
  if (width) *width = b.maxX - b.minX > 0.0f ? b.maxX - b.minX : 0.0f;
  if (height) *height = b.maxY - b.minY > 0.0f ? b.maxY - b.minY : 0.0f;
}

}  // namespace

FONTDRIVER FONTnulldriver = {NullDraw, nullptr, nullptr, nullptr, nullptr};
FONTDRIVER* FONTcurrentdriver = &FONTnulldriver;
FONTDRIVEREXT FONTcurrentdriverext = {};
FONT* FONTstand = nullptr;
uint8_t gnNotFoundGlyph = 0;

// Null selects the do-nothing driver, so callers test single hooks but not the driver pointer
// itself.
void FONT_installdriver(FONTDRIVER* driver) { FONTcurrentdriver = driver ? driver : &FONTnulldriver; }

// The caller's size field limits the copy, so a shorter, older structure works: the table is
// cleared first and hooks beyond its end stay null.
void FONT_installdriverextensions(const FONTDRIVEREXT* ext) {
  FONTcurrentdriverext = {};
  if (ext == nullptr) return;
  int n = ext->size;
  if (n > static_cast<int>(sizeof(FONTDRIVEREXT))) n = sizeof(FONTDRIVEREXT);
  if (n > 0) std::memcpy(&FONTcurrentdriverext, ext, static_cast<size_t>(n));
}

void FONT_init() {
  if (FONTstand != nullptr) return;
  FONTstand = FONT_create(FONTstandfile);
  HALX_addexit(FONT_restore);
}

void FONT_restore() {
  if (FONTstand == nullptr) return;
  FONT_destroy(FONTstand);
  FONTstand = nullptr;
  HALX_removeexit(FONT_restore);
}

FONT* FONT_create(void* file) {
  FONT* font = static_cast<FONT*>(file);
  if (font == nullptr || !CheckFont(font)) return nullptr;
  if (FONTcurrentdriver->create) FONTcurrentdriver->create(font);
  return font;
}

// CheckFont measures everything against the size the font states, so that size must first be held
// against the bytes really loaded. The loadedSize test comes first because reading the size field
// needs a whole header.
FONT* FONT_createsize(void* file, uint32_t loadedSize) {
  if (file == nullptr || loadedSize < sizeof(FONT) || static_cast<FONT*>(file)->size.get() > loadedSize) {
    Bad("stated size beyond the loaded size");
    return nullptr;
  }
  // The driver keeps its record behind this slot; a file must not name one.
  if (static_cast<FONT*>(file)->driverState.raw() != 0) {
    Bad("driver slot set in the file");
    return nullptr;
  }
  return FONT_create(file);
}

// Goes to the driver installed now, which need not be the one that was current when the font was
// created.
void FONT_destroy(FONT* font) {
  if (font != nullptr && FONTcurrentdriver->destroy) FONTcurrentdriver->destroy(font);
}

// The cast keeps codes above 0x7F positive: byte 0xE9 is looked up as 233, not as -23 where char
// is signed.
void FONT_drawtexta(FONT* font, float x, float y, const char* s) {
  Layout(font, x, y, reinterpret_cast<const unsigned char*>(s), Mode::Draw, nullptr, nullptr);
}
void FONT_drawtextw(FONT* font, float x, float y, const char16_t* s) {
  Layout(font, x, y, s, Mode::Draw, nullptr, nullptr);
}

void FONT_drawtextfa(FONT* font, float x, float y, const char* format, ...) {
  char buffer[8192];  // longer text is cut
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  FONT_drawtexta(font, x, y, buffer);
}

void FONT_getrecta(FONT* font, const char* s, float* left, float* top, float* width, float* height) {
  GetRect(font, reinterpret_cast<const unsigned char*>(s), left, top, width, height);
}
void FONT_getrectw(FONT* font, const char16_t* s, float* left, float* top, float* width, float* height) {
  GetRect(font, s, left, top, width, height);
}

// The glyph must come from this same font, as the font's flag decides how the record is read. A
// wide glyph owns a run, so only previous is compared: kernIndex 10 and kernCount 3 test pairs 10
// to 12. Narrow fonts scan all pairs for both codes.
int FONT_getkern(const FONT* font, const FONTCHAR* glyph, int previous) {
  if (glyph->kernCount == 0) return 0;
  uint32_t count;
  const FONTKERNPAIR* pairs = Pairs(font, &count);
  if (RecordSize(font) == 16) {
    const FONTCHARWIDE* g = static_cast<const FONTCHARWIDE*>(glyph);
    const uint32_t first = g->kernIndex.get();
    for (uint32_t i = first; i < first + g->kernCount && i < count; ++i)
      if (pairs[i].previous.get() == previous) return pairs[i].adjust;
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i)
    if (pairs[i].previous.get() == previous && pairs[i].following == glyph->code.get()) return pairs[i].adjust;
  return 0;
}

// Needs records in ascending code order. Of 4 records it probes index 2, leaving 1 above, (4-1)/2,
// or 2 below, 4/2.
const FONTCHAR* FONT_bsearch(int code, const void* table, int count, int recordSize) {
  const uint8_t* base = static_cast<const uint8_t*>(table);
  int n = count;
  while (n > 0) {
    const FONTCHAR* probe = reinterpret_cast<const FONTCHAR*>(base + (n / 2) * recordSize);
    const int pc = probe->code.get();
    if (pc == code) return probe;
    if (code > pc) {
      base = reinterpret_cast<const uint8_t*>(probe) + recordSize;
      n = (n - 1) / 2;
    } else {
      n = n / 2;
    }
  }
  return nullptr;
}

const FONTCHAR* FONTINLINE_getcharacter(const FONT* font, int code) {
  const int count = font->count.get();
  // In a gapless font 0x41 is record 33. The code stored there is compared, so a font with gaps
  // falls through to the search.
  const int i = code - 0x20;
  // Fonts whose codes run without gaps from the space resolve in one step.
  if (i >= 0 && i < count && Record(font, i)->code.get() == code) return Record(font, i);
  return FONT_bsearch(code, Record(font, 0), count, RecordSize(font));
}

// Swaps case by 0x20 in ASCII and Latin-1. The ranges step round 0xD7 and 0xF7, the multiplication
// and division signs, and leave 0xDF and 0xFF unchanged.
int FONT_switchcase(int c) {
  if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return c + 0x20;
  if ((c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE)) return c - 0x20;
  return c;
}

int FONT_advance(const FONT* font, const FONTCHAR* glyph) {
  if (RecordSize(font) == 16) return static_cast<const FONTCHARWIDE*>(glyph)->advance16.get();
  return glyph->advance;
}

// Points into the font's own memory, so it lasts only as long as the font file does.
SHAPE* FONT_page(FONT* font) {
  return reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(font) + font->pageOffset.get());
}

int FONTDL_getsizew(const char16_t* s) {
  if (FONTcurrentdriverext.dlsize == nullptr || s == nullptr) return 0;
  return FONTcurrentdriverext.dlsize(USTR_length(s));
}

// Glyph positions are laid out from 0,0, so placing the text is left to whoever draws the list.
void FONTDL_buildw(FONT* font, void* list, const char16_t* s) {
  Layout(font, 0.0f, 0.0f, s, Mode::Build, nullptr, list);
}

void FONTDL_draw(void* list, void* user) {
  if (FONTcurrentdriverext.dldraw) FONTcurrentdriverext.dldraw(list, user);
}
