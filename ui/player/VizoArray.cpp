/*
 * Implements the script array on a pool block of value pointers, where a slot below the count owns
 * one reference and a null slot is a hole. Named access comes in through objectMemberLookup, which
 * hands out the shared native methods; these check self with AsArray, read their arguments through
 * VizoNativeArg and work on the slots directly. Growth goes through _reserve, which leaves the
 * array as it was on failure. Sorting runs in SortWith on a snapshot, and since compare callbacks
 * take just two values, the script function, its context and the sortOn field name travel in
 * static members.
 */
#include "ui/player/VizoArray.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoString.h"

// These slots stay null until objectMemberLookup passes them to VizoSharedMethod, and
// CleanNativeFunctions takes them down again.
VizoNativeFunction* VizoArray::psMethod_concat = nullptr;
VizoNativeFunction* VizoArray::psMethod_join = nullptr;
VizoNativeFunction* VizoArray::psMethod_pop = nullptr;
VizoNativeFunction* VizoArray::psMethod_push = nullptr;
VizoNativeFunction* VizoArray::psMethod_shift = nullptr;
VizoNativeFunction* VizoArray::psMethod_unshift = nullptr;
VizoNativeFunction* VizoArray::psMethod_reverse = nullptr;
VizoNativeFunction* VizoArray::psMethod_sort = nullptr;
VizoNativeFunction* VizoArray::psMethod_splice = nullptr;
VizoNativeFunction* VizoArray::psMethod_slice = nullptr;
VizoNativeFunction* VizoArray::psMethod_sortOn = nullptr;
VizoValue* VizoArray::gpfnScriptSortFunctionFunction = nullptr;
VizoValue* VizoArray::gpfnScriptSortFunctionContext = nullptr;
VornStringC VizoArray::strFieldName;

