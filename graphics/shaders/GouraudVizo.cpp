// The UI movies' flat-coloured shapes, with the movie's colour transform.
#include "graphics/shaders/vizocommon.h"

using VornGL::GeoPrim;
using namespace VornGLShaders;

const char* const GouraudVizo_FieldNames[] = {"Parameters",      "MVMatrix",        "ScaleMatrix",      "State",
                                              "Coordinates",     "ColourModulator", "ColourTranslate", "MatDiffuseColour",
                                              nullptr};
const int GouraudVizo_FieldSizes[] = {16, 64, 64, 8, 6, 16, 16, 4};

namespace {
const VizoFields kFields = {0, 1, 2, 3, 4, 5, 6, 7, -1, -1};
void RenderGouraudVizo(GeoPrim* prim) {
  VornGL::RenderMethod::SetArray(GX_VA_POS, Data(prim, kFields.Coordinates), 6);
  VizoDiffuse(prim, kFields);
  VizoDraw(prim, kFields);
}
void ModelRenderGouraudVizo(GeoPrim* prim) { VizoModelRender(prim, kFields, true); }
}  // namespace

struct GeoPrim_GouraudVizo {
  static void* gVolatileData[1];
  static uint32_t gLastVolatileSource[1];
  static const int gNumVolatiles = 0;
  static void* gNoUploadsConstantSize[1];
  static void* gNoUploadsVariableSize[1];
  static const uint8_t gDefaultPCode[];
};
void* GeoPrim_GouraudVizo::gVolatileData[1];
uint32_t GeoPrim_GouraudVizo::gLastVolatileSource[1];
void* GeoPrim_GouraudVizo::gNoUploadsConstantSize[1];
void* GeoPrim_GouraudVizo::gNoUploadsVariableSize[1];
const uint8_t GeoPrim_GouraudVizo::gDefaultPCode[] = {0x00, 0x00};

namespace {
VornGLInternal::PCodeData sPCodeData = {nullptr, nullptr, -1, 0, GeoPrim_GouraudVizo::gVolatileData,
                                        GeoPrim_GouraudVizo::gLastVolatileSource, GeoPrim_GouraudVizo::gNumVolatiles,
                                        GeoPrim_GouraudVizo::gNoUploadsConstantSize,
                                        GeoPrim_GouraudVizo::gNoUploadsVariableSize, GeoPrim_GouraudVizo::gDefaultPCode,
                                        nullptr, 0, 0, 0, 0, {}, 0, 1, 0, 1, 1};
}  // namespace

namespace VornGL {
extern RenderMethod GouraudVizo_RenderMethod;
}
VornGL::RenderMethod VornGL::GouraudVizo_RenderMethod(RenderGouraudVizo, Nothing, ModelRenderGouraudVizo, Nothing,
                                              GouraudVizo_FieldNames, GouraudVizo_FieldSizes, "GouraudVizo",
                                              &sPCodeData);
