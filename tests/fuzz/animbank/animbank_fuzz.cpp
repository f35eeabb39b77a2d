// Animation bank files on arbitrary bytes, linked as the asset manager links
// them: every bank the file defines is prepared by the library's constructor,
// each of its animations is made into its function object and played at a few
// times through every evaluation the game uses, and each name is looked up.
// Over every skeleton the file defines, each animation is then sampled as a
// character samples it: a pose at a few times, skinned, blended with the still
// pose and mirrored.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <vector>

#include "animation/AnimBank.h"
#include "animation/FnPoseBlender.h"
#include "graphics/runtime/transform.h"
#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"
#include "tests/support/fuzz_link.h"

namespace {

using namespace VornGLAnim;

bool SetUp() {
  fuzzlink::SetUpMemory();
  Initializer::InitInternal(0x80000, true);
  return true;
}

class Counter : public EventHandler {
 public:
  void HandleEvent(float, const void*, void*) override { ++fired; }
  int fired = 0;
};

class AnyState : public StateTest {
 public:
  bool Test(const State& s) const override { return (s.bytes[0] & 1) != 0; }
};

void Play(FnAnim* anim) {
  static float pose[256 * 12];
  static float out[256 * 12];
  static State state;
  static const float kPalettePoses[2 * 2 * 4] = {0, 0, 0, 1, 1, 2, 3, 1, 0, 0, 1, 0, 4, 5, 6, 1};
  static const uint16_t kOutputs[2] = {4, 8};
  static const PosePalette kPalette = {kPalettePoses, kOutputs, 0, 1, 1, 2};
  static const PosePalette* const kPalettes[1] = {&kPalette};
  static const PosePaletteBank kBank = {{0, 0}, kPalettes, 1};
  Counter counter;
  EventHandler* handlers[kMaxEventHandlers] = {};
  for (EventHandler*& h : handlers) h = &counter;
  const BoneMask half = [] {
    BoneMask m;
    for (int b = 0; b < 256; b += 2) m.SetBone(b, true);
    return m;
  }();

  float length = 0;
  anim->GetLength(length);
  const float times[] = {0.0f, 0.5f, 1.0f, 2.75f, length, length + 3.0f, -1.0f, 1e6f};
  for (int pass = 0; pass < 2; ++pass) {
    anim->UseFPS(pass == 1);
    float previous = 0;
    for (float t : times) {
      anim->EvalSQT(t, pose, nullptr);
      anim->EvalSQT(t, pose, &half);
      PhaseValue phase{};
      anim->EvalPhase(t, phase);
      anim->EvalVel2D(t, out);
      anim->EvalEvent(previous, t, handlers, nullptr);
      anim->EvalWeights(t, out);
      anim->EvalState(t, &state);
      anim->EvalPose(t, &kBank, out);
      // The generic entry takes its buffer as whatever the kind fills (a pose,
      // a handler array, a state record): all zeros is sound as each.
      std::memset(out, 0, sizeof out);
      anim->Eval(previous, t, out);
      float found = 0;
      anim->FindTime(AnyState(), t, found);
      anim->FindMatchTime(MatchPhaseInput{0.25f, 1.0f, t}, found);
      previous = t;
    }
  }
  BoneMask mask;
  int count = 0, lo = 0, hi = 0;
  anim->GetAnimatedBones(&mask, count, lo, hi);
  unsigned char rate = 0;
  anim->GetAttribute(kAttributeFrameRate, rate);
  anim->GetTargetCheckSum();
  anim->GetPhaseChan();
}

void PlayBank(AnimBank* bank) {
  FnDefaultAnimBank fb;
  fb.Init(bank);
  fb.GetAttributeDictionary();
  for (int i = 0; i < fb.GetNumAnims(); ++i) {
    const char* name = fb.GetAnimName(i);
    fb.GetAnimIndex(name);
    AnimMemoryMap* map = fb.GetAnim(i);
    if (map == nullptr) continue;
    FnAnim* anim = MemoryPoolManager::gMemoryManager->NewFnAnimAux(map);
    if (anim == nullptr) continue;
    Play(anim);
    MemoryPoolManager::gMemoryManager->DeleteFnAnimAux(anim);
  }
  fb.GetAnimIndex("");
  fb.GetAnim("walk");
}

void SampleOver(Skeleton* skeleton, AnimBank* bank) {
  static float pose[256 * 12];
  static float still[256 * 12];
  static float mirrored[256 * 12];
  static VornGL::Transform skin[256];
  FnDefaultAnimBank fb;
  fb.Init(bank);
  skeleton->GetStillPose(still, nullptr);
  for (int i = 0; i < fb.GetNumAnims(); ++i) {
    AnimMemoryMap* map = fb.GetAnim(i);
    if (map == nullptr) continue;
    FnAnim* anim = MemoryPoolManager::gMemoryManager->NewFnAnimAux(map);
    if (anim == nullptr) continue;
    float length = 0;
    anim->GetLength(length);
    for (float t : {0.0f, 0.25f * length, length, length + 1.0f}) {
      skeleton->GetStillPose(pose, nullptr);
      anim->EvalSQT(t, pose, nullptr);
      FnPoseBlender::Blend(skeleton->GetNumBones(), 0.5f, pose, still, pose, nullptr);
      skeleton->PoseSQTToSkin(pose, skin, nullptr);
      skeleton->MirrorPose(pose, mirrored, true, nullptr);
    }
    MemoryPoolManager::gMemoryManager->DeleteFnAnimAux(anim);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  fuzzlink::LinkInput(data, size, [](VornGL::DynamicLoader& loader) {
    std::vector<Skeleton*> skeletons;
    fuzzlink::EachObject(loader, VornGL::DynamicLoader::SkeletonType,
                         [&](void* skeleton) { skeletons.push_back(static_cast<Skeleton*>(skeleton)); });
    fuzzlink::EachObject(loader, VornGL::DynamicLoader::AnimBankType, [&](void* bank) {
      PlayBank(static_cast<AnimBank*>(bank));
      for (Skeleton* skeleton : skeletons) SampleOver(skeleton, static_cast<AnimBank*>(bank));
    });
  });
  MemoryPoolManager::gMemoryManager->ResetPoolAux();
  return 0;
}
