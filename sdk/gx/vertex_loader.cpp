#include "sdk/gx/vertex_loader.h"

#include <cstring>

#include "sdk/gx/memory.h"

namespace sdk::gx {
namespace {

uint32_t ComponentSize(uint32_t type) {
  switch (type) {
    case GX_U8: case GX_S8: return 1;
    case GX_U16: case GX_S16: return 2;
    default: return 4;
  }
}

uint32_t ColorSize(uint32_t type) {
  switch (type) {
    case GX_RGB565: case GX_RGBA4: return 2;
    case GX_RGB8: case GX_RGBA6: return 3;
    default: return 4;
  }
}

float ReadComponent(const uint8_t* p, uint32_t type, float scale) {
  switch (type) {
    case GX_U8: return float(p[0]) * scale;
    case GX_S8: return float(int8_t(p[0])) * scale;
    case GX_U16: return float(LoadBE16(p)) * scale;
    case GX_S16: return float(int16_t(LoadBE16(p))) * scale;
    default: return LoadBEF32(p);
  }
}

uint8_t Expand4(uint32_t v) { return uint8_t(v << 4 | v); }
uint8_t Expand5(uint32_t v) { return uint8_t(v << 3 | v >> 2); }
uint8_t Expand6(uint32_t v) { return uint8_t(v << 2 | v >> 4); }

void ReadColor(const uint8_t* p, uint32_t type, uint8_t out[4]) {
  switch (type) {
    case GX_RGB565: {
      const uint32_t v = LoadBE16(p);
      out[0] = Expand5(v >> 11); out[1] = Expand6((v >> 5) & 63); out[2] = Expand5(v & 31);
      out[3] = 255;
      break;
    }
    case GX_RGB8: case GX_RGBX8:
      out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255;
      break;
    case GX_RGBA4: {
      const uint32_t v = LoadBE16(p);
      out[0] = Expand4(v >> 12); out[1] = Expand4((v >> 8) & 15); out[2] = Expand4((v >> 4) & 15);
      out[3] = Expand4(v & 15);
      break;
    }
    case GX_RGBA6: {
      const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      out[0] = Expand6(v >> 18); out[1] = Expand6((v >> 12) & 63); out[2] = Expand6((v >> 6) & 63);
      out[3] = Expand6(v & 63);
      break;
    }
    default:
      out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = p[3];
      break;
  }
}

}  // namespace

uint32_t VertexLoader::Prepare(const VertexState& vs, uint32_t fmt) {
  numSteps_ = 0;
  size_ = 0;
  hasNormal_ = false;
  hasColor_[0] = hasColor_[1] = false;
  for (uint32_t attr = GX_VA_PNMTXIDX; attr <= GX_VA_TEX7; ++attr) {
    const uint8_t mode = vs.desc[attr];
    if (mode == GX_NONE) continue;
    Step s{};
    s.attr = uint8_t(attr);
    const AttrFormat& f = vs.format[fmt & 7][attr];
    if (attr <= GX_VA_TEX7MTXIDX) {
      // Matrix indexes are always one direct byte.
      s.mode = GX_DIRECT;
      s.count = 1;
      s.compSize = 1;
      size_ += 1;
      steps_[numSteps_++] = s;
      continue;
    }
    s.mode = mode;
    s.compType = f.type;
    s.base = vs.arrayBase[attr];
    s.stride = vs.arrayStride[attr];
    if (attr == GX_VA_POS) {
      s.count = f.cnt == GX_POS_XY ? 2 : 3;
      s.compSize = uint8_t(ComponentSize(f.type));
      s.scale = 1.0f / float(1u << (f.frac & 31));
    } else if (attr == GX_VA_NRM) {
      s.count = f.cnt == GX_NRM_XYZ ? 3 : 9;
      s.nbt3 = f.cnt == GX_NRM_NBT3;
      s.compSize = uint8_t(ComponentSize(f.type));
      // Normals have fixed fractions: 6 bits for bytes, 14 for shorts.
      s.scale = s.compSize == 1 ? 1.0f / 64.0f : 1.0f / 16384.0f;
      hasNormal_ = true;
    } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
      s.count = 1;
      s.compSize = uint8_t(ColorSize(f.type));
      hasColor_[attr - GX_VA_CLR0] = true;
    } else {
      s.count = f.cnt == GX_TEX_S ? 1 : 2;
      s.compSize = uint8_t(ComponentSize(f.type));
      s.scale = 1.0f / float(1u << (f.frac & 31));
    }
    if (mode == GX_DIRECT) {
      size_ += uint32_t(s.count) * s.compSize;
    } else {
      const uint32_t indexSize = mode == GX_INDEX8 ? 1 : 2;
      size_ += s.nbt3 ? 3 * indexSize : indexSize;
    }
    steps_[numSteps_++] = s;
  }
  return size_;
}

