// The script Array: a dense, growable vector of values whose slots each hold one
// reference, with the Array methods and this player's sort and join rules.
#pragma once

#include "ui/player/VizoObject.h"
#include "ui/player/VornString.h"

class VizoArray : public VizoObject {
 public:
  // Storage never grows past this many slots: a store further out is ignored.
  static constexpr int kMaxCapacity = 1 << 22;

  // Null when the pool is exhausted.
  static VizoArray* Create();
  static VizoArray* Create(int count, VizoValue** values);
  // new Array(...) with argumentCount arguments on the interpreter's stack.
  static VizoArray* Construct(int argumentCount);
  VizoArray() : VizoObject(kArray, 8) {}
  VizoArray(int count, VizoValue** values);
  ~VizoArray() override;

  // The element; undefined for a negative index, past the count, or a slot never given a value.
  VizoValue* get(int index) const;
  // Negative index: nothing. Grows to index + 1 slots; false when the storage
  // cannot be had (the array is then unchanged).
  bool set(int index, VizoValue* value);
  // The raw slot of an index below the count (null for a hole); undefined past it.
  VizoValue* GetAt(int index) const;
  // The same slot in line, null past the count as for a hole.
  VizoValue* SlotOrNull(int index) const { return index >= 0 && index < mCount ? mpItems[index] : nullptr; }
  // Stores into an existing slot: reference to the new value, the old one released.
  void SetAt(int index, VizoValue* value) {
    if (index < 0 || index >= mCount) return;
    // Counting without the virtual calls where it is plain counting.
    if (value != nullptr) value->Retain();
    VizoValue* const old = mpItems[index];
    mpItems[index] = value;
    if (old != nullptr) old->Drop();
  }
  bool _reserve(int n);
  int GetCount() const { return mCount; }
  int GetCapacity() const { return mCapacity; }
  using VizoValue::toString;
  void toString(VornStringC& out, const char* separator) const;
  void join(VornStringC& out) const { toString(out, ","); }

  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
  void DestroyGCPointers() override;
  void RegisterReferences() override;

  static VizoValue* sMethod_concat(VizoValue* self, int argc);
  static VizoValue* sMethod_join(VizoValue* self, int argc);
  static VizoValue* sMethod_pop(VizoValue* self, int argc);
  static VizoValue* sMethod_push(VizoValue* self, int argc);
  static VizoValue* sMethod_shift(VizoValue* self, int argc);
  static VizoValue* sMethod_unshift(VizoValue* self, int argc);
  static VizoValue* sMethod_reverse(VizoValue* self, int argc);
  static VizoValue* sMethod_sort(VizoValue* self, int argc);
  static VizoValue* sMethod_splice(VizoValue* self, int argc);
  static VizoValue* sMethod_slice(VizoValue* self, int argc);
  static VizoValue* sMethod_sortOn(VizoValue* self, int argc);
  static void CleanNativeFunctions();

  static VizoNativeFunction* psMethod_concat;
  static VizoNativeFunction* psMethod_join;
  static VizoNativeFunction* psMethod_pop;
  static VizoNativeFunction* psMethod_push;
  static VizoNativeFunction* psMethod_shift;
  static VizoNativeFunction* psMethod_unshift;
  static VizoNativeFunction* psMethod_reverse;
  static VizoNativeFunction* psMethod_sort;
  static VizoNativeFunction* psMethod_splice;
  static VizoNativeFunction* psMethod_slice;
  static VizoNativeFunction* psMethod_sortOn;
  // The running sort's script compare function and its this-object, and the
  // running sortOn's field name (empty between sorts).
  static VizoValue* gpfnScriptSortFunctionFunction;
  static VizoValue* gpfnScriptSortFunctionContext;
  static VornStringC strFieldName;

 private:
  // Takes the slots from index on out of the array (no reference changes).
  void Truncate(int index);
  void SortWith(int (*compare)(VizoValue*, VizoValue*));

  VizoValue** mpItems = nullptr;
  int mCapacity = 0;
  int mCount = 0;
};
