/*
 * Implements the life cycle and the conversions shared by script values. A new value normally
 * starts with a count of zero and a place on the deferred-release list; references move the count,
 * and ReleaseValues later frees listed values whose count is still zero. A last Release puts a
 * value back on that list where it can, and otherwise destroys it at once. The queued bit in the
 * header must match presence on the list, or a value could be listed twice or missed. The
 * conversions switch on the kind in the header and read the value through the matching class.
 */
#include "ui/player/VizoValue.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/player/StringPool.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoDate.h"
#include "ui/player/VizoError.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoStringObject.h"

bool VizoValue::sbSuspendRefcountDeletions = false;
VizoValue::ReferenceRegistrationCb VizoValue::sReferenceRegistrationCb = nullptr;
// While this is null, new values are not listed and a last Release destroys the value directly.
VizoValueVector* gpValuesToRelease = nullptr;
VizoValueVector* gpZombieVector = nullptr;

namespace {

// Kinds that are never listed at creation: functions, prototypes, extensions.
bool StartsUnlisted(int kind) {
  return kind == VizoValue::kNativeFunction || kind == VizoValue::kPrototype || kind == VizoValue::kExtObject ||
         kind == VizoValue::kScriptFunction1 || kind == VizoValue::kScriptFunction2;
}

// The console's long is 32 bits, so its strtol saturates there.
int ClampToInt(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Only a lower-case "0x" with something after it counts, and a leading sign or space rules it out.
// "0x1F" gives 31; a bare "0x" is read as decimal and gives 0.
bool IsHexText(const char* s) { return std::strlen(s) > 2 && s[0] == '0' && s[1] == 'x'; }

int HexToInt(const char* s) { return ClampToInt(std::strtoll(s, nullptr, 16)); }
int DecimalToInt(const char* s) { return ClampToInt(std::strtoll(s, nullptr, 10)); }

const char* StringText(const VizoValue* v) {
  const VizoString* s = v->c_string();
  return s != nullptr ? s->GetText().c_str() : "";
}

// Casting a float that does not fit an int is undefined in C++, so the limits are tested first.
// 2147483648.0f is 2^31, one more than INT_MAX, hence >=; -2^31 itself fits, hence the strict <
// below.
int FloatToInt(float f) {
  if (std::isnan(f)) return INT_MIN;
  if (f >= 2147483648.0f) return INT_MAX;
  if (f < -2147483648.0f) return INT_MIN;
  return static_cast<int>(f);
}

}  // namespace

VizoValue::VizoValue(int kind)
    : mHeader((static_cast<uint32_t>(kind) & kKindMask) | kDefined | kAllowDelayedDeletion) {
  // The room check comes before the queued bit is set, so the bit is never set for a value the
  // list cannot take.
  if (StartsUnlisted(kind) || gpValuesToRelease == nullptr || !gpValuesToRelease->HasRoom()) return;
  SetReleaseAtEnd();
  gpValuesToRelease->PushValue(this);
}

// Leaves out both the listing and the delayed-deletion bit, so a last reference dropped through
// the base Release destroys the value immediately.
VizoValue::VizoValue(int kind, CIHOnlyT) : mHeader((static_cast<uint32_t>(kind) & kKindMask) | kDefined) {}

VizoValue::~VizoValue() = default;

void VizoValue::AddRef() { IncrementVizoValue(); }

void VizoValue::Release() {
  if (DecrementVizoValue() != 0) return;
  // During the collector's dismantling a collected value may drop to zero here without being
  // destroyed, so records do not vanish while it works on them.
  if (sbSuspendRefcountDeletions && IsGarbageCollected()) return;
  // A sticky count stopped at 4095 while further references were taken, so zero proves nothing.
  // With 4096 holders, 4095 releases reach zero and one holder remains; the count goes back to the
  // maximum and the value stays.
  if (IsSticky()) {
    setRefCount(kMaxRefCount);
    return;
  }
  if (GetAllowDelayedDeletion()) {
    // Already on the list: a second entry would lead ReleaseValues to a record it had freed
    // before.
    if (IsReleaseAtEnd()) return;
    if (gpValuesToRelease != nullptr && gpValuesToRelease->HasRoom()) {
      SetReleaseAtEnd();
      gpValuesToRelease->PushValue(this);
      return;
    }
  }
  ForceDelete();
}

// These defaults describe a kind without a member table, for which VizoLoadUrlVariables, for one,
// stores nothing.
VizoNativeHash* VizoValue::GetNativeHashVirtual() { return nullptr; }
bool VizoValue::ContainsNativeHashVirtual() const { return false; }
int VizoValue::GetHasClass() const { return 0; }
void VizoValue::SetHasClass(int) {}
VizoValue* VizoValue::objectMemberLookup(VizoValue*, const VornStringC*) { return nullptr; }
int VizoValue::objectMemberSet(VizoValue*, const VornStringC*, VizoValue*) { return 0; }
void VizoValue::DeleteThis() { DestroyRecord(); }
void VizoValue::PreDestroy() {}
void VizoValue::DestroyGCPointers() {}
void VizoValue::ForceDelete() {
  // Both hooks run before the delete because they are virtual: once destructors have started,
  // calls no longer reach the derived class.
  PreDestroy();
  DestroyGCPointers();
  DestroyRecord();
}
void VizoValue::RegisterReferences() {}

void VizoValue::setRefCount(int n) {
  // Exactly 4095 still counts as accurate; only a larger number marks the value sticky.
  if (n > kMaxRefCount) {
    mHeader |= kSticky;
    n = kMaxRefCount;
  }
  mHeader = (mHeader & ~kRefMask) | ((static_cast<uint32_t>(n) & 0xFFF) << kRefShift);
}

void VizoValue::incGCRoot() {
  // The field has six bits, so a step from 63 to 64 would wrap to 0 and make a rooted value look
  // unrooted.
  if (GetGCRoot() < kMaxRoot) setGCRoot(GetGCRoot() + 1);
}

void VizoValue::decGCRoot() {
  // Stopping at zero matters because -1 masked to six bits would read as 63 roots.
  if (GetGCRoot() > 0) setGCRoot(GetGCRoot() - 1);
}

void VizoValue::IncrementVizoValue() {
  const int n = GetRefCount() + 1;
  // The count stays at 4095 and the sticky bit records that it is no longer exact, which Release
  // checks at zero.
  if (n > kMaxRefCount) {
    mHeader |= kSticky;
    return;
  }
  setRefCount(n);
}

int VizoValue::DecrementVizoValue() {
  // The caller must hold a reference: from zero the 12-bit count would wrap to 4095 and the value
  // would look heavily used.
  const int n = (GetRefCount() - 1) & 0xFFF;
  mHeader = (mHeader & ~kRefMask) | (static_cast<uint32_t>(n) << kRefShift);
  return n;
}

VizoValue* VizoValue::Materialize(VizoValue** slot) {
  VizoValue* v = *slot;
  // A real value is returned with its count untouched. An immediate 5 is the slot pattern
  // 0x500000001: the number in the upper half, the low bit as the mark.
  if (!IsImmediate(v)) return v;
  VizoValue* made = IsImmediateFloat(v) ? static_cast<VizoValue*>(VizoFloat::Create(ImmediateFloat(v)))
                                        : static_cast<VizoValue*>(VizoInteger::Create(ImmediateValue(v)));
  if (made == nullptr) made = gpUndefinedValue;
  // The slot held no count while it was immediate, but from now on DropSlot will drop one, so the
  // slot needs a reference of its own.
  made->Retain();
  *slot = made;
  return made;
}

void VizoValue::ReportReference(VizoValue* owner, VizoValue** slot, const char* label, int kind) {
  if (sReferenceRegistrationCb != nullptr && slot != nullptr && *slot != nullptr) {
    sReferenceRegistrationCb(owner, slot, label, kind);
  }
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so factories can report an exhausted pool.
void* VizoValueNoGC::operator new(std::size_t size) noexcept {
  return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(static_cast<uint32_t>(size)) : nullptr;
}

// The pool needs the block size back. Deleting through the virtual destructor supplies the size of
// the real class, not of the base.
void VizoValueNoGC::operator delete(void* p, std::size_t size) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, static_cast<uint32_t>(size));
}

