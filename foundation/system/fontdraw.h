// Bitmap fonts: a font file is used in place as the font object.
//
// Its header carries the metrics and the fields callers and the driver write
// (colour, scales, filtering), its glyph table maps codes to cells on a texture
// page, and the page is a shape image inside the same file. The FONT_ functions
// lay text out and measure it; the installed driver draws each placed glyph.
#pragma once

#include <cstdint>

#include "sdk/mem/endian.h"
#include "sdk/mem/ptr32.h"

struct SHAPE;

struct FONT {
  char magic[4];  // "FNTG" / "FntG"; not tested
  le_u32 size;    // whole file, little-endian
  be_u16 format;
  be_u16 count;  // glyph records
  be_u32 flags;  // FONT_FLAG_WIDERECORDS
  be_u16 zero;
  uint8_t lineHeight1;  // a new line moves down by the sum of the two parts
  uint8_t lineHeight2;
  be_u32 glyphOffset;
  be_u32 kernOffset;
  be_u32 pageOffset;  // a shape image block
  be_u32 colour;      // RGBA, red in the top byte
  be_u32 lineHeight;
  be_f32 z;
  be_f32 one;
  be_f32 vOffset;
  be_f32 uOffset;
  be_f32 xScale;
  be_f32 yScale;
  be_f32 invPageHeight;
  be_f32 invPageWidth;
  be_u32 filtering;  // 0 nearest, else bilinear
  be_u32 depthMode;  // 0 no depth test or writes
  be_f32 extraAdvance;
  uint8_t reserved[40];
  ptr32<void> driverState;  // the driver's per-font record
};
static_assert(sizeof(FONT) == 128);

constexpr uint32_t FONT_FLAG_WIDERECORDS = 0x40000u;  // 16-byte glyphs, kerning runs

// Glyph record; 16-byte records add the kerning run and a 16-bit advance.
struct FONTCHAR {
  be_u16 code;
  uint8_t width;
  uint8_t height;
  be_u16 u;
  be_u16 v;
  int8_t advance;
  int8_t xOffset;
  int8_t yOffset;
  uint8_t kernCount;
};
struct FONTCHARWIDE : FONTCHAR {
  be_u16 kernIndex;
  be_s16 advance16;
};
static_assert(sizeof(FONTCHAR) == 12 && sizeof(FONTCHARWIDE) == 16);

struct FONTKERNPAIR {
  be_u16 previous;
  int8_t adjust;
  uint8_t following;  // used by 12-byte-record fonts only
};

// A placed glyph: record and pen position.
struct FONTCHARBUF {
  const FONTCHAR* glyph;
  float x, y;
};

struct FONTDRIVER {
  void (*draw)(FONT* font, const FONTCHAR* glyph, float x, float y);
  void (*start)(FONT* font);
  void (*end)(FONT* font);
  void (*create)(FONT* font);
  void (*destroy)(FONT* font);
};

struct FONTDRIVEREXT {
  int size;  // bytes of this record that are meaningful (sizeof(FONTDRIVEREXT))
  void (*drawarray)(FONT* font, const FONTCHARBUF* glyphs, int count);
  int (*dlsize)(int length);
  void (*dlbuild)(FONT* font, const FONTCHARBUF* glyphs, int count, void* list, int firstBatch);
  void (*unused0)();
  void (*unused1)();
  void (*dldraw)(void* list, void* user);
};

extern FONTDRIVER FONTnulldriver;
extern FONTDRIVER* FONTcurrentdriver;
extern FONTDRIVEREXT FONTcurrentdriverext;
extern FONT* FONTstand;
extern uint8_t gnNotFoundGlyph;

constexpr int FONT_BATCH = 128;

void FONT_installdriver(FONTDRIVER* driver);
void FONT_installdriverextensions(const FONTDRIVEREXT* ext);
void FONT_init();
void FONT_restore();
// Checks the font against its stated size (glyph table, kerning runs, page) and
// lets the driver create it; null for a damaged font.
FONT* FONT_create(void* file);
// The same, first holding the stated size against what was loaded.
FONT* FONT_createsize(void* file, uint32_t loadedSize);
void FONT_destroy(FONT* font);

void FONT_drawtexta(FONT* font, float x, float y, const char* s);
void FONT_drawtextw(FONT* font, float x, float y, const char16_t* s);
void FONT_drawtextfa(FONT* font, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void FONT_getrecta(FONT* font, const char* s, float* left, float* top, float* width, float* height);
void FONT_getrectw(FONT* font, const char16_t* s, float* left, float* top, float* width, float* height);
int FONT_getkern(const FONT* font, const FONTCHAR* glyph, int previous);
const FONTCHAR* FONTINLINE_getcharacter(const FONT* font, int code);
const FONTCHAR* FONT_bsearch(int code, const void* table, int count, int recordSize);
int FONT_switchcase(int code);
// The glyph's advance in texels (16-bit in wide records, else 8-bit).
int FONT_advance(const FONT* font, const FONTCHAR* glyph);
// The texture page.
SHAPE* FONT_page(FONT* font);

int FONTDL_getsizew(const char16_t* s);
void FONTDL_buildw(FONT* font, void* list, const char16_t* s);
void FONTDL_draw(void* list, void* user);
