/*
 * Computes the interpreter's operators on script values: arithmetic, comparisons, logic, text,
 * bits and type names. The usual path is that version 7's rule for undefined operands comes first,
 * then the operand kinds choose between integer, float and text handling, and a small helper turns
 * the result into a script value. The order of the kind tests decides the outcome, so they cannot
 * be swapped freely. Operands are read and not changed, though a conversion may hand its operand
 * back as the result. The movie version is the one piece of outside state that steers the rules.
 */
#include "ui/player/VizoOperators.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

// The equality tolerance: single precision for "within tolerance", exactly 0.001
// in double precision for Equals.
constexpr float kTolerance = 0.001f;

bool V7() { return VizoGetSwfVersion() == 7; }
// This asks IsDefined and not the kind: a value can have the kind kUndefined and still be defined,
// and VizoOp_TypeOf names such a value "null".
bool Undef(const VizoValue* v) { return !v->IsDefined(); }
// Version 7: an undefined operand makes the result undefined.
bool V7Undefined(const VizoValue* a, const VizoValue* b = nullptr) {
  return V7() && (Undef(a) || (b != nullptr && Undef(b)));
}
bool IsInt(const VizoValue* v) { return v->GetKind() == VizoValue::kInteger; }
bool IsFloat(const VizoValue* v) { return v->GetKind() == VizoValue::kFloat; }
bool IsStr(const VizoValue* v) { return v->isString(); }
bool IsBool(const VizoValue* v) { return v->GetKind() == VizoValue::kBoolean; }
bool IsNumberKind(const VizoValue* v) { return IsInt(v) || IsFloat(v); }

VizoValue* Undefined() { return gpUndefinedValue; }
// Creation can give null; the undefined value takes its place, so the operators keep their promise
// of a non-null result.
VizoValue* Or(VizoValue* v) { return v != nullptr ? v : Undefined(); }
VizoValue* Int(int n) { return Or(VizoInteger::Create(n)); }
VizoValue* Flt(float f) { return Or(VizoFloat::Create(f)); }
VizoValue* Bool(bool b) { return VizoBoolean::Get(b); }
VizoValue* Str(const VornStringC& s) { return Or(VizoString::Create(s)); }

// 32-bit wrap-around without signed overflow.
int Wrap(uint32_t v) { return static_cast<int>(v); }

VornStringC Text(const VizoValue* v) {
  VornStringC s;
  v->toString(s);
  return s;
}

bool WithinTolerance(float a, float b) { return std::fabs(a - b) < kTolerance; }

// A level's root instance counts as undefined in the equality tests.
VizoValue* AsOperand(VizoValue* v) {
  if (v->GetKind() == VizoValue::kCIH && static_cast<const VizoCIH*>(v)->IsLevelInst()) return gpUndefinedValue;
  return v;
}

// Checks the form of a text without converting it. Empty text fails, the last and first characters
// rule out texts such as "12px" and " 5" early, and the loop then allows a single dot after the
// first character.
bool IsNumberText(const char* s) {
  const size_t n = std::strlen(s);
  if (n == 0) return false;
  if (n > 2 && s[0] == '0' && s[1] == 'x') {
    char* end = nullptr;
    std::strtoul(s + 2, &end, 16);
    // strtoul would also take blanks or a sign after the prefix, so the first character is checked
    // to be a hex digit: "0x1F" passes, while "0x-5" falls through and fails at the x in the loop.
    if (end != s + 2 && *end == 0 && std::isxdigit(static_cast<unsigned char>(s[2]))) return true;
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char last = s[n - 1];
  if (!(digit(last) || last == '+' || last == '-' || last == '.' || last == 'e')) return false;
  if (!(digit(s[0]) || s[0] == '+' || s[0] == '-' || s[0] == '.')) return false;
  bool dot = false;
  for (size_t i = 1; i < n; ++i) {
    const char c = s[i];
    if (digit(c)) continue;
    if (c == '.' && !dot) {
      dot = true;
      continue;
    }
    const bool signedStart = s[0] == '+' || s[0] == '-';
    if (c == 'e' && i != 1 && !(i == 2 && signedStart)) {
      if (i + 1 < n) {
        const char next = s[i + 1];
        if (!(digit(next) || next == '+' || next == '-')) return false;
        // The character after the e has been checked already and is skipped, as a sign would
        // otherwise reach the final return false. In "12e+3" the loop goes from the e straight to
        // the 3.
        ++i;
      }
      continue;
    }
    return false;
  }
  return true;
}

// Two integers stay integers, and the operation runs on unsigned values so that overflow wraps:
// 2147483647 + 1 gives -2147483648. With any other pair both sides become floats, so an integer
// beyond 24 bits may be rounded: 16777217 plus the float 0 gives 16777216.
template <typename IntOp, typename FloatOp> VizoValue* Arithmetic(VizoValue* second, VizoValue* top, IntOp i, FloatOp f) {
  if (V7Undefined(second, top)) return Undefined();
  if (IsInt(second) && IsInt(top)) {
    return Int(Wrap(i(static_cast<uint32_t>(second->toInteger()), static_cast<uint32_t>(top->toInteger()))));
  }
  return Flt(f(second->toFloat(), top->toFloat()));
}

}  // namespace

