// The packed render state of a primitive and the cache that sends only the
// parts that changed since the last state applied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/runtime/colour.h"
#include "sdk/gx/gx.h"

namespace VornGL {

class DynamicLoader;

// The console's primitive codes; -1 to -4 also mean points.
enum PrimitiveType : int {
  PRIM_QUADS = 0x80, PRIM_TRIANGLES = 0x90, PRIM_TRIANGLE_STRIP = 0x98, PRIM_TRIANGLE_FAN = 0xA0,
  PRIM_LINES = 0xA8, PRIM_LINE_STRIP = 0xB0, PRIM_POINTS = 0xB8,
};
// The graphics interface's compare functions.
enum DepthTestMethod : int { DEPTH_NEVER, DEPTH_LESS, DEPTH_EQUAL, DEPTH_LEQUAL, DEPTH_GREATER, DEPTH_NEQUAL,
                             DEPTH_GEQUAL, DEPTH_ALWAYS };
using AlphaTestMethod = DepthTestMethod;
enum TransparencyMethod : int { TRANSPARENCY_OPAQUE = 0, TRANSPARENCY_BLENDED = 1 };
enum AlphaBlendMode : int {
  BLEND_OPAQUE = 0, BLEND_ALPHA = 1, BLEND_ADDITIVE = 2, BLEND_SRC_TIMES_ALPHA = 3, BLEND_MULTIPLY = 4,
  BLEND_SUBTRACT = 5, BLEND_CUSTOM = 6, BLEND_UNDEFINED = 7,
};
enum Shading : int {};
enum TextureCoordType : int {};

class GeoPrimState {
 public:
  GeoPrimState();
  // States the library allocates live in its memory.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
  static void* operator new(std::size_t, void* place) noexcept { return place; }

  bool SetPrimitiveType(PrimitiveType t);
  bool GetPrimitiveType(PrimitiveType& t) const;
  bool SetDepthTestMethod(DepthTestMethod m);
  bool SetAlphaTestMethod(AlphaTestMethod m);
  bool SetAlphaBlendMode(AlphaBlendMode m);
  bool SetAlphaTestEnable(bool on);
  bool SetCullEnable(bool on);
  bool SetAlphaCompareValue(int value);
  bool SetTransparencyMethod(TransparencyMethod m);
  bool SetShading(Shading);
  bool SetTextureCoordType(TextureCoordType);
  bool SetTextureEnable(bool);
  bool SetChromaColour(Colour);

  // Fields of the two words.
  uint32_t PrimitiveIndex() const { return mWord0 >> 29; }
  uint32_t DepthTest() const { return (mWord0 >> 26) & 7; }
  uint32_t AlphaTest() const { return (mWord0 >> 23) & 7; }
  uint32_t CullSideOverride() const { return (mWord0 >> 21) & 3; }
  uint32_t DepthWriteOverride() const { return (mWord0 >> 19) & 3; }
  bool AlphaTestEnable() const { return (mWord0 >> 18) & 1; }
  bool CullEnable() const { return (mWord0 >> 17) & 1; }
  bool AlphaWrites() const { return (mWord0 >> 16) & 1; }
  uint32_t Transparency() const { return (mWord0 >> 15) & 1; }
  uint32_t BlendMode() const { return (mWord0 >> 12) & 7; }
  uint32_t AlphaReference() const { return mWord1 >> 24; }
  float DepthBias() const;

  void SetField(int shift, int bits, uint32_t value);
  void SetDepthBias(float bias);

  uint32_t mWord0;
  uint32_t mWord1;
};
static_assert(sizeof(GeoPrimState) == 8);

class GeoPrimStateExtension : public GeoPrimState {
 public:
  GeoPrimStateExtension() = default;
  void SetZWritesEnable(bool on);
  bool Use() const;
  void GetBlendMode(GXBlendMode& mode, GXBlendFactor& source, GXBlendFactor& destination, GXLogicOp& op) const;

  static void SetRenderContextStates();
  static void RestoreStates();
  static void SetCurrentVertex(unsigned mask, unsigned type);
  static void GetCurrentVertex(unsigned& mask, unsigned& type);
  // The vertex description sent outside SetCurrentVertex: emptied whole (the
  // current vertex is then none, of no known type), or one attribute set.
  static void ClearVertexDesc();
  static void SetVertexDesc(GXAttr attr, GXAttrType type);
  static void SetAttributeFormat(int format, GXAttr attr, GXCompCnt count, GXCompType type, unsigned char fraction);

  static uint32_t gCurrentCompactState[2];
  static bool gStateInitialized;
  static bool gCullClockwise;
  static bool gZWritesEnable;
  static bool gColourWritesEnable;
  static unsigned gVertexFormat;
  static unsigned gVertexDataType;
  static bool gVertexFormatKnown;  // false: the next SetCurrentVertex sends
  static bool gVertexDescCleared;  // with the format known: the processor's description is empty
  static bool gCoPlanarZModeEnabled;
};

}  // namespace VornGL

namespace VornGLInternal {

struct Property;

// Registered for "VornGL::GeoPrimState". A property string that is missing the
// values a property needs gives null.
void* RuntimeAllocGeoPrimStateConstructor(const char* properties, VornGL::DynamicLoader* loader, int& size,
                                          bool& needsDestroy, const char* symbolName);
void RuntimeAllocGeoPrimStateDestructor(void* state, int size);
// Identifiers 48 to 59; false when the property lacks its value.
bool HandleDefaultStateProp(VornGL::GeoPrimState& state, const Property& property);

}  // namespace VornGLInternal
