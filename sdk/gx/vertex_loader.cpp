/*
 * Turns a vertex description into a short list of steps that VertexLoader::Load runs for each
 * vertex. Prepare works out where each present attribute lies in the vertex and picks a reader
 * from LoaderReaders, a template instance with index size, component type and count fixed. A step
 * carries the rest: scale, byte count and array location. Prepare therefore has to run before
 * Load, and again whenever the description, the formats or the arrays change, because the steps
 * hold copies. Readers write only their own part of the RawVertex, so what SetDefaults put
 * elsewhere stays.
 */
#include "sdk/gx/vertex_loader.h"

#include <cstring>
#include <type_traits>

#include "sdk/gx/memory.h"

namespace sdk::gx {
namespace {

template <uint32_t kValue> using Const = std::integral_constant<uint32_t, kValue>;

// Types not listed count as four-byte floats. ReadComponent and WithComponentType fall back the
// same way, and the three must agree, or a reader would step by a different size than Prepare
// counted.
constexpr uint32_t ComponentSize(uint32_t type) {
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

// Floats ignore scale, so the fraction bits of a format matter to integers only. The cast to a
// signed type comes before the conversion: byte 0xC0 as GX_S8 with scale 1/64 is -64 / 64 = -1.0.
template <uint32_t kType> float ReadComponent(const uint8_t* p, float scale) {
  if constexpr (kType == GX_U8) return float(p[0]) * scale;
  else if constexpr (kType == GX_S8) return float(int8_t(p[0])) * scale;
  else if constexpr (kType == GX_U16) return float(LoadBE16(p)) * scale;
  else if constexpr (kType == GX_S16) return float(int16_t(LoadBE16(p))) * scale;
  else return LoadBEF32(p);
}

template <uint32_t kType, uint32_t kCount> void ReadComponents(const uint8_t* p, float scale, float* out) {
  for (uint32_t c = 0; c < kCount; ++c) out[c] = ReadComponent<kType>(p + c * ComponentSize(kType), scale);
}

uint8_t Expand4(uint32_t v) { return uint8_t(v << 4 | v); }
// Repeating the top bits at the bottom makes the range reach both ends: 0 stays 0, 31 becomes 248
// | 7 = 255, and 16 becomes 128 | 4 = 132. The argument must already be cut to its field's width.
uint8_t Expand5(uint32_t v) { return uint8_t(v << 3 | v >> 2); }
uint8_t Expand6(uint32_t v) { return uint8_t(v << 2 | v >> 4); }

// The colour goes out in one store: the transform unit reads it back whole.
template <uint32_t kType> void ReadColor(const uint8_t* p, uint8_t out[4]) {
  uint8_t c[4];
  if constexpr (kType == GX_RGB565) {
    const uint32_t v = LoadBE16(p);
    c[0] = Expand5(v >> 11); c[1] = Expand6((v >> 5) & 63); c[2] = Expand5(v & 31);
    c[3] = 255;
  } else if constexpr (kType == GX_RGB8 || kType == GX_RGBX8) {
    // GX_RGBX8 shares this branch because its fourth byte is ignored; ColorSize still counts it,
    // so the next attribute starts after it.
    c[0] = p[0]; c[1] = p[1]; c[2] = p[2]; c[3] = 255;
  } else if constexpr (kType == GX_RGBA4) {
    const uint32_t v = LoadBE16(p);
    c[0] = Expand4(v >> 12); c[1] = Expand4((v >> 8) & 15); c[2] = Expand4((v >> 4) & 15);
    c[3] = Expand4(v & 15);
  } else if constexpr (kType == GX_RGBA6) {
    // Four 6-bit fields span the byte borders, so the three bytes are joined first. Bytes FC 0F C0
    // give the fields 63, 0, 63, 0 and the colour 255, 0, 255, 0.
    const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    c[0] = Expand6(v >> 18); c[1] = Expand6((v >> 12) & 63); c[2] = Expand6((v >> 6) & 63);
    c[3] = Expand6(v & 63);
  } else {
    c[0] = p[0]; c[1] = p[1]; c[2] = p[2]; c[3] = p[3];
  }
  std::memcpy(out, c, 4);
}

// Stands in for array data at a bad address.
const uint8_t kZeros[64] = {};

// The format switches below turn the per-draw choices into template arguments,
// so the per-vertex readers carry no decisions of their own.
template <typename F> auto WithIndexSize(uint32_t size, F f) {
  switch (size) {
    case 0: return f(Const<0>{});
    case 1: return f(Const<1>{});
    default: return f(Const<2>{});
  }
}

template <typename F> auto WithComponentType(uint32_t type, F f) {
  switch (type) {
    case GX_U8: return f(Const<GX_U8>{});
    case GX_S8: return f(Const<GX_S8>{});
    case GX_U16: return f(Const<GX_U16>{});
    case GX_S16: return f(Const<GX_S16>{});
    default: return f(Const<GX_F32>{});
  }
}

template <typename F> auto WithColorType(uint32_t type, F f) {
  switch (type) {
    case GX_RGB565: return f(Const<GX_RGB565>{});
    case GX_RGB8: return f(Const<GX_RGB8>{});
    case GX_RGBX8: return f(Const<GX_RGBX8>{});
    case GX_RGBA4: return f(Const<GX_RGBA4>{});
    case GX_RGBA6: return f(Const<GX_RGBA6>{});
    default: return f(Const<GX_RGBA8>{});
  }
}

}  // namespace

// The readers, one instance per index size, component type and count.
struct LoaderReaders {
  using Step = VertexLoader::Step;
  using ReadFn = VertexLoader::ReadFn;

