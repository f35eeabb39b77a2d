// Vertex loader: turns one vertex of a draw command (direct values and array
// indexes, in the console's byte order) into floats, by the vertex description
// and the attribute formats of the command's vertex format.
#pragma once

#include <cstdint>

#include "sdk/gx/state.h"

namespace sdk::gx {

// Matrix indexes are 0xFF when the vertex does not carry them.
struct RawVertex {
  uint8_t posMtx;
  uint8_t texMtx[8];
  float pos[3];
  float nrm[3], bin[3], tan[3];
  uint8_t color[2][4];
  float tex[8][2];
};

class VertexLoader {
 public:
  // Compiles the decoding of vertex format fmt; returns the vertex size in bytes.
  uint32_t Prepare(const VertexState& vs, uint32_t fmt);
  uint32_t VertexSize() const { return size_; }
  bool HasNormal() const { return hasNormal_; }
  bool HasColor(int i) const { return hasColor_[i]; }
  // data holds VertexSize() bytes.
  void Load(const uint8_t* data, RawVertex* out) const;

 private:
  struct Step {
    uint8_t attr;      // GXAttr
    uint8_t mode;      // GXAttrType
    uint8_t compType;  // GXCompType
    uint8_t count;     // components (colour: 1)
    uint8_t compSize;  // bytes per component (colour: whole value)
    uint8_t nbt3;      // normals with three indexes
    float scale;       // 1 / 2^frac
    uint32_t base, stride;
  };
  Step steps_[GX_VA_MAX_ATTR] = {};
  uint32_t numSteps_ = 0;
  uint32_t size_ = 0;
  bool hasNormal_ = false;
  bool hasColor_[2] = {};
};

}  // namespace sdk::gx
