// Poses per second for a 68-bone character: two delta-compressed animations
// (rotations of every bone, root translation) evaluated, blended half and half,
// and turned into skinning matrices, as the animation player does every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/FnPoseBlender.h"
#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"
#include "foundation/base/MemMgr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/transform.h"
#include "sdk/mem/mem.h"
#include "tools/anim/animwriters.h"

namespace {

namespace tw = brisko::tools::anim;
using namespace VornGLAnim;

// Every pose buffer below holds 12 floats per bone, and bone indices are narrowed to uint8_t, so
// the count must stay at 256 or less.
constexpr int kBones = 68;
constexpr int kFrames = 120;

// Serves the runtime's allocations from the pools; a size of 0 becomes 1 and a null tag becomes
// "bench".
void* Malloc(unsigned size, const char* tag) {
  return MemMgr::Alloc(size ? size : 1, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "bench");
}
void Free(void* p, unsigned) { MemMgr::Free(p); }

// The block is never freed, so pointers into it last for the whole run. Callers add the offset a
// writer returned to the base returned here.
uint8_t* Place(const tw::Blob& b) {
  auto* p = static_cast<uint8_t*>(MemMgr::Alloc(b.Size() + 32, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "bench"));
  b.Place(p);
  return p;
}

// Dividing the sine by the axis length lets callers pass an axis of any length except zero.
tw::Quat Turn(float x, float y, float z, float a) {
  const float n = std::sqrt(x * x + y * y + z * z), s = std::sin(a * 0.5f) / n;
  return {x * s, y * s, z * s, std::cos(a * 0.5f)};
}

struct Character {
  Skeleton* skeleton = nullptr;
  FnAnim* rotations[2] = {};
  FnAnim* root[2] = {};
};

// Built on the first call and shared by both benchmarks; a set skeleton pointer marks it as done.
// The pools must exist before the hooks that draw on them are used.
Character& Setup() {
  static Character c;
  if (c.skeleton) return c;
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VornGLInternal::SetMallocHooks(Malloc, nullptr);
  VornGLInternal::SetFreeHook(Free);
  Initializer::InitInternal(0x80000, true);

  std::vector<tw::BoneSpec> bones(kBones);
  for (int i = 0; i < kBones; ++i) {
    // Three children per bone: 1 to 3 hang from bone 0, 4 to 6 from bone 1, and 67 from 22. A
    // parent's index is below its child's.
    bones[i].parent = i == 0 ? -1 : (i - 1) / 3;
    bones[i].mirror = i;
    bones[i].translation[1] = 0.1f;
  }
  tw::Blob sb;
  const uint32_t at = tw::WriteSkeleton(sb, bones, {});
  c.skeleton = reinterpret_cast<Skeleton*>(Place(sb) + at);

  for (int a = 0; a < 2; ++a) {
    tw::DeltaQSpec q;
    q.binShift = 3;
    for (int i = 0; i < kBones; ++i) q.bones.push_back(static_cast<uint8_t>(i));
    for (int f = 0; f < kFrames; ++f) {
      std::vector<tw::Quat> frame;
      // Adding i shifts each bone's phase, and (a + 1) makes the second animation swing twice as
      // fast, so the two poses being blended differ.
      for (int i = 0; i < kBones; ++i)
        frame.push_back(Turn(1, 0.3f * i, 0.2f, 0.6f * std::sin(0.1f * f * (a + 1) + i)));
      q.frames.push_back(frame);
    }
    tw::DeltaFSpec t;
    t.binShift = 3;
    t.channels = {8};
    for (int f = 0; f < kFrames; ++f) t.frames.push_back({0.05f * f, 1.0f + 0.1f * std::sin(0.2f * f), 0.0f});
    tw::Blob b;
    const uint32_t rot = tw::WriteDeltaQ(b, q);
    const uint32_t tr = tw::WriteDeltaF(b, t);
    uint8_t* base = Place(b);
    c.rotations[a] = MemoryPoolManager::gMemoryManager->NewFnAnimAux(reinterpret_cast<AnimMemoryMap*>(base + rot));
    c.root[a] = MemoryPoolManager::gMemoryManager->NewFnAnimAux(reinterpret_cast<AnimMemoryMap*>(base + tr));
  }
  return c;
}

// One frame of a transition: both animations played forward, blended, skinned.
void BM_BlendedPose(benchmark::State& state) {
  Character& c = Setup();
  std::vector<float> a(kBones * 12), b(kBones * 12), out(kBones * 12);
  std::vector<VornGL::Transform> skin(kBones);
  // The animations hold only rotations and the root translation, so the still pose supplies the
  // remaining values in place of the vectors' zeros.
  c.skeleton->GetStillPose(a.data(), nullptr);
  c.skeleton->GetStillPose(b.data(), nullptr);
  c.skeleton->GetStillPose(out.data(), nullptr);
  float t = 0.0f;
  for (auto _ : state) {
    c.rotations[0]->EvalSQT(t, a.data(), nullptr);
    c.root[0]->EvalSQT(t, a.data(), nullptr);
    c.rotations[1]->EvalSQT(t, b.data(), nullptr);
    c.root[1]->EvalSQT(t, b.data(), nullptr);
    FnPoseBlender::Blend(kBones, 0.5f, a.data(), b.data(), out.data(), nullptr);
    c.skeleton->PoseSQTToSkin(out.data(), skin.data(), nullptr);
    benchmark::DoNotOptimize(skin.data());
    t += 0.5f;  // 60 Hz playback of 30 fps data
    // The last frame is 119, so t runs from 0 to 118.5 and restarts after 238 poses.
    if (t >= kFrames - 1) t = 0.0f;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("poses");
}
BENCHMARK(BM_BlendedPose);

// Evaluation alone, jumping to a time of another bin every call (the worst case:
// a key and up to seven steps per bone).
void BM_DeltaQJumps(benchmark::State& state) {
  Character& c = Setup();
  std::vector<float> a(kBones * 12);
  c.skeleton->GetStillPose(a.data(), nullptr);
  float t = 0.0f;
  for (auto _ : state) {
    c.rotations[0]->EvalSQT(t, a.data(), nullptr);
    benchmark::DoNotOptimize(a.data());
    // A step of 15.25 exceeds the eight frames of a bin, so consecutive calls cannot share one.
    t += 15.25f;
    // Subtracting keeps the remainder: 106.75 leads to 122, which becomes 3, so the next pass
    // samples different times.
    if (t >= kFrames - 1) t -= kFrames - 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeltaQJumps);

}  // namespace