  // The attribute's bytes: in the vertex, or in its array at the index p holds.
  template <uint32_t kIndexSize>
  static const uint8_t* Source(const Step& s, const uint8_t* p, uint32_t bytes) {
    if constexpr (kIndexSize == 0) {
      return p;
    } else {
      const uint32_t index = kIndexSize == 1 ? p[0] : LoadBE16(p);
      // The product is taken in 64 bits so that a large index times a large stride cannot wrap
      // round to a low offset.
      const uint8_t* q = RegionRange(s.base, s.size, uint64_t(index) * s.stride, bytes, "vertex array");
      // The zeros must cover the longest value a reader takes from here: nine floats, 36 bytes.
      return q != nullptr ? q : kZeros;
    }
  }

  static void PosMtx(const Step&, const uint8_t* p, RawVertex* v) { v->posMtx = *p; }
  static void TexMtx(const Step& s, const uint8_t* p, RawVertex* v) {
    v->texMtx[s.attr - GX_VA_TEX0MTXIDX] = *p;
  }

  template <uint32_t kIndexSize, uint32_t kType, uint32_t kCount>
  static void Position(const Step& s, const uint8_t* p, RawVertex* v) {
    // With two components pos[2] is not written and keeps the 0 from SetDefaults.
    ReadComponents<kType, kCount>(Source<kIndexSize>(s, p, s.bytes), s.scale, v->pos);
  }

  template <uint32_t kIndexSize, uint32_t kType>
  static void Normal(const Step& s, const uint8_t* p, RawVertex* v) {
    float* dst[3] = {v->nrm, v->bin, v->tan};
    constexpr uint32_t kVector = 3 * ComponentSize(kType);
    // Three separate indexes exist only for indexed data; direct vectors follow one another and
    // take the path below. With 16-bit indexes the three lie at p, p + 2 and p + 4.
    if (kIndexSize != 0 && s.nbt3) {
      // One index per vector: each is looked up before any is read, in order.
      const uint8_t* src[3];
      for (uint32_t g = 0; g < 3; ++g) src[g] = Source<kIndexSize>(s, p + g * kIndexSize, kVector);
      for (uint32_t g = 0; g < 3; ++g) ReadComponents<kType, 3>(src[g], s.scale, dst[g]);
      return;
    }
    const uint8_t* src = Source<kIndexSize>(s, p, s.bytes);
    // One lookup covers all the vectors, packed end to end: for shorts they start at bytes 0, 6
    // and 12. With one group bin and tan are left as they were.
    for (uint32_t g = 0; g < s.groups; ++g) ReadComponents<kType, 3>(src + g * kVector, s.scale, dst[g]);
  }

  template <uint32_t kIndexSize, uint32_t kType>
  static void Color(const Step& s, const uint8_t* p, RawVertex* v) {
    ReadColor<kType>(Source<kIndexSize>(s, p, s.bytes), v->color[s.attr - GX_VA_CLR0]);
  }

  template <uint32_t kIndexSize, uint32_t kType, uint32_t kCount>
  static void TexCoord(const Step& s, const uint8_t* p, RawVertex* v) {
    const uint8_t* src = Source<kIndexSize>(s, p, s.bytes);
    float* t = v->tex[s.attr - GX_VA_TEX0];
    t[0] = ReadComponent<kType>(src, s.scale);
    // A lone s still writes t as 0.
    t[1] = kCount > 1 ? ReadComponent<kType>(src + ComponentSize(kType), s.scale) : 0.0f;
  }

