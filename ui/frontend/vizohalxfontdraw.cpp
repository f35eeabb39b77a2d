// Drawing laid-out strings: the field's corner through the vertex matrix,
// into the screen's columns of the design frame, then each visible line, with
// button glyphs of the "auxgraph" font drawn between runs of text.
#include <cstring>

#include "foundation/system/fontdraw.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/frontend/vizohalxfontstate.h"
#include "ui/player/VizoFrameCycle.h"

using namespace vizohalxfont;

namespace {

float DrawGraphic(const AllocatedString& s, int code, float x, float y) {
  FONT* aux = gSettings.auxFont;
  const int c = GlyphChar(code);
  if (aux == nullptr || c == 0) return 0.0f;
  const FONTCHAR* glyph = FONTINLINE_getcharacter(aux, c);
  if (glyph == nullptr) return 0.0f;
  const float lineHeight = s.row != nullptr ? static_cast<float>(s.row->lineHeight) * s.row->yScale
                                            : static_cast<float>(s.flags >> 24);
  float gx = x + 2.0f, gy = y + (lineHeight - static_cast<float>(glyph->height)) / 2.0f;
  if (s.row != nullptr) {
    gx += s.row->glyphX;
    gy += s.row->glyphY;
    if (gSettings.wide) aux->xScale = s.row->xScale * kWideFactor;
  }
  const uint32_t colour = s.row != nullptr ? VizoAuxVornGLHALX_TransformColour(s.colour) : 0x00AA00FFu;
  aux->colour = 0xFFFFFF00u | (colour & 0xFFu);
  const char16_t text[2] = {static_cast<char16_t>(c), 0};
  FONT_drawtextw(aux, static_cast<float>(static_cast<int>(gx)), static_cast<float>(static_cast<int>(gy)), text);
  return GlyphWidth(code);
}

// A line with button codes: the text before each code, then its glyph.
void DrawRuns(const AllocatedString& s, const char16_t* text, float x, float y) {
  char16_t run[4096];
  int n = 0;
  float pen = x;
  for (const char16_t* p = text;; ++p) {
    if (*p == 0 || IsButtonCode(*p)) {
      run[n] = 0;
      if (n > 0) {
        SetFontParameters(s, s.font);
        FONT_drawtextw(s.font, static_cast<float>(static_cast<int>(pen)), static_cast<float>(static_cast<int>(y)), run);
        pen += PixelWidth(s, run);
      }
      n = 0;
      if (*p == 0) break;
      pen += DrawGraphic(s, *p, pen, y);
      continue;
    }
    if (n < 4095) run[n++] = *p;
  }
}

void DrawLines(const AllocatedString& s, float x, float y) {
  x += 0.5f;
  y += 0.5f;
  if (s.row != nullptr) {
    x += s.row->textX;
    y += s.row->textY;
  }
  SetFontParameters(s, s.font);
  for (const ZFTextLine* line = s.lines; line != nullptr; line = line->next) {
    if (!line->visible || line->text == nullptr) continue;
    const float lx = x + line->x, ly = y + line->y;
    if (s.buttonGlyphs) {
      DrawRuns(s, line->text, lx, ly);
    } else {
      FONT_drawtextw(s.font, static_cast<float>(static_cast<int>(lx)), static_cast<float>(static_cast<int>(ly)), line->text);
    }
  }
}

}  // namespace

void drawStringZF(void* string, int maskOperation, int) {
  const auto* s = static_cast<const AllocatedString*>(string);
  if (s == nullptr || s->font == nullptr || maskOperation != 0) return;
  float ox = 0.0f, oy = 0.0f;
  if (gSettings.wide) {
    int w = 0, h = 0;
    VizoGetAnimationSize(&w, &h);
    ox = (kDesignWidth - static_cast<float>(w)) / 2.0f;
    oy = (kDesignHeight - static_cast<float>(h)) / 2.0f;
  }
  float tx = 0.0f, ty = 0.0f;
  VizoAuxVornGLHALX_TransformPoint(s->left, s->top, &tx, &ty);
  ox += gSettings.xOffset;
  oy += gSettings.yOffset;
  const float x = gSettings.wide ? (tx + ox) * kWideFactor : tx + ox - kHiddenColumns;
  DrawLines(*s, x, ty + oy);
}
