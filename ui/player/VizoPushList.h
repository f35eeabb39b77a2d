// A resolved Push list: one host-order word an entry, read without a swap or a
// look at the value. A value's own word (values are 4-aligned), or a register
// or constant-pool index under a tag in the low two bits; the index is kept, so
// a pool replaced later is read as it then stands.
#pragma once

#include <cstdint>
#include <cstring>

#include "sdk/mem/ptr32.h"
#include "ui/player/VizoNumber.h"

namespace vizo_push {

enum : uint32_t { kValue = 0, kRegister = 1, kLookup = 2, kNone = 3, kTagMask = 3 };
static_assert(alignof(VizoValue) >= 4, "a value's word leaves the tag bits clear");

inline uint32_t Load(const uint8_t* words, uint32_t i) {
  uint32_t w;
  std::memcpy(&w, words + 4 * i, 4);
  return w;
}
inline void Store(uint8_t* words, uint32_t i, uint32_t w) { std::memcpy(words + 4 * i, &w, 4); }

inline uint32_t Tagged(int index, uint32_t tag) { return (static_cast<uint32_t>(index) << 2) | tag; }
// The entry word for a resolved constant (null: none).
inline uint32_t Encode(VizoValue* v) {
  if (v == nullptr) return kNone;
  switch (v->GetKind()) {
    case VizoValue::kRegister: return Tagged(static_cast<VizoRegister*>(v)->GetIndex(), kRegister);
    case VizoValue::kLookup: return Tagged(static_cast<VizoLookup*>(v)->GetIndex(), kLookup);
    default: return MEMHostToWord(v);
  }
}
// The constant an entry word stands for, as it was resolved (null: none).
inline VizoValue* Decode(uint32_t w) {
  switch (w & kTagMask) {
    case kRegister: return VizoRegister::Create(static_cast<int>(w >> 2));
    case kLookup: return VizoLookup::Create(static_cast<int>(w >> 2));
    case kNone: return nullptr;
    default: return MEMHostFromWord<VizoValue>(w);
  }
}

}  // namespace vizo_push
