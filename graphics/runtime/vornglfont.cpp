/*
 * Draws text as textured quads through GX. Creating a font builds a texture object, plus a palette
 * object where the page is indexed, in a FontState hung on the font; the draw calls find it there
 * and draw nothing when it is absent or has no page. One text draw runs startdraw, then drawarray
 * or draw, then enddraw: startdraw saves the render state in the shared sSaveState, sets up the
 * pipeline and loads the texture, and enddraw puts that state back. The pairs must not nest, since
 * a second startdraw would overwrite the saved words.
 */
#include "graphics/runtime/vornglfont.h"

#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/profiler.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/tevstage.h"
#include "sdk/gx/gx.h"

namespace VornGL {

GeoPrimStateExtension VornGLFont::sSaveState;
// Both driver tables are filled by position, so their entries must keep the order of the fields in
// the structs.
FONTDRIVER VornGLdriver = {VornGLFont::draw, VornGLFont::startdraw, VornGLFont::enddraw, VornGLFont::createfont,
                           VornGLFont::destroyfont};
FONTDRIVEREXT VornGLdriverext = {static_cast<int>(sizeof(FONTDRIVEREXT)), VornGLFont::drawarray, nullptr, nullptr,
                                 nullptr, nullptr, nullptr};

namespace {

// Library regions that never receive time: the driver entries carry only the
// empty marker.
struct LibraryRegion : ProfilerRegion {
  LibraryRegion(const char* name, unsigned colour) : ProfilerRegion(name, colour) { mLibraryRegion = true; }
};
LibraryRegion gStartFontDraw("Start Font Draw", 0x0000AAFFu);
LibraryRegion gDrawChar("Draw Char", 0x00AA00FFu);
LibraryRegion gDrawCharArray("Draw Char Array", 0x00AA00FFu);
LibraryRegion gEndFontDraw("End Font Draw", 0xFFFF50FFu);

// One per font, allocated by createfont and freed by destroyfont. The GX objects hold addresses of
// texels and palette entries inside the font file, so the font must stay in place while it is
// drawn.
struct FontState {
  GXTlutObj tlut;
  GXTexObj texture;
  SHAPE* palette;  // null without a palette
  SHAPE* page;     // null when the page has no format here: nothing is drawn
};

// Returns false with out untouched for a type not listed, so the caller must leave before it uses
// the format.
bool DirectFormat(int type, GXTexFmt& out) {
  switch (type) {
    case 0x10: out = GX_TF_I4; return true;
    case 0x11: out = GX_TF_I8; return true;
    case 0x12: out = GX_TF_IA4; return true;
    case 0x13: out = GX_TF_IA8; return true;
    case 0x14: out = GX_TF_RGB565; return true;
    case 0x15: out = GX_TF_RGB5A3; return true;
    case 0x16: out = GX_TF_RGBA8; return true;
    case 0x1E: out = GX_TF_CMPR; return true;
    default: return false;
  }
}
bool IndexFormat(int type, GXTexFmt& out) {
  if (type == 0x18) out = GX_TF_C4;
  else if (type == 0x19) out = GX_TF_C8;
  else return false;
  return true;
}
bool PaletteFormat(int type, GXTlutFmt& out) {
  if (type == 0x30) out = GX_TL_IA8;
  else if (type == 0x31) out = GX_TL_RGB565;
  else if (type == 0x32) out = GX_TL_RGB5A3;
  else return false;
  return true;
}

// Null after destroyfont or a failed allocation, so callers test the result before using it.
FontState* StateOf(const FONT* font) { return static_cast<FontState*>(font->driverState.get()); }

}  // namespace

// Resets the font's drawing values, then tries to prepare its page. An existing state block is
// reused, and its page pointer stays null through each early return below, so a font whose page
// can't be used is skipped when drawn.
void VornGLFont::createfont(FONT* font) {
  VornGLInternal::InternalProfiler scope(gStartFontDraw);
  SHAPE* page = FONT_page(font);
  // The page's chain was checked to lie in the file past the header.
  const uint8_t* body = reinterpret_cast<const uint8_t*>(font) + sizeof(FONT);
  SHAPE* palette = SHAPE_clutinside(body, font->size.get() - static_cast<uint32_t>(sizeof(FONT)), page);
  font->xScale = 1.0f;
  font->yScale = 1.0f;
  font->z = 0.0f;
  font->uOffset = 0.0f;
  font->vOffset = 0.0f;
  const unsigned w = page->width.get(), h = page->height.get();
  // The inverses turn texel positions into 0 to 1 coordinates; a side of 0 gives 0 instead of a
  // division by zero.
  font->invPageWidth = w ? 1.0f / static_cast<float>(w) : 0.0f;
  font->invPageHeight = h ? 1.0f / static_cast<float>(h) : 0.0f;
  if (font->driverState.get() == nullptr) {
    auto* s = static_cast<FontState*>(VornGLInternal::VornGLMalloc(sizeof(FontState), "FONT::GCHW_FONT_STATES"));
    if (s == nullptr) return;
    *s = FontState{};
    font->driverState = s;
  }
  FontState* s = StateOf(font);
  s->page = nullptr;
  s->palette = nullptr;
  GXTexFmt format;
  GXTlutFmt paletteFormat;
  // The processor reads whole texture tiles, which can be more than the page's
  // rows hold; the page must hold them inside the file.
  auto holdsTexture = [&](GXTexFmt f) {
    const uint8_t* data = static_cast<const uint8_t*>(INLINESHAPE_data(page));
    const uint8_t* end = reinterpret_cast<const uint8_t*>(font) + font->size.get();
    // A side of 0 is sampled as 1.
    const uint64_t need = GXGetTexBufferSize(uint16_t(w ? w : 1), uint16_t(h ? h : 1), f, GX_FALSE, 0);
    // The pointer is tested against both ends first, so the difference can't be negative when it
    // is cast to unsigned.
    if (data >= body && data <= end && need <= static_cast<uint64_t>(end - data)) return true;
    PRINT_string(PRINT_CH_FONT, "VornGLFont: the page's %ux%u texture runs past the font file\n", w, h);
    return false;
  };
  if (palette == nullptr) {
    if (!DirectFormat(SHAPE_gettype(page), format)) {
      PRINT_string(PRINT_CH_FONT, "VornGLFont: page type 0x%02X has no texture format\n", SHAPE_gettype(page));
      return;
    }
    if (!holdsTexture(format)) return;
    GXInitTexObj(&s->texture, INLINESHAPE_data(page), uint16_t(w), uint16_t(h), format, GX_CLAMP, GX_CLAMP, GX_FALSE);
  } else {
    if (!IndexFormat(SHAPE_gettype(page), format) || !PaletteFormat(SHAPE_gettype(palette), paletteFormat)) {
      PRINT_string(PRINT_CH_FONT, "VornGLFont: page type 0x%02X with palette 0x%02X has no texture format\n",
                   SHAPE_gettype(page), SHAPE_gettype(palette));
      return;
    }
    if (!holdsTexture(format)) return;
    GXInitTexObjCI(&s->texture, INLINESHAPE_data(page), uint16_t(w), uint16_t(h), format, GX_CLAMP, GX_CLAMP,
                   GX_FALSE, GX_TLUT0);
    // The palette's width serves as its number of entries.
    GXInitTlutObj(&s->tlut, INLINESHAPE_data(palette), paletteFormat, palette->width.get());
  }
  // Set last: a non-null page tells startdraw and drawarray that the texture object is ready.
  s->palette = palette;
  s->page = page;
}

void VornGLFont::destroyfont(FONT* font) {
  FontState* s = StateOf(font);
  if (s == nullptr) return;
  VornGLInternal::VornGLFree(s, sizeof(FontState));
  // Cleared so that a second destroyfont returns early and a later createfont allocates afresh.
  font->driverState = nullptr;
}

void VornGLFont::startdraw(FONT* font) {
  VornGLInternal::InternalProfiler scope(gStartFontDraw);
  sSaveState.mWord0 = GeoPrimStateExtension::gCurrentCompactState[0];
  sSaveState.mWord1 = GeoPrimStateExtension::gCurrentCompactState[1];
  GeoPrimStateExtension state;
  state.SetPrimitiveType(PRIM_QUADS);
  state.SetCullEnable(false);
  state.SetTransparencyMethod(TRANSPARENCY_BLENDED);
  state.SetAlphaBlendMode(BLEND_ALPHA);
  // Depth mode 0 draws over whatever is there and leaves the depth buffer alone; other modes keep
  // the state object's defaults.
  if (font->depthMode.get() == 0) {
    state.SetZWritesEnable(false);
    state.SetDepthTestMethod(DEPTH_ALWAYS);
  }
  state.Use();
  if (RenderContextBase* c = Device::GetCurrentContextStatic()) c->GetExtension()->BeginScreenSpaceOrthographicView();
  GXSetCurrentMtx(GX_IDENTITY);
  GeoPrimStateExtension::SetCurrentVertex((1u << 9) | (1u << 12) | (1u << 14), GX_DIRECT);
  // drawarray passes format 7 to GXBegin, and its position, colour and coordinate calls must match
  // these types.
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // One stage: texture times vertex colour.
  TevStage::ResetToDefault();
  TevStage::SetHardware();
  TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
  TARExtension::SetNumTexGens(1);
  GXSetNumChans(1);
  // With lighting off and the vertex as material source, the font colour reaches the stage
  // unchanged.
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  FontState* s = StateOf(font);
  // This return comes after the state and view are set, so enddraw has the same work to undo for a
  // font without a usable page.
  if (s == nullptr || s->page == nullptr) return;
  const GXTexFilter filter = font->filtering.get() == 0 ? GX_NEAR : GX_LINEAR;
  GXInitTexObjLOD(&s->texture, filter, filter, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  // GX_TLUT0 is the slot createfont gave the indexed texture object.
  if (s->palette != nullptr) GXLoadTlut(&s->tlut, GX_TLUT0);
  GXLoadTexObj(&s->texture, GX_TEXMAP0);
}

void VornGLFont::drawarray(FONT* font, const FONTCHARBUF* glyphs, int count) {
  VornGLInternal::InternalProfiler scope(gDrawCharArray);
  FontState* s = StateOf(font);
  if (s == nullptr || s->page == nullptr || count <= 0) return;
  const float sx = font->xScale.get(), sy = font->yScale.get(), z = font->z.get();
  const float du = font->uOffset.get(), dv = font->vOffset.get();
  const float iw = font->invPageWidth.get(), ih = font->invPageHeight.get();
  const uint32_t c = font->colour.get();
  // GX waits for exactly the announced number of vertices, so the loop must send four for each
  // glyph and skip none.
  GXBegin(GX_QUADS, GX_VTXFMT7, static_cast<uint16_t>(count * 4));
  for (int i = 0; i < count; ++i) {
    const FONTCHAR* g = glyphs[i].glyph;
    // With x 10, xOffset 2, width 7 and scale 1, x0 is 11.5 and x1 is 19.5. With u 16, no offset
    // and a page 128 wide, s runs from 15.5/128 to 23.5/128, so 8 pixels cover 8 texels.
    const float x0 = (glyphs[i].x - 0.5f) + static_cast<float>(g->xOffset) * sx;
    const float y0 = (glyphs[i].y - 0.5f) + static_cast<float>(g->yOffset) * sy;
    const float x1 = x0 + static_cast<float>(g->width + 1) * sx;
    const float y1 = y0 + static_cast<float>(g->height + 1) * sy;
    const float u = static_cast<float>(g->u.get()), v = static_cast<float>(g->v.get());
    const float s0 = (u + du - 0.5f) * iw, t0 = (v + dv - 0.5f) * ih;
    const float s1 = (u + du + static_cast<float>(g->width) + 1.0f - 0.5f) * iw;
    const float t1 = (v + dv + static_cast<float>(g->height) + 1.0f - 0.5f) * ih;
    // The corners go round the edge of the quad; a crossed order would twist it.
    const float corners[4][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
    for (const auto& k : corners) {
      GXPosition3f32(k[0], k[1], z);
      GXColor1u32(c);
      GXTexCoord2f32(k[2], k[3]);
    }
  }
  GXEnd();
}

void VornGLFont::draw(FONT* font, const FONTCHAR* glyph, float x, float y) {
  VornGLInternal::InternalProfiler scope(gDrawChar);
  // A batch of one, so single glyphs share the guards and the geometry of drawarray.
  const FONTCHARBUF one = {glyph, x, y};
  drawarray(font, &one, 1);
}

void VornGLFont::enddraw(FONT*) {
  VornGLInternal::InternalProfiler scope(gEndFontDraw);
  if (RenderContextBase* c = Device::GetCurrentContextStatic()) c->GetExtension()->EndScreenSpaceOrthographicView();
  // Cleared before Use, so the saved state is applied while the current one is marked as
  // uninitialised.
  GeoPrimStateExtension::gStateInitialized = false;
  sSaveState.Use();
}

}  // namespace VornGL
