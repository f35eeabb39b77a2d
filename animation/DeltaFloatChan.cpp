/*
 * Plays float channels stored in bins of 2^shift frames, each bin opening with 16-bit keys
 * followed by 8-bit steps. The first evaluation allocates the buffers and turns the stored ranges
 * into float parameters; each evaluation then brings mCurrent to the wanted frame, prepares the
 * following frame in mNextValues if it must interpolate, and writes the result. mLast and mNext
 * name the frames those two buffers hold, -1 meaning none. Both are reset when the mask changes,
 * because a masked evaluation updates just the selected channels.
 */
#include "animation/DeltaFloatChan.h"

#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

namespace {

constexpr float kInv65535 = 1.0f / 65535.0f;
constexpr float kInv255 = 1.0f / 255.0f;

float ReadF32(const uint8_t* p) { return reinterpret_cast<const be_f32*>(p)->get(); }

}  // namespace

template <int kC> bool DeltaFloatMap<kC>::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const DeltaFloatMap<kC>*>(map);
  if (!region.Holds(m, sizeof(DeltaFloatMap<kC>)) || m->mNumChannels > kMaxChannels) return false;
  const int channels = m->mNumChannels;
  // The index table takes two bytes per channel. It has to pass before the loop below reads it.
  if (!CheckDeltaTables(m->mNumFrames, m->mBinShift, m->mFrameTimes.get(), m->mChannels.get(), 2ull * channels,
                        region))
    return false;
  for (int i = 0; i < channels; ++i)
    if (m->mChannels.get()[i] + kC > kMaxPoseFloats) return false;
  const be_u16* constants = m->ConstantChannels();
  // Ranges, bins and constants follow the header in one block with the constant values last, so
  // holding up to their end covers them all. This comes before the constant indices are read.
  const auto* end = reinterpret_cast<const uint8_t*>(m->ConstantValues() + kC * m->mNumConstant);
  if (!region.Holds(m, static_cast<uint64_t>(end - m->Bytes()))) return false;
  for (int i = 0; i < m->mNumConstant; ++i)
    if (constants[i] + kC > kMaxPoseFloats) return false;
  return true;
}

// Evaluate swaps mCurrent and mNextValues, so the blocks are freed through the pointers that never
// move.
template <int kC> FnDeltaFloatChan<kC>::~FnDeltaFloatChan() {
  MemoryPoolManager* pool = MemoryPoolManager::gMemoryManager;
  if (mCurrentBlock) pool->DeleteBlockAux(mCurrentBlock);
  if (mNextBlock) pool->DeleteBlockAux(mNextBlock);
  if (mParams) pool->DeleteBlockAux(mParams);
}

template <int kC> void FnDeltaFloatChan<kC>::InitBuffersAsRequired() {
  const Map* m = M();
  if (m == nullptr || mCurrent != nullptr || m->mNumChannels == 0) return;
  const int channels = m->mNumChannels;
  MemoryPoolManager* pool = MemoryPoolManager::gMemoryManager;
  const unsigned values = 4u * kStride * channels;
  float* cur = static_cast<float*>(pool->NewBlockAux(values));
  float* next = static_cast<float*>(pool->NewBlockAux(values));
  // At the channel limits this block is 4080 bytes in both variants: 4 x 12 x 85 and 4 x 4 x 255.
  float* params = static_cast<float*>(pool->NewBlockAux(4u * kParamFloats * channels));
  // All three blocks or none: after a failure the members stay null, Evaluate returns false for
  // animated channels, and the next evaluation tries again.
  if (cur == nullptr || next == nullptr || params == nullptr) {
    if (cur) pool->DeleteBlockAux(cur);
    if (next) pool->DeleteBlockAux(next);
    if (params) pool->DeleteBlockAux(params);
    return;
  }
  mCurrentBlock = mCurrent = cur;
  mNextBlock = mNextValues = next;
  mParams = params;
  for (int ch = 0; ch < channels; ++ch) {
    const uint8_t* r = m->Range(ch);
    float* p = params + kParamFloats * ch;
    for (int c = 0; c < kC; ++c) {
      const float base = ReadF32(r + 4 * c);
      const float range = ReadF32(r + 4 * kC + 4 * c);
      const float stepMin = static_cast<float>(ReadBE16(r + 8 * kC + 2 * c));
      const float stepRange = static_cast<float>(ReadBE16(r + 10 * kC + 2 * c));
      p[c] = base;
      p[kC + c] = range * kInv65535;
      // The stored minimum maps 0..65535 to -range..+range, and the step range maps to 0..2 x
      // range spread over the 255 values of a byte. With range 10, a minimum of 26214 gives -2 and
      // a step range of 13107 gives 4, so steps run from -2 to +2.
      p[2 * kC + c] = ((kInv65535 * stepMin) * 2.0f) * range - range;
      p[3 * kC + c] = ((kInv65535 * stepRange) * 2.0f) * range * kInv255;
    }
  }
}