namespace {

// The same formula sizes both Allocate and Deallocate, so the capacity passed must match. At
// kMaxCapacity, 1 << 22 slots of 8 bytes make 32 MB, well inside 32 bits.
constexpr uint32_t SlotBytes(int n) { return static_cast<uint32_t>(n) * sizeof(VizoValue*); }

// Moves n slots; storage may still be missing when there is nothing to move.
void MoveSlots(VizoValue** to, VizoValue** from, int n) {
  // The ranges overlap in shift, unshift and splice, so this has to be memmove and not memcpy.
  if (n > 0) std::memmove(static_cast<void*>(to), from, SlotBytes(n));
}

// A native can be called with some other kind of value as self, so the kind is tested before the
// cast; callers treat null as "not an array".
VizoArray* AsArray(VizoValue* v) {
  return (v != nullptr && v->IsDefined() && v->GetKind() == VizoValue::kArray) ? static_cast<VizoArray*>(v) : nullptr;
}

// The C library's atoi, saturating at 32 bits as the console's long does.
int Atoi(const char* s) {
  // Parsing stops at the first character that is no digit: "3abc" gives 3 and "abc" gives 0.
  // strtoll itself saturates, so the clamp also holds for very long digit strings.
  const long long v = std::strtoll(s, nullptr, 10);
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

// A whole name that strtol reads as a base-10 integer, nothing after the digits.
bool ParseIndex(const char* s, int* out) {
  if (*s == 0) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  // "12" passes; "12a" stops at the letter and fails, as does a name without digits. "-1" passes
  // too, and get then answers undefined for it.
  if (end == s || *end != 0) return false;
  *out = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
  return true;
}

// A hole gives empty text, which puts holes ahead of non-empty strings in a text sort.
void TextOf(const VizoValue* v, VornStringC& out) {
  if (v == nullptr) {
    out.Clear();
  } else {
    v->toString(out);
  }
}

// Order is by bytes, not by number or locale: "10" comes before "9", and "Z" before "a".
int CompareAsText(const VizoValue* a, const VizoValue* b) {
  VornStringC x, y;
  TextOf(a, x);
  TextOf(b, y);
  return std::strcmp(x.c_str(), y.c_str());
}

int defaultSortCompareFunc(VizoValue* a, VizoValue* b) { return CompareAsText(a, b); }

int scriptFunctionSortFunc(VizoValue* a, VizoValue* b) {
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  // b is pushed first so that a ends on top of the stack. A failed push answers 0, which the
  // stable merge reads as "keep the present order".
  if (!vm.stackPush(b != nullptr ? b : gpUndefinedValue)) return 0;
  if (!vm.stackPush(a != nullptr ? a : gpUndefinedValue)) {
    vm.stackPop();
    return 0;
  }
  VizoValue* r = vm.callFunction(VizoArray::gpfnScriptSortFunctionContext, VizoArray::gpfnScriptSortFunctionFunction, 2);
  // The result is read before the pop, because the stack entry may be what keeps it alive.
  const int order = r != nullptr ? r->toInteger() : 0;
  vm.stackPop();
  return order;
}

// Two objects compare by the member named in strFieldName, two arrays by the element at that
// index. A null element, a mixed pair or a missing member counts as equal, so such pairs keep
// their relative order when they meet in a merge.
int defaultSortOnCompareFunc(VizoValue* a, VizoValue* b) {
  if (a == nullptr || b == nullptr) return 0;
  if (a->GetKind() == VizoValue::kObject && b->GetKind() == VizoValue::kObject) {
    const VizoValue* x = static_cast<VizoObject*>(a)->GetHash().Lookup(&VizoArray::strFieldName);
    const VizoValue* y = static_cast<VizoObject*>(b)->GetHash().Lookup(&VizoArray::strFieldName);
    return (x == nullptr || y == nullptr) ? 0 : CompareAsText(x, y);
  }
  if (a->GetKind() == VizoValue::kArray && b->GetKind() == VizoValue::kArray) {
    // The field name doubles as an index here: "2" compares element 2 of both rows, and a name
    // that is no number reads as 0.
    const int index = Atoi(VizoArray::strFieldName.c_str());
    return CompareAsText(static_cast<VizoArray*>(a)->get(index), static_cast<VizoArray*>(b)->get(index));
  }
  return 0;
}

// Bottom-up merge sort: whatever the compare function answers, every index stays
// inside the buffers and every element ends up exactly once.
void MergeSort(std::vector<VizoValue*>& items, int (*compare)(VizoValue*, VizoValue*)) {
  const size_t n = items.size();
  std::vector<VizoValue*> work(n);
  // Runs double in length with each pass. Five elements take widths 1, 2 and 4, the last pass
  // merging [0,4) with [4,5).
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // Both bounds are clamped to n. With n = 5, width = 2 and lo = 4, mid and hi are both 5, so
      // the lone last run is simply copied.
      const size_t mid = lo + width < n ? lo + width : n;
      const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      // Ties take the left element, which makes the sort stable; the 0 answers of the compare
      // functions rely on that.
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) work[k++] = compare(items[i], items[j]) <= 0 ? items[i++] : items[j++];
      while (i < mid) work[k++] = items[i++];
      while (j < hi) work[k++] = items[j++];
    }
    // Swapping puts the merged pass back into items, so the result is there whatever the number of
    // passes.
    items.swap(work);
  }
}

}  // namespace

VizoArray* VizoArray::Create() { return new VizoArray(); }

VizoArray* VizoArray::Create(int count, VizoValue** values) { return new VizoArray(count, values); }

VizoArray::VizoArray(int count, VizoValue** values) : VizoObject(kArray, 8) {
  // When storage is refused the array stays empty but usable.
  if (count <= 0 || values == nullptr || !_reserve(count)) return;
  for (int i = 0; i < count; ++i) {
    // The caller keeps its own references; the array adds one for each non-null value it stores.
    // The slots are fresh, so there is no old value to release.
    if (values[i] != nullptr) values[i]->AddRef();
    mpItems[i] = values[i];
  }
  mCount = count;
}

