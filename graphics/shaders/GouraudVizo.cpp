// The UI movies' flat-coloured shapes, with the movie's colour transform.
#include "graphics/shaders/vizocommon.h"

using VornGL::GeoPrim;
using namespace VornGLShaders;

const char* const GouraudVizo_FieldNames[] = {"Parameters",      "MVMatrix",        "ScaleMatrix",      "State",
                                              "Coordinates",     "ColourModulator", "ColourTranslate", "MatDiffuseColour",
                                              nullptr};
const int GouraudVizo_FieldSizes[] = {16, 64, 64, 8, 6, 16, 16, 4};

namespace {
// These indexes are written by hand and must follow the name table above, since this record runs
// no Resolve. The two -1 entries are the texture and its matrix.
const VizoFields kFields = {0, 1, 2, 3, 4, 5, 6, 7, -1, -1};
void RenderGouraudVizo(GeoPrim* prim) {
  SetFieldArray(prim, kFields.Coordinates, GX_VA_POS, 6);
  VizoDiffuse(prim, kFields);
  VizoDraw(prim, kFields);
}
void ModelRenderGouraudVizo(GeoPrim* prim) { VizoModelRender(prim, kFields, true); }
}  // namespace

// Nothing fills the geometry step because there is no texture matrix to load.
BRISKO_METHOD_RECORD(GouraudVizo, 1, RenderGouraudVizo, Nothing, ModelRenderGouraudVizo, 0x00, 0x00)
