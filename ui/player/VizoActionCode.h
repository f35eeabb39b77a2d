// The interpreter's side of the byte code: the dispatch table and dictionary
// entries.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "sdk/mem/ptr32.h"
#include "ui/player/VizoActionEncoding.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace vizo_code {

// Entry i of a dictionary; the undefined value past its end.
VizoValue* PoolEntry(const VizoConstantPool& pool, uint32_t i);

// The 185 handlers, null where no opcode is assigned.
const VizoActionHandler* VizoActionTable();

// The rule of an arithmetic opcode for two numbers, as an immediate number:
// two integers keep 32-bit wrap-around (Divide and Modulo have no integer
// rule), else the float rule. Null where the operator's own function must
// decide (a division or remainder by zero) or for any other opcode.
[[gnu::always_inline]] constexpr bool HasIntegerRule(uint8_t op) {
  return op == kAdd || op == kAdd2 || op == kSubtract || op == kMultiply;
}
// The integer rule of an opcode that has one.
[[gnu::always_inline]] inline VizoValue* IntegerArith(uint8_t op, int a, int b) {
  const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
  return VizoValue::MakeImmediate(static_cast<int>(op == kSubtract ? x - y : op == kMultiply ? x * y : x + y));
}
[[gnu::always_inline]] inline VizoValue* ArithImmediate(uint8_t op, const VizoSlotNumber& a, const VizoSlotNumber& b) {
  if (!a.isFloat && !b.isFloat && HasIntegerRule(op)) return IntegerArith(op, a.i, b.i);
  switch (op) {
    case kAdd: case kAdd2: return VizoValue::MakeImmediateFloat(a.f + b.f);
    case kSubtract: return VizoValue::MakeImmediateFloat(a.f - b.f);
    case kMultiply: return VizoValue::MakeImmediateFloat(a.f * b.f);
    case kDivide: return b.f != 0.0f ? VizoValue::MakeImmediateFloat(a.f / b.f) : nullptr;
    case kModulo: {
      if (b.f == 0.0f) return nullptr;
      // Whole numbers within the float's exact range: the integer remainder is
      // exactly fmod's, its sign the dividend's (a zero's too).
      constexpr float kExact = 16777216.0f;
      if (std::fabs(a.f) <= kExact && std::fabs(b.f) <= kExact) {
        const int ia = static_cast<int>(a.f), ib = static_cast<int>(b.f);
        if (static_cast<float>(ia) == a.f && static_cast<float>(ib) == b.f) {
          const int m = ia % ib;
          return VizoValue::MakeImmediateFloat(m == 0 ? std::copysign(0.0f, a.f) : static_cast<float>(m));
        }
      }
      return VizoValue::MakeImmediateFloat(std::fmod(a.f, b.f));
    }
    default: return nullptr;
  }
}

// Increment (by 1) or Decrement (by -1) of a number: an integer wraps, a float adds.
[[gnu::always_inline]] inline VizoValue* StepImmediate(const VizoSlotNumber& a, int by) {
  return a.isFloat ? VizoValue::MakeImmediateFloat(a.f + static_cast<float>(by))
                   : VizoValue::MakeImmediate(static_cast<int>(static_cast<uint32_t>(a.i) + static_cast<uint32_t>(by)));
}

// The rule of a compare opcode for two numbers: two integers compare as
// integers; with a float, LessThan and Greater compare the floats, Equals
// within 0.001 in double precision, Equals2 two floats exactly and an integer
// against a float within 0.001, StrictEquals within 0.001 in single precision.
[[gnu::always_inline]] inline bool CompareIntegers(uint8_t op, int a, int b) {
  switch (op) {
    case kLessThan: case kLessThan2: return a < b;
    case kGreater: return a > b;
    default: return a == b;
  }
}
[[gnu::always_inline]] inline bool CompareNumbers(uint8_t op, const VizoSlotNumber& a, const VizoSlotNumber& b) {
  if (!a.isFloat && !b.isFloat) return CompareIntegers(op, a.i, b.i);
  switch (op) {
    case kLessThan: case kLessThan2: return a.f < b.f;
    case kGreater: return a.f > b.f;
    case kEquals: return std::fabs(static_cast<double>(b.f) - static_cast<double>(a.f)) < 0.001;
    case kEquals2:
      if (a.isFloat && b.isFloat) return a.f == b.f;
      return std::fabs(a.f - b.f) < 0.001f;
    default: return std::fabs(a.f - b.f) < 0.001f;
  }
}

