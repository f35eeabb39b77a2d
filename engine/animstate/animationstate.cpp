/*
 * Plays one state of a state graph at a time and turns it into bone matrices for skinning.
 * SetNextAnimState keeps the present pose as the source of a blend, and SetNextAnim then takes the
 * new animation from the pool and sets up its playing range. Update fires events, advances the
 * position, follows transitions and counts down the blend before BuildPose evaluates the pose.
 * Position, length, blend times and play duration share the unit of the current state, frames or
 * seconds. Initialize must have succeeded before a pose can be built.
 */
#include "engine/animstate/animationstate.h"

#include "animation/AnimBank.h"
#include "animation/FnPoseBlender.h"
#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"
#include "engine/animstate/animationmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/transform.h"

using Graph = AnimationStateGraph;

namespace {

// The bones the reduced evaluation keeps: the spine, head and legs.
void BuildReducedMask(VornGLAnim::BoneMask& mask, int bones) {
  // Both ends of a range are included, and ranges are cut off at the skeleton's size: with 60
  // bones the last one goes no further than bone 59.
  static constexpr int kRanges[][2] = {{0, 7}, {17, 21}, {31, 36}, {56, 66}};
  mask.SetAll(false);
  for (const auto& r : kRanges)
    for (int b = r[0]; b <= r[1] && b < bones && b < AnimationState::kReducedMaskBones; ++b) mask.SetBone(b, true);
}

void* PoolAlloc(unsigned bytes, const char* label) {
  // A request for zero bytes, as made without a skeleton, still gets a block, because Initialize
  // takes a null pointer to mean that memory ran out.
  return MemMgr::Alloc(bytes == 0 ? 16 : bytes, MemMgr::MOVIECHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, label);
}

}  // namespace

// A play duration of -1 stands for no limit, as Update only counts down positive values. The
// buffers stay null until Initialize.
AnimationState::AnimationState()
    : mSkeleton(nullptr),
      mAssets(nullptr),
      mEventHandlerCount(0),
      mProceduralHandler(nullptr),
      mPoseBuffer{nullptr, nullptr, nullptr},
      mPlayingAnim(nullptr),
      mPoseFloatCount(0),
      mPoseValid(false),
      mPosition(0.0f),
      mLength(0.0f),
      mRate(1.0f),
      mCurrentState(Graph::ANIM_IDLE),
      mStartTime(0.0f),
      mTruncateTime(0.0f),
      mBlendRemaining(0.0f),
      mBlendTotal(0.0f),
      mBlending(false),
      mSkipStep(false),
      mPlayDuration(-1.0f),
      mMarkerCount(0),
      mBoneMatrixBuffer(nullptr) {
  hmSetIdentity(mWorldMatrix);
}

// The skeleton and the assets are borrowed and merely forgotten here; the buffers and the playing
// animation are given back.
AnimationState::~AnimationState() {
  FreeBuffers();
  ReleasePlayingAnim();
  mSkeleton = nullptr;
  mAssets = nullptr;
  for (Marker& m : mMarkers) m.UnInitialize();
}

void AnimationState::FreeBuffers() {
  for (float*& p : mPoseBuffer) {
    MemMgr::Free(p);
    p = nullptr;
  }
  MemMgr::Free(mBoneMatrixBuffer);
  mBoneMatrixBuffer = nullptr;
  // With a float count of 0, BuildPose returns at once and the pose copy in SetNextAnimState does
  // nothing, so neither touches the null buffers.
  mPoseFloatCount = 0;
}

void AnimationState::ReleasePlayingAnim() {
  if (mPlayingAnim != nullptr && VornGLAnim::MemoryPoolManager::gMemoryManager != nullptr)
    VornGLAnim::MemoryPoolManager::gMemoryManager->DeleteFnAnimAux(mPlayingAnim);
  mPlayingAnim = nullptr;
}

