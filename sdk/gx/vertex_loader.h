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

struct LoaderReaders;

class VertexLoader {
 public:
  // Compiles the decoding of vertex format fmt; returns the vertex size in bytes.
  uint32_t Prepare(const VertexState& vs, uint32_t fmt);
  uint32_t VertexSize() const { return size_; }
  bool HasNormal() const { return hasNormal_; }
  bool HasColor(int i) const { return hasColor_[i]; }
  bool HasPosMtx() const { return hasPosMtx_; }
  // What a vertex holds for the attributes its format lacks. Load writes only
  // the attributes the format carries, so one vertex set up with these once
  // serves a whole draw.
  static void SetDefaults(RawVertex* v);
  // data holds VertexSize() bytes; out was set up by SetDefaults.
  void Load(const uint8_t* data, RawVertex* out) const {
    for (uint32_t i = 0; i < numSteps_; ++i) {
      const Step& s = steps_[i];
      s.read(s, data + s.offset, out);
    }
  }

 private:
  friend struct LoaderReaders;
  struct Step;
  // Reads one attribute; p points at its direct value or at its index.
  using ReadFn = void (*)(const Step& s, const uint8_t* p, RawVertex* v);
  struct Step {
    ReadFn read;
    uint32_t offset;   // of the attribute's bytes in the vertex
    uint8_t attr;      // GXAttr
    uint8_t indexSize; // 0: direct
    uint8_t groups;    // normals: 1 or 3 vectors
    uint8_t nbt3;      // normals with three indexes
    float scale;       // 1 / 2^frac
    uint32_t bytes;    // of the value
    uint32_t base, stride, size;  // the array: bank address, bytes apart, bytes that may be read
  };
  Step steps_[GX_VA_MAX_ATTR] = {};
  uint32_t numSteps_ = 0;
  uint32_t size_ = 0;
  bool hasNormal_ = false;
  bool hasColor_[2] = {};
  bool hasPosMtx_ = false;
};

}  // namespace sdk::gx