void* VizoValueGC::operator new(std::size_t size) noexcept {
  return VizoValueGC_PoolManager::AllocateVizoValueGC(static_cast<uint32_t>(size));
}

void VizoValueGC::operator delete(void* p, std::size_t size) {
  VizoValueGC_PoolManager::DeallocateVizoValueGC(p, static_cast<uint32_t>(size));
}

// --- the deferred-release list ---

VizoValueVector* VizoValueVector::Create(int capacity) {
  if (gpNonGCPoolManager == nullptr || capacity < 0) return nullptr;
  void* record = gpNonGCPoolManager->Allocate(sizeof(VizoValueVector));
  if (record == nullptr) return nullptr;
  VizoValueVector* v = ::new (record) VizoValueVector();
  // A capacity of zero is valid and gives a list without an array, on which HasRoom is false.
  if (capacity > 0) {
    v->mpValues = static_cast<VizoValue**>(gpNonGCPoolManager->Allocate(static_cast<uint32_t>(capacity) * sizeof(VizoValue*)));
    if (v->mpValues == nullptr) {
      // The record goes back too, so a failed Create leaves nothing allocated.
      gpNonGCPoolManager->Deallocate(record, sizeof(VizoValueVector));
      return nullptr;
    }
  }
  v->mCapacity = capacity;
  return v;
}

