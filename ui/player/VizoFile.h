// One movie file: its name, load state and, once the host has completed the
// load, its resolved image.
#pragma once

#include <cstdint>

#include "ui/player/VornString.h"

namespace vizo_image {
struct Root;
struct Character;
}  // namespace vizo_image

struct VizoFile {
  enum State { kRequested = 1, kLoading = 2, kResolved = 3, kLinked = 4, kZombie = 5, kUnloadMarker = 6 };

  int32_t mRefCount = 0;
  VornStringC mName;
  int32_t mState = kRequested;
  int32_t mPreviousState = kRequested;
  uint8_t* mpImage = nullptr;
  vizo_image::Root* mpRoot = nullptr;
  void* mpHostData = nullptr;

  void setState(int state) {
    mPreviousState = mState;
    mState = state;
  }
  bool IsLoaded() const { return mState == kLinked || mState == kZombie; }
  // The character that the first export with exactly that name names, or null.
  vizo_image::Character* FindExport(const char* name) const;
};