bool AnimationState::Initialize(AnimationAssets* assets, VornGLAnim::Skeleton* skeleton) {
  // Releasing first lets the same object be initialised again with another skeleton.
  FreeBuffers();
  ReleasePlayingAnim();
  mAssets = assets;
  mSkeleton = skeleton;
  const int bones = skeleton != nullptr ? skeleton->GetNumBones() : 0;
  const unsigned poseBytes = static_cast<unsigned>(bones) * kFloatsPerBone * sizeof(float);
  for (float*& p : mPoseBuffer) p = static_cast<float*>(PoolAlloc(poseBytes, "AnimationState::mPoseBuffer"));
  mBoneMatrixBuffer = static_cast<hmMatrix4*>(
      PoolAlloc(static_cast<unsigned>(bones) * sizeof(hmMatrix4), "AnimationState::mBoneMatrixBuffer"));
  if (mPoseBuffer[0] == nullptr || mPoseBuffer[1] == nullptr || mPoseBuffer[2] == nullptr ||
      mBoneMatrixBuffer == nullptr) {
    PRINT_string("AnimationState: no memory for %d bones\n", bones);
    // Some of the four allocations may have succeeded, so all are released together.
    FreeBuffers();
    mSkeleton = nullptr;
    return false;
  }
  mPoseFloatCount = bones * kFloatsPerBone;
  for (int b = 0; b < bones; ++b) hmSetIdentity(mBoneMatrixBuffer[b]);
  // The current pose starts as the still pose, so a blend that begins before the first evaluation
  // has a defined source.
  if (skeleton != nullptr) skeleton->GetStillPose(mPoseBuffer[POSE_CURRENT], nullptr);
  // Makes the next Update build a pose even if it is called without evaluate.
  mPoseValid = false;
  mCurrentState = Graph::ANIM_IDLE;
  // Called directly because SetNextAnimState would refuse a state that is already current, and
  // would start a blend.
  SetNextAnim(Graph::ANIM_IDLE);
  mMarkerCount = 0;
  return true;
}

bool AnimationState::AddEventHandler(AnimationEventHandler* handler, void* userData) {
  if (mEventHandlerCount >= kMaxEventHandlers) {
    PRINT_string("AnimationState: no room for a fifth event handler\n");
    return false;
  }
  mEventHandlers[mEventHandlerCount++] = HandlerSlot{handler, userData};
  return true;
}

void AnimationState::RemoveEventHandler(AnimationEventHandler* handler) {
  for (int i = 0; i < mEventHandlerCount; ++i) {
    if (mEventHandlers[i].handler != handler) continue;
    // The last handler moves into the gap, so the list stays dense but the calling order may
    // change. Only the first entry with this handler is removed.
    mEventHandlers[i] = mEventHandlers[mEventHandlerCount - 1];
    mEventHandlers[--mEventHandlerCount] = HandlerSlot{};
    return;
  }
}

const Graph::AnimStateInfo* AnimationState::CurrentInfo() const {
  if (mAssets == nullptr || mAssets->mStateGraph == nullptr) return nullptr;
  return mAssets->mStateGraph->GetStateInfo(mCurrentState);
}

void AnimationState::SetNextAnim(AnimStates state) {
  ReleasePlayingAnim();
  // Everything is reset before the state is checked, so an undefined state leaves no animation and
  // a zero length.
  mLength = 0.0f;
  mPosition = 0.0f;
  mStartTime = mTruncateTime = 0.0f;
  const Graph* graph = mAssets != nullptr ? mAssets->mStateGraph : nullptr;
  const Graph::AnimStateInfo* info = graph != nullptr ? graph->GetStateInfo(state) : nullptr;
  if (info == nullptr || !info->mDefined) return;

  // A state with two animations draws one of them at random; otherwise the first is used.
  const int pick = info->mAnimCount == 2 ? hmRandRange(0, 1) : 0;
  const int index = info->mAnimIndex[pick];
  VornGLAnim::FnAnimBank* bank = mAssets->mBank;
  VornGLAnim::MemoryPoolManager* pool = VornGLAnim::MemoryPoolManager::gMemoryManager;
  // An index outside the bank leaves no playing animation, and BuildPose then shows the still
  // pose.
  if (bank != nullptr && pool != nullptr && index >= 0 && index < bank->GetNumAnims())
    mPlayingAnim = pool->NewFnAnimAux(bank->GetAnim(index));

  mStartTime = info->mStartTime;
  mTruncateTime = info->mTruncateTime;
  float length = 0.0f;
  if (info->mFrameTime) {
    if (mPlayingAnim != nullptr) {
      mPlayingAnim->UseFPS(false);
      mPlayingAnim->GetLength(length);
    }
    // Frames count from 0, so an animation of 30 frames ends at position 29.
    length -= 1.0f;
    // SetNextAnimState has set the duration and blend times in seconds just before this call. A
    // state timed in frames needs them in frames, as Update will subtract frames from them.
    if (mPlayDuration > 0.0f) mPlayDuration *= kFramesPerSecond;
    if (mBlending) {
      mBlendRemaining *= kFramesPerSecond;
      mBlendTotal *= kFramesPerSecond;
    }
  } else if (mPlayingAnim != nullptr) {
    float frames = 0.0f, seconds = 0.0f;
    mPlayingAnim->UseFPS(false);
    mPlayingAnim->GetLength(frames);
    mPlayingAnim->UseFPS(true);
    mPlayingAnim->GetLength(seconds);
    // Takes off one frame's time so that the range ends on the last frame: 30 frames in 1 second
    // give about 0.967.
    length = frames > 0.0f ? seconds - seconds / frames : seconds;
  }
  // mLength is what remains between the start offset and the truncated end. A length of 2.0 with
  // start 0.3 and truncation 0.2 gives 1.5, and the position runs from 0.3 to 1.8.
  mLength = length - (mStartTime + mTruncateTime);

  // A random start takes precedence over the direction; without it, a reversed state begins at the
  // far end.
  if (info->mRandomStart) mPosition = mStartTime + hmfRandRange(0.0f, mLength);
  else if (info->mReverse) mPosition = mStartTime + mLength;
  else mPosition = mStartTime;
}