// Numbers pass by kind, without a look at the value. Undefined and null count as not-a-number in
// version 7 alone, texts are judged by IsNumberText, and what remains, such as booleans and
// objects, is not a number.
bool VizoIsNaN(const VizoValue* v) {
  if (IsNumberKind(v)) return false;
  if (!v->IsDefined() || v->GetKind() == VizoValue::kUndefined) return V7();
  if (IsStr(v)) return !IsNumberText(Text(v).c_str());
  return true;
}

// --- arithmetic ---

VizoValue* VizoOp_Add(VizoValue* second, VizoValue* top) {
  return Arithmetic(second, top, [](uint32_t a, uint32_t b) { return a + b; }, [](float a, float b) { return a + b; });
}
VizoValue* VizoOp_Subtract(VizoValue* second, VizoValue* top) {
  return Arithmetic(second, top, [](uint32_t a, uint32_t b) { return a - b; }, [](float a, float b) { return a - b; });
}
VizoValue* VizoOp_Multiply(VizoValue* second, VizoValue* top) {
  return Arithmetic(second, top, [](uint32_t a, uint32_t b) { return a * b; }, [](float a, float b) { return a * b; });
}

VizoValue* VizoOp_Divide(VizoValue* second, VizoValue* top) {
  if (V7Undefined(second, top)) return Undefined();
  const float t = top->toFloat();
  // Tested after the conversion, so any divisor that converts to zero ends here. The quotient is a
  // float even for two integers: 6 / 2 gives the float 3.
  if (t == 0.0f) return Undefined();
  return Flt(second->toFloat() / t);
}

VizoValue* VizoOp_Modulo(VizoValue* second, VizoValue* top) {
  if (V7Undefined(second, top)) return Undefined();
  const float t = top->toFloat();
  if (t == 0.0f) return Undefined();
  // fmod keeps the sign of the dividend and any fraction: -7 and 3 give -1, 5.5 and 2 give 1.5.
  return Flt(std::fmod(second->toFloat(), t));
}

VizoValue* VizoOp_Increment(VizoValue* top) {
  if (V7Undefined(top)) return Undefined();
  if (IsInt(top)) return Int(Wrap(static_cast<uint32_t>(top->toInteger()) + 1u));
  return Flt(top->toFloat() + 1.0f);
}

VizoValue* VizoOp_Decrement(VizoValue* top) {
  if (V7Undefined(top)) return Undefined();
  if (IsInt(top)) return Int(Wrap(static_cast<uint32_t>(top->toInteger()) - 1u));
  return Flt(top->toFloat() - 1.0f);
}

VizoValue* VizoOp_ToInteger(VizoValue* top) { return V7Undefined(top) ? Undefined() : Int(top->toInteger()); }

VizoValue* VizoOp_Add2(VizoValue* second, VizoValue* top) {
  // Text comes before the version 7 check, so joining a text with an undefined value still gives
  // text there.
  if (IsStr(second) || IsStr(top)) {
    VornStringC s = Text(second);
    s += Text(top);
    return Str(s);
  }
  if (V7Undefined(second, top)) return Undefined();
  // One integer is enough for an integer sum as long as neither side is a float, so an integer
  // plus a boolean stays an integer. Two booleans have no integer between them and add as floats.
  if ((IsInt(second) || IsInt(top)) && !IsFloat(second) && !IsFloat(top)) {
    return Int(Wrap(static_cast<uint32_t>(second->toInteger()) + static_cast<uint32_t>(top->toInteger())));
  }
  return Flt(second->toFloat() + top->toFloat());
}