// The qualified name avoids virtual dispatch in a destructor. If the pointers were already torn
// down, the storage part finds null and does nothing.
VizoArray::~VizoArray() { VizoArray::DestroyGCPointers(); }

VizoArray* VizoArray::Construct(int argc) {
  VizoArray* a = Create();
  if (a == nullptr) return nullptr;
  // A single whole number is a length, not an element: new Array(5) has five holes. Anything else,
  // such as 2.5 or the text "5", becomes element 0.
  if (argc == 1) {
    VizoValue* v = VizoNativeArg(0, argc);
    int length = -1;
    if (v->IsDefined() && v->isInteger() && v->toInteger() >= 0) {
      length = v->toInteger();
    } else if (v->IsDefined() && v->isFloat() && std::fmod(static_cast<double>(v->toFloat()), 1.0) == 0.0) {
      // A whole float of zero or less, such as -3.0, gives an empty array. The remainder test has
      // already turned away 2.5, as well as NaN and infinity, whose remainder is NaN.
      length = v->toFloat() <= 0.0f ? 0 : v->toInteger();
    }
    if (length >= 0) {
      // _reserve zeroes the block, so raising the count is enough to make holes. A length above
      // kMaxCapacity yields an empty array.
      if (a->_reserve(length)) a->mCount = length;
      return a;
    }
  }
  // Reserving for all arguments at once means either they all go in or the array stays empty.
  if (a->_reserve(argc)) {
    for (int i = 0; i < argc; ++i) a->set(i, VizoNativeArg(i, argc));
  }
  return a;
}

bool VizoArray::_reserve(int n) {
  if (n <= mCapacity) return true;
  if (n > kMaxCapacity) return false;
  // Capacities are powers of two from 8 up: n = 20 gives 32. As the limit is itself a power of
  // two, the doubling cannot pass it.
  int capacity = 8;
  while (capacity < n) capacity *= 2;
  auto** grown = static_cast<VizoValue**>(gpNonGCPoolManager->Allocate(SlotBytes(capacity)));
  if (grown == nullptr) return false;
  // Slots past the count must be null: set raises the count first, and SetAt then drops whatever
  // pointer it finds in the slot.
  std::memset(static_cast<void*>(grown), 0, SlotBytes(capacity));
  if (mpItems != nullptr) {
    // The references move along with the pointers, so no counts change.
    MoveSlots(grown, mpItems, mCount);
    gpNonGCPoolManager->Deallocate(mpItems, SlotBytes(mCapacity));
  }
  mpItems = grown;
  mCapacity = capacity;
  return true;
}

VizoValue* VizoArray::get(int index) const {
  if (index < 0 || index >= mCount || mpItems[index] == nullptr) return gpUndefinedValue;
  return mpItems[index];
}

bool VizoArray::set(int index, VizoValue* value) {
  // INT_MAX is refused because index + 1 would overflow.
  if (index < 0 || index == INT_MAX || !_reserve(index + 1)) return false;
  // SetAt ignores an index at or past the count, so the count goes up first. Storing at 10 in an
  // array of three leaves 3 to 9 as holes.
  if (index >= mCount) mCount = index + 1;
  SetAt(index, value);
  return true;
}

VizoValue* VizoArray::GetAt(int index) const {
  return (index >= 0 && index < mCount) ? mpItems[index] : gpUndefinedValue;
}

void VizoArray::Truncate(int index) {
  // The caller must already have taken over these references, as pop does, or they are lost.
  // Nulling keeps the slots past the count empty for later growth.
  for (int i = index; i < mCount; ++i) mpItems[i] = nullptr;
  if (index < mCount) mCount = index;
}

