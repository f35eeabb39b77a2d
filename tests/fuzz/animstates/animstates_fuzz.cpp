// Animation state tables on arbitrary bytes, read alone and over a base graph
// against a small bank: reading never leaves the text, and every record it
// defines names one or two animations the bank holds and a next state of the
// vocabulary or none.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "animation/AnimBank.h"
#include "animation/MemoryPoolManager.h"
#include "engine/animstate/animationstategraph.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "sdk/mem/mem.h"
#include "tools/anim/animwriters.h"

namespace {

namespace tw = brisko::tools::anim;
using Graph = AnimationStateGraph;

// A zero size becomes one byte and a null tag becomes "fuzz", so MemMgr is never asked for an
// empty or unnamed block.
void* FuzzMalloc(unsigned size, const char* tag) {
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "fuzz");
}
void FuzzFree(void* p, unsigned) { MemMgr::Free(p); }

VornGLAnim::FnDefaultAnimBank gBank;
Graph* gBase = nullptr;

// The graph is constructed in memory taken from MemMgr, so whoever drops it must run the
// destructor by hand and then call MemMgr::Free; plain delete would not match. Returns null when
// the allocation fails.
Graph* Build(const Graph* base, char* text, int size) {
  void* p = MemMgr::Alloc(sizeof(Graph), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "fuzz graph");
  if (p == nullptr) return nullptr;
  return base != nullptr ? new (p) Graph(base, text, size, &gBank) : new (p) Graph(text, size, &gBank);
}

void Check(const Graph* g) {
  for (int s = 0; s < Graph::kNumStates; ++s) {
    const Graph::AnimStateInfo* r = g->GetStateInfo(s);
    if (!r->mDefined) continue;
    // The count is checked before the loop below uses it as its bound, so a bad count traps here
    // and never indexes mAnimIndex.
    if (r->mAnimCount < 1 || r->mAnimCount > 2) __builtin_trap();
    for (int k = 0; k < r->mAnimCount; ++k)
      if (r->mAnimIndex[k] < 0 || r->mAnimIndex[k] >= gBank.GetNumAnims()) __builtin_trap();
    // ANIM_NONE is let through first, because it is a legal value whether or not it lies in the
    // state range.
    if (r->mNextState != Graph::ANIM_NONE && (r->mNextState < 0 || r->mNextState >= Graph::kNumStates))
      __builtin_trap();
  }
}

bool SetUp() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  CString::InitPool();
  // The hooks allocate through MemMgr, so they can only be installed once its pools are
  // configured, and must be in place before the animation runtime starts.
  VornGLInternal::SetMallocHooks(FuzzMalloc, nullptr);
  VornGLInternal::SetFreeHook(FuzzFree);
  VornGLAnim::Initializer::InitInternal(0x40000, true);
  tw::Blob b;
  std::vector<std::pair<std::string, uint32_t>> anims;
  for (const char* name : {"S_idle", "S_walk", "S_wave"}) anims.push_back({name, tw::WriteRawLinear(b, {8}, {{0}, {1}})});
  const uint32_t at = tw::WriteBank(b, anims);
  const std::vector<uint8_t> file = tw::WriteAssetFile(b, {{"bank", "AnimationBank", at}});
  // Image and loader are not released here: gBank is set up from an address the loader returns,
  // and it serves every later input.
  auto* image = static_cast<uint8_t*>(FuzzMalloc(unsigned(file.size()), "fuzz bank"));
  std::memcpy(image, file.data(), file.size());
  auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(file.size()), nullptr);
  void* bank = nullptr;
  if (!loader->GetAddr("AnimationBank", "bank", bank)) return false;
  gBank.Init(static_cast<VornGLAnim::AnimBank*>(bank));
  // The walk row names two animations, the most Check accepts, and the idle row leaves its next
  // state empty. The size passed on leaves out the terminating zero.
  static char base[] =
      "ANIM_STATE,ANIM_ASSET,ANIM_LOOPING,ANIM_NEXT_STATE\nANIM_IDLE,idle,1,\nANIM_WALK,walk|wave,1,ANIM_IDLE\n";
  gBase = Build(nullptr, base, int(sizeof base - 1));
  return gBase != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  if (!ready || size > (1u << 16)) return 0;
  // An exactly sized copy, so any read past the text is caught.
  auto* text = static_cast<char*>(MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 4, 0,
                                                "fuzz text"));
  if (text == nullptr) return 0;
  if (size > 0) std::memcpy(text, data, size);
  // Both passes read the same text buffer, first without a base and then over gBase, so the text
  // can only be freed after the loop.
  for (const Graph* base : {static_cast<const Graph*>(nullptr), static_cast<const Graph*>(gBase)}) {
    Graph* g = Build(base, text, int(size));
    if (g == nullptr) continue;
    Check(g);
    g->~AnimationStateGraph();
    MemMgr::Free(g);
  }
  MemMgr::Free(text);
  return 0;
}