void VertexLoader::Load(const uint8_t* data, RawVertex* v) const {
  v->posMtx = 0xFF;
  std::memset(v->texMtx, 0xFF, sizeof v->texMtx);
  v->pos[0] = v->pos[1] = v->pos[2] = 0.0f;
  v->nrm[0] = v->nrm[1] = 0.0f; v->nrm[2] = 1.0f;
  std::memset(v->color, 255, sizeof v->color);
  const uint8_t* p = data;
  uint8_t zeros[64] = {};
  for (uint32_t i = 0; i < numSteps_; ++i) {
    const Step& s = steps_[i];
    if (s.attr <= GX_VA_TEX7MTXIDX) {
      if (s.attr == GX_VA_PNMTXIDX) v->posMtx = *p; else v->texMtx[s.attr - 1] = *p;
      p += 1;
      continue;
    }
    const uint32_t bytes = uint32_t(s.count) * s.compSize;
    const uint8_t* src[3] = {p, nullptr, nullptr};
    uint32_t parts = 1;
    if (s.mode != GX_DIRECT) {
      const uint32_t indexSize = s.mode == GX_INDEX8 ? 1 : 2;
      parts = s.nbt3 ? 3 : 1;
      const uint32_t partBytes = s.nbt3 ? bytes / 3 : bytes;
      for (uint32_t k = 0; k < parts; ++k) {
        const uint32_t index = indexSize == 1 ? p[0] : LoadBE16(p);
        p += indexSize;
        const uint32_t addr = s.base + index * s.stride;
        const uint8_t* q = GuestRange(addr, partBytes);
        if (q == nullptr) {
          ReportBadAccess("vertex array", addr, partBytes);
          q = zeros;
        }
        src[k] = q;
      }
    } else {
      p += bytes;
    }
    switch (s.attr) {
      case GX_VA_POS:
        for (uint32_t c = 0; c < s.count; ++c)
          v->pos[c] = ReadComponent(src[0] + c * s.compSize, s.compType, s.scale);
        break;
      case GX_VA_NRM: {
        float* dst[3] = {v->nrm, v->bin, v->tan};
        const uint32_t groups = s.count / 3;
        for (uint32_t g = 0; g < groups; ++g) {
          const uint8_t* base = s.nbt3 ? src[g] : src[0] + g * 3 * s.compSize;
          for (uint32_t c = 0; c < 3; ++c)
            dst[g][c] = ReadComponent(base + c * s.compSize, s.compType, s.scale);
        }
        break;
      }
      case GX_VA_CLR0: case GX_VA_CLR1:
        ReadColor(src[0], s.compType, v->color[s.attr - GX_VA_CLR0]);
        break;
      default: {
        float* t = v->tex[s.attr - GX_VA_TEX0];
        t[0] = ReadComponent(src[0], s.compType, s.scale);
        t[1] = s.count > 1 ? ReadComponent(src[0] + s.compSize, s.compType, s.scale) : 0.0f;
        break;
      }
    }
  }
}

}  // namespace sdk::gx
