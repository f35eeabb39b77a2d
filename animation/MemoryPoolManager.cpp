/*
 * Serves animation memory from one large block obtained through VornGLMalloc. New memory is cut
 * off the front of what remains and is never merged back; released blocks go on free lists, one
 * per object kind and one per size class, which are tried first. NewFnAnimAux builds function
 * objects in such blocks and DeleteFnAnimAux ends them, except for the kinds that live with their
 * bank. The pool and its lists are static, so all managers share them, and InitInternal has to run
 * before anything is allocated.
 */
#include "animation/MemoryPoolManager.h"

#include <cstring>
#include <new>

#include "animation/AllKinds.h"
#include "animation/AnimBank.h"
#include "animation/InBankObject.h"
#include "animation/Skeleton.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"

namespace VornGLAnim {

MemoryPoolManager* MemoryPoolManager::gMemoryManager = nullptr;
MemoryPoolManager* MemoryPoolManager::gDefaultMemoryManager = nullptr;
uint8_t* MemoryPoolManager::gMemoryPool = nullptr;
unsigned MemoryPoolManager::gMemoryPoolSize = 0;
// Everything from here to the end of the pool has not been handed out since the last reset.
uint8_t* MemoryPoolManager::gMemoryPoolFree = nullptr;
void* MemoryPoolManager::gFreeList[AnimTypeId::kNumTypes] = {};
void* MemoryPoolManager::gSizeFreeList[kNumSizeClasses] = {};

namespace {

// Per-kind blocks hold host objects, so they keep their alignment.
constexpr uint16_t BlockSize(std::size_t size) { return static_cast<uint16_t>((size + 7) & ~std::size_t(7)); }

// A free block's first word names the next one (blocks are only 4-aligned).
void* NextFree(void* block) {
  uint32_t w;
  std::memcpy(&w, block, 4);
  return MEMHostFromWord<void>(w);
}
void SetNextFree(void* block, void* next) {
  const uint32_t w = MEMHostToWord(next);
  std::memcpy(block, &w, 4);
}

}  // namespace

// Indexed by kind, so the order has to follow AnimTypeId; a wrong slot would hand out blocks of
// the wrong size. The last kind has no entry, which is why callers check against kNumTypes - 1.
const uint16_t MemoryPoolManager::gFreeListSize[AnimTypeId::kNumTypes - 1] = {
    BlockSize(sizeof(FnRawPoseChannel)),  BlockSize(sizeof(FnRawEventChannel)), BlockSize(sizeof(FnRawLinearChannel)),
    BlockSize(sizeof(FnCycle)),           BlockSize(sizeof(FnEventBlender)),    BlockSize(sizeof(FnGraft)),
    BlockSize(sizeof(FnPoseBlender)),     BlockSize(sizeof(FnPoseMirror)),      BlockSize(sizeof(FnRunBlender)),
    BlockSize(sizeof(FnTurnBlender)),     BlockSize(sizeof(FnDeltaLerpChan)),   BlockSize(sizeof(FnDeltaQuatChan)),
    BlockSize(sizeof(FnKeyLerpChan)),     BlockSize(sizeof(FnKeyQuatChan)),     BlockSize(sizeof(FnPhaseChan)),
    BlockSize(sizeof(FnCompoundChannel)), BlockSize(sizeof(FnRawStateChan)),    BlockSize(sizeof(FnDeltaQ)),
    BlockSize(sizeof(FnDeltaQFast)),      BlockSize(sizeof(FnDeltaSingleQ)),    BlockSize(sizeof(FnDeltaF3)),
    BlockSize(sizeof(FnDeltaF1)),         BlockSize(sizeof(FnStatelessQ)),      BlockSize(sizeof(FnStatelessF3)),
    BlockSize(sizeof(FnTivsEventChannel)),
};

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor.
void* MemoryPoolManager::operator new(std::size_t size) noexcept {
  return VornGLInternal::VornGLMalloc(static_cast<unsigned>(size), "VornGLAnim::MemoryPoolManager");
}
void MemoryPoolManager::operator delete(void* p, std::size_t size) {
  VornGLInternal::VornGLFree(p, static_cast<unsigned>(size));
}

void* MemoryPoolManager::NewBlock(unsigned size) { return gMemoryManager ? gMemoryManager->NewBlockAux(size) : nullptr; }

void MemoryPoolManager::InitAux(unsigned size) {
  gMemoryPool = static_cast<uint8_t*>(VornGLInternal::VornGLMalloc(size, "VornGLAnim Memory Pool"));
  // A failed allocation leaves size 0 and a null pool, which both allocators test before cutting a
  // block.
  gMemoryPoolSize = gMemoryPool ? size : 0;
  if (gMemoryPool == nullptr) PRINT_string(PRINT_CH_ALERT, "VornGLAnim: no memory for the animation pool\n");
  gMemoryManager->ResetPoolAux();
}

// Every object and block cut from the pool is invalid after this.
void MemoryPoolManager::CleanupAux() {
  VornGLInternal::VornGLFree(gMemoryPool, gMemoryPoolSize);
  gMemoryPool = nullptr;
  gMemoryPoolSize = 0;
  gMemoryPoolFree = nullptr;
}

// A high-water mark: blocks waiting on free lists still count as used.
unsigned MemoryPoolManager::GetMemoryPoolUsageAux() { return static_cast<unsigned>(gMemoryPoolFree - gMemoryPool); }

unsigned MemoryPoolManager::GetFreePoolSizeAux() { return gMemoryPoolSize - gMemoryManager->GetMemoryPoolUsageAux(); }

void MemoryPoolManager::ResetPoolAux() {
  gMemoryPoolFree = gMemoryPool;
  // The lists point into memory that will be handed out again, so they must be emptied with it. No
  // destructors run here, so live objects have to be ended first.
  for (void*& head : gFreeList) head = nullptr;
  for (void*& head : gSizeFreeList) head = nullptr;
}

void* MemoryPoolManager::NewBlockAux(unsigned size) {
  if (size >= kMaxBlockSize) {
    PRINT_string(PRINT_CH_ALERT, "VornGLAnim: pool block of %u bytes refused (too large)\n", size);
    return nullptr;
  }
  // Class c holds 16 * (c + 1) bytes: a size of 40 falls in class 2 with 48 bytes, and 16 in class
  // 1 with 32.
  const unsigned c = (size >> 4) & 0xFF;
  if (void* head = gSizeFreeList[c]) {
    // A reused block still has its class in the header, and its contents are not cleared.
    gSizeFreeList[c] = NextFree(head);
    return head;
  }
  // Four extra bytes in front keep the class for DeleteBlockAux, so 40 bytes asked take 52.
  const unsigned need = 16 * (c + 1) + 4;
  if (gMemoryPool == nullptr || need > static_cast<unsigned>(gMemoryPool + gMemoryPoolSize - gMemoryPoolFree)) {
    PRINT_string(PRINT_CH_ALERT, "VornGLAnim: animation pool exhausted (%u bytes asked)\n", size);
    return nullptr;
  }
  const uint32_t header = c;
  std::memcpy(gMemoryPoolFree, &header, 4);
  void* block = gMemoryPoolFree + 4;
  gMemoryPoolFree += need;
  return block;
}

void MemoryPoolManager::DeleteBlockAux(void* block) {
  if (block == nullptr) return;
  // The class is read back from the header, so only blocks from NewBlockAux may come here, and
  // once each: the first word becomes the list link.
  uint32_t c;
  std::memcpy(&c, static_cast<uint8_t*>(block) - 4, 4);
  c &= 0xFF;
  SetNextFree(block, gSizeFreeList[c]);
  gSizeFreeList[c] = block;
}

void* MemoryPoolManager::NewBlockByIdxAux(unsigned short kind) {
  if (kind >= AnimTypeId::kNumTypes - 1) return nullptr;
  if (void* head = gFreeList[kind]) {
    gFreeList[kind] = NextFree(head);
    return head;
  }
  if (gMemoryPool == nullptr) return nullptr;
  // Raw blocks can leave the free pointer on a mere multiple of 4, so it is rounded up to 8 for
  // host objects: offset 52 becomes 56.
  uint8_t* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(gMemoryPoolFree) + 7) & ~uintptr_t(7));
  const unsigned size = gFreeListSize[kind];
  // Rounding can step past the end, and the unsigned difference would then wrap to a huge number;
  // hence the first test.
  if (at > gMemoryPool + gMemoryPoolSize || size > static_cast<unsigned>(gMemoryPool + gMemoryPoolSize - at)) {
    PRINT_string(PRINT_CH_ALERT, "VornGLAnim: animation pool exhausted (object of kind %u)\n", kind);
    return nullptr;
  }
  gMemoryPoolFree = at + size;
  return at;
}

