/*
 * Backs the recogniser's memory and file requests with the C library. Open files sit in a small
 * slot table, and a handle is the slot number plus one, which leaves 0 free to mean failure; the
 * other file calls check a handle against the table before using it. Allocation keeps counts, so a
 * test can refuse requests from a chosen point on.
 */
#include "tools/gesture/hostplatform.h"

#include <cstdlib>

HostZembaPlatform::~HostZembaPlatform() {
  for (std::FILE*& f : mFiles)
    if (f != nullptr) std::fclose(f);
}

void* HostZembaPlatform::Alloc(unsigned long size) {
  // Refused requests are counted too: after FailFrom(2) the third request fails, and so do later
  // ones.
  const long n = mAllocations++;
  if (mFailFrom >= 0 && n >= mFailFrom) return nullptr;
  // aligned_alloc wants a size that is a multiple of the alignment, so 33 bytes become 64.
  void* p = std::aligned_alloc(32, (size + 31) & ~31ul);
  if (p != nullptr) ++mOutstanding;
  return p;
}

void HostZembaPlatform::Free(void* block) {
  if (block == nullptr) return;
  --mOutstanding;
  std::free(block);
}

int HostZembaPlatform::fopen(const char* path, OpenMode mode) {
  int slot = 0;
  while (slot < kMaxFiles && mFiles[slot] != nullptr) ++slot;
  if (slot == kMaxFiles || path == nullptr) return 0;
  std::FILE* f = std::fopen(path, mode == OPEN_WRITE ? "wb" : "rb");
  if (f == nullptr) return 0;
  mFiles[slot] = f;
  return slot + 1;
}

int HostZembaPlatform::fsize(int handle) {
  if (handle < 1 || handle > kMaxFiles || mFiles[handle - 1] == nullptr) return 0;
  std::FILE* f = mFiles[handle - 1];
  const long at = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, at, SEEK_SET);
  return int(size);
}

int HostZembaPlatform::fread(int handle, void* buffer, unsigned long size) {
  if (handle < 1 || handle > kMaxFiles || mFiles[handle - 1] == nullptr) return 0;
  return int(std::fread(buffer, 1, size, mFiles[handle - 1]));
}

void HostZembaPlatform::fclose(int handle) {
  if (handle < 1 || handle > kMaxFiles || mFiles[handle - 1] == nullptr) return;
  std::fclose(mFiles[handle - 1]);
  mFiles[handle - 1] = nullptr;
}

int HostZembaPlatform::fwrite(int handle, void* buffer, unsigned long size) {
  if (handle < 1 || handle > kMaxFiles || mFiles[handle - 1] == nullptr) return 0;
  return int(std::fwrite(buffer, 1, size, mFiles[handle - 1]));
}