  static ReadFn PositionReader(uint32_t indexSize, uint32_t type, uint32_t count) {
    // Each helper passes its choice on as a type, so the inner lambda can name the matching
    // instance. This runs once per Prepare; Load then pays just for the call through the pointer.
    return WithIndexSize(indexSize, [&]<uint32_t kI>(Const<kI>) {
      return WithComponentType(type, [&]<uint32_t kT>(Const<kT>) {
        return count == 2 ? ReadFn(&Position<kI, kT, 2>) : ReadFn(&Position<kI, kT, 3>);
      });
    });
  }
  static ReadFn NormalReader(uint32_t indexSize, uint32_t type) {
    return WithIndexSize(indexSize, [&]<uint32_t kI>(Const<kI>) {
      return WithComponentType(type, [&]<uint32_t kT>(Const<kT>) -> ReadFn { return &Normal<kI, kT>; });
    });
  }
  static ReadFn ColorReader(uint32_t indexSize, uint32_t type) {
    return WithIndexSize(indexSize, [&]<uint32_t kI>(Const<kI>) {
      return WithColorType(type, [&]<uint32_t kT>(Const<kT>) -> ReadFn { return &Color<kI, kT>; });
    });
  }
  static ReadFn TexCoordReader(uint32_t indexSize, uint32_t type, uint32_t count) {
    return WithIndexSize(indexSize, [&]<uint32_t kI>(Const<kI>) {
      return WithComponentType(type, [&]<uint32_t kT>(Const<kT>) {
        return count > 1 ? ReadFn(&TexCoord<kI, kT, 2>) : ReadFn(&TexCoord<kI, kT, 1>);
      });
    });
  }
};

void VertexLoader::SetDefaults(RawVertex* v) {
  // Clearing comes first, as the lines after it overwrite parts of the cleared vertex.
  std::memset(v, 0, sizeof *v);
  v->posMtx = 0xFF;
  std::memset(v->texMtx, 0xFF, sizeof v->texMtx);
  v->nrm[2] = 1.0f;
  std::memset(v->color, 255, sizeof v->color);
}

// Attributes are taken in rising GXAttr order, which is the order their bytes have in the vertex.
// For example a direct matrix index, a 16-bit position index and a direct GX_RGBA8 colour get
// offsets 0, 1 and 3, and the size is 7.
uint32_t VertexLoader::Prepare(const VertexState& vs, uint32_t fmt) {
  numSteps_ = 0;
  size_ = 0;
  hasNormal_ = false;
  hasColor_[0] = hasColor_[1] = false;
  hasPosMtx_ = false;
  for (uint32_t attr = GX_VA_PNMTXIDX; attr <= GX_VA_TEX7; ++attr) {
    const uint8_t mode = vs.desc[attr];
    if (mode == GX_NONE) continue;
    Step s{};
    s.attr = uint8_t(attr);
    s.offset = size_;
    const AttrFormat& f = vs.format[fmt & 7][attr];
    if (attr <= GX_VA_TEX7MTXIDX) {
      // Matrix indexes are always one direct byte.
      if (attr == GX_VA_PNMTXIDX) {
        s.read = &LoaderReaders::PosMtx;
        hasPosMtx_ = true;
      } else {
        s.read = &LoaderReaders::TexMtx;
      }
      size_ += 1;
      steps_[numSteps_++] = s;
      continue;
    }
    // Any mode other than direct or GX_INDEX8 is read as a 16-bit index.
    s.indexSize = mode == GX_DIRECT ? 0 : (mode == GX_INDEX8 ? 1 : 2);
    s.base = vs.arrayBase[attr];
    s.stride = vs.arrayStride[attr];
    s.size = vs.arraySize[attr];
    uint32_t count = 1;
    uint32_t compSize = ComponentSize(f.type);  // colour: the whole value
    if (attr == GX_VA_POS) {
      count = f.cnt == GX_POS_XY ? 2 : 3;
      // With frac 8 the scale is 1/256, so a raw 384 becomes 1.5. The mask keeps the shift below
      // 32, where it is defined.
      s.scale = 1.0f / float(1u << (f.frac & 31));
      s.read = LoaderReaders::PositionReader(s.indexSize, f.type, count);
    } else if (attr == GX_VA_NRM) {
      count = f.cnt == GX_NRM_XYZ ? 3 : 9;
      s.groups = uint8_t(count / 3);
      s.nbt3 = f.cnt == GX_NRM_NBT3;
      // Normals have fixed fractions: 6 bits for bytes, 14 for shorts.
      s.scale = compSize == 1 ? 1.0f / 64.0f : 1.0f / 16384.0f;
      s.read = LoaderReaders::NormalReader(s.indexSize, f.type);
      hasNormal_ = true;
    } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
      // Colour types number whole layouts, not components, so the size taken above is replaced.
      compSize = ColorSize(f.type);
      s.read = LoaderReaders::ColorReader(s.indexSize, f.type);
      hasColor_[attr - GX_VA_CLR0] = true;
    } else {
      count = f.cnt == GX_TEX_S ? 1 : 2;
      s.scale = 1.0f / float(1u << (f.frac & 31));
      s.read = LoaderReaders::TexCoordReader(s.indexSize, f.type, count);
    }
    s.bytes = count * compSize;
    // An indexed attribute takes up only its indexes in the vertex, while s.bytes stays the length
    // read from the array. Nine shorts through three 16-bit indexes add 6 here, although s.bytes
    // is 18.
    if (s.indexSize == 0) size_ += s.bytes;
    else size_ += s.nbt3 ? 3u * s.indexSize : s.indexSize;
    steps_[numSteps_++] = s;
  }
  return size_;
}

}  // namespace sdk::gx
