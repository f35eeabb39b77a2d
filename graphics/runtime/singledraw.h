// The two ready-made immediate drawers: textured (position, colour, texture
// coordinate per vertex) and Gouraud (position and colour per vertex).
#pragma once

#include "graphics/runtime/drawimmediate.h"

namespace VornGL {

class DrawTextured : public DrawImmediate {
 public:
  DrawTextured() = default;
  // The argument is not used.
  bool Init(unsigned flags);
  void AddVertex(const COORD3& position, const Colour& colour, const COORD2& uv) {
    AddUV(uv.x, uv.y);
    AddColour(colour.value);
    AddCoord(position);
  }
  void SetModelMatrix(MATRIX4& m) { SetLocalMatrix(&m); }
  void SetModelMatrix(const MATRIX4& m) { SetLocalMatrix(&m); }
  bool IsInitialised() const { return mInitialised; }

 private:
  bool mInitialised = false;
};

class DrawGouraud : public DrawImmediate {
 public:
  DrawGouraud() = default;
  bool Init(unsigned flags);
  void AddVertex(const COORD3& position, const Colour& colour) {
    AddColour(colour.value);
    AddCoord(position);
  }
  void AddVertex(const COORD4& position, const Colour& colour) {
    AddColour(colour.value);
    AddCoord(COORD3(position.x / position.w, position.y / position.w, position.z / position.w));
  }
  void SetModelMatrix(MATRIX4& m) { SetLocalMatrix(&m); }
  void SetModelMatrix(const MATRIX4& m) { SetLocalMatrix(&m); }
  bool IsInitialised() const { return mInitialised; }

 private:
  bool mInitialised = false;
};

}  // namespace VornGL