template <int kC> void FnDeltaFloatChan<kC>::DecodeKey(const uint8_t* bin, int channel, float* v) const {
  const float* p = mParams + kParamFloats * channel;
  const uint8_t* key = bin + 2 * kC * channel;
  for (int c = 0; c < kC; ++c) v[c] = p[c] + static_cast<float>(ReadBE16(key + 2 * c)) * p[kC + c];
}

// Record r leads from in-bin frame r to r + 1; a negative sign takes the same step back.
template <int kC>
void FnDeltaFloatChan<kC>::Step(const uint8_t* bin, int record, int channel, float sign, float* v) const {
  const int channels = M()->mNumChannels;
  const float* p = mParams + kParamFloats * channel;
  // The keys of all channels come first, then one record per step. With 4 channels of 3 floats,
  // record 2 of channel 1 starts at 24 + 24 + 3 = 51.
  const uint8_t* entry = bin + 2 * kC * channels + kC * channels * record + kC * channel;
  for (int c = 0; c < kC; ++c) {
    const float step = p[2 * kC + c] + static_cast<float>(entry[c]) * p[3 * kC + c];
    if (sign > 0.0f) v[c] += step;
    else v[c] -= step;
  }
}

template <int kC> bool FnDeltaFloatChan<kC>::GetLength(float& frames) const {
  if (M() == nullptr) return false;
  frames = DeltaLength(M()->mNumFrames, M()->mFrameTimes.get(), true);
  return true;
}

template <int kC> bool FnDeltaFloatChan<kC>::EvalSQT(float t, float* out, const BoneMask* mask) {
  if (M() == nullptr) return false;
  InitBuffersAsRequired();
  if (mask) return EvalSQTMask(t, out, mask);
  // The masked evaluations before this one left unselected channels at older frames, so decoding
  // starts afresh.
  if (mLastMask != nullptr) {
    mLast = -1;
    mNext = -1;
    mLastMask = nullptr;
  }
  return Evaluate(t, out, nullptr);
}

template <int kC> bool FnDeltaFloatChan<kC>::EvalSQTMask(float t, float* out, const BoneMask* mask) {
  // The mask is recognised by its address, so its bits must stay the same while the same pointer
  // is passed.
  if (mask != mLastMask) {
    mLastMask = mask;
    mLast = -1;
    mNext = -1;
  }
  return Evaluate(t, out, mask);
}

