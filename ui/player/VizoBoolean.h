// The only two boolean values: every true is spBooleanTrue and every false
// spBooleanFalse; counting never frees them.
#pragma once

#include "ui/player/VizoValue.h"

class VizoBoolean : public VizoValueNoGC {
 public:
  static bool Initialize();
  static void Shutdown();
  static VizoBoolean* Get(bool value) { return value ? spBooleanTrue : spBooleanFalse; }
  void AddRef() override {}
  void Release() override {}
  bool GetValue() const { return mValue != 0; }

  static VizoBoolean* spBooleanFalse;
  static VizoBoolean* spBooleanTrue;

 private:
  explicit VizoBoolean(bool value);
  uint8_t mValue;
};
