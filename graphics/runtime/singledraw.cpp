/*
 * Readies the two immediate drawers: each Init starts from the default state, sets what differs,
 * fixes the vertex layout to match that drawer's AddVertex, and gives it an identity local matrix.
 */
#include "graphics/runtime/singledraw.h"

namespace VornGL {

namespace {
const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}  // namespace

bool DrawTextured::Init(unsigned) {
  GeoPrimState* s = GetState();
  *s = GeoPrimState();
  s->SetCullEnable(false);
  // The default state has the alpha test on.
  s->SetAlphaTestEnable(false);
  s->SetAlphaBlendMode(BLEND_OPAQUE);
  SetVertexType(VT_POSITION_F32 | VT_COLOUR_RGBA8 | VT_UV_F32);
  SetLocalMatrix(&kIdentity);
  mInitialised = true;
  return true;
}

bool DrawGouraud::Init(unsigned) {
  GeoPrimState* s = GetState();
  *s = GeoPrimState();
  s->SetCullEnable(false);
  s->SetAlphaTestEnable(false);
  s->SetAlphaBlendMode(BLEND_ALPHA);
  SetVertexType(VT_POSITION_F32 | VT_COLOUR_RGBA8);
  SetLocalMatrix(&kIdentity);
  mInitialised = true;
  return true;
}

}  // namespace VornGL
