/*
 * Paints the on-screen keyboard from untextured, vertex-coloured quads. Manager::draw sets up the
 * GX state it needs and does not restore it, then paints panel, text field, typed text and keys in
 * that order. Depth testing is off, so later quads cover earlier ones. Letters are quads too, one
 * for each set font pixel.
 */
#include "sdk/gx/gx.h"
#include "sdk/mtx/mtx.h"
#include "sdk/swkbd/swkbd.h"

namespace textinput {
namespace extend {
namespace memo {

namespace {

// Packed as RGBA with alpha in the low byte: the panel's 0xE0 lets the picture behind show
// through, the rest are opaque.
constexpr uint32_t kPanel = 0x202840E0u, kKey = 0x5060A0FFu, kHover = 0xE0C040FFu, kField = 0xF0F0F0FFu,
                   kInk = 0x101010FFu, kKeyInk = 0xFFFFFFFFu;

// Each vertex sends position, then colour, matching the two direct attributes draw declares.
void Quad(float x0, float y0, float x1, float y1, uint32_t rgba) {
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3f32(x0, y0, 0);
  GXColor1u32(rgba);
  GXPosition3f32(x1, y0, 0);
  GXColor1u32(rgba);
  GXPosition3f32(x1, y1, 0);
  GXColor1u32(rgba);
  GXPosition3f32(x0, y1, 0);
  GXColor1u32(rgba);
  GXEnd();
}

// A character's glyph with its top left corner at (x, y), each pixel `scale`
// units square.
void Glyph(const swkbd::FontResource* font, char16_t c, float x, float y, float scale, uint32_t rgba) {
  for (int py = 0; font != nullptr && py < font->Height(); ++py)
    for (int px = 0; px < font->Width(); ++px)
      if (font->Pixel(c, px, py))
        Quad(x + float(px) * scale, y - float(py) * scale, x + float(px + 1) * scale, y - float(py + 1) * scale, rgba);
}

}  // namespace

void Manager::draw() const {
  if (mState == kClosed || mLayout == nullptr) return;
  // Screen space of the keyboard: its centre at the origin, y up.
  Mtx44 projection;
  C_MTXOrtho(projection, swkbd::kHeight / 2, -swkbd::kHeight / 2, -swkbd::kWidth / 2, swkbd::kWidth / 2, 0, 10);
  GXSetProjection(projection, GX_ORTHOGRAPHIC);
  Mtx identity;
  C_MTXIdentity(identity);
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetNumChans(1);
  // With lighting off and the material taken from the vertex, Quad's colour reaches the single TEV
  // stage unchanged.
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);

  // Sliding in from below while it opens and out while it closes.
  const float slide =
      mState == kOpening || mState == kClosing ? -swkbd::kHeight * float(mFrames) / float(kTransitionFrames) : 0.0f;
  // slide is added to every y below, so the keyboard moves as one piece: 0 when mFrames is 0, a
  // full kHeight down at kTransitionFrames.
  Quad(-swkbd::kWidth / 2, 200 + slide, swkbd::kWidth / 2, -200 + slide, kPanel);
  const swkbd::FontResource* font = mAccessor != nullptr ? mAccessor->GetFont() : nullptr;
  // Doubled because glyphs are drawn at scale 2: a font 8 wide advances 18 units per character,
  // gap included.
  const float fw = font != nullptr ? float(font->Width()) * 2 : 16;
  Quad(-280, 180 + slide, 280, 130 + slide, kField);
  for (int i = 0; i < mLength; ++i) Glyph(font, mText[i], -270 + float(i) * (fw + 2), 170 + slide, 2, kInk);
  // 0 stands for no key, so nothing lights up while the keyboard slides.
  const char16_t hover = mState == kOpen ? keyAt(mX, mY) : 0;
  for (int r = 0; r < mLayout->rows; ++r) {
    for (int k = 0; k < mLayout->keys[r]; ++k) {
      float cx, cy, hw, hh;
      keyBox(r, k, &cx, &cy, &hw, &hh);
      const char16_t c = mLayout->code[r][k];
      // Compared by character, so keys sharing a code light up together.
      Quad(cx - hw, cy + hh + slide, cx + hw, cy - hh + slide, c == hover && hover != 0 ? kHover : kKey);
      // At scale 2, half a glyph is the font's own width and height, which centres it on the key.
      if (font != nullptr) Glyph(font, c, cx - float(font->Width()), cy + float(font->Height()) + slide, 2, kKeyInk);
    }
  }
}

}  // namespace memo
}  // namespace extend
}  // namespace textinput
