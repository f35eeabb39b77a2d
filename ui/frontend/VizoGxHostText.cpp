// The host's dynamic text: a laid-out string keeps its font, text and box, and
// is drawn with the system layer's font functions at the player's matrix and
// colour transform of the platform side. One line block, no scrolling; the font driver draws glyphs
// upright, so a rotated field keeps only its scale.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "foundation/system/fontdraw.h"
#include "foundation/system/printstr.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/VizoGxHost.h"
#include "ui/player/VizoHost.h"

namespace {

struct FontEntry {
  std::string name;
  FONT* font;
};
FontEntry gFonts[VizoGxHost::kMaxFonts];
int gFontCount = 0;

struct String {
  FONT* font;
  std::string text;
  float left, top, right, bottom;
  int alignment;
  uint32_t colour;  // ARGB
  float scale;      // font texels to field units
  float width, height;
};

FONT* FontFor(const char* name) {
  for (int i = 0; i < gFontCount; ++i)
    if (name != nullptr && gFonts[i].name == name) return gFonts[i].font;
  return gFontCount > 0 ? gFonts[0].font : nullptr;
}

void* AllocateString(VizoAllocateStringParameters* p) {
  if (p == nullptr || p->text == nullptr) return nullptr;
  FONT* font = FontFor(p->fontName);
  if (font == nullptr) {
    PRINT_string(PRINT_CH_FONT, "VizoGxHost: no font for \"%s\"; the text is not drawn\n",
                 p->fontName != nullptr ? p->fontName : "");
    return nullptr;
  }
  auto* s = new (std::nothrow) String{};
  if (s == nullptr) return nullptr;
  s->font = font;
  s->text = p->text;
  s->left = p->left;
  s->top = p->top;
  s->right = p->right;
  s->bottom = p->bottom;
  s->alignment = p->alignment;
  s->colour = p->textColour;
  const float natural = static_cast<float>(font->lineHeight1 + font->lineHeight2);
  s->scale = (natural > 0.0f && p->fontSize > 0.0f) ? p->fontSize / natural : 1.0f;
  // Measured at the font's own size: the scales are the caller's fields.
  const float xs = font->xScale.get(), ys = font->yScale.get();
  font->xScale = 1.0f;
  font->yScale = 1.0f;
  float l = 0, t = 0, w = 0, h = 0;
  FONT_getrecta(font, s->text.c_str(), &l, &t, &w, &h);
  font->xScale = xs;
  font->yScale = ys;
  s->width = w * s->scale;
  s->height = h * s->scale;
  auto* out = p;
  out->textWidth = s->width;
  out->textHeight = s->height;
  out->thirdMetric = 0;
  out->maxScroll = 1;
  // Auto-size moves the box edges around the text, keeping the named edge.
  switch (p->autoSize) {
    case 0: out->right = p->left + s->width; break;
    case 1: out->left = p->right - s->width; break;
    case 2: {
      const float centre = (p->left + p->right) / 2;
      out->left = centre - s->width / 2;
      out->right = centre + s->width / 2;
      break;
    }
    default: break;
  }
  if (p->autoSize >= 0 && p->autoSize <= 2) {
    out->bottom = p->top + s->height;
    s->left = out->left;
    s->right = out->right;
    s->bottom = out->bottom;
  }
  return s;
}

void FreeString(void* string, int) { delete static_cast<String*>(string); }

void DrawString(void* string, int operation, int) {
  auto* s = static_cast<String*>(string);
  if (s == nullptr) return;
  if (operation != 0) {
    VizoAuxVornGLHALX_MaskOperation(VizoAuxMaskKind::kString, s, nullptr, operation);
    return;
  }
  float x = s->left;
  if (s->alignment == 1) x = s->right - s->width;
  else if (s->alignment == 2) x = s->left + (s->right - s->left - s->width) / 2;
  const auto& m = VizoAuxVornGLHALX_GetCustomControlMatrix()->m;
  float px = 0, py = 0;
  VizoAuxVornGLHALX_TransformPoint(x, s->top, &px, &py);
  FONT* f = s->font;
  // The font header is the caller's: its drawing fields are put back.
  const float xs = f->xScale.get(), ys = f->yScale.get(), z = f->z.get();
  const uint32_t colour = f->colour.get(), depth = f->depthMode.get();
  f->xScale = s->scale * std::hypot(m[0][0], m[0][1]);
  f->yScale = s->scale * std::hypot(m[1][0], m[1][1]);
  f->z = VizoGxHost::kTextZ;
  f->depthMode = 1u;
  f->colour = VizoAuxVornGLHALX_TransformColour(s->colour);
  FONT_drawtexta(f, px, py, s->text.c_str());
  f->xScale = xs;
  f->yScale = ys;
  f->z = z;
  f->colour = colour;
  f->depthMode = depth;
}

}  // namespace

void VizoGxHost::InstallText() {
  gVizoFuncs.pAllocateString = AllocateString;
  gVizoFuncs.pFreeString = FreeString;
  gVizoFuncs.pDrawString = DrawString;
}

void VizoGxHost::ResetText() {
  for (int i = 0; i < gFontCount; ++i) gFonts[i] = FontEntry{};
  gFontCount = 0;
}

void VizoGxHost::AddFont(const char* name, FONT* font) {
  if (font == nullptr || gFontCount >= kMaxFonts) return;
  gFonts[gFontCount++] = FontEntry{name != nullptr ? name : "", font};
}
