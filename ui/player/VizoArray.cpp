#include "ui/player/VizoArray.h"

#include <cstring>

#include "ui/player/VeskaPoolManager.h"

VizoArray* VizoArray::Create() { return new VizoArray(); }

VizoArray::~VizoArray() { VizoArray::DestroyGCPointers(); }

bool VizoArray::set(int index, VizoValue* value) {
  if (index < 0 || index >= (1 << 20)) return false;
  if (index >= mCapacity) {
    int capacity = mCapacity < 4 ? 4 : mCapacity;
    while (capacity <= index) capacity *= 2;
    const uint32_t bytes = static_cast<uint32_t>(capacity) * sizeof(VizoValue*);
    VizoValue** grown = static_cast<VizoValue**>(gpNonGCPoolManager->Allocate(bytes));
    if (grown == nullptr) return false;
    std::memset(static_cast<void*>(grown), 0, bytes);
    if (mpElements != nullptr) {
      std::memcpy(static_cast<void*>(grown), mpElements, static_cast<size_t>(mCount) * sizeof(VizoValue*));
      gpNonGCPoolManager->Deallocate(mpElements, static_cast<uint32_t>(mCapacity) * sizeof(VizoValue*));
    }
    mpElements = grown;
    mCapacity = capacity;
  }
  if (value != nullptr) value->AddRef();
  VizoValue* old = mpElements[index];
  mpElements[index] = value;
  if (index >= mCount) mCount = index + 1;
  if (old != nullptr) old->Release();
  return true;
}

VizoValue* VizoArray::GetAt(int index) const {
  return (index >= 0 && index < mCount) ? mpElements[index] : nullptr;
}

void VizoArray::join(VornStringC& out) const {
  out.Clear();
  for (int i = 0; i < mCount; ++i) {
    if (i > 0) out += ",";
    if (mpElements[i] != nullptr) {
      VornStringC part;
      mpElements[i]->toString(part);
      out += part;
    }
  }
}

void VizoArray::RegisterReferences() {
  VizoObject::RegisterReferences();
  for (int i = 0; i < mCount; ++i) ReportReference(this, &mpElements[i], "element", 0);
}

void VizoArray::DestroyGCPointers() {
  VizoValue** elements = mpElements;
  const int count = mCount;
  const int capacity = mCapacity;
  mpElements = nullptr;
  mCount = 0;
  mCapacity = 0;
  for (int i = 0; i < count; ++i) {
    if (elements[i] != nullptr) elements[i]->Release();
  }
  if (elements != nullptr) gpNonGCPoolManager->Deallocate(elements, static_cast<uint32_t>(capacity) * sizeof(VizoValue*));
  VizoObject::DestroyGCPointers();
}
