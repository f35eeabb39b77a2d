// The two UI methods' shared take-over: 16-bit positions with 15 fraction
// bits, ScaleMatrix x MVMatrix, the colour transform in R0 (multiply) and R2
// (add), register-sourced colour channels, and the State of the primitive at
// which the method took over for the whole run.
#pragma once

#include "graphics/shaders/shadercommon.h"

namespace VornGLShaders {

// What the UI methods read: field indexes by name.
struct VizoFields {
  int Parameters, MVMatrix, ScaleMatrix, State, Coordinates, ColourModulator, ColourTranslate, MatDiffuseColour,
      Texture, GeomName_TextureMatrix;
};

void VizoModelRender(VornGL::GeoPrim* prim, const VizoFields& f, bool stage0);
void VizoDraw(VornGL::GeoPrim* prim, const VizoFields& f);
// R1 = the primitive's diffuse colour.
void VizoDiffuse(VornGL::GeoPrim* prim, const VizoFields& f);
// 0 to 1 times 255, truncated; anything outside (NaN too) held to 0 or 255.
uint8_t VizoChannel(float v);

}  // namespace VornGLShaders