void MemoryPoolManager::DeleteBlockByIdxAux(unsigned short kind, void* block) {
  if (block == nullptr || kind >= AnimTypeId::kNumTypes - 1) return;
  // The kind must be the one the block was made with, or a later object could get too small a
  // block.
  SetNextFree(block, gFreeList[kind]);
  gFreeList[kind] = block;
}

FnAnim* MemoryPoolManager::NewFnAnimAux(AnimTypeId::Type kind) {
  // These kinds have persistent objects that live with their bank, not pool objects.
  if (kind == AnimTypeId::kStatelessQ || kind == AnimTypeId::kStatelessF3 || kind >= AnimTypeId::kPoseAnim)
    return nullptr;
  void* p = gMemoryManager->NewBlockByIdxAux(kind);
  if (p == nullptr) return nullptr;
  switch (kind) {
    case AnimTypeId::kRawPoseChannel: return new (p) FnRawPoseChannel;
    case AnimTypeId::kRawEventChannel: return new (p) FnRawEventChannel;
    case AnimTypeId::kRawLinearChannel: return new (p) FnRawLinearChannel;
    case AnimTypeId::kCycle: return new (p) FnCycle;
    case AnimTypeId::kEventBlender: return new (p) FnEventBlender;
    case AnimTypeId::kGraft: return new (p) FnGraft;
    case AnimTypeId::kPoseBlender: return new (p) FnPoseBlender;
    case AnimTypeId::kPoseMirror: return new (p) FnPoseMirror;
    case AnimTypeId::kRunBlender: return new (p) FnRunBlender;
    case AnimTypeId::kTurnBlender: return new (p) FnTurnBlender;
    case AnimTypeId::kDeltaLerpChan: return new (p) FnDeltaLerpChan;
    case AnimTypeId::kDeltaQuatChan: return new (p) FnDeltaQuatChan;
    case AnimTypeId::kKeyLerpChan: return new (p) FnKeyLerpChan;
    case AnimTypeId::kKeyQuatChan: return new (p) FnKeyQuatChan;
    case AnimTypeId::kPhaseChan: return new (p) FnPhaseChan;
    case AnimTypeId::kCompoundChannel: return new (p) FnCompoundChannel;
    case AnimTypeId::kRawStateChan: return new (p) FnRawStateChan;
    case AnimTypeId::kDeltaQ: return new (p) FnDeltaQ;
    case AnimTypeId::kDeltaQFast: return new (p) FnDeltaQFast;
    case AnimTypeId::kDeltaSingleQ: return new (p) FnDeltaSingleQ;
    case AnimTypeId::kDeltaF3: return new (p) FnDeltaF3;
    case AnimTypeId::kDeltaF1: return new (p) FnDeltaF1;
    case AnimTypeId::kTivsEventChannel: return new (p) FnTivsEventChannel;
    default: break;
  }
  gMemoryManager->DeleteBlockByIdxAux(kind, p);
  return nullptr;
}

