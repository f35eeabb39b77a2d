// One movie file: its name, load state and, once the host has completed the
// load, its resolved image. Files live as long as a counted reference holds them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/player/VornString.h"

namespace vizo_image {
struct Root;
struct Character;
}  // namespace vizo_image

// One counted pointer; a null one is allowed. The count lives in the object.
template <typename T> class VizoSharedPtr {
 public:
  VizoSharedPtr() = default;
  VizoSharedPtr(T* p) : mp(p) { Add(); }
  VizoSharedPtr(const VizoSharedPtr& o) : mp(o.mp) { Add(); }
  ~VizoSharedPtr() { T::Release(mp); }
  VizoSharedPtr& operator=(const VizoSharedPtr& o) {
    T* old = mp;
    mp = o.mp;
    Add();
    T::Release(old);
    return *this;
  }
  T* get() const { return mp; }
  T* operator->() const { return mp; }
  explicit operator bool() const { return mp != nullptr; }
  // Hands the reference over to a plain word (an image field) and forgets it.
  T* detach() {
    T* p = mp;
    mp = nullptr;
    return p;
  }

 private:
  void Add() {
    if (mp != nullptr) ++mp->mRefCount;
  }
  T* mp = nullptr;
};

struct VizoFile {
  enum State { kRequested = 1, kLoading = 2, kResolved = 3, kLinked = 4, kZombie = 5, kUnloadMarker = 6 };

  explicit VizoFile(const VornStringC& name) : mName(name) {}
  ~VizoFile();
  // Files come from the player's plain pool; null when it is exhausted.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
  // Takes one reference away; the last one deletes the file.
  static void Release(VizoFile* file);

  void setState(int state) {
    mPreviousState = mState;
    mState = state;
  }
  bool IsLoaded() const { return mState == kLinked || mState == kZombie; }
  // The character that the first export with exactly that name names, or null.
  vizo_image::Character* FindExport(const char* name) const;
  // Whether one of this file's imports names that movie (exact text).
  bool isFileImported(const VornStringC& movie) const;

  int32_t mRefCount = 0;
  VornStringC mName;
  int32_t mState = kRequested;
  int32_t mPreviousState = kRequested;
  uint8_t* mpImage = nullptr;
  vizo_image::Root* mpRoot = nullptr;
  void* mpHostData = nullptr;
  // Set once link ran, so that unresolve knows which words hold addresses.
  bool mbLinked = false;
  bool mbCycleReported = false;
};