bool AnimationState::SetNextAnimState(AnimStates state, float rate, bool force, int durationMs) {
  if (state == mCurrentState && !force) return false;
  mRate = rate;
  const Graph* graph = mAssets != nullptr ? mAssets->mStateGraph : nullptr;
  const Graph::AnimStateInfo* target = graph != nullptr ? graph->GetStateInfo(state) : nullptr;
  if (target == nullptr || !target->mDefined) return false;

  // 1500 ms become 1.5 seconds. The -1 passed for no limit becomes -0.001, which is still not
  // positive and so sets none.
  mPlayDuration = static_cast<float>(durationMs) / 1000.0f;
  // The blend time belongs to the state being left, so it must be read before mCurrentState
  // changes.
  const Graph::AnimStateInfo* leaving = CurrentInfo();
  mBlendTotal = mBlendRemaining = leaving != nullptr ? leaving->mBlendTime : 0.0f;
  mBlending = true;
  // The next Update does not advance the position, so the new animation is shown from its starting
  // point.
  mSkipStep = true;
  mCurrentState = state;
  // Copies the pose as last built, which may itself be partway through a blend; a switch during a
  // blend thus continues from what was on show.
  for (int i = 0; i < mPoseFloatCount; ++i) mPoseBuffer[POSE_BLEND_FROM][i] = mPoseBuffer[POSE_CURRENT][i];
  SetNextAnim(state);
  return true;
}

void AnimationState::FireEvents(const Graph::AnimStateInfo& info, float step) {
  float lo, hi;
  if (!info.mReverse) {
    lo = mPosition;
    hi = mPosition + step;
    // A looping window that passes the end wraps round, leaving hi below lo. With length 2.0,
    // position 1.9 and step 0.2, hi becomes 0.1.
    if (hi >= mLength) hi = info.mLooping ? hi - mLength : mLength;
  } else {
    hi = mPosition;
    lo = mPosition - step;
    if (lo < 0.0f) lo = info.mLooping ? lo + mLength : 0.0f;
  }
  for (const Graph::AnimEventInfo& e : info.mEvents) {
    if (!e.mActive) continue;
    const float t = e.mTime;
    // When lo is above hi the window is in two pieces, in the example 1.9 to 2.0 and 0 to 0.1, so
    // an event at 0.05 fires. The upper end is excluded, so an event on the border of two
    // adjoining windows belongs to just one of them.
    const bool fires = lo <= hi ? (lo <= t && t < hi) : ((lo <= t && t < mLength) || (0.0f <= t && t < hi));
    if (!fires) continue;
    for (int h = 0; h < mEventHandlerCount; ++h)
      if (mEventHandlers[h].handler != nullptr) mEventHandlers[h].handler->HandleEvent(e.mName, mEventHandlers[h].userData);
  }
}