FnAnim* MemoryPoolManager::NewFnAnimAux(AnimMemoryMap* map) {
  if (map == nullptr) return nullptr;
  const AnimTypeId::Type kind = map->GetType();
  if (InBankImageSize(kind) > 0) {
    // One persistent object serves every request for the map.
    FnAnimMemoryMap* object = GetInBankObject(map);
    if (object) object->SetAnimMemoryMap(map);
    return object;
  }
  // These kinds are filled in by an owner and take no map; they do not derive from
  // FnAnimMemoryMap, which the cast below relies on.
  if (kind >= AnimTypeId::kCycle && kind <= AnimTypeId::kTurnBlender) return nullptr;
  FnAnim* anim = gMemoryManager->NewFnAnimAux(kind);
  if (anim) static_cast<FnAnimMemoryMap*>(anim)->SetAnimMemoryMap(map);
  return anim;
}

void MemoryPoolManager::DeleteFnAnimAux(FnAnim* anim) {
  if (anim == nullptr) return;
  // Read first, because the object is gone after its destructor and the block's list is chosen by
  // kind.
  const AnimTypeId::Type kind = anim->GetType();
  if (InBankImageSize(kind) > 0) return;  // belongs to its bank
  anim->~FnAnim();
  gMemoryManager->DeleteBlockByIdxAux(kind, anim);
}

