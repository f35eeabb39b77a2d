// The asset linker on arbitrary bytes: a file is linked or refused, and every
// read and write stays inside the image it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "sdk/mem/mem.h"

namespace {

void* FuzzMalloc(unsigned size, const char* tag) {
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "fuzz");
}
void FuzzFree(void* p, unsigned) { MemMgr::Free(p); }

void Construct(void* object, VornGL::DynamicLoader* loader, const char*) {
  // Constructors are promised an address inside the image.
  if (!loader->Contains(object, 1)) __builtin_trap();
  volatile uint8_t sink = *static_cast<uint8_t*>(object);
  (void)sink;
}
void Destruct(void*) {}
void* Create(const char* properties, VornGL::DynamicLoader*, int& size, bool& needsDestroy, const char*) {
  size = 16;
  needsDestroy = properties[0] != 0;
  return VornGLInternal::VornGLMalloc(16, "fuzz object");
}
void Destroy(void* object, int size) { VornGLInternal::VornGLFree(object, static_cast<unsigned>(size)); }

bool SetUp() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VornGLInternal::SetMallocHooks(FuzzMalloc, nullptr);
  VornGLInternal::SetFreeHook(FuzzFree);
  VornGL::DynamicLoader::gConsPool.AddType("Model", Construct, Destruct);
  VornGL::DynamicLoader::gRuntimeAllocConsPool.AddType("VornGL::GeoPrimState", Create, Destroy);
  static uint8_t* name = static_cast<uint8_t*>(FuzzMalloc(64, "fuzz link name"));
  VornGL::DynamicLoader::RegisterVar("Gouraud", name);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size > (1u << 20)) return 0;
  // An exactly sized bank copy, so any access past the end is caught.
  auto* image = static_cast<uint8_t*>(MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::CHAR_POOL,
                                                    MemMgr::ALLOC_BOTTOM, 32, 0, "fuzz image"));
  if (image == nullptr) return 0;
  std::memcpy(image, data, size);
  auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(size), nullptr);
  if (loader != nullptr) {
    for (int i = 0; i < loader->GetSymbolCount(); ++i) {
      const VornGL::DynamicLoader::SymbolInfo info = loader->GetSymbol(i);
      void* p = nullptr;
      if (info.name != nullptr) loader->GetAddr(info.type, info.name, p);
    }
    int index = 0;
    void* p = nullptr;
    while (loader->GetNextAddr("Model", index, p)) {
    }
    delete loader;
  }
  MemMgr::Free(image);
  return 0;
}
