/*
 * Sends the library's allocations and frees through replaceable hooks that start out as the system
 * allocator.
 */
#include "graphics/runtime/allocator.h"

#include "foundation/system/memalloc.h"

namespace VornGLInternal {

namespace {
MallocHook gMalloc = DefaultMalloc;
MallocHook gTempMalloc = DefaultMalloc;
FreeHook gFree = DefaultFree;
}  // namespace

void* DefaultMalloc(unsigned size, const char* tag) { return MEM_alloc(tag, static_cast<int>(size), 0); }
void DefaultFree(void* p, unsigned) { MEM_free(p); }

void* VornGLMalloc(unsigned size, const char* tag) { return gMalloc(size, tag); }
void* VornGLTempMalloc(unsigned size, const char* tag) { return gTempMalloc(size, tag); }
void VornGLFree(void* p, unsigned size) {
  // The hook in place at the time of the free gets the block, whichever hook allocated it; null
  // never reaches a hook.
  if (p != nullptr) gFree(p, size);
}

void SetMallocHooks(MallocHook allocate, MallocHook allocateTemporary) {
  gMalloc = allocate != nullptr ? allocate : DefaultMalloc;
  // Reads gMalloc after the line above has set it, so the fallback is the new hook.
  gTempMalloc = allocateTemporary != nullptr ? allocateTemporary : gMalloc;
}
void SetFreeHook(FreeHook free) { gFree = free != nullptr ? free : DefaultFree; }

}  // namespace VornGLInternal