// --- comparisons ---

VizoValue* VizoOp_LessThan(VizoValue* second, VizoValue* top) {
  if (V7Undefined(second, top)) return Undefined();
  if (IsInt(second) && IsInt(top)) return Bool(second->toInteger() < top->toInteger());
  return Bool(second->toFloat() < top->toFloat());
}

VizoValue* VizoOp_Greater(VizoValue* second, VizoValue* top) {
  if (V7Undefined(second, top)) return Undefined();
  // Two texts compare byte by byte and not as numbers, so "9" is greater than "10". The
  // temporaries from Text live until the whole expression ends, which keeps both c_str pointers
  // valid during the compare.
  if (IsStr(second) && IsStr(top)) return Bool(std::strcmp(Text(second).c_str(), Text(top).c_str()) > 0);
  if (IsFloat(second) || IsFloat(top)) return Bool(second->toFloat() > top->toFloat());
  return Bool(second->toInteger() > top->toInteger());
}

VizoValue* VizoOp_LessThan2(VizoValue* second, VizoValue* top) {
  if (V7Undefined(second, top)) return Undefined();
  if (IsStr(second) && IsStr(top)) return Bool(std::strcmp(Text(second).c_str(), Text(top).c_str()) < 0);
  // This must follow the text compare: two words such as "a" and "b" are ordered as text, and
  // would give undefined if this test came first. VizoOp_Greater has no such step.
  if (VizoIsNaN(second) || VizoIsNaN(top)) return Undefined();
  if (IsFloat(second) || IsFloat(top)) return Bool(second->toFloat() < top->toFloat());
  return Bool(second->toInteger() < top->toInteger());
}

VizoValue* VizoOp_Equals(VizoValue* second, VizoValue* top) {
  if (V7Undefined(second, top)) return Undefined();
  if (IsInt(second) && IsInt(top)) return Bool(second->toInteger() == top->toInteger());
  // Taking the difference in double precision keeps it from being rounded to a float before the
  // tolerance test. 1 and 1.0005 are equal, 1 and 1.002 are not, and the operand order does not
  // matter.
  const double d = static_cast<double>(top->toFloat()) - static_cast<double>(second->toFloat());
  return Bool(std::fabs(d) < 0.001);
}

VizoValue* VizoOp_Equals2(VizoValue* second, VizoValue* top) {
  second = AsOperand(second);
  top = AsOperand(top);
  if (V7() && (Undef(second) || Undef(top))) return Bool(Undef(second) && Undef(top));
  const auto primitive = [](const VizoValue* v) { return IsNumberKind(v) || IsBool(v) || v->GetKind() == VizoValue::kString; };
  // When the kinds differ and at least one side is not a number, boolean or text, nothing is
  // converted: an object never equals a number or a text.
  if ((!primitive(second) || !primitive(top)) && second->GetKind() != top->GetKind()) {
    return Bool(Undef(second) && Undef(top));
  }
  if (Undef(top)) return Bool(true);
  if (IsInt(second) && IsInt(top)) return Bool(second->toInteger() == top->toInteger());
  // Two floats must match exactly. The tolerance below serves mixed pairs, so 1.0005 equals the
  // integer 1 but not the float 1.0.
  if (IsFloat(second) && IsFloat(top)) return Bool(second->toFloat() == top->toFloat());
  if (IsStr(second) && IsStr(top)) return Bool(Text(second) == Text(top));
  if ((IsNumberKind(second) && !VizoIsNaN(top)) || (IsNumberKind(top) && !VizoIsNaN(second))) {
    const auto floatLike = [](const VizoValue* v) { return IsFloat(v) || (IsStr(v) && Text(v).Find('.', 0) >= 0); };
    const VizoValue* integer = IsInt(second) ? second : (IsInt(top) ? top : nullptr);
    if (integer != nullptr) {
      const VizoValue* other = integer == second ? top : second;
      // A dot in the text decides how it meets an integer: 5 against "5.0" is compared as floats
      // within the tolerance, 5 against "5" as integers.
      if (floatLike(other)) return Bool(WithinTolerance(integer->toFloat(), other->toFloat()));
      return Bool(integer->toInteger() == other->toInteger());
    }
    return Bool(WithinTolerance(second->toFloat(), top->toFloat()));
  }
  if (IsStr(top) && !IsBool(second)) return Bool(Text(second) == Text(top));
  // VizoIsNaN answers true for a boolean, so a boolean against a number skips the numeric branch
  // above and is settled here as integers. A boolean against a text matches neither this test nor
  // the one before and ends as unequal.
  if ((IsBool(second) && !IsStr(top)) || (IsBool(top) && !IsStr(second))) {
    return Bool(second->toInteger() == top->toInteger());
  }
  // What is left is equal only when both are the same object.
  return Bool(second == top);
}

