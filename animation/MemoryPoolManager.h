// The animation pool: one arena from which every function object and its
// working buffers come, handed out by a replaceable manager.
//
// Two kinds of block: per-kind blocks (the size of one kind's function object,
// from that kind's free list) and size-class blocks (16 x (class + 1) bytes
// after a 4-byte header word holding the class). Blocks are cut from a bump
// pointer and never given back to the arena; freed blocks go on their list.
// A request that does not fit in what is left of the arena is refused (null),
// with a line on the print channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "animation/FnAnim.h"

namespace VornGL {
class DynamicLoader;
}

namespace VornGLAnim {

class MemoryPoolManager {
 public:
  static constexpr unsigned kNumSizeClasses = 256;
  // Size-class requests must stay below this (the class number has 8 bits).
  static constexpr unsigned kMaxBlockSize = 4096;

  MemoryPoolManager() = default;
  virtual ~MemoryPoolManager() = default;
  MemoryPoolManager(const MemoryPoolManager&) = delete;
  MemoryPoolManager& operator=(const MemoryPoolManager&) = delete;

  // Managers live in the graphics library's memory.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  virtual void InitAux(unsigned size);
  virtual void CleanupAux();
  virtual unsigned GetMemoryPoolUsageAux();
  virtual unsigned GetFreePoolSizeAux();
  virtual void* NewBlockAux(unsigned size);
  virtual void DeleteBlockAux(void* block);
  virtual void* NewBlockByIdxAux(unsigned short kind);
  virtual void DeleteBlockByIdxAux(unsigned short kind, void* block);
  virtual FnAnim* NewFnAnimAux(AnimTypeId::Type kind);
  virtual FnAnim* NewFnAnimAux(AnimMemoryMap* map);
  virtual void DeleteFnAnimAux(FnAnim* anim);
  virtual void InitAnimMemoryMapAux(AnimMemoryMap* map);
  virtual void ResetPoolAux();

  // Through the installed manager.
  static void* NewBlock(unsigned size);

  static MemoryPoolManager* gMemoryManager;
  static MemoryPoolManager* gDefaultMemoryManager;
  static uint8_t* gMemoryPool;
  static unsigned gMemoryPoolSize;
  static uint8_t* gMemoryPoolFree;
  static void* gFreeList[AnimTypeId::kNumTypes];
  static void* gSizeFreeList[kNumSizeClasses];
  static const uint16_t gFreeListSize[AnimTypeId::kNumTypes - 1];
};

class Initializer {
 public:
  // Makes the default manager (kept out of the way when a client installed its
  // own first), gives the installed manager its pool, and registers the
  // "AnimationBank" and "Skeleton" loader types with the asset linker.
  static void InitInternal(unsigned poolSize, bool registerLoaders);
  // The reverse, for shut-down and tests: the arena back, the default manager
  // deleted (and uninstalled when it was the installed one), the types removed.
  static void Shutdown();
};

}  // namespace VornGLAnim
