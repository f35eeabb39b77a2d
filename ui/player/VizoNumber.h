// Floats and integers, made in great numbers and recycled through free lists, and
// the shared values that stand for a constant-pool entry or a register in prepared
// byte code. This player has no doubles: a number is an int32 or a float32.
#pragma once

#include "ui/player/VizoValue.h"

class VizoFloat : public VizoValueNoGC {
 public:
  // Count 0, on the deferred-release list; null when the pool is exhausted.
  static VizoFloat* Create(float value);
  static void ClearPool();
  void ForceDelete() override;
  void DeleteThis() override;
  float GetValue() const { return mValue; }

  static VizoFloat* spFirstFree;

 private:
  explicit VizoFloat(float value) : VizoValueNoGC(kFloat), mValue(value) {}
  float mValue;
  VizoFloat* mpNextFree = nullptr;
};

class VizoInteger : public VizoValueNoGC {
 public:
  static VizoInteger* Create(int value);
  static void ClearPool();
  void ForceDelete() override;
  void DeleteThis() override;
  int GetValue() const { return mValue; }

  static VizoInteger* spFirstFree;

 private:
  explicit VizoInteger(int value) : VizoValueNoGC(kInteger), mValue(value) {}
  int mValue;
  VizoInteger* mpNextFree = nullptr;
};

// The table values: defined, count 4095, never counted, never freed one by one.
class VizoIndexValue : public VizoValueNoGC {
 public:
  void AddRef() override {}
  void Release() override {}
  int GetIndex() const { return mIndex; }

 protected:
  VizoIndexValue(int kind, int index);
  int mIndex;
};

class VizoLookup : public VizoIndexValue {
 public:
  static bool Initialize();
  // The entry for 0 .. size - 1; null for any other index or without a table.
  static VizoLookup* Create(int index);
  static void Shutdown();

  static VizoLookup* s_LookupArray;
  static int s_nMaxLookups;

  // Built in place by the table only.
  explicit VizoLookup(int index) : VizoIndexValue(kLookup, index) {}
};

class VizoRegister : public VizoIndexValue {
 public:
  static bool Initialize();
  static VizoRegister* Create(int index);
  static void Shutdown();

  static VizoRegister* s_RegisterArray;
  static int s_nMaxRegisters;

  // Built in place by the table only.
  explicit VizoRegister(int index) : VizoIndexValue(kRegister, index) {}
};
