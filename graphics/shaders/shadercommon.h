// What the render methods share: the fields by name, the common take-over
// and per-primitive steps, and the texture-stage shorthand. Each method's own
// file holds its field tables, its default program, its stages and its record.
#pragma once

#include <cstdint>

#include "graphics/runtime/pcode.h"
#include "graphics/runtime/rendermethod.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/tevstage.h"
#include "sdk/gx/gx.h"

namespace VornGLShaders {

// Field indexes of one method, -1 for the fields it does not have.
struct Fields {
  int Parameters = -1, MVMatrix = -1, MMatrix = -1, ViewMatrix = -1, Coordinates = -1, Normals = -1, Colours = -1,
      UVs = -1, UVs1 = -1, Texture = -1, Texture1 = -1, Texture2 = -1, Texture3 = -1, SpecularMap = -1,
      textureMatrixPalette = -1, TextureMatrix1 = -1, TextureMatrix2 = -1, LightBlock = -1, AlphaScaleValue = -1,
      Cull = -1, ShadowView = -1, ShadowColour = -1, PalletMatrixPtr = -1, Weights = -1, ScaleMatrix = -1,
      State = -1, ColourModulator = -1, ColourTranslate = -1, MatDiffuseColour = -1, GeomName_TextureMatrix = -1;
  void Resolve(const char* const* names);
};

enum Skin : int { SKIN_NONE = 0, SKIN_POS = 1, SKIN_POS_NORMAL_SPHERE = 2 };

struct Bind {
  int Fields::*field;
  int map;
  int flag;
};

// The description of a game method; the record's functions take it from here.
struct GameMethod {
  bool floatPositions;  // else the program sets a 16-bit format
  unsigned mask;
  int indexesPerVertex;
  Skin skin;
  bool lit;  // render-method flag 0, no colour channel until the light block
  bool overBright;
  bool listOnly;
  bool repeat;  // wrap forced to repeat before the Render binds
  bool normalMatrix;
  bool opacity;  // AlphaScaleValue and a texture: the State follows the opacity
  Bind binds[3];
  int bindCount;
  void (*stages)(VornGL::GeoPrim* prim, const Fields& f);
  void (*perRender)(VornGL::GeoPrim* prim, const Fields& f);
  Fields fields;
};

void GameModelRender(GameMethod& m, VornGL::GeoPrim* prim);
void GameRender(GameMethod& m, VornGL::GeoPrim* prim);
void Nothing(VornGL::GeoPrim* prim);

// Field access (byte order by where the data lies).
void* Data(VornGL::GeoPrim* prim, int field);
bool ReadMatrix(VornGL::GeoPrim* prim, int field, MATRIX4& out);
uint32_t ReadWord(VornGL::GeoPrim* prim, int field, uint32_t fallback);
VornGL::GeoPrimStateExtension* State(VornGL::GeoPrim* prim, const Fields& f);
VornGL::TAR* Texture(VornGL::GeoPrim* prim, int field);    // a TAR held in the field
VornGL::TAR* TexturePtr(VornGL::GeoPrim* prim, int field);  // a field holding a TAR's address
// Registers a field's data as a vertex array of the bytes its count and
// element size give; data that no longer lies in what the field was checked
// against registers empty.
void SetFieldArray(VornGL::GeoPrim* prim, int field, GXAttr attr, uint8_t stride);

// The transpose of a row-vector matrix as the processor's 3x4.
void ToGX(const MATRIX4& m, float out[3][4]);
void LoadPositionMatrix(const MATRIX4& m);
void LoadNormalMatrix(const MATRIX4& m);

// Texture stages.
VornGL::TevStage& Stage(int i);
void NoTexture(int stage, uint32_t map = GX_TEX_DISABLE, uint32_t coordinate = GX_TEXCOORD_NULL);
void PassAlpha(int stage);  // alpha = the previous alpha
void SetKColour(int id, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void SetK3Alpha(uint8_t a);

// Texture-coordinate generators.
void GenPlain(int coordinate, int source);  // 2x4 from vertex coordinate `source` through the identity
void GenProjected(int coordinate);          // 3x4 from the position through texture matrix 0
void ShadowProjection(VornGL::GeoPrim* prim, const Fields& f);
// The shadow stages: R0 = K0 alpha x T(map, coord) at `stage`, then at
// `stage + 1` colour = lerp(P, K0, R0) and alpha = P alpha x A.
void ShadowStages(int stage, int map, int coordinate);
// Lit methods: the light block, with the view matrix, supplies the rasterised colour.
void UseLights(VornGL::GeoPrim* prim, const Fields& f);
// Stage sets shared by families of methods.
// Generators plain 0 and 1; stage 1 R0 = V x T1, stage 2 (map 2, coordinate 1)
// colour = lerp(P, R0, T2): a mask blends a second, vertex-coloured texture over the first.
void MaskBlendStages();
void PlainTextureStages();   // T0 x V, alpha T0 x A
void ShadowCasterStages();   // white, alpha A
// Lit: the light block, the ramp on map 1 through the view-space normal.
void ToonStages(VornGL::GeoPrim* prim, const Fields& f, bool sphereMatrix);
// Shadow receivers: the projected shadow map on map 1 (colour scale 2 when asked).
void ReceiverShadowStages(VornGL::GeoPrim* prim, const Fields& f, bool scale2);
// Binds a TAR to map and palette slot `map`, optionally forcing a wrap first.
void BindTexture(VornGL::TAR* tar, int map, int wrap);

}  // namespace VornGLShaders

// Globals of the render layer that the shadowed and water methods read. The
// graphics library holds them so it does not depend on the render layer; the
// render layer's shadow and world light managers write them.
extern float gShadowTransformMatrix[3][4];
extern float gWorldLightWaterCutoff;
extern float gWorldLightWaterScaler;

// The record of one render method NAME drawn by RENDER, GEOM and MODEL: the
// statics of GeoPrim_NAME, the unit's p-code data (SCRATCH constant upload
// slots, the default program in the trailing arguments) and NAME_RenderMethod
// over the field tables NAME_FieldNames and NAME_FieldSizes.
#define BRISKO_METHOD_RECORD(NAME, SCRATCH, RENDER, GEOM, MODEL, ...)                                       \
  struct GeoPrim_##NAME {                                                                                    \
    static void* gVolatileData[1];                                                                           \
    static uint32_t gLastVolatileSource[1];                                                                  \
    static const int gNumVolatiles = 0;                                                                      \
    static void* gNoUploadsConstantSize[SCRATCH];                                                            \
    static void* gNoUploadsVariableSize[1];                                                                  \
    static const uint8_t gDefaultPCode[];                                                                    \
  };                                                                                                         \
  void* GeoPrim_##NAME::gVolatileData[1];                                                                    \
  uint32_t GeoPrim_##NAME::gLastVolatileSource[1];                                                           \
  void* GeoPrim_##NAME::gNoUploadsConstantSize[SCRATCH];                                                     \
  void* GeoPrim_##NAME::gNoUploadsVariableSize[1];                                                           \
  const uint8_t GeoPrim_##NAME::gDefaultPCode[] = {__VA_ARGS__};                                             \
  namespace {                                                                                                \
  VornGLInternal::PCodeData sPCodeData = {                                                                   \
      nullptr, nullptr, -1, 0, GeoPrim_##NAME::gVolatileData, GeoPrim_##NAME::gLastVolatileSource,           \
      GeoPrim_##NAME::gNumVolatiles, GeoPrim_##NAME::gNoUploadsConstantSize,                                 \
      GeoPrim_##NAME::gNoUploadsVariableSize, GeoPrim_##NAME::gDefaultPCode, nullptr, 0, 0, 0, 0, {}, 0, 1, 0, \
      SCRATCH, 1};                                                                                           \
  }                                                                                                          \
  namespace VornGL { extern RenderMethod NAME##_RenderMethod; }                                              \
  VornGL::RenderMethod VornGL::NAME##_RenderMethod(RENDER, GEOM, MODEL, VornGLShaders::Nothing,              \
                                                   NAME##_FieldNames, NAME##_FieldSizes, #NAME, &sPCodeData);

// Declares one render method over the GameMethod INFO: its render functions,
// its record and the resolution of INFO's fields.
#define BRISKO_RENDER_METHOD(NAME, SCRATCH, INFO, ...)                                                      \
  namespace {                                                                                               \
  void Render##NAME(VornGL::GeoPrim* p) { VornGLShaders::GameRender(INFO, p); }                             \
  void ModelRender##NAME(VornGL::GeoPrim* p) { VornGLShaders::GameModelRender(INFO, p); }                   \
  }                                                                                                         \
  BRISKO_METHOD_RECORD(NAME, SCRATCH, Render##NAME, VornGLShaders::Nothing, ModelRender##NAME, __VA_ARGS__) \
  namespace {                                                                                               \
  struct Resolve##NAME {                                                                                    \
    Resolve##NAME() { INFO.fields.Resolve(NAME##_FieldNames); }                                             \
  } sResolve##NAME;                                                                                         \
  }
