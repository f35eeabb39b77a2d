/*
 * Serves the script's numeric functions by name. A lookup turns the name into a member number
 * through MathMembersIndex, and that number picks both the shared function object and the native
 * entry behind it. The natives read their arguments by index, compute in double and box the result
 * through Float or Integer. Too few arguments, or a value that cannot be created, give the
 * undefined value rather than a null pointer.
 */
#include "ui/player/VizoMathObj.h"

#include <climits>
#include <cmath>

#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoRand.h"

VizoNativeFunction* VizoMathObj::psMethods[VizoMathObj::kMethodCount] = {};

namespace {

// Ordered by member number - 1, in step with the kMath name table: "atan2" is member 3 and so sits
// at index 2. A change of order in one needs the same change in the other.
constexpr VizoNativeEntry kEntries[VizoMathObj::kMethodCount] = {
    VizoMathObj::sMethod_sin,   VizoMathObj::sMethod_cos,   VizoMathObj::sMethod_atan2, VizoMathObj::sMethod_round,
    VizoMathObj::sMethod_min,   VizoMathObj::sMethod_max,   VizoMathObj::sMethod_abs,   VizoMathObj::sMethod_acos,
    VizoMathObj::sMethod_asin,  VizoMathObj::sMethod_atan,  VizoMathObj::sMethod_ceil,  VizoMathObj::sMethod_exp,
    VizoMathObj::sMethod_floor, VizoMathObj::sMethod_log,   VizoMathObj::sMethod_pow,   VizoMathObj::sMethod_random,
    VizoMathObj::sMethod_sqrt,  VizoMathObj::sMethod_tan,
};

VizoValue* Float(double v) {
  VizoValue* f = VizoFloat::Create(static_cast<float>(v));
  return f != nullptr ? f : gpUndefinedValue;
}

VizoValue* Integer(int v) {
  VizoValue* i = VizoInteger::Create(v);
  return i != nullptr ? i : gpUndefinedValue;
}

double Arg(int index, int argc) { return static_cast<double>(VizoNativeArg(index, argc)->toFloat()); }

// Taking a double (*)(double) also selects the double overload of the std functions passed in.
VizoValue* Unary(int argc, double (*f)(double)) { return argc < 1 ? gpUndefinedValue : Float(f(Arg(0, argc))); }

// The range is tested before the cast because converting a NaN or an out-of-range double to int is
// undefined. Values beyond either end stop at that end, and NaN becomes INT_MIN.
int TruncateToInt(double v) {
  if (std::isnan(v)) return INT_MIN;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

VizoValue* VizoMathObj::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (target == nullptr || name == nullptr) return nullptr;
  const VizoMemberEntry* e = MathMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  return VizoSharedMethod(psMethods[e->number - 1], kEntries[e->number - 1]);
}

void VizoMathObj::CleanNativeFunctions() {
  for (VizoNativeFunction*& f : psMethods) VizoCleanSharedMethod(f);
}

VizoValue* VizoMathObj::sMethod_sin(VizoValue*, int argc) { return Unary(argc, std::sin); }
VizoValue* VizoMathObj::sMethod_cos(VizoValue*, int argc) { return Unary(argc, std::cos); }
VizoValue* VizoMathObj::sMethod_tan(VizoValue*, int argc) { return Unary(argc, std::tan); }
VizoValue* VizoMathObj::sMethod_asin(VizoValue*, int argc) { return Unary(argc, std::asin); }
VizoValue* VizoMathObj::sMethod_acos(VizoValue*, int argc) { return Unary(argc, std::acos); }
VizoValue* VizoMathObj::sMethod_atan(VizoValue*, int argc) { return Unary(argc, std::atan); }
VizoValue* VizoMathObj::sMethod_exp(VizoValue*, int argc) { return Unary(argc, std::exp); }
VizoValue* VizoMathObj::sMethod_log(VizoValue*, int argc) { return Unary(argc, std::log); }
VizoValue* VizoMathObj::sMethod_sqrt(VizoValue*, int argc) { return Unary(argc, std::sqrt); }
VizoValue* VizoMathObj::sMethod_ceil(VizoValue*, int argc) { return Unary(argc, std::ceil); }
VizoValue* VizoMathObj::sMethod_floor(VizoValue*, int argc) { return Unary(argc, std::floor); }

VizoValue* VizoMathObj::sMethod_atan2(VizoValue*, int argc) {
  return argc < 2 ? gpUndefinedValue : Float(std::atan2(Arg(0, argc), Arg(1, argc)));
}

VizoValue* VizoMathObj::sMethod_pow(VizoValue*, int argc) {
  return argc < 2 ? gpUndefinedValue : Float(std::pow(Arg(0, argc), Arg(1, argc)));
}

// On a tie the second argument is the answer.
VizoValue* VizoMathObj::sMethod_min(VizoValue*, int argc) {
  if (argc < 2) return gpUndefinedValue;
  // A NaN makes the comparison false, so the second argument is returned: min(NaN, 3) is 3, but
  // min(3, NaN) is NaN.
  const double a = Arg(0, argc), b = Arg(1, argc);
  return Float(a < b ? a : b);
}

VizoValue* VizoMathObj::sMethod_max(VizoValue*, int argc) {
  if (argc < 2) return gpUndefinedValue;
  const double a = Arg(0, argc), b = Arg(1, argc);
  return Float(a > b ? a : b);
}

VizoValue* VizoMathObj::sMethod_abs(VizoValue*, int argc) {
  if (argc < 1) return gpUndefinedValue;
  const VizoValue* x = VizoNativeArg(0, argc);
  if (x->IsDefined() && x->isInteger()) {
    const int v = x->toInteger();
    // Integers stay integers here. INT_MIN has no positive counterpart in an int, so it gives
    // INT_MAX instead of overflowing on negation.
    return Integer(v == INT_MIN ? INT_MAX : (v < 0 ? -v : v));
  }
  return Float(std::fabs(Arg(0, argc)));
}

// Halves round away from zero.
VizoValue* VizoMathObj::sMethod_round(VizoValue*, int argc) {
  if (argc < 1) return gpUndefinedValue;
  const double x = Arg(0, argc);
  // 2.5 becomes 3.0 and gives 3; -2.5 becomes -3.0 and gives -3; 0 becomes -0.5, which truncates
  // to 0.
  return Integer(TruncateToInt(x > 0.0 ? x + 0.5 : x - 0.5));
}

VizoValue* VizoMathObj::sMethod_random(VizoValue*, int) {
  return Float(static_cast<double>(static_cast<float>(VizoRand()) / 4294967296.0f));
}
