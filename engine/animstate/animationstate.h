// The per-character player of an animation state graph: it plays the current
// state's animation, blends poses when the state changes, chains a finished
// state to its next one, runs a timed play duration, passes the state's
// animation events to registered handlers, runs an optional procedural pass
// over the pose, hands the skinning matrices to the renderer and keeps up to
// 32 markers on the skeleton's bones.
#pragma once

#include <cstdint>

#include "engine/animstate/animationstategraph.h"
#include "engine/animstate/marker.h"
#include "foundation/base/CString.h"
#include "foundation/math/mat4math.h"

struct AnimationAssets;
namespace VornGLAnim {
class FnAnim;
class Skeleton;
}  // namespace VornGLAnim

class AnimationEventHandler {
 public:
  virtual void HandleEvent(const CString& event, void* userData) = 0;

 protected:
  ~AnimationEventHandler() = default;
};

class ProceduralAnimationHandler {
 public:
  virtual void DoProceduralAnimation(VornGLAnim::Skeleton* skeleton, float* pose, float* scratch) = 0;
  virtual ~ProceduralAnimationHandler() = default;
};

class AnimationState {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  static constexpr int kMaxEventHandlers = 4;
  static constexpr int kMaxMarkers = 32;
  static constexpr int kFloatsPerBone = 12;
  // The reduced-bone mask covers the first 68 bones.
  static constexpr int kReducedMaskBones = 68;
  static constexpr int kLeftHandPropBone = 16;
  static constexpr int kRightHandPropBone = 30;
  static constexpr int kBodyPropBone = 67;
  static constexpr float kFramesPerSecond = 30.0f;

  AnimationState();
  ~AnimationState();
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  // False, with a line, when the buffers cannot be had.
  bool Initialize(AnimationAssets* assets, VornGLAnim::Skeleton* skeleton);

  // False, with a line, when all four slots are taken.
  bool AddEventHandler(AnimationEventHandler* handler, void* userData);
  void RemoveEventHandler(AnimationEventHandler* handler);
  void AddProceduralAnimHandler(ProceduralAnimationHandler* handler) { mProceduralHandler = handler; }
  void RemoveProceduralAnimHandler(ProceduralAnimationHandler* handler) {
    if (mProceduralHandler == handler) mProceduralHandler = nullptr;
  }

  // Blends over the blend time of the state being left; a duration above 0
  // makes the state give way to its next state (or ANIM_IDLE) when it runs out.
  bool SetNextAnimState(AnimStates state, float rate, bool force, int durationMs);
  bool SetNextAnimState(AnimStates state, bool force, int durationMs) {
    return SetNextAnimState(state, 1.0f, force, durationMs);
  }

  // dt in seconds.
  void Update(float dt, bool evaluate, bool reducedBones);

  float GetStateTime() const;
  void SetStateTime(float f);
  bool IsAnimationComplete() const { return mPosition == mLength + mStartTime; }
  void GetCurrentBonePos(int bone, hmMatrix4& out);
  // GetCurrentBonePos for several bones at once.
  void GetCurrentBonePositions(const int* bones, int count, hmMatrix4* out);
  // ANIM_NONE for the current state.
  CString GetAssociatedProp(int bone, AnimStates state) const;

  void InitializeMarkers(const MarkerSetData* markers);
  int GetMarkerCount() const { return mMarkerCount; }
  int GetMarkerID(int i) const;
  const hmMatrix4& GetMarkerMatrix(int i) const;
  // In world space, through the owner's world matrix.
  hmVector3 GetMarkerPosition(int i) const;

  void SetWorldMatrix(const hmMatrix4& world) { mWorldMatrix = world; }
  hmMatrix4* GetBoneMatrices() const { return mBoneMatrixBuffer; }
  const float* GetCurrentPose() const { return mPoseBuffer[0]; }
  AnimStates GetCurrentState() const { return mCurrentState; }
  float GetPosition() const { return mPosition; }
  float GetLength() const { return mLength; }
  float GetRate() const { return mRate; }
  float GetPlayDuration() const { return mPlayDuration; }
  bool IsBlending() const { return mBlending; }
  bool IsPoseValid() const { return mPoseValid; }

 private:
  struct HandlerSlot {
    AnimationEventHandler* handler = nullptr;
    void* userData = nullptr;
  };
  enum PoseBuffer { POSE_CURRENT = 0, POSE_ANIMATION = 1, POSE_BLEND_FROM = 2, NUM_POSE_BUFFERS = 3 };

  const AnimationStateGraph::AnimStateInfo* CurrentInfo() const;
  void SetNextAnim(AnimStates state);
  void ReleasePlayingAnim();
  void FireEvents(const AnimationStateGraph::AnimStateInfo& info, float step);
  void BuildPose(bool reducedBones);
  void UpdateMarkers();
  void FreeBuffers();

  VornGLAnim::Skeleton* mSkeleton;
  AnimationAssets* mAssets;
  HandlerSlot mEventHandlers[kMaxEventHandlers];
  int32_t mEventHandlerCount;
  ProceduralAnimationHandler* mProceduralHandler;
  float* mPoseBuffer[NUM_POSE_BUFFERS];
  VornGLAnim::FnAnim* mPlayingAnim;
  int32_t mPoseFloatCount;
  bool mPoseValid;
  float mPosition;
  float mLength;
  float mRate;
  AnimStates mCurrentState;
  float mStartTime;
  float mTruncateTime;
  float mBlendRemaining;
  float mBlendTotal;
  bool mBlending;
  bool mSkipStep;
  float mPlayDuration;
  Marker mMarkers[kMaxMarkers];
  int32_t mMarkerCount;
  hmMatrix4* mBoneMatrixBuffer;
  hmMatrix4 mWorldMatrix;
};
