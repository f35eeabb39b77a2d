// Compound channels (kind 15): one animation made of sub-channel maps of any
// kinds, each evaluated by its own function object from the pool; every
// operation fans out to all of them, last first, so the first sub-channel's
// output is the one left where they overlap. Times in seconds are converted to
// frames with the animation's frame rate when UseFPS(true) was called.
#pragma once

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"

namespace VornGLAnim {

struct CompoundChannel : AnimMemoryMap {
  // The sub-channel table is one size-class block of the pool.
  static constexpr int kMaxSubChannels = 1023;

  be_ptr32<const AttributeBlock> mAttributes;
  be_u16 mNumChannels;
  be_u16 mLength;

  const be_ptr32<AnimMemoryMap>* Channels() const { return reinterpret_cast<const be_ptr32<AnimMemoryMap>*>(this + 1); }

  static void InitAnimMemoryMap(AnimMemoryMap* map);
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region, int depth);
};
static_assert(sizeof(CompoundChannel) == 12);

class FnCompoundChannel : public FnAnimMemoryMap {
 public:
  FnCompoundChannel() : FnAnimMemoryMap(AnimTypeId::kCompoundChannel) {}
  ~FnCompoundChannel() override { ReleaseChannels(); }

  // Switching on looks the frame rate up once; without a rate attribute every
  // time becomes frame 0 and lengths and found times read as 0 seconds.
  void UseFPS(bool on) override;
  void Eval(float t0, float t1, float* out) override;
  bool GetLength(float& length) const override;
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  bool EvalPhase(float t, PhaseValue& phase) override;
  bool EvalVel2D(float t, float* out) override;
  bool EvalEvent(float t0, float t1, EventHandler** handlers, void* data) override;
  bool EvalWeights(float t, float* out) override;
  bool EvalState(float t, State* state) override;
  bool EvalPose(float t, const PosePaletteBank* bank, float* out) override;
  bool FindTime(const StateTest& test, float t, float& found) override;
  const PhaseChan* GetPhaseChan() override;
  const AttributeBlock* GetAttributes() const override;
  bool GetAnimatedBones(BoneMask* mask, int& count, int& lo, int& hi) override;
  bool GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) override;
  void SetAnimMemoryMap(AnimMemoryMap* map) override;

 private:
  const CompoundChannel* Map() const { return static_cast<const CompoundChannel*>(mMap); }
  int NumChannels() const { return Map() ? Map()->mNumChannels.get() : 0; }
  bool EnsureChannels();
  void ReleaseChannels();
  float ToFrames(float t) const { return mUseFPS ? t * static_cast<float>(mFrameRate) : t; }
  float ToCallerTime(float frames) const;
  template <typename Op> bool AnyTrue(Op op);

  ptr32<FnAnim>* mChannels = nullptr;
  bool mUseFPS = false;
  uint8_t mFrameRate = 0;
};

}  // namespace VornGLAnim