void MemoryPoolManager::InitAnimMemoryMapAux(AnimMemoryMap* map) {
  if (map == nullptr) return;
  switch (map->GetType()) {
    case AnimTypeId::kRawPoseChannel: RawPoseChannel::InitAnimMemoryMap(map); break;
    case AnimTypeId::kCompoundChannel: CompoundChannel::InitAnimMemoryMap(map); break;
    case AnimTypeId::kStatelessQ: StatelessQ::InitAnimMemoryMap(map); break;
    case AnimTypeId::kStatelessF3: StatelessF3::InitAnimMemoryMap(map); break;
    case AnimTypeId::kPoseAnim: PoseAnim::InitAnimMemoryMap(map); break;
    default: break;
  }
}

void Initializer::InitInternal(unsigned poolSize, bool) {
  MemoryPoolManager::gDefaultMemoryManager = new MemoryPoolManager;
  // A manager installed earlier is kept and gets the pool instead.
  if (MemoryPoolManager::gMemoryManager == nullptr)
    MemoryPoolManager::gMemoryManager = MemoryPoolManager::gDefaultMemoryManager;
  if (MemoryPoolManager::gMemoryManager) MemoryPoolManager::gMemoryManager->InitAux(poolSize);
  VornGL::DynamicLoader::gConsPool.AddType(VornGL::DynamicLoader::AnimBankType, AnimBank::Constructor,
                                           AnimBank::Destructor);
  VornGL::DynamicLoader::gConsPool.AddType(VornGL::DynamicLoader::SkeletonType, Skeleton::Constructor,
                                           Skeleton::Destructor);
}

void Initializer::Shutdown() {
  // The order matters: the loader first stops making banks and skeletons, then loose objects end,
  // and only then is the pool freed.
  VornGL::DynamicLoader::gConsPool.RemoveType(VornGL::DynamicLoader::AnimBankType);
  VornGL::DynamicLoader::gConsPool.RemoveType(VornGL::DynamicLoader::SkeletonType);
  ReleaseLooseBankObjects();
  if (MemoryPoolManager::gMemoryManager) MemoryPoolManager::gMemoryManager->CleanupAux();
  // Compared before the delete below; a manager other than the default stays installed.
  if (MemoryPoolManager::gMemoryManager == MemoryPoolManager::gDefaultMemoryManager)
    MemoryPoolManager::gMemoryManager = nullptr;
  delete MemoryPoolManager::gDefaultMemoryManager;
  MemoryPoolManager::gDefaultMemoryManager = nullptr;
}

}  // namespace VornGLAnim
