// Minimal form of the script Array: the element store that String.split and the
// interface lists use. The script Array class replaces this file whole.
#pragma once

#include "ui/player/VizoObject.h"

class VizoArray : public VizoObject {
 public:
  // Null when the pool is exhausted.
  static VizoArray* Create();
  VizoArray() : VizoObject(kArray, 8) {}
  ~VizoArray() override;

  // Grows the array; the element takes a reference and releases the one it replaces.
  bool set(int index, VizoValue* value);
  // The raw element (null past the end or for a hole).
  VizoValue* GetAt(int index) const;
  int GetCount() const { return mCount; }
  // The elements' text forms joined with ",".
  void join(VornStringC& out) const;

  void RegisterReferences() override;
  void DestroyGCPointers() override;

 private:
  int mCount = 0;
  int mCapacity = 0;
  VizoValue** mpElements = nullptr;
};