void VizoArray::toString(VornStringC& out, const char* separator) const {
  out.Clear();
  VornStringC part;
  for (int i = 0; i < mCount; ++i) {
    // Holes and undefined elements add no text but keep their separator: 1, a hole and 3 join as
    // "1,,3".
    if (mpItems[i] != nullptr && mpItems[i]->IsDefined()) {
      mpItems[i]->toString(part);
      out += part;
    }
    if (i + 1 < mCount) out += separator;
  }
}

VizoValue* VizoArray::objectMemberLookup(VizoValue*, const VornStringC* name) {
  if (name == nullptr) return nullptr;
  // The case numbers below must agree with the ArrayMembersIndex table. It is asked first, then
  // numeric names, then the hash, so a hash member under a handled name is not reached here.
  const VizoMemberEntry* e = ArrayMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e != nullptr) {
    switch (e->number) {
      case 1: return VizoInteger::Create(mCount);
      case 2: return VizoSharedMethod(psMethod_concat, sMethod_concat);
      // Both entries share a single join function object.
      case 3:
      case 13: return VizoSharedMethod(psMethod_join, sMethod_join);
      case 4: return VizoSharedMethod(psMethod_pop, sMethod_pop);
      case 5: return VizoSharedMethod(psMethod_push, sMethod_push);
      case 6: return VizoSharedMethod(psMethod_shift, sMethod_shift);
      case 7: return VizoSharedMethod(psMethod_unshift, sMethod_unshift);
      case 8: return VizoSharedMethod(psMethod_reverse, sMethod_reverse);
      case 9: return VizoSharedMethod(psMethod_sort, sMethod_sort);
      case 10: return VizoSharedMethod(psMethod_splice, sMethod_splice);
      case 11: return VizoSharedMethod(psMethod_slice, sMethod_slice);
      case 12: return VizoSharedMethod(psMethod_sortOn, sMethod_sortOn);
      default: break;
    }
  }
  int index = 0;
  // A numeric name ends the search here: past the count it gives undefined and the hash is not
  // asked.
  if (ParseIndex(name->c_str(), &index)) return get(index);
  return mHash.Lookup(name);
}

int VizoArray::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  if (name == nullptr) return 0;
  const char* s = name->c_str();
  const int index = Atoi(s);
  // Atoi gives 0 both for "0" and for a name without digits; the first character tells them apart.
  // The latter answers 0 with nothing stored.
  if (index == 0 && s[0] != '0') return 0;
  set(index, value != nullptr ? value : gpUndefinedValue);
  return 1;
}

void VizoArray::RegisterReferences() {
  VizoObject::RegisterReferences();
  // The address of the slot itself is passed, so a change made through it lands in the array.
  for (int i = 0; i < mCount; ++i) ReportReference(this, &mpItems[i], "Element", 0);
}

void VizoArray::DestroyGCPointers() {
  VizoObject::DestroyGCPointers();
  // The storage is detached before any Release, since releasing an element can run code that
  // reaches this array again; it then finds it empty.
  VizoValue** items = mpItems;
  const int count = mCount;
  const int capacity = mCapacity;
  mpItems = nullptr;
  mCount = 0;
  mCapacity = 0;
  for (int i = 0; i < count; ++i) {
    if (items[i] != nullptr) items[i]->Release();
  }
  if (items != nullptr) gpNonGCPoolManager->Deallocate(items, SlotBytes(capacity));
}

void VizoArray::CleanNativeFunctions() {
  // A method slot used in objectMemberLookup has to be listed here as well, or its function object
  // is not cleaned up.
  for (VizoNativeFunction** slot : {&psMethod_concat, &psMethod_join, &psMethod_pop, &psMethod_push, &psMethod_shift,
                                    &psMethod_unshift, &psMethod_reverse, &psMethod_sort, &psMethod_splice,
                                    &psMethod_slice, &psMethod_sortOn}) {
    VizoCleanSharedMethod(*slot);
  }
}

// --- methods ---

