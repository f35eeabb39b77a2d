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

void DrawLine(const AllocatedString& s, const ZFTextLine& line, float lx, float ly) {
  if (s.buttonGlyphs) {
    DrawRuns(s, line.text, lx, ly);
  } else {
    FONT_drawtextw(s.font, static_cast<float>(static_cast<int>(lx)), static_cast<float>(static_cast<int>(ly)), line.text);
  }
}

// Auto-scroll runs a string with hidden lines upwards as a loop: the offset
// grows by the speed times the frame time and wraps past the text and its end
// pause; once the text has run past its overflow, its first lines follow it
// again from below. A line shows while it lies within the margin of the field.
void DrawScrolled(AllocatedString& s, float x, float y) {
  const float spacing = LineSpacing(s);
  const float total = static_cast<float>(s.lineCount) * spacing;
  const float overflow = static_cast<float>(s.lineCount - s.visibleCount) * spacing;
  const float pause = static_cast<float>(gSettings.scrollEndPause) * spacing;
  const float margin = static_cast<float>(gSettings.scrollMargin) * spacing;
  s.autoScrollOffset += gSettings.scrollSpeed * VizoAuxVornGLHALX_TimerGetTime();
  if (s.autoScrollOffset > total + pause) s.autoScrollOffset = 0.0f;
  const float offset = s.autoScrollOffset;
  // Lines with an index below this are drawn again under the text.
  float again = -1.0f;
  if (offset > overflow && total > overflow)
    again = static_cast<float>(s.lineCount) -
            (static_cast<float>(s.visibleCount) * (total - offset) / (total - overflow) +
             static_cast<float>(gSettings.scrollMargin));
  const float height = static_cast<float>(s.height);
  auto shows = [&](float top) { return top >= -margin && top + spacing <= height + margin; };
  int index = 0;
  for (const ZFTextLine* line = s.lines; line != nullptr; line = line->next, ++index) {
    if (line->text == nullptr) continue;
    const float top = line->y - offset;
    if (shows(top)) DrawLine(s, *line, x + line->x, y + top);
    const float below = top + pause + total;
    if (static_cast<float>(index) < again && shows(below)) DrawLine(s, *line, x + line->x, y + below);
  }
}

void DrawLines(AllocatedString& s, float x, float y) {
  x += 0.5f;
  y += 0.5f;
  if (s.row != nullptr) {
    x += s.row->textX;
    y += s.row->textY;
  }
  SetFontParameters(s, s.font);
  if (s.hiddenLines) {
    DrawScrolled(s, x, y);
    return;
  }
  for (const ZFTextLine* line = s.lines; line != nullptr; line = line->next)
    if (line->visible && line->text != nullptr) DrawLine(s, *line, x + line->x, y + line->y);
}

}  // namespace

void drawStringZF(void* string, int maskOperation, int) {
  auto* s = static_cast<AllocatedString*>(string);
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
