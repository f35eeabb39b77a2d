// The game's start-up object of the gesture recogniser: it hands the library
// the game's pool 6 and the file system, and loads the gesture data file.
#pragma once

#include "input/gestures/platform.h"

namespace Vorn {
struct TagValuePair;
}

#define ZEMBAFILENAME "data/zemba/zemba.gsm"

struct HANDLE_def;

class BKZembaPlatform final : public Vorn::Zemba::IPlatform {
 public:
  void PlatformAssert(bool condition, const char* text) override;
  void* Alloc(unsigned long size) override;
  void Free(void* block) override;
  // Handles are 1-based slots of the files this platform has open (0: none).
  int fopen(const char* path, OpenMode mode) override;
  int fsize(int handle) override;
  int fread(int handle, void* buffer, unsigned long size) override;
  void fclose(int handle) override;
  int fwrite(int handle, void* buffer, unsigned long size) override;

 private:
  static constexpr int kMaxOpenFiles = 4;
  HANDLE_def* Handle(int handle) const;
  HANDLE_def* mFiles[kMaxOpenFiles] = {};
};

// Kept for the library's allocator interface; nothing calls it.
class InputAllocator {
 public:
  virtual void* Alloc(unsigned long size, const Vorn::TagValuePair& tags);
  virtual void Free(void* block, unsigned long size);
  virtual int AddRef() { return 1; }
  virtual int Release() { return 0; }
  virtual ~InputAllocator() = default;
};

class BKZemba {
 public:
  static void Create();
  static void Destroy();
  // Nothing to do a frame: the controllers feed the recogniser.
  static void Update(int) {}
  static BKZemba* sBKZembaInstance;

  virtual ~BKZemba();

 private:
  BKZemba();

  InputAllocator mAllocator;
  BKZembaPlatform mPlatform;
  Vorn::Zemba::IPlatform* mPlatformPtr;
};
