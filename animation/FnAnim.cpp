/*
 * Looks up attributes by id in a block of sorted entries, and checks that such a block lies within
 * its region.
 */
#include "animation/FnAnim.h"

#include "animation/AnimUtil.h"

namespace VornGLAnim {

uint8_t FnAnim::gReverseDeltaSumEnabled = 1;

const AttributeEntry* AttributeBlock::FindAttribute(AttributeId id) const {
  int lo = 0, hi = mCount - 1;
  const AttributeEntry* entries = Entries();
  // A binary search, so ids could go missing if the entries were out of order. A count of 0 skips
  // the loop and gives null.
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const uint16_t at = entries[mid].mId;
    if (id > at) lo = mid + 1;
    else if (id < at) hi = mid - 1;
    else return &entries[mid];
  }
  return nullptr;
}

bool AttributeBlock::GetAttribute(AttributeId id, void*& value) const {
  const AttributeEntry* e = FindAttribute(id);
  if (e == nullptr) return false;
  value = reinterpret_cast<void*>(static_cast<uintptr_t>(e->mValue.get()));
  return true;
}

bool AttributeBlock::GetAttribute(AttributeId id, unsigned char& value) const {
  const AttributeEntry* e = FindAttribute(id);
  if (e == nullptr) return false;
  // A stored value of 0x1E000000 gives 30.
  value = static_cast<unsigned char>(e->mValue.get() >> 24);
  return true;
}

bool FnAnim::GetAttribute(AttributeId id, unsigned char& value) const {
  const AttributeBlock* block = GetAttributes();
  return block != nullptr && block->GetAttribute(id, value);
}

bool CheckAttributeBlock(const AttributeBlock* block, const MapRegion& region) {
  // Attributes are optional, so a null block passes.
  if (block == nullptr) return true;
  if (!region.Holds(block, sizeof(AttributeBlock))) return false;
  const int count = block->mCount;
  // A negative count must fail first, since the unsigned 64-bit product would turn it into a huge
  // size.
  return count >= 0 && region.Holds(block->Entries(), 8ull * count);
}

}  // namespace VornGLAnim
