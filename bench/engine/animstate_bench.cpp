// One frame of the walkable world's animation load: 29 characters of 68 bones,
// each with its state player updated (two compound animations at 30 frames a
// second, switched every 40 frames so blends keep running) and its ten skin
// records turned into the matrices a skinned primitive loads. The anchor is the
// 60 Hz frame: "budget_ratio" is the time of the frame's work over 16.67 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "animation/AnimBank.h"
#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"
#include "engine/animstate/animationmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/animstate/animationstategraph.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "graphics/runtime/SkinGenerateMatrices.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/mem.h"
#include "tools/anim/animwriters.h"

namespace {

namespace tw = brisko::tools::anim;
using Graph = AnimationStateGraph;

// Builds a small animation world in memory and times one frame of it. Setup writes a skeleton, a
// two-animation bank and a state graph with the tools' writers, then creates the players on top of
// them. The benchmark reuses that one World on each call, so the players carry their animation
// state from one run into the next. Each frame switches some players, updates them all, and feeds
// their bone matrices with the shared skin records to the matrix generator.
constexpr int kCharacters = 29;
constexpr int kBones = 68;
constexpr int kFrames = 60;
constexpr int kSkinRecords = 10;
constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

// A request for zero bytes becomes one byte, and a null tag is replaced, so the pool gets a real
// size and name.
void* Malloc(unsigned size, const char* tag) {
  return MemMgr::Alloc(size ? size : 1, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "bench");
}
void Free(void* p, unsigned) { MemMgr::Free(p); }

// The zero fill matters to callers that write only part of the block: the skin records leave their
// fourth word untouched. Nothing here frees these blocks, so pointers into them stay usable for
// the whole process.
uint8_t* BankMemory(size_t size) {
  auto* p = static_cast<uint8_t*>(MemMgr::Alloc(size + 32, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "bench"));
  std::memset(p, 0, size + 32);
  return p;
}

// Builds a quaternion from an axis and an angle in radians. Dividing the sine by the axis length
// makes the result unit length for an axis of any length but zero, which would divide by zero. The
// caller passes x = 1, so n is at least 1.
tw::Quat Turn(float x, float y, float z, float a) {
  const float n = std::sqrt(x * x + y * y + z * z), s = std::sin(a * 0.5f) / n;
  return {x * s, y * s, z * s, std::cos(a * 0.5f)};
}

struct World {
  VornGLAnim::FnDefaultAnimBank bank;
  Graph* graph = nullptr;
  AnimationAssets assets;
  VornGLAnim::Skeleton* skeleton = nullptr;
  AnimationState* players = nullptr;
  uint8_t* skinRecords = nullptr;  // ten 16-byte records, big-endian as in a file
};

World& Setup() {
  static World w;
  // The players pointer doubles as the "already built" mark, so the pools and hooks are set up
  // once even though the benchmark function may be called several times.
  if (w.players != nullptr) return w;
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  CString::InitPool();
  // The hooks allocate from MemMgr, so they can only be put in place after its pools exist.
  VornGLInternal::SetMallocHooks(Malloc, nullptr);
  VornGLInternal::SetFreeHook(Free);
  VornGLAnim::Initializer::InitInternal(0x80000, true);

  std::vector<tw::BoneSpec> bones(kBones);
  for (int i = 0; i < kBones; ++i) {
    // A tree with three children per bone: bones 1 to 3 hang from 0, bone 4 from 1, bone 67 from
    // 22. A parent's index is lower than its child's.
    bones[i].parent = i == 0 ? -1 : (i - 1) / 3;
    bones[i].mirror = i;
    bones[i].translation[1] = 0.1f;
  }
  tw::Blob sb;
  const uint32_t at = tw::WriteSkeleton(sb, bones, {});
  uint8_t* sk = BankMemory(sb.Size());
  sb.Place(sk);
  w.skeleton = reinterpret_cast<VornGLAnim::Skeleton*>(sk + at);

  tw::Blob b;
  const uint32_t rate = tw::WriteAttributes(b, {{1, tw::ByteAttribute(30)}});
  std::vector<std::pair<std::string, uint32_t>> anims;
  for (int a = 0; a < 2; ++a) {
    tw::DeltaQSpec q;
    q.binShift = 3;
    for (int i = 0; i < kBones; ++i) q.bones.push_back(static_cast<uint8_t>(i));
    for (int f = 0; f < kFrames; ++f) {
      std::vector<tw::Quat> frame;
      // Each joint swings by up to 0.6 radians, out of phase with the others by its index. The
      // factor (a + 1) makes the second animation swing twice as fast as the first.
      for (int i = 0; i < kBones; ++i) frame.push_back(Turn(1, 0.3f * i, 0.2f, 0.6f * std::sin(0.1f * f * (a + 1) + i)));
      q.frames.push_back(frame);
    }
    tw::DeltaFSpec t;
    t.binShift = 3;
    t.channels = {8};
    for (int f = 0; f < kFrames; ++f) t.frames.push_back({0.05f * f, 1.0f, 0.0f});
    // The compound refers to its parts by their offsets in the blob, so both parts and the rate
    // attribute are written before it.
    const uint32_t rot = tw::WriteDeltaQ(b, q), tr = tw::WriteDeltaF(b, t);
    anims.push_back({a == 0 ? "S_idle" : "S_walk", tw::WriteCompound(b, kFrames, rate, {rot, tr})});
  }
  const uint32_t bankAt = tw::WriteBank(b, anims);
  const std::vector<uint8_t> file = tw::WriteAssetFile(b, {{"bank", "AnimationBank", bankAt}});
  // The file vector is local to this function, so the loader gets a copy in bank memory that
  // outlives it.
  uint8_t* image = BankMemory(file.size());
  std::memcpy(image, file.data(), file.size());
  auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(file.size()), nullptr);
  void* bankObject = nullptr;
  loader->GetAddr("AnimationBank", "bank", bankObject);
  w.bank.Init(static_cast<VornGLAnim::AnimBank*>(bankObject));