// Equals2 of a value record and the undefined value on top, which the
// operator's rule gives as both being undefined; false where the rule must
// decide: a clip (a level's stands for undefined), another value of the
// undefined kind, or an immediate number it would make a record of.
[[gnu::always_inline]] inline bool EqualsUndefined(const VizoValue* second, const VizoValue* top, bool* r) {
  if (top != gpUndefinedValue || VizoValue::IsImmediate(second)) return false;
  const int kind = second->GetKind();
  if (kind == VizoValue::kCIH || kind == VizoValue::kUndefined) return false;
  *r = !second->IsDefined() && !top->IsDefined();
  return true;
}

// The member table where a look-up or store of the name on the object ends at
// the object's own member, when there is one: a plain object and a plain name
// (see VizoString::IsPlainMemberName); null for any other pair.
[[gnu::always_inline]] inline VizoNativeHash* PlainMembers(VizoValue* object, const VizoValue* name) {
  if (VizoValue::IsImmediate(object) || VizoValue::IsImmediate(name)) return nullptr;
  constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
  if ((object->HeaderWord() & kMask) != (VizoValue::kObject | VizoValue::kDefined) ||
      (name->HeaderWord() & kMask) != (VizoValue::kString | VizoValue::kDefined) || object == gpGlobalObjectPrototype ||
      !static_cast<const VizoString*>(name)->IsPlainMemberName())
    return nullptr;
  return &static_cast<VizoObject*>(object)->GetHash();
}
// The slot of a plain name's own member in the table PlainMembers gave, or -1;
// the name remembers where it was found, for the next look-up.
[[gnu::always_inline]] inline int PlainSlot(const VizoNativeHash* h, const VizoValue* name) {
  const VizoString* s = static_cast<const VizoString*>(name);
  const int at = h->FindLiveFrom(s->mSlotHint, s->GetText());
  if (at >= 0) s->mSlotHint = at;
  return at;
}

// What the general member read gives for an array's element at a whole-number
// index, or an array's or a string's length, without the name's look-up; the
// length as an immediate. Null for any other pair, and where the general read
// would make a number (the index's record, or the length's) and no record is
// free to make it from: that read then decides, as it would with the pool full.
inline VizoValue* CountedMember(VizoValue* object, const VizoValue* name) {
  if (VizoValue::IsImmediate(object)) return nullptr;
  constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
  const uint32_t kind = object->HeaderWord() & kMask;
  const bool array = kind == (VizoValue::kArray | VizoValue::kDefined);
  if (!array && kind != (VizoValue::kString | VizoValue::kDefined)) return nullptr;
  const bool recordFree = VizoInteger::spFirstFree != nullptr;
  int index;
  if (VizoValue::IsImmediate(name)) {
    if (!array || VizoValue::IsImmediateFloat(name) || !recordFree) return nullptr;
    index = VizoValue::ImmediateValue(name);
  } else if ((name->HeaderWord() & kMask) == (VizoValue::kInteger | VizoValue::kDefined)) {
    if (!array) return nullptr;
    index = static_cast<const VizoInteger*>(name)->GetValue();
  } else if ((name->HeaderWord() & kMask) == (VizoValue::kString | VizoValue::kDefined)) {
    const VornStringC& text = static_cast<const VizoString*>(name)->GetText();
    if (!recordFree || text.GetLength() != 6 || std::memcmp(text.c_str(), "length", 6) != 0) return nullptr;
    return VizoValue::MakeImmediate(array ? static_cast<const VizoArray*>(object)->GetCount()
                                          : static_cast<const VizoString*>(object)->GetText().UTF8_Size());
  } else {
    return nullptr;
  }
  VizoValue* const e = static_cast<const VizoArray*>(object)->GetAt(index);
  return e != nullptr ? e : gpUndefinedValue;
}

}  // namespace vizo_code
