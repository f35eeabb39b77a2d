// A growing big-endian image of animation data with references between its own
// parts, as the bank and skeleton writers build it. It can be placed straight
// into bank memory (references patched to addresses), for tests of single
// channels, or written into an asset object file with one relocation per
// reference, as the game loads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetobj/assetobj.h"

namespace brisko::tools::anim {

class Blob {
 public:
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  // Each returns the offset of what it wrote.
  uint32_t U8(uint8_t v);
  uint32_t U16(uint16_t v);
  uint32_t S16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  uint32_t U32(uint32_t v);
  uint32_t S32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  uint32_t F32(float v);
  uint32_t Zeros(uint32_t n);
  uint32_t Align(uint32_t to);
  // A 32-bit word that will hold the address of the byte at target.
  uint32_t Ref(uint32_t target);
  uint32_t Null() { return U32(0); }

  void SetU8(uint32_t at, uint8_t v) { bytes_[at] = v; }
  void SetU16(uint32_t at, uint16_t v);
  void SetU32(uint32_t at, uint32_t v);
  void SetRef(uint32_t at, uint32_t target);

  // Copies into dst (bank memory, at least Size() bytes) and writes every
  // reference as the address it names.
  void Place(uint8_t* dst) const;
  // Appends to a section, relocating every reference against sectionSymbol (a
  // symbol at the section's start); returns where the blob starts.
  uint32_t EmitInto(AssetObjectWriter& w, uint32_t section, uint32_t sectionSymbol) const;

 private:
  struct Reference {
    uint32_t at;
    uint32_t target;
  };
  std::vector<uint8_t> bytes_;
  std::vector<Reference> refs_;
};

// An object a file defines: its type ("AnimationBank", "Skeleton") and name.
struct AssetObject {
  std::string name;
  std::string type;
  uint32_t offset;
};

// A whole asset object file: the blob in one data section, the objects defined
// at their offsets.
std::vector<uint8_t> WriteAssetFile(const Blob& blob, const std::vector<AssetObject>& objects);

}  // namespace brisko::tools::anim
