/*
 * Plays one animation as a set of sub-channels by forwarding calls to a function object for each.
 * EnsureChannels creates those objects from the pool on the first call that needs them, and
 * AnyTrue then runs an operation over them from last to first. Times are converted to frames on
 * the way in and, for lengths and found times, back on the way out. SetAnimMemoryMap and the
 * destructor hand the objects back, so they belong to one map at a time.
 */
#include "animation/CompoundChannel.h"

#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

void CompoundChannel::InitAnimMemoryMap(AnimMemoryMap* map) {
  const auto* m = static_cast<const CompoundChannel*>(map);
  for (int i = m->mNumChannels - 1; i >= 0; --i)
    MemoryPoolManager::gMemoryManager->InitAnimMemoryMapAux(m->Channels()[i].get());
}

bool CompoundChannel::CheckMap(const AnimMemoryMap* map, const MapRegion& region, int depth) {
  const auto* m = static_cast<const CompoundChannel*>(map);
  if (!region.Holds(m, sizeof(CompoundChannel))) return false;
  const int n = m->mNumChannels;
  // The table directly follows the 12-byte header, four bytes per entry, and is held before the
  // loop below reads it.
  if (n > kMaxSubChannels || !region.Holds(m->Channels(), 4ull * n)) return false;
  if (!CheckAttributeBlock(m->mAttributes.get(), region)) return false;
  // A null or refused sub-channel refuses the whole compound, unlike a bank, which only drops the
  // slot.
  for (int i = 0; i < n; ++i)
    if (!CheckAnimMemoryMap(m->Channels()[i].get(), region, depth + 1)) return false;
  return true;
}

// False when there is no map, no sub-channel or no memory for the table; mChannels then stays
// null, so the next call tries again.
bool FnCompoundChannel::EnsureChannels() {
  if (mChannels) return true;
  const int n = NumChannels();
  if (n == 0) return false;
  MemoryPoolManager* pool = MemoryPoolManager::gMemoryManager;
  mChannels = static_cast<ptr32<FnAnim>*>(pool->NewBlockAux(4u * n));
  if (mChannels == nullptr) return false;
  for (int i = n - 1; i >= 0; --i) mChannels[i] = pool->NewFnAnimAux(Map()->Channels()[i].get());
  return true;
}

void FnCompoundChannel::ReleaseChannels() {
  if (mChannels == nullptr) return;
  MemoryPoolManager* pool = MemoryPoolManager::gMemoryManager;
  for (int i = NumChannels() - 1; i >= 0; --i) pool->DeleteFnAnimAux(mChannels[i].get());
  pool->DeleteBlockAux(mChannels);
  mChannels = nullptr;
}

void FnCompoundChannel::SetAnimMemoryMap(AnimMemoryMap* map) {
  // Must come first: ReleaseChannels takes its count from the old map, and a new map with fewer
  // channels would leave objects unreleased.
  ReleaseChannels();
  FnAnimMemoryMap::SetAnimMemoryMap(map);
}

// op(channel) for every sub-channel from the last to the first; true when any
// answered true.
template <typename Op> bool FnCompoundChannel::AnyTrue(Op op) {
  if (!EnsureChannels()) return false;
  // In the loop op(c) stands before any in the ||, so a channel that answered true does not stop
  // the remaining ones from running.
  bool any = false;
  for (int i = NumChannels() - 1; i >= 0; --i)
    if (FnAnim* c = mChannels[i].get()) any = op(c) || any;
  return any;
}

float FnCompoundChannel::ToCallerTime(float frames) const {
  if (!mUseFPS) return frames;
  // At 30 frames a second, frame 15 reads as 0.5; a rate of 0 would divide by zero.
  return mFrameRate == 0 ? 0.0f : frames / static_cast<float>(mFrameRate);
}

void FnCompoundChannel::UseFPS(bool on) {
  mUseFPS = on;
  if (on && mFrameRate == 0) GetAttribute(kAttributeFrameRate, mFrameRate);
}

void FnCompoundChannel::Eval(float t0, float t1, float* out) {
  const float a = ToFrames(t0), b = ToFrames(t1);
  AnyTrue([&](FnAnim* c) {
    c->Eval(a, b, out);
    return false;
  });
}

bool FnCompoundChannel::GetLength(float& length) const {
  if (Map() == nullptr) return false;
  length = ToCallerTime(static_cast<float>(Map()->mLength.get()));
  return true;
}

bool FnCompoundChannel::EvalSQT(float t, float* pose, const BoneMask* mask) {
  const float f = ToFrames(t);
  return AnyTrue([&](FnAnim* c) { return c->EvalSQT(f, pose, mask); });
}

bool FnCompoundChannel::EvalPhase(float t, PhaseValue& phase) {
  const float f = ToFrames(t);
  return AnyTrue([&](FnAnim* c) { return c->EvalPhase(f, phase); });
}

bool FnCompoundChannel::EvalVel2D(float t, float* out) {
  const float f = ToFrames(t);
  return AnyTrue([&](FnAnim* c) { return c->EvalVel2D(f, out); });
}

bool FnCompoundChannel::EvalEvent(float t0, float t1, EventHandler** handlers, void* data) {
  const float a = ToFrames(t0), b = ToFrames(t1);
  return AnyTrue([&](FnAnim* c) { return c->EvalEvent(a, b, handlers, data); });
}

bool FnCompoundChannel::EvalWeights(float t, float* out) {
  const float f = ToFrames(t);
  return AnyTrue([&](FnAnim* c) { return c->EvalWeights(f, out); });
}

bool FnCompoundChannel::EvalState(float t, State* state) {
  const float f = ToFrames(t);
  return AnyTrue([&](FnAnim* c) { return c->EvalState(f, state); });
}

bool FnCompoundChannel::EvalPose(float t, const PosePaletteBank* bank, float* out) {
  const float f = ToFrames(t);
  return AnyTrue([&](FnAnim* c) { return c->EvalPose(f, bank, out); });
}

// Returns the first hit in last-to-first order, which need not be the earliest time among the
// channels; found is written only on success.
bool FnCompoundChannel::FindTime(const StateTest& test, float t, float& found) {
  if (!EnsureChannels()) return false;
  const float from = ToFrames(t);
  for (int i = NumChannels() - 1; i >= 0; --i) {
    FnAnim* c = mChannels[i].get();
    float frames = 0.0f;
    if (c && c->FindTime(test, from, frames)) {
      found = ToCallerTime(frames);
      return true;
    }
  }
  return false;
}

const PhaseChan* FnCompoundChannel::GetPhaseChan() {
  if (!EnsureChannels()) return nullptr;
  for (int i = NumChannels() - 1; i >= 0; --i)
    if (FnAnim* c = mChannels[i].get())
      if (const PhaseChan* p = c->GetPhaseChan()) return p;
  return nullptr;
}

const AttributeBlock* FnCompoundChannel::GetAttributes() const { return Map() ? Map()->mAttributes.get() : nullptr; }

// Starts the tally afresh, whereas GetAnimatedBonesAux only adds to it, which lets nested
// compounds share one mask and count. When no bone is found, this class leaves lo and hi unset.
bool FnCompoundChannel::GetAnimatedBones(BoneMask* mask, int& count, int& lo, int& hi) {
  mask->SetAll(false);
  count = 0;
  return GetAnimatedBonesAux(mask, count, lo, hi);
}

bool FnCompoundChannel::GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) {
  return AnyTrue([&](FnAnim* c) { return c->GetAnimatedBonesAux(mask, count, lo, hi); });
}

}  // namespace VornGLAnim