void AnimationState::Update(float dt, bool evaluate, bool reducedBones) {
  // Without evaluate, time, events and transitions still run, but the pose is left as it is unless
  // none has been built yet.
  const bool build = evaluate || !mPoseValid;
  if (mSkipStep) {
    mSkipStep = false;
  } else {
    const Graph::AnimStateInfo* info = CurrentInfo();
    if (info != nullptr && info->mDefined) {
      const float step = info->mFrameTime ? dt * kFramesPerSecond : dt;
      // Events are tested from the old position, so this must come before the advance.
      FireEvents(*info, step);
      // A handler may have switched the state; the advance is of what plays now.
      info = CurrentInfo();
      if (!info->mReverse) mPosition += step * mRate;
      else mPosition -= step * mRate;
      const bool ended = info->mReverse ? mPosition <= mStartTime : mPosition >= mStartTime + mLength;
      const bool hasNext = info->mNextState != Graph::ANIM_NONE;
      if (ended) {
        if (info->mLooping || (mPlayDuration > 0.0f && hasNext)) {
          // Shifting by a whole length keeps the overshoot: with start 0.3 and length 1.5, a
          // position of 1.85 becomes 0.35. A state with time left to play and a successor repeats
          // in this way until its duration runs out.
          mPosition += info->mReverse ? mLength : -mLength;
        } else {
          // A state that does not repeat is held at its end, and moves on if it has a successor.
          mPosition = info->mReverse ? mStartTime : mStartTime + mLength;
          if (hasNext) SetNextAnimState(static_cast<AnimStates>(info->mNextState), 1.0f, false, -1);
        }
      }
    }
    if (mPlayDuration > 0.0f) {
      const Graph::AnimStateInfo* now = CurrentInfo();
      // The duration counts elapsed time and is not scaled by mRate.
      mPlayDuration -= now != nullptr && now->mFrameTime ? dt * kFramesPerSecond : dt;
      if (mPlayDuration <= 0.0f) {
        const int next = now != nullptr ? now->mNextState : Graph::ANIM_NONE;
        // When the time is up, a state without a successor falls back to idle.
        SetNextAnimState(next != Graph::ANIM_NONE ? static_cast<AnimStates>(next) : Graph::ANIM_IDLE, 1.0f, false,
                         -1);
      }
    }
    UpdateMarkers();
  }

  if (mBlending) {
    const Graph::AnimStateInfo* now = CurrentInfo();
    // The blend also runs down in an Update that skips the step. A blend time of zero therefore
    // ends here, before the pose is built.
    mBlendRemaining -= now != nullptr && now->mFrameTime ? dt * kFramesPerSecond : dt;
    if (mBlendRemaining <= 0.0f) mBlending = false;
  }
  if (build) BuildPose(reducedBones);
  // Done after BuildPose, so that what the markers read from this object belongs to the new pose.
  if (mPoseValid) UpdateMarkers();
}

void AnimationState::BuildPose(bool reducedBones) {
  if (mSkeleton == nullptr || mPoseFloatCount == 0) return;
  VornGLAnim::BoneMask reduced;
  VornGLAnim::BoneMask* mask = nullptr;
  if (reducedBones) {
    BuildReducedMask(reduced, mSkeleton->GetNumBones());
    mask = &reduced;
  }
  float* current = mPoseBuffer[POSE_CURRENT];
  float* animation = mPoseBuffer[POSE_ANIMATION];
  if (mBlending) {
    // The weight climbs from 0 to 1 as the blend runs down: 0.1 left of 0.4 gives 0.75. A zero
    // total counts as finished, which avoids the division.
    const float w = mBlendTotal > 0.0f ? 1.0f - mBlendRemaining / mBlendTotal : 1.0f;
    // Evaluation starts from the still pose, so bones that the animation does not write have
    // defined values.
    mSkeleton->GetStillPose(animation, nullptr);
    if (mPlayingAnim != nullptr) mPlayingAnim->EvalSQT(mPosition, animation, mask);
    mSkeleton->GetStillPose(current, nullptr);
    VornGLAnim::FnPoseBlender::Blend(mSkeleton->GetNumBones(), w, mPoseBuffer[POSE_BLEND_FROM], animation, current,
                                     mask);
  } else {
    mSkeleton->GetStillPose(current, mask);
    if (mPlayingAnim != nullptr) mPlayingAnim->EvalSQT(mPosition, current, mask);
  }
  // The handler runs before the skin matrices are made, so its changes to the current pose reach
  // them. Outside a blend, the animation buffer passed along was not filled in this call.
  if (mProceduralHandler != nullptr) mProceduralHandler->DoProceduralAnimation(mSkeleton, current, animation);
  mSkeleton->PoseSQTToSkin(current, reinterpret_cast<VornGL::Transform*>(mBoneMatrixBuffer), mask);
  mPoseValid = true;
}

void AnimationState::UpdateMarkers() {
  for (int i = 0; i < mMarkerCount; ++i) mMarkers[i].Update(this);
}

float AnimationState::GetStateTime() const {
  if (mLength <= 0.0f) return 0.0f;
  const float f = (mPosition - mStartTime) / mLength;
  const Graph::AnimStateInfo* info = CurrentInfo();
  return info != nullptr && info->mReverse ? 1.0f - f : f;
}