VizoValue* VizoArray::sMethod_push(VizoValue* self, int argc) {
  VizoArray* a = AsArray(self);
  if (a == nullptr) return gpUndefinedValue;
  for (int i = 0; i < argc; ++i) {
    VizoValue* const v = VizoNativeArg(i, argc);
    const int at = a->mCount;
    // Mostly the storage has room at the end: no growing to ask for.
    if (at < a->mCapacity) {
      // The count is raised before SetAt, which refuses an index at or past it.
      a->mCount = at + 1;
      a->SetAt(at, v);
    } else {
      a->set(at, v);
    }
  }
  // The true count is returned, so arguments that set refused for lack of storage are not
  // included.
  return VizoInteger::Create(a->mCount);
}

VizoValue* VizoArray::sMethod_pop(VizoValue* self, int) {
  VizoArray* a = AsArray(self);
  if (a == nullptr || a->mCount == 0) return gpUndefinedValue;
  VizoValue* v = a->mpItems[a->mCount - 1];
  // Truncate releases nothing, so the slot's reference now belongs to v.
  a->Truncate(a->mCount - 1);
  if (v == nullptr) return gpUndefinedValue;
  // A plain Release could free the value before the caller has seen it.
  VizoReleaseToCaller(v);
  return v;
}

VizoValue* VizoArray::sMethod_shift(VizoValue* self, int) {
  VizoArray* a = AsArray(self);
  if (a == nullptr || a->mCount == 0) return gpUndefinedValue;
  VizoValue* v = a->mpItems[0];
  MoveSlots(a->mpItems, a->mpItems + 1, a->mCount - 1);
  // After the move the last slot repeats its neighbour's pointer. Left there, two slots would
  // stand for one reference.
  a->mpItems[a->mCount - 1] = nullptr;
  --a->mCount;
  if (v == nullptr) return gpUndefinedValue;
  VizoReleaseToCaller(v);
  return v;
}

VizoValue* VizoArray::sMethod_unshift(VizoValue* self, int argc) {
  VizoArray* a = AsArray(self);
  if (a == nullptr) return gpUndefinedValue;
  // The limit is tested by subtraction so that the sum cannot overflow. When there is no room,
  // nothing is inserted and the old count is returned.
  if (argc > 0 && a->mCount <= kMaxCapacity - argc && a->_reserve(a->mCount + argc)) {
    MoveSlots(a->mpItems + argc, a->mpItems, a->mCount);
    for (int i = 0; i < argc; ++i) {
      VizoValue* v = VizoNativeArg(i, argc);
      v->AddRef();
      // The slot still shows a pointer that has moved up, so it is overwritten without a release.
      // [a,b] with x and y added becomes [x,y,a,b].
      a->mpItems[i] = v;
    }
    a->mCount += argc;
  }
  return VizoInteger::Create(a->mCount);
}