// Frees the list alone: values still on it are neither destroyed nor unmarked. The sizes must
// repeat those used in Create.
void VizoValueVector::Destroy(VizoValueVector* v) {
  if (v == nullptr || gpNonGCPoolManager == nullptr) return;
  if (v->mpValues != nullptr) {
    gpNonGCPoolManager->Deallocate(v->mpValues, static_cast<uint32_t>(v->mCapacity) * sizeof(VizoValue*));
  }
  v->~VizoValueVector();
  gpNonGCPoolManager->Deallocate(v, sizeof(VizoValueVector));
}

void VizoValueVector::PushValue(VizoValue* value) {
  if (mCount >= mCapacity) {
    // Callers set the queued bit before pushing. Left set on an unlisted value, it would make the
    // last Release return early and the value would never be freed.
    value->ClearReleaseAtEnd();
    return;
  }
  mpValues[mCount++] = value;
}

// Does not touch the queued bit of the entry taken out; that is left to the caller.
void VizoValueVector::RemoveAt(int i) {
  if (i < 0 || i >= mCount) return;
  for (int k = i + 1; k < mCount; ++k) mpValues[k - 1] = mpValues[k];
  --mCount;
}

void VizoValueVector::ReleaseValues() {
  while (mCount > 0) {
    // The entry is removed before the value is destroyed, because destruction can drop other
    // values and push them here. The loop reads mCount afresh and handles those in the same run.
    VizoValue* v = mpValues[--mCount];
    // Survivors need the bit cleared as well: a value held once now leaves the list, and its last
    // Release can then queue it again.
    v->ClearReleaseAtEnd();
    if (v->GetRefCount() == 0) v->ForceDelete();
  }
}

// --- conversions ---

float Vizo_atoff(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  // Only a decimal number: no hexadecimal form, no "inf" or "nan".
  const bool digitFirst = std::isdigit(static_cast<unsigned char>(q[0])) ||
                          (q[0] == '.' && std::isdigit(static_cast<unsigned char>(q[1])));
  if (!digitFirst) return 0.0f;
  // strtod would read "0x10" as 16, so the result is fixed at the leading zero, with the sign
  // kept.
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return *p == '-' ? -0.0f : 0.0f;
  // Parsing starts at p to include the sign and stops at the first character that does not fit: "
  // -1.5px" gives -1.5.
  return static_cast<float>(std::strtod(p, nullptr));
}

const VizoString* VizoValue::c_string() const {
  if (GetKind() == kString) return static_cast<const VizoString*>(this);
  // A string object may give null here, which StringText and toString both turn into empty text.
  if (GetKind() == kStringObject) return static_cast<const VizoStringObject*>(this)->GetString();
  return nullptr;
}

int VizoValue::toInteger() const {
  if (!IsDefined()) return 0;
  // The kind alone selects the cast, so it must match the record's real class.
  switch (GetKind()) {
    case kFloat:
      return FloatToInt(static_cast<const VizoFloat*>(this)->GetValue());
    case kString:
    case kStringObject: {
      const char* s = StringText(this);
      // The decimal form stops at the first non-digit, so "12.7" gives 12 and "1e3" gives 1, where
      // toFloat gives 1000. Hexadecimal text has a value only here and in toBool; toFloat gives 0.
      return IsHexText(s) ? HexToInt(s) : DecimalToInt(s);
    }
    case kBoolean:
      return static_cast<const VizoBoolean*>(this)->GetValue() ? 1 : 0;
    case kInteger:
      return static_cast<const VizoInteger*>(this)->GetValue();
    default:
      // Other kinds have no numeric form and count as 1; the shared undefined value is recognised
      // by its address.
      return this == gpUndefinedValue ? 0 : 1;
  }
}

float VizoValue::toFloat() const {
  if (!IsDefined()) return 0.0f;
  switch (GetKind()) {
    case kFloat:
      return static_cast<const VizoFloat*>(this)->GetValue();
    case kInteger:
      return static_cast<float>(static_cast<const VizoInteger*>(this)->GetValue());
    case kBoolean:
      return static_cast<const VizoBoolean*>(this)->GetValue() ? 1.0f : 0.0f;
    case kString:
    case kStringObject:
      return Vizo_atoff(StringText(this));
    default:
      return this == gpUndefinedValue ? 0.0f : 1.0f;
  }
}

