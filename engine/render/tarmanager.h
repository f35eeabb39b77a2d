// A named texture set: one shape file turned into one texture per image,
// found again by the image's long name.
#pragma once

#include <cstdint>

class CString;
namespace VornGL {
class TAR;
}

class TarManager {
 public:
  static constexpr int kMaxEntries = 128;
  static constexpr int kMaxName = 128;  // terminator included

  struct Entry {
    VornGL::TAR* mTexture;
    char mName[kMaxName];
  };

  TarManager();
  ~TarManager() { mInitialised = false; }
  TarManager(const TarManager&) = delete;
  TarManager& operator=(const TarManager&) = delete;

  // Images past the 128th are left out, and an image whose long name does not
  // fit has no name (it is never found), each with a line.
  void Initialize(CString& fileName);
  // Exact, case-sensitive; the first of equal names wins; null when none.
  VornGL::TAR* GetTar(const char* name) const;
  // Names and count stay, so every name gives null afterwards.
  void UnInitialize();

  int GetCount() const { return mCount; }
  bool IsInitialised() const { return mInitialised; }

 private:
  Entry mEntries[kMaxEntries];
  int32_t mCount;
  int32_t mTextureIndex;
  bool mInitialised;
};
