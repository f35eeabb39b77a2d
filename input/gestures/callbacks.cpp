/*
 * Keeps a list of named gesture callbacks in a single instance made on first use. Callers register
 * a name with a function and user data; CallCallback later finds the name and passes on the
 * channel's newest record. Purge empties the list but not the instance.
 */
#include "input/gestures/callbacks.h"

#include "input/gestures/platform.h"
#include "input/gestures/zembahistory.h"

namespace Vorn::Zemba {

namespace {
CallbackManager* sCallbacks = nullptr;
}  // namespace

CallbackManager* CallbackManager::GetInstance() {
  if (sCallbacks == nullptr) sCallbacks = ZembaNew<CallbackManager>();
  return sCallbacks;
}

void CallbackManager::DestroyInstance() {
  ZembaDelete(sCallbacks);
  sCallbacks = nullptr;
}

bool CallbackManager::RegisterCallback(const char* name, GestureCallback callback, void* userData) {
  // A null or already registered name changes nothing and still counts as success.
  if (name == nullptr || FindCallback(name) >= 0) return true;
  CallbackEntry e;
  CopyName(e.name, name);
  e.callback = callback;
  e.userData = userData;
  return mEntries.push_back(e);
}

int CallbackManager::FindCallback(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < mEntries.size(); ++i)
    if (SameName(mEntries[i].name, name)) return int(i);
  return -1;
}

bool CallbackManager::CallCallback(int channel, const char* name) {
  if (!mEnabled) return false;
  const int i = FindCallback(name);
  if (i < 0) return false;
  // Copied first: the callback may register or purge.
  const CallbackEntry e = mEntries[uint32_t(i)];
  ZembaHistory* h = ZembaHistory::Peek();
  // The callback gets a null record when no history exists. An entry without a function still
  // returns true, as the name was found.
  if (e.callback != nullptr) e.callback(h != nullptr ? h->GetHistoryOutput(channel, 0) : nullptr, e.userData);
  return true;
}

void CallbackManager::Purge() {
  // Keeps the storage for the next minigame.
  mEntries.SetKeepCapacity(true);
  mEntries.clear();
  mEntries.SetKeepCapacity(false);
}

}  // namespace Vorn::Zemba
