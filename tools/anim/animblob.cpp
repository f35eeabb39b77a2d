/*
 * Builds a byte image in big-endian order whatever the host's order, and lists which words are
 * references. The appending calls return offsets, not pointers, so what they return stays valid
 * while the image grows and can be passed to Ref or the Set calls later. Place turns listed
 * references into addresses in memory, while EmitInto turns them into relocations.
 */
#include "tools/anim/animblob.h"

#include <cstring>

namespace brisko::tools::anim {

uint32_t Blob::U8(uint8_t v) {
  bytes_.push_back(v);
  return Size() - 1;
}

uint32_t Blob::U16(uint16_t v) {
  const uint32_t at = Size();
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
  bytes_.push_back(static_cast<uint8_t>(v));
  return at;
}

uint32_t Blob::U32(uint32_t v) {
  const uint32_t at = Size();
  for (int i = 3; i >= 0; --i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return at;
}

uint32_t Blob::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return U32(bits);
}

uint32_t Blob::Zeros(uint32_t n) {
  const uint32_t at = Size();
  bytes_.resize(bytes_.size() + n, 0);
  return at;
}

// Returns the offset of the next byte to be written, after the padding: at size 5, Align(4) adds
// three zeros and returns 8. A zero alignment is not allowed.
uint32_t Blob::Align(uint32_t to) {
  while (Size() % to != 0) bytes_.push_back(0);
  return Size();
}

uint32_t Blob::Ref(uint32_t target) {
  const uint32_t at = U32(target);
  refs_.push_back({at, target});
  return at;
}

void Blob::SetU16(uint32_t at, uint16_t v) {
  bytes_[at] = static_cast<uint8_t>(v >> 8);
  bytes_[at + 1] = static_cast<uint8_t>(v);
}

void Blob::SetU32(uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

void Blob::SetRef(uint32_t at, uint32_t target) {
  SetU32(at, target);
  // Retargeting the listed entry keeps one relocation per word. A word reserved with Null is not
  // listed yet and falls through to the push_back.
  for (Reference& r : refs_)
    if (r.at == at) {
      r.target = target;
      return;
    }
  refs_.push_back({at, target});
}

void Blob::Place(uint8_t* dst) const {
  std::memcpy(dst, bytes_.data(), bytes_.size());
  const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dst));
  for (const Reference& r : refs_) {
    const uint32_t v = base + r.target;
    for (int i = 0; i < 4; ++i) dst[r.at + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
  }
}

uint32_t Blob::EmitInto(AssetObjectWriter& w, uint32_t section, uint32_t sectionSymbol) const {
  const uint32_t base = w.AlignTo(section, 4);
  w.PutBytes(section, bytes_.data(), Size());
  for (const Reference& r : refs_) {
    // Blob offsets count from the blob's start, so both are shifted: with base 32, a word at 8
    // naming 16 is stored at 40 as 48.
    w.SetBE32(section, base + r.at, base + r.target);
    w.AddRelocation(section, base + r.at, sectionSymbol, kReloc32);
  }
  return base;
}

std::vector<uint8_t> WriteAssetFile(const Blob& blob, const std::vector<AssetObject>& objects) {
  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data", 32);
  const uint32_t sym = w.Define(".data", "", data, 0, kSymSection);
  const uint32_t base = blob.EmitInto(w, data, sym);
  for (const AssetObject& o : objects) w.Define(o.name, o.type, data, base + o.offset);
  return w.Emit();
}

}  // namespace brisko::tools::anim