  static char csv[] =
      "ANIM_STATE,ANIM_ASSET,ANIM_LOOPING,ANIM_BLEND_TIME\n"
      "ANIM_IDLE,idle,1,0.25\n"
      "ANIM_WALK,walk,1,0.25\n";
  void* g = MemMgr::Alloc(sizeof(Graph), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "bench graph");
  // The text length is the array size less one, which leaves out the terminating zero.
  w.graph = new (g) Graph(csv, int(sizeof csv - 1), &w.bank);
  w.assets.mBank = &w.bank;
  w.assets.mStateGraph = w.graph;

  void* p = MemMgr::Alloc(sizeof(AnimationState) * kCharacters, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "bench");
  w.players = static_cast<AnimationState*>(p);
  for (int c = 0; c < kCharacters; ++c) {
    new (&w.players[c]) AnimationState;
    w.players[c].Initialize(&w.assets, w.skeleton);
  }

  // Each record blends three bones; words are big-endian, as in a model file.
  w.skinRecords = BankMemory(16 * kSkinRecords);
  // As IEEE floats the constants are 0.5, 0.25 and 0.25, which add up to 1. The bone number sits
  // in the low bits, too small to disturb the weight noticeably. Record 9 names bones 9, 29 and
  // 49, so all indices stay below kBones.
  for (int r = 0; r < kSkinRecords; ++r) {
    const uint32_t weights[3] = {0x3F000000u | uint32_t(r), 0x3E800000u | uint32_t(r + 20),
                                 0x3E800000u | uint32_t(r + 40)};
    for (int k = 0; k < 3; ++k) {
      const uint32_t be = __builtin_bswap32(weights[k]);
      std::memcpy(w.skinRecords + 16 * r + 4 * k, &be, 4);
    }
  }
  return w;
}

void BM_TwentyNineCharactersPerFrame(benchmark::State& state) {
  World& w = Setup();
  const MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}};
  float out[3][4];
  int frame = 0;
  for (auto _ : state) {
    // Character c switches when frame + c is a multiple of 40. At most one does so in a frame:
    // character 0 at frame 0, none in frames 1 to 11, then character 28 at frame 12 down to
    // character 1 at frame 39.
    for (int c = 0; c < kCharacters; ++c) {
      AnimationState& player = w.players[c];
      // Staggered switches keep a share of the characters blending.
      if ((frame + c) % 40 == 0)
        player.SetNextAnimState(player.GetCurrentState() == Graph::ANIM_IDLE ? Graph::ANIM_WALK : Graph::ANIM_IDLE,
                                false, -1);
      player.Update(1.0f / 60.0f, true, false);
      for (int r = 0; r < kSkinRecords; ++r)
        VornGLInternal::SkinGenerateMatrices(w.skinRecords + 16 * r, player.GetBoneMatrices(), view, out);
      benchmark::DoNotOptimize(out);
    }
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
  // The rate flag divides the budgeted seconds by the measured time and the invert flag turns that
  // over, leaving time over budget. For 600 iterations in 2 s the budget is 10 s, so the counter
  // shows 0.2.
  state.counters["budget_ratio"] =
      benchmark::Counter(double(state.iterations()) * kFrameBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwentyNineCharactersPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
