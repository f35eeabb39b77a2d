// Texture sampler: the decoded-texture cache (each texture decoded once per
// upload through texfmt, not per sample) and filtered sampling in texel space.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "sdk/gx/state.h"

namespace sdk::gx {

struct DecodedLevel {
  uint32_t width = 0, height = 0;
  const uint32_t* texels = nullptr;  // RGBA8 bytes in memory order, row-major
};

struct DecodedTexture {
  uint32_t numLevels = 0;
  DecodedLevel level[11];
  uint32_t widthMask = 0, heightMask = 0;  // size - 1 when a power of two, else 0
  std::vector<uint32_t> storage;
  uint64_t sourceHash = 0;
  uint32_t generation = 0;
  uint32_t image = 0, bytes = 0;  // source range, for copy invalidation
};

// The palette memory: what GXLoadTlut copied, per slot.
struct TlutSlot {
  std::vector<uint8_t> data;
  uint32_t format = 0;
  uint32_t entries = 0;
  uint64_t hash = 0;
};

class TextureCache {
 public:
  // Decoded texture for a loaded texture object, decoding or re-validating it
  // when needed. Never null: undecodable data gives a small magenta texture.
  const DecodedTexture* Resolve(const TexObjState& obj, const TlutSlot* tluts);
  // Textures stay valid while a batch that uses them is pending; invalidation
  // marks them for a content check on their next use.
  void InvalidateAll() { ++generation_; }
  // A copy wrote [addr, addr + size): cached textures there must be decoded again.
  void InvalidateRange(uint32_t addr, uint32_t size);
  // Frees textures that were replaced, once no batch can refer to them.
  void ReleaseRetired() { retired_.clear(); }
  uint64_t decodes() const { return decodes_; }

 private:
  struct Key {
    uint32_t image, format, width, height, levels;
    uint64_t tlutHash;
    bool operator==(const Key& o) const {
      return image == o.image && format == o.format && width == o.width && height == o.height &&
             levels == o.levels && tlutHash == o.tlutHash;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = k.image * 0x9E3779B97F4A7C15ull ^ (uint64_t(k.format) << 40) ^
                   (uint64_t(k.width) << 20) ^ k.height ^ (uint64_t(k.levels) << 56) ^ k.tlutHash;
      return size_t(h ^ (h >> 31));
    }
  };
  std::unordered_map<Key, std::unique_ptr<DecodedTexture>, KeyHash> map_;
  std::vector<std::unique_ptr<DecodedTexture>> retired_;
  uint32_t generation_ = 1;
  uint64_t decodes_ = 0;
};

uint64_t HashBytes(const uint8_t* p, uint32_t n);

// Samples level-0 texel coordinates (s, t) (texel centres at +0.5) with the
// object's filters and wrap modes at the given level of detail (bias and clamps
// already applied); minify picks the minification filter.
void SampleTexture(const DecodedTexture& tex, const TexObjState& obj, float s, float t,
                   float lod, bool minify, uint8_t out[4]);
// Nearest texel at integer-floored texel coordinates, wrapping by the object's modes.
void FetchTexel(const DecodedTexture& tex, const TexObjState& obj, int32_t s, int32_t t,
                uint8_t out[4]);

}  // namespace sdk::gx
