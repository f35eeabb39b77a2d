// The registry of named gesture callbacks: minigames register by gesture name
// when they start and purge when they end.
#pragma once

#include "input/gestures/definitions.h"
#include "input/gestures/zembavector.h"

namespace Vorn::Zemba {

class CallbackManager {
 public:
  struct CallbackEntry {
    char name[kNameLength];
    GestureCallback callback;
    void* userData;
  };

  // Null only when the registry cannot be allocated.
  static CallbackManager* GetInstance();
  static void DestroyInstance();

  // The first registration of a name wins until Purge; false when the list cannot grow.
  bool RegisterCallback(const char* name, GestureCallback callback, void* userData);
  int FindCallback(const char* name) const;
  // Calls the callback of that name with the channel's newest record.
  bool CallCallback(int channel, const char* name);
  void Purge();
  bool Reserve(uint32_t n) { return mEntries.Reserve(n); }

 private:
  ZembaVector<CallbackEntry> mEntries;
  bool mEnabled = true;
};

}  // namespace Vorn::Zemba