VizoValue* VizoArray::sMethod_splice(VizoValue* self, int argc) {
  VizoArray* a = AsArray(self);
  if (a == nullptr || argc == 0 || VizoIsUndefined(VizoNativeArg(0, argc))) return gpUndefinedValue;
  const int count = a->mCount;
  int start = VizoNativeArg(0, argc)->toInteger();
  if (start < 0) {
    // A negative start counts from the end and stops at 0: with five elements, -2 gives 3 and -9
    // gives 0.
    start = start < -count ? 0 : start + count;
  } else if (start > count) {
    start = count;
  }
  // Without a second argument everything from start to the end is removed.
  int deleteCount = count - start;
  if (argc >= 2) {
    VizoValue* d = VizoNativeArg(1, argc);
    if (VizoIsUndefined(d)) return gpUndefinedValue;
    deleteCount = d->toInteger();
    if (deleteCount < 0) return gpUndefinedValue;
    if (deleteCount > count - start) deleteCount = count - start;
  }
  const int inserted = argc > 2 ? argc - 2 : 0;
  VizoArray* removed = Create();
  // Storage for both arrays is secured before a slot moves, so a refusal leaves this array
  // untouched.
  if (removed == nullptr || !removed->_reserve(deleteCount) || count > kMaxCapacity - inserted ||
      !a->_reserve(count + inserted)) {
    return gpUndefinedValue;
  }
  // The deleted slots change owner without a change of count.
  MoveSlots(removed->mpItems, a->mpItems + start, deleteCount);
  removed->mCount = deleteCount;
  // Closes the gap. For [a,b,c,d,e] with start 1, two deleted and x inserted, removed holds [b,c],
  // this step leaves [a,d,e], and the insertion below makes [a,x,d,e].
  MoveSlots(a->mpItems + start, a->mpItems + start + deleteCount, count - start - deleteCount);
  for (int i = count - deleteCount; i < count; ++i) a->mpItems[i] = nullptr;
  a->mCount = count - deleteCount;
  if (inserted > 0) {
    // Opens room for the new values. The pointers left in the gap are copies of moved ones, so
    // they are overwritten without a release.
    MoveSlots(a->mpItems + start + inserted, a->mpItems + start, a->mCount - start);
    for (int i = 0; i < inserted; ++i) {
      VizoValue* v = VizoNativeArg(2 + i, argc);
      v->AddRef();
      a->mpItems[start + i] = v;
    }
    a->mCount += inserted;
  }
  return removed;
}

VizoValue* VizoArray::sMethod_slice(VizoValue* self, int argc) {
  VizoArray* a = AsArray(self);
  if (a == nullptr) return gpUndefinedValue;
  const int count = a->mCount;
  int start = argc >= 1 ? VizoNativeArg(0, argc)->toInteger() : 0;
  // With five elements, -2 becomes 3, while -7 becomes -2 and is turned away below.
  if (start < 0) start = start < INT_MIN + count ? -1 : start + count;
  int end = argc >= 2 ? VizoNativeArg(1, argc)->toInteger() : count;
  if (end < 0) {
    end = end < INT_MIN + count ? -1 : end + count;
  } else if (end > count) {
    end = count;
  }
  // Unlike splice, an out-of-range start is not pulled into range: the answer is undefined, also
  // when start lies past the end. An equal start and end give an empty array.
  if (start > end || start < 0 || end < 0) return gpUndefinedValue;
  VizoArray* r = Create();
  if (r == nullptr || !r->_reserve(end - start)) return gpUndefinedValue;
  for (int i = start; i < end; ++i) {
    // Both arrays hold the value afterwards, so it needs a second reference; holes are copied as
    // holes.
    if (a->mpItems[i] != nullptr) a->mpItems[i]->AddRef();
    r->mpItems[i - start] = a->mpItems[i];
  }
  r->mCount = end - start;
  return r;
}

VizoValue* VizoArray::sMethod_concat(VizoValue* self, int argc) {
  VizoArray* a = AsArray(self);
  if (a == nullptr) return gpUndefinedValue;
  VizoArray* r = Create();
  if (r == nullptr) return gpUndefinedValue;
  auto append = [r](VizoArray* from) {
    // A source that does not fit is left out whole. Reserving up front lets the loop write without
    // growing.
    if (r->mCount > kMaxCapacity - from->mCount || !r->_reserve(r->mCount + from->mCount)) return;
    for (int i = 0; i < from->mCount; ++i) {
      if (from->mpItems[i] != nullptr) from->mpItems[i]->AddRef();
      r->mpItems[r->mCount++] = from->mpItems[i];
    }
  };
  append(a);
  for (int i = 0; i < argc; ++i) {
    VizoValue* v = VizoNativeArg(i, argc);
    // Array arguments are flattened one level: concat([1,[2]]) adds 1 and the inner array itself.
    if (VizoArray* inner = AsArray(v)) {
      append(inner);
    } else {
      r->set(r->mCount, v);
    }
  }
  return r;
}

