// The walkable world's fixed effects (the stadium lights), placed from the
// database class "effects", shown and hidden all at once.
#pragma once

#include <cstdint>

#include "foundation/base/GUID.h"

class WorldEffectManager {
 public:
  static constexpr int kMaxEffects = 256;

  WorldEffectManager();
  ~WorldEffectManager();
  WorldEffectManager(const WorldEffectManager&) = delete;
  WorldEffectManager& operator=(const WorldEffectManager&) = delete;

  void Initialize();
  void Update(int) {}
  void SetEnabled(bool enabled);

  int GetCount() const { return mCount; }
  GUID GetEffect(int i) const { return mEffects[i]; }
  bool IsEnabled() const { return mEnabled; }
  bool IsInitialised() const { return mInitialised; }

 private:
  GUID mEffects[kMaxEffects];
  int32_t mCount = 0;
  bool mInitialised = false;
  bool mEnabled = false;
};