template <int kC> bool FnDeltaFloatChan<kC>::Evaluate(float t, float* out, const BoneMask* mask) {
  const Map* m = M();
  const int channels = m->mNumChannels;
  const be_u16* index = m->mChannels.get();
  if (channels > 0) {
    // Buffers matter just for animated channels; a map holding constants alone still evaluates
    // without them.
    if (mCurrent == nullptr) return false;
    const int shift = m->mBinShift;
    const uint32_t binSize = m->FullBinSize();
    const DeltaFrame f = FindDeltaFrame(t, m->mNumFrames, m->mFrameTimes.get(), shift, mLast);
    const uint8_t* bin = m->Bins() + static_cast<uint32_t>(f.bin) * binSize;
    // Playing forward, the previous interpolation target is now the current frame, so swapping the
    // buffers replaces any decoding. The old current values become scratch space, hence mNext =
    // -1.
    if (mNext == f.stored) {
      float* swap = mCurrent;
      mCurrent = mNextValues;
      mNextValues = swap;
      mNext = -1;
    } else {
      // In the masked evaluation in-bin frame 0 is reached by stepping back.
      const bool reload = DeltaNeedsKey(f, mLast, shift, mask == nullptr);
      // In-bin frame the buffer holds now: with shift 4, frame 37 is in-bin frame 5.
      const int j0 = reload ? 0 : (mLast & ((1 << shift) - 1));
      for (int ch = 0; ch < channels; ++ch) {
        if (!InMask(mask, index[ch] / kFloatsPerBone)) continue;
        float* v = mCurrent + kStride * ch;
        if (reload) DecodeKey(bin, ch, v);
        // From in-bin frame 5 to 8 this adds records 5, 6 and 7; from 5 to 3 the next loop takes
        // back records 4 and 3. One of the two loops is always empty.
        for (int r = j0; r < f.inBin; ++r) Step(bin, r, ch, 1.0f, v);
        for (int r = j0 - 1; r >= f.inBin; --r) Step(bin, r, ch, -1.0f, v);
      }
    }
    mLast = f.stored;
    if (f.interpolate) {
      // Further calls between the same two frames find the target ready and just mix.
      if (mNext != f.stored + 1) {
        const int nextBin = (f.stored + 1) >> shift;
        for (int ch = 0; ch < channels; ++ch) {
          if (!InMask(mask, index[ch] / kFloatsPerBone)) continue;
          float* n = mNextValues + kStride * ch;
          // A bin holds no step out of its last frame, so a target in the next bin comes from that
          // bin's key.
          if (nextBin != f.bin) {
            DecodeKey(m->Bins() + static_cast<uint32_t>(nextBin) * binSize, ch, n);
          } else {
            for (int c = 0; c < kC; ++c) n[c] = mCurrent[kStride * ch + c];
            Step(bin, f.inBin, ch, 1.0f, n);
          }
        }
        mNext = f.stored + 1;
      }
      for (int ch = 0; ch < channels; ++ch) {
        if (!InMask(mask, index[ch] / kFloatsPerBone)) continue;
        const float* a = mCurrent + kStride * ch;
        const float* b = mNextValues + kStride * ch;
        for (int c = 0; c < kC; ++c) out[index[ch] + c] = a[c] + f.fraction * (b[c] - a[c]);
      }
    } else {
      for (int ch = 0; ch < channels; ++ch) {
        if (!InMask(mask, index[ch] / kFloatsPerBone)) continue;
        for (int c = 0; c < kC; ++c) out[index[ch] + c] = mCurrent[kStride * ch + c];
      }
    }
  }
  // Constants need no running state and are written on every evaluation that gets here, after the
  // animated channels.
  const be_u16* constants = m->ConstantChannels();
  const be_f32* values = m->ConstantValues();
  for (int i = 0; i < m->mNumConstant; ++i) {
    const int at = constants[i];
    if (!InMask(mask, at / kFloatsPerBone)) continue;
    for (int c = 0; c < kC; ++c) out[at + c] = values[kC * i + c];
  }
  return true;
}

// Reports animated channels alone, although Evaluate also writes the constant ones.
template <int kC>
bool FnDeltaFloatChan<kC>::GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) {
  const Map* m = M();
  if (m == nullptr) return false;
  for (int ch = m->mNumChannels - 1; ch >= 0; --ch)
    AddAnimatedBone(mask, count, lo, hi, m->mChannels.get()[ch] / kFloatsPerBone);
  return true;
}

// DeltaF1.h and DeltaF3.h declare these instantiations extern, so the member definitions above
// must be emitted here; another component count needs its own lines.
template struct DeltaFloatMap<3>;
template struct DeltaFloatMap<1>;
template class FnDeltaFloatChan<3>;
template class FnDeltaFloatChan<1>;

}  // namespace VornGLAnim
