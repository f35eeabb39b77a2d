// Primitives drawn in their vertex colours.
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

const char* const Gouraud_FieldNames[] = {"Parameters", "MVMatrix", "Coordinates", "Colours", "State", nullptr};
const int Gouraud_FieldSizes[] = {16, 64, 12, 4, 8};

namespace {

void Stages(GeoPrim*, const Fields&) {
  VornGL::TARExtension::SetNumTexGens(0);
  TevStage& s = Stage(0);
  NoTexture(0, GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  // The first three inputs are zero, so the rasterised colour passes through unchanged, as does
  // the alpha below.
  s.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
  s.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  TevStage::SetNumActiveStages(1);
}

// lit is off, so GameModelRender opens one colour channel fed by the vertex colours, which is what
// the stage reads. Two indexes a vertex cover position and colour.
GameMethod sInfo = {true, 0x1200, 2, SKIN_NONE, false, false, false, false, false, false,
                     {{nullptr, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}}, 0, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(Gouraud, 1, sInfo, 0x00, 0x00)
