// Textured surfaces with baked vertex lighting.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Registers a surface drawn with one texture through the shared plain stages, which take nothing
// from the primitive here.
const char* const BriskoTextureBakedLight_FieldNames[] = {"Parameters", "MVMatrix", "Coordinates", "Colours", "UVs", "Texture", "AlphaScaleValue", "State", nullptr};
const int BriskoTextureBakedLight_FieldSizes[] = {16, 64, 12, 4, 8, 92, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  PlainTextureStages();
}

// The null after Stages is the place for a second callback; this method needs none, as its
// coordinates use no matrix of their own.
GameMethod sInfo = {true, 0x5200, 3, SKIN_NONE, false, true, false, true, false, true,
                     {{&Fields::Texture, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}}, 1, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoTextureBakedLight, 1, sInfo, 0x04, 0x00, 0x00, 0x00)