bool VizoValue::toBool() const {
  switch (GetKind()) {
    case kFloat:
      return static_cast<const VizoFloat*>(this)->GetValue() != 0.0f;
    case kString:
    case kStringObject: {
      const char* s = StringText(this);
      // With version 7 text is true when it is not empty, so "0" is true. Otherwise its number
      // decides: "0" and "abc" are false.
      if (VizoGetSwfVersion() == 7) return *s != 0;
      // Hexadecimal text needs its own test because Vizo_atoff gives 0 for "0x1".
      if (IsHexText(s)) return HexToInt(s) != 0;
      return Vizo_atoff(s) != 0.0f;
    }
    case kBoolean:
      return static_cast<const VizoBoolean*>(this)->GetValue();
    case kInteger:
      return static_cast<const VizoInteger*>(this)->GetValue() != 0;
    default:
      return this != gpUndefinedValue;
  }
}

void VizoValue::toString(VornStringC& out) const {
  if (!IsDefined()) {
    out.Clear();
    return;
  }
  const int kind = GetKind();
  switch (kind) {
    case kString:
    case kStringObject: {
      const VizoString* s = c_string();
      if (s != nullptr) {
        out = s->GetText();
      } else {
        out.Clear();
      }
      return;
    }
    case kRegister:
      out = "[Register]";
      return;
    case kBoolean:
      out = StringPool::saConstant[static_cast<const VizoBoolean*>(this)->GetValue() ? StringPool::kTrue
                                                                                     : StringPool::kFalse];
      return;
    case kFloat: {
      const float f = static_cast<const VizoFloat*>(this)->GetValue();
      // A whole number prints without decimals: 3.0 gives "3", 2.5 gives "2.500000". For an
      // infinity fmod yields NaN, which fails the test and goes to the "%f" branch.
      if (std::fmod(static_cast<double>(f), 1.0) == 0.0) {
        out.FormatInteger(FloatToInt(f));
      } else {
        out.Format("%f", static_cast<double>(f));
      }
      return;
    }
    case kInteger:
      out.FormatInteger(static_cast<const VizoInteger*>(this)->GetValue());
      return;
    case kLookup:
      out = "[Lookup]";
      return;
    case kNativeFunction:
      out.Format("[native function 0x%p]",
                 reinterpret_cast<void*>(static_cast<const VizoNativeFunction*>(this)->GetEntry()));
      return;
    case kFrameStack:
      out = "[FrameStack]";
      return;
    case kExtern:
      out = "[Extern]";
      return;
    case kCIH:
      out = static_cast<const VizoCIH*>(this)->GetName();
      return;
    case kSound:
      out = "[sound]";
      return;
    case kArray:
      static_cast<const VizoArray*>(this)->join(out);
      return;
    case kMath:
    case kKey:
    case kGlobal:
    case kColor:
    case kObject:
    case kMouse:
    case kLoadVars:
    case kTextFormat:
    case kStage:
      out = "[object Object]";
      return;
    case kDate:
      static_cast<const VizoDate*>(this)->toString(out);
      return;
    case kError:
      out = static_cast<const VizoError*>(this)->GetMessage();
      return;
    case kPrototype:
      out = "[object (prototype)]";
      return;
    case kMovieClipObject:
      out = "[MovieClip]";
      return;
    case kXmlNode:
    case kXml:
    case kXmlAttributes:
      out = "[object]";
      return;
    case kExtObject:
      out = "[Extension]";
      return;
    case kGlobalExtension:
      out = "[GlobalExtension]";
      return;
    case kScriptFunction1:
    case kScriptFunction2:
    case kByteCodeBlock:
      out = "[function]";
      return;
    default:
      // Kinds without a case show their number, so a defined value of kind 37 prints
      // "[Type=0x25]".
      out.Format("[Type=0x%X]", static_cast<unsigned>(kind));
      return;
  }
}

unsigned VizoValue::toString(char* buffer, unsigned size) const {
  VornStringC text;
  if (IsDefined()) {
    toString(text);
  } else {
    text = "undefined";
  }
  if (buffer != nullptr && size > 0) {
    // The size > 0 test above protects size - 1, which would wrap for an unsigned zero. Ten
    // characters into a buffer of 8 copy 7 and return 10, so a result of size or more means the
    // text was cut.
    const unsigned n = text.GetLength() < size - 1 ? text.GetLength() : size - 1;
    std::memcpy(buffer, text.c_str(), n);
    buffer[n] = 0;
  }
  return text.GetLength();
}

bool VizoValue::CanCreateScriptObject() const {
  // A kind added to the enum answers false until it is listed here; numbers, booleans and clip
  // handles do so now.
  switch (GetKind()) {
    case kString:
    case kNativeFunction:
    case kSound:
    case kArray:
    case kColor:
    case kObject:
    case kDate:
    case kMovieClipObject:
    case kXml:
    case kLoadVars:
    case kTextFormat:
    case kError:
    case kStringObject:
    case kScriptFunction1:
    case kScriptFunction2:
      return true;
    default:
      return false;
  }
}