VizoValue* VizoArray::sMethod_join(VizoValue* self, int argc) {
  VizoArray* a = AsArray(self);
  if (a == nullptr) return gpUndefinedValue;
  VornStringC separator(",");
  if (argc >= 1) TextOf(VizoNativeArg(0, argc), separator);
  VornStringC text;
  a->toString(text, separator.c_str());
  VizoString* s = VizoString::Create(text);
  return s != nullptr ? static_cast<VizoValue*>(s) : gpUndefinedValue;
}

VizoValue* VizoArray::sMethod_reverse(VizoValue* self, int) {
  VizoArray* a = AsArray(self);
  if (a == nullptr) return gpUndefinedValue;
  // Swapping needs no reference changes. With five elements 0 trades with 4 and 1 with 3, and the
  // middle one stays.
  for (int i = 0; i < a->mCount / 2; ++i) {
    VizoValue* t = a->mpItems[i];
    a->mpItems[i] = a->mpItems[a->mCount - 1 - i];
    a->mpItems[a->mCount - 1 - i] = t;
  }
  return a;
}

// Sorts a snapshot of the slots that holds its own references, so a compare
// function that changes or empties the array cannot free an element in use; the
// order is written back only when the array kept its length.
void VizoArray::SortWith(int (*compare)(VizoValue*, VizoValue*)) {
  if (mCount < 2) return;
  std::vector<VizoValue*> items(mpItems, mpItems + mCount);
  for (VizoValue* v : items) {
    if (v != nullptr) v->AddRef();
  }
  // The compare function may drop the last outside reference to this array, so it holds itself
  // until the order is written back.
  AddRef();
  MergeSort(items, compare);
  if (static_cast<size_t>(mCount) == items.size()) {
    // The snapshot's own references keep values alive while slots are overwritten one after
    // another.
    for (int i = 0; i < mCount; ++i) SetAt(i, items[static_cast<size_t>(i)]);
  }
  for (VizoValue* v : items) {
    if (v != nullptr) v->Release();
  }
  // The calling method still has this pointer, so the reference is handed on and not simply
  // released.
  VizoReleaseToCaller(this);
}

VizoValue* VizoArray::sMethod_sort(VizoValue* self, int argc) {
  VizoArray* a = AsArray(self);
  if (a == nullptr) return gpUndefinedValue;
  if (argc == 0) {
    a->SortWith(defaultSortCompareFunc);
    return gpUndefinedValue;
  }
  // One sort at a time: a compare function that sorts again is not followed.
  if (gpfnScriptSortFunctionFunction != nullptr) return gpUndefinedValue;
  VizoValue* function = VizoNativeArg(0, argc);
  VizoValue* context = nullptr;
  const int kind = function->GetKind();
  if (kind == kScriptFunction1 || kind == kScriptFunction2) {
    // A script function is called with the clip that owns it as its context; other kinds get null.
    context = static_cast<VizoScriptFunctionBase*>(function)->GetOwningClip();
  }
  gpfnScriptSortFunctionFunction = function;
  gpfnScriptSortFunctionContext = context;
  // The static members are plain pointers, so this reference keeps the function alive through the
  // sort.
  function->AddRef();
  a->SortWith(scriptFunctionSortFunc);
  // Clearing the function lets the next script sort in.
  gpfnScriptSortFunctionFunction = nullptr;
  gpfnScriptSortFunctionContext = nullptr;
  function->Release();
  return gpUndefinedValue;
}

VizoValue* VizoArray::sMethod_sortOn(VizoValue* self, int argc) {
  VizoArray* a = AsArray(self);
  // A non-empty strFieldName means a sortOn is running, so a nested call is turned away and cannot
  // change the field halfway.
  if (a == nullptr || argc == 0 || !strFieldName.IsEmpty()) return gpUndefinedValue;
  TextOf(VizoNativeArg(0, argc), strFieldName);
  a->SortWith(defaultSortOnCompareFunc);
  strFieldName.Clear();
  return gpUndefinedValue;
}
