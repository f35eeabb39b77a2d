// The gesture recogniser on the host: memory from the host heap, files from
// the host's file system. For the tools and the tests.
#pragma once

#include <cstdio>

#include "input/gestures/platform.h"

class HostZembaPlatform final : public Vorn::Zemba::IPlatform {
 public:
  ~HostZembaPlatform();
  void PlatformAssert(bool, const char*) override {}
  void* Alloc(unsigned long size) override;
  void Free(void* block) override;
  int fopen(const char* path, OpenMode mode) override;
  int fsize(int handle) override;
  int fread(int handle, void* buffer, unsigned long size) override;
  void fclose(int handle) override;
  int fwrite(int handle, void* buffer, unsigned long size) override;

  // Blocks still allocated (tests check nothing leaks).
  long Outstanding() const { return mOutstanding; }
  // From the given allocation on, every allocation fails (-1: never).
  void FailFrom(long n) { mFailFrom = n; }
  long Allocations() const { return mAllocations; }

 private:
  static constexpr int kMaxFiles = 4;
  std::FILE* mFiles[kMaxFiles] = {};
  long mOutstanding = 0;
  long mAllocations = 0;
  long mFailFrom = -1;
};
