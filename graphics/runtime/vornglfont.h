// The font driver the graphics library plugs into the system layer's font
// layer: every font's texture page is prepared for the graphics processor
// when the font is created, and every text draw becomes one batch of
// screen-space quads textured from the page and tinted with the font colour.
// Start-up installs it with FONT_installdriver(&VornGL::VornGLdriver) and
// FONT_installdriverextensions(&VornGL::VornGLdriverext).
#pragma once

#include "foundation/system/fontdraw.h"
#include "graphics/runtime/state.h"

namespace VornGL {

struct VornGLFont {
  static void createfont(FONT* font);
  static void destroyfont(FONT* font);
  static void startdraw(FONT* font);
  static void enddraw(FONT* font);
  static void draw(FONT* font, const FONTCHAR* glyph, float x, float y);
  static void drawarray(FONT* font, const FONTCHARBUF* glyphs, int count);

  // The render state current when text drawing started.
  static GeoPrimStateExtension sSaveState;
};

extern FONTDRIVER VornGLdriver;
extern FONTDRIVEREXT VornGLdriverext;

}  // namespace VornGL
