// The gesture recogniser's window on the machine: memory and files come only
// through the installed platform, so the library can run inside the game's pool
// or, for the tools, on the host.
#pragma once

#include <new>
#include <utility>

namespace Vorn::Zemba {

class IPlatform {
 public:
  enum OpenMode { OPEN_READ = 1, OPEN_WRITE = 2 };

  virtual void PlatformAssert(bool condition, const char* text) = 0;
  virtual void* Alloc(unsigned long size) = 0;
  virtual void Free(void* block) = 0;
  virtual int fopen(const char* path, OpenMode mode) = 0;
  virtual int fsize(int handle) = 0;
  virtual int fread(int handle, void* buffer, unsigned long size) = 0;
  virtual void fclose(int handle) = 0;
  virtual int fwrite(int handle, void* buffer, unsigned long size) = 0;

 protected:
  ~IPlatform() = default;
};

// Installed whenever nothing else is: gives no memory and opens no file.
class EmptyPlatform final : public IPlatform {
 public:
  void PlatformAssert(bool, const char*) override {}
  void* Alloc(unsigned long) override { return nullptr; }
  void Free(void*) override {}
  int fopen(const char*, OpenMode) override { return 0; }
  int fsize(int) override { return 0; }
  int fread(int, void*, unsigned long) override { return 0; }
  void fclose(int) override {}
  int fwrite(int, void*, unsigned long) override { return 0; }
};

// The installed platform (the empty one before Initialize and after Shutdown).
IPlatform* GetPlatform();
void SetPlatform(IPlatform* platform);  // null installs the empty platform

inline void* PlatformAlloc(unsigned long size) { return GetPlatform()->Alloc(size); }
inline void PlatformFree(void* block) {
  if (block != nullptr) GetPlatform()->Free(block);
}

// Objects of the library live in platform memory: null when it has none.
template <class T, class... Args>
T* ZembaNew(Args&&... args) {
  void* p = PlatformAlloc(sizeof(T));
  return p != nullptr ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void ZembaDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  PlatformFree(object);
}

}  // namespace Vorn::Zemba
