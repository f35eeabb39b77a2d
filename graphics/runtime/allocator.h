// The graphics library's three memory hooks. Every allocation of the library
// goes through them and every free passes the size of the block, so the owner
// of the hooks (the render engine routes them to its pool, 32-byte aligned)
// sees all of it. Memory handed out must lie in a bank: objects the library
// allocates are named by 32-bit words in asset images.
#pragma once

#include <cstddef>
#include <new>

namespace VornGLInternal {

using MallocHook = void* (*)(unsigned size, const char* tag);
using FreeHook = void (*)(void* p, unsigned size);

void* VornGLMalloc(unsigned size, const char* tag);
// Short-lived blocks (property-string parsing).
void* VornGLTempMalloc(unsigned size, const char* tag);
void VornGLFree(void* p, unsigned size);

// Installed by VornGL::Device::SetNewOverride / SetDeleteOverride. A null
// temporary hook means the first; a null hook restores the default.
void SetMallocHooks(MallocHook allocate, MallocHook allocateTemporary);
void SetFreeHook(FreeHook free);

// The defaults: the system memory classes, class 0, no flags.
void* DefaultMalloc(unsigned size, const char* tag);
void DefaultFree(void* p, unsigned size);

// Constructs a T in library memory; null when the hook has none.
template <typename T, typename... Args> T* New(const char* tag, Args&&... args) {
  void* p = VornGLMalloc(sizeof(T), tag);
  return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}
template <typename T> void Delete(T* p) {
  if (p == nullptr) return;
  p->~T();
  VornGLFree(p, sizeof(T));
}

}  // namespace VornGLInternal