VizoValue* VizoOp_StrictEquals(VizoValue* second, VizoValue* top) {
  second = AsOperand(second);
  top = AsOperand(top);
  if (V7() && (Undef(second) || Undef(top))) return Bool(Undef(second) && Undef(top));
  // Integer and float count as one type here; any other difference in kind ends the comparison
  // without conversion.
  if (!(IsNumberKind(second) && IsNumberKind(top)) && second->GetKind() != top->GetKind()) return Bool(false);
  if (IsStr(top)) return Bool(Text(second).EqualNoCase(Text(top)));
  if (IsFloat(top)) return Bool(WithinTolerance(second->toFloat(), top->toFloat()));
  if (IsInt(top) || IsBool(top)) {
    if (IsInt(second)) return Bool(second->toInteger() == top->toInteger());
    // Reached by a float against an integer and by two booleans. Unlike in VizoOp_Equals2, two
    // floats also get the tolerance, in the float test above.
    return Bool(WithinTolerance(second->toFloat(), top->toFloat()));
  }
  return Bool(second == top);
}

// --- logic ---

VizoValue* VizoOp_And(VizoValue* second, VizoValue* top) {
  if (V7Undefined(second, top)) return Undefined();
  if (IsInt(second) && IsInt(top)) return Bool(second->toInteger() != 0 && top->toInteger() != 0);
  // The result is a boolean and not one of the operands. Texts count by their numeric value, not
  // by being non-empty.
  return Bool(second->toFloat() != 0.0f && top->toFloat() != 0.0f);
}

VizoValue* VizoOp_Or(VizoValue* second, VizoValue* top) {
  if (V7Undefined(second, top)) return Undefined();
  if (IsInt(second) && IsInt(top)) return Bool(second->toInteger() != 0 || top->toInteger() != 0);
  return Bool(second->toFloat() != 0.0f || top->toFloat() != 0.0f);
}

VizoValue* VizoOp_Not(VizoValue* top) { return V7Undefined(top) ? Undefined() : Bool(!top->toBool()); }

// --- strings ---

VizoValue* VizoOp_StringEquals(VizoValue* second, VizoValue* top) {
  // One undefined side gives undefined here, where VizoOp_Equals2 gives false.
  if (V7() && (Undef(second) || Undef(top))) return Undef(second) && Undef(top) ? Bool(true) : Undefined();
  return Bool(std::strcmp(Text(second).c_str(), Text(top).c_str()) == 0);
}

VizoValue* VizoOp_StringAdd(VizoValue* second, VizoValue* top) {
  VornStringC s = Text(second);
  s += Text(top);
  return Str(s);
}

VizoValue* VizoOp_StringLength(VizoValue* top) { return Int(static_cast<int>(Text(top).GetLength())); }

VizoValue* VizoOp_SubString(VizoValue* text, VizoValue* index, VizoValue* count) {
  const VornStringC s = Text(text);
  int from = index->toInteger();
  // Positions count from 1, and a smaller index is raised to 1 without shortening the count: index
  // -1 with count 2 still asks for two from the start. Index 3 becomes offset 2 below. A negative
  // count takes the rest of the text.
  if (from < 1) from = 1;
  const int n = count->toInteger();
  if (n == 0) return Str(VornStringC());
  return Str(n < 0 ? s.UTF8_Mid(from - 1) : s.UTF8_Mid(from - 1, n));
}

