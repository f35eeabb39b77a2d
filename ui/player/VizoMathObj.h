// The global Math object: the numeric functions, computed in double precision and
// handed back as the player's single-precision floats.
#pragma once

#include "ui/player/VizoObject.h"

class VizoMathObj : public VizoObject {
 public:
  static constexpr int kMethodCount = 18;
  VizoMathObj() : VizoObject(kMath, 8) {}
  // The 18 methods by name; every other name (PI too) gives null.
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  static void CleanNativeFunctions();

  static VizoValue* sMethod_sin(VizoValue* self, int argc);
  static VizoValue* sMethod_cos(VizoValue* self, int argc);
  static VizoValue* sMethod_atan2(VizoValue* self, int argc);
  static VizoValue* sMethod_round(VizoValue* self, int argc);
  static VizoValue* sMethod_min(VizoValue* self, int argc);
  static VizoValue* sMethod_max(VizoValue* self, int argc);
  static VizoValue* sMethod_abs(VizoValue* self, int argc);
  static VizoValue* sMethod_acos(VizoValue* self, int argc);
  static VizoValue* sMethod_asin(VizoValue* self, int argc);
  static VizoValue* sMethod_atan(VizoValue* self, int argc);
  static VizoValue* sMethod_ceil(VizoValue* self, int argc);
  static VizoValue* sMethod_exp(VizoValue* self, int argc);
  static VizoValue* sMethod_floor(VizoValue* self, int argc);
  static VizoValue* sMethod_log(VizoValue* self, int argc);
  static VizoValue* sMethod_pow(VizoValue* self, int argc);
  static VizoValue* sMethod_random(VizoValue* self, int argc);
  static VizoValue* sMethod_sqrt(VizoValue* self, int argc);
  static VizoValue* sMethod_tan(VizoValue* self, int argc);

  // By member number - 1.
  static VizoNativeFunction* psMethods[kMethodCount];
};
