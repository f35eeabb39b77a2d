// Geometry built per frame: vertices written one by one into the current
// frame's volatile buffer as a display list in the console's encoding, drawn
// at End with the drawer's render state, texture, matrix and colour channels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/system/halxmath.h"
#include "graphics/runtime/colour.h"
#include "graphics/runtime/state.h"

namespace VornGL {

class TAR;

// Vertex type flags; at most one choice per group (the first listed wins).
enum VertexTypeFlags : int {
  VT_POSITION_F32 = 0x2000, VT_POSITION_S16 = 0x1000, VT_POSITION_S8 = 0x0800,
  VT_NORMAL_F32 = 0x0400, VT_NORMAL_S16 = 0x0200, VT_NORMAL_S8 = 0x0100,
  VT_COLOUR_RGBA8 = 0x0080, VT_COLOUR_RGBA6 = 0x0040, VT_COLOUR_RGBA4 = 0x0020, VT_COLOUR_RGB8 = 0x0010,
  VT_COLOUR_RGB565 = 0x0008,
  VT_UV_F32 = 0x0004, VT_UV_U16 = 0x0002, VT_UV_U8 = 0x0001,
  VT_SCREEN = 0x4000,
};

class DrawImmediate {
 public:
  DrawImmediate();
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  void SetState(const GeoPrimState* state);
  GeoPrimState* GetState();
  void SetTexture(TAR* texture) { mpTexture = texture; }
  void SetVertexType(int type) { mVertexType = type; }
  void SetLocalMatrix(const MATRIX4* matrix);

  void Begin(PrimitiveType type);
  void End();

  // Attributes are added last to first; the position closes the vertex.
  void AddUV(float u, float v);
  void AddColour(unsigned colour);
  void AddCoord(const COORD3& position);
  void AddCoord(const COORD4& position);
  // Strips drawn as one primitive: the last vertex and the next one added are
  // repeated, so the triangles between two strips have no area; after an odd
  // count the last is repeated twice, so the next strip keeps its winding.
  void JoinStrip();

  int GetVertexCount() const { return mVertexCount; }
  int GetStride() const { return mStride; }
  const uint8_t* GetListStart() const { return mpListStart; }
  // True when the volatile buffer refused the primitive; End draws nothing.
  bool Overflowed() const { return mOverflow; }

 protected:
  void CloseVertex();
  void RepeatLastVertex();
  bool Room(int n) const;
  void PutFloat(float f);

  GeoPrimStateExtension mState;
  bool mStateFlag;
  TAR* mpTexture;
  MATRIX4 mLocalMatrix;
  bool mLocalMatrixFlag;
  int mVertexType;
  int mVertexCount;
  uint8_t* mpListStart;
  uint8_t* mpCursor;
  uint8_t* mpVertexEnd;
  int mStride;
  float mUScale, mVScale;
  bool mOverflow;
  bool mRepeatNext;
};

}  // namespace VornGL