// Codes above 127 become the UTF-8 character of that code, as the player's texts are UTF-8.
VizoValue* VizoOp_AsciiToChar(VizoValue* top) {
  if (Undef(top)) return Undefined();
  VornStringC s;
  const int code = top->toInteger();
  // Code 0 gives an empty text.
  if (code != 0) s.UTF8_SetOneCharacter(code);
  return Str(s);
}

VizoValue* VizoOp_ToString(VizoValue* top) { return top->GetKind() == VizoValue::kString ? top : Str(Text(top)); }

VizoValue* VizoOp_ToNumber(VizoValue* top) {
  if (IsNumberKind(top)) return top;
  if (VizoIsNaN(top)) return Undefined();
  if (V7() && Undef(top)) return Undefined();
  // A dot makes the result a float: "3.5" gives a float, "42" an integer.
  return Text(top).Find('.', 0) >= 0 ? Flt(top->toFloat()) : Int(top->toInteger());
}

// --- bits ---

namespace {

template <typename Op> VizoValue* Bits(VizoValue* second, VizoValue* top, Op op) {
  if (V7Undefined(second, top)) return Undefined();
  return Int(op(second->toInteger(), top->toInteger()));
}

}  // namespace

VizoValue* VizoOp_BitAnd(VizoValue* second, VizoValue* top) {
  return Bits(second, top, [](int a, int b) { return a & b; });
}
VizoValue* VizoOp_BitOr(VizoValue* second, VizoValue* top) {
  return Bits(second, top, [](int a, int b) { return a | b; });
}
VizoValue* VizoOp_BitXor(VizoValue* second, VizoValue* top) {
  return Bits(second, top, [](int a, int b) { return a ^ b; });
}
// The count's low six bits: 32 to 63 shift everything out.
VizoValue* VizoOp_BitLShift(VizoValue* second, VizoValue* top) {
  return Bits(second, top, [](int a, int b) {
    const int n = b & 63;
    // C++ leaves a 32-bit shift by 32 or more undefined, so those counts are answered apart: 33
    // gives 0. A count of 64 is masked to 0 and leaves the value as it is.
    return n >= 32 ? 0 : Wrap(static_cast<uint32_t>(a) << n);
  });
}
VizoValue* VizoOp_BitRShift(VizoValue* second, VizoValue* top) {
  return Bits(second, top, [](int a, int b) {
    const int n = b & 63;
    // Fills with the sign bit, so a long shift ends at -1 for a negative value: -8 by 1 gives -4,
    // by 40 gives -1.
    return n >= 32 ? (a < 0 ? -1 : 0) : (a >> n);
  });
}

VizoValue* VizoOp_TypeOf(VizoValue* top) {
  const char* type = "";
  const int kind = top->GetKind();
  // Tested before the kinds, so that only a defined value of the kind kUndefined reaches the
  // "null" branch.
  if (Undef(top)) {
    type = "undefined";
  } else if (IsNumberKind(top)) {
    type = "number";
  } else if (kind == VizoValue::kBoolean) {
    type = "boolean";
  } else if (kind == VizoValue::kString) {
    type = "string";
  } else if (kind == VizoValue::kObject || kind == VizoValue::kArray) {
    type = "object";
  } else if (kind == VizoValue::kCIH) {
    const VizoCIH* clip = static_cast<const VizoCIH*>(top);
    const int instance = clip->GetInstanceKind();
    if (instance == 5 || instance == 9 || instance == 16) {
      type = "movieclip";
    } else {
      // Agrees with AsOperand, which treats the same level root as undefined in the equality
      // tests.
      type = clip->IsLevelInst() ? "undefined" : "object";
    }
  } else if (kind == VizoValue::kUndefined) {
    type = "null";
  } else if (kind == VizoValue::kNativeFunction || kind == VizoValue::kScriptFunction1 ||
             kind == VizoValue::kScriptFunction2) {
    type = "function";
  }
  // A kind that no branch names, such as a prototype, gives an empty text.
  return Str(VornStringC(type));
}

bool VizoOpIsDisabled(int opcode) {
  switch (opcode) {
    case 0x29: case 0x31: case 0x32: case 0x35: case 0x36: case 0x37: case 0x65:
      return true;
    default:
      return false;
  }
}
