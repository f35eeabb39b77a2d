// What the asset-file fuzz targets share: the memory banks and pools with the
// graphics library's hooks over its pool, and linking one input in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "sdk/mem/mem.h"

namespace fuzzlink {

inline void* HookMalloc(unsigned size, const char* tag) {
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "fuzz");
}
inline void HookFree(void* p, unsigned) { MemMgr::Free(p); }

inline void SetUpMemory() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VornGLInternal::SetMallocHooks(HookMalloc, nullptr);
  VornGLInternal::SetFreeHook(HookFree);
}

// Links an exactly sized copy of the input in bank memory, as a file load
// leaves it (so any access past its end is caught), hands the loader to use,
// then deletes it, which runs the objects' destructors.
template <typename Use> void LinkInput(const uint8_t* data, size_t size, Use use) {
  if (size > (1u << 20)) return;
  auto* image = static_cast<uint8_t*>(
      MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "fuzz image"));
  if (image == nullptr) return;
  if (size != 0) std::memcpy(image, data, size);  // an empty input may come without data
  auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(size), nullptr);
  if (loader != nullptr) {
    use(*loader);
    delete loader;
  }
  MemMgr::Free(image);
}

// Every object of the type the linker hands out.
template <typename Visit> void EachObject(VornGL::DynamicLoader& loader, const char* type, Visit visit) {
  int index = 0;
  void* object = nullptr;
  while (loader.GetNextAddr(type, index, object)) visit(object);
}

}  // namespace fuzzlink