// The inverse of GetStateTime: in the same range, 0.2 forwards gives position 0.6. The fraction is
// not clamped, so callers should keep it within 0 to 1.
void AnimationState::SetStateTime(float f) {
  const Graph::AnimStateInfo* info = CurrentInfo();
  mPosition = info != nullptr && info->mReverse ? mStartTime + mLength * (1.0f - f) : mStartTime + mLength * f;
}

void AnimationState::GetCurrentBonePos(int bone, hmMatrix4& out) {
  if (mSkeleton == nullptr || mPoseBuffer[POSE_CURRENT] == nullptr) {
    hmSetIdentity(out);
    return;
  }
  VornGL::Transform t;
  mSkeleton->PoseBoneSQTToGlobal(bone, mPoseBuffer[POSE_CURRENT], t);
  // Element k of the flat matrix is row k / 4, column k % 4 of the transform.
  for (int k = 0; k < 16; ++k) out.m[k] = t.m[k / 4][k % 4];
}

void AnimationState::GetCurrentBonePositions(const int* bones, int count, hmMatrix4* out) {
  constexpr int kBatch = 16;
  // Works through a fixed array on the stack: 40 bones are done as 16, 16 and 8. The output must
  // have room for count matrices.
  for (int first = 0; first < count; first += kBatch) {
    const int n = count - first < kBatch ? count - first : kBatch;
    if (mSkeleton == nullptr || mPoseBuffer[POSE_CURRENT] == nullptr) {
      for (int j = 0; j < n; ++j) hmSetIdentity(out[first + j]);
      continue;
    }
    VornGL::Transform t[kBatch];
    mSkeleton->PoseBonesSQTToGlobal(bones + first, n, mPoseBuffer[POSE_CURRENT], t);
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < 16; ++k) out[first + j].m[k] = t[j].m[k / 4][k % 4];
  }
}

CString AnimationState::GetAssociatedProp(int bone, AnimStates state) const {
  const Graph* graph = mAssets != nullptr ? mAssets->mStateGraph : nullptr;
  const Graph::AnimStateInfo* info =
      graph != nullptr ? graph->GetStateInfo(state == Graph::ANIM_NONE ? mCurrentState : state) : nullptr;
  if (info == nullptr) return CString();
  switch (bone) {
    case kLeftHandPropBone: return info->mLeftHandProp;
    case kRightHandPropBone: return info->mRightHandProp;
    case kBodyPropBone: return info->mBodyProp;
    default: return CString();
  }
}

void AnimationState::InitializeMarkers(const MarkerSetData* markers) {
  // Old markers are released even when null is passed, so a null set clears them all.
  for (Marker& m : mMarkers) m.UnInitialize();
  mMarkerCount = 0;
  if (markers == nullptr) return;
  int count = markers->mCount;
  if (count > kMaxMarkers) {
    PRINT_string("AnimationState: a marker set of %d markers keeps its first %d\n", count, kMaxMarkers);
    count = kMaxMarkers;
  }
  // Bones are checked against the skeleton, so Initialize must come first; without a skeleton
  // every marker would fall back to bone 0. Initialize also sets the marker count back to 0.
  const int bones = mSkeleton != nullptr ? mSkeleton->GetNumBones() : 0;
  for (int i = 0; i < count; ++i) {
    hmMatrix4 offset;
    for (int k = 0; k < 16; ++k) offset.m[k] = markers->mMatrix[i][k / 4][k % 4];
    int bone = markers->mValue1[i];
    if (bone < 0 || bone >= bones) {
      PRINT_string("AnimationState: marker %d names bone %d of %d; it follows the root\n", i, bone, bones);
      bone = 0;
    }
    mMarkers[i].Initialize(markers->mValue2[i], bone, offset);
  }
  mMarkerCount = count;
}

int AnimationState::GetMarkerID(int i) const { return i >= 0 && i < mMarkerCount ? mMarkers[i].mId : -1; }

const hmMatrix4& AnimationState::GetMarkerMatrix(int i) const {
  // A reference has to refer to something, so an index out of range yields the first entry's
  // matrix, even when no markers are set. Callers that need to tell the difference can check
  // GetMarkerID for -1.
  return mMarkers[i >= 0 && i < mMarkerCount ? i : 0].mCurrentMatrix;
}

hmVector3 AnimationState::GetMarkerPosition(int i) const {
  hmVector3 out(0.0f, 0.0f, 0.0f);
  if (i < 0 || i >= mMarkerCount) return out;
  // The marker's position is carried through mWorldMatrix; an index out of range returns the zero
  // vector without that step.
  hmMult(mMarkers[i].mPosition, mWorldMatrix, out);
  return out;
}
