// The control of every kid the AI drives: lets the kid's brain think and
// carries its edict out through the kid's movement, animation and facing,
// reporting back when the edict is accomplished.
#pragma once

#include "engine/animstate/animationstategraph.h"
#include "world/charactercontrol.h"

class AIEntity;
class AnimationState;
class Character;
class Edict;
class hmTagPoint;
struct EdictAnimationInfo;
struct EdictConversationInfo;
struct EdictMovementInfo;

// Off: kids think but do not move.
inline bool gEnableAI = true;

class AICharacterControl : public CharacterControl {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  static constexpr int kNumConversationAnimations = 6;
  static const AnimStates kConversationEdictAnimations[kNumConversationAnimations];
  static constexpr float kFacingTolerance = 0.01f;

  explicit AICharacterControl(Character* character) : mCharacter(character) {}
  ~AICharacterControl() override;
  AICharacterControl(const AICharacterControl&) = delete;
  AICharacterControl& operator=(const AICharacterControl&) = delete;

  void SetAIEntity(AIEntity* entity);
  void DestroyAIEntity() { SetAIEntity(nullptr); }
  AIEntity* GetAIEntity() const { return mEntity; }
  void Update(int ms, CharacterMovement* movement, CharacterState* state) override;

  void SetCurrentEdict(const Edict* e);
  const Edict* GetCurrentEdict() const { return mEdict; }
  bool IsEdictAccomplished(int ms, const Edict* e, CharacterMovement* movement, CharacterState* state);
  void ProcessEdict(const Edict* e, CharacterMovement* movement, CharacterState* state);
  void ProcessMovement(const EdictMovementInfo& part, CharacterMovement* movement, CharacterState* state);
  void ProcessAnimation(const EdictAnimationInfo& part, CharacterMovement* movement);
  void ProcessConversation(const EdictConversationInfo& part, CharacterMovement* movement);
  static bool IsFacingDirection(float angle, const hmTagPoint* target);
  void PickRandomConversationAnimation();

  AnimStates GetStartedAnimation() const { return mStartedAnimation; }
  AnimStates GetTalkAnimation() const { return mTalkAnimation; }
  bool IsTalking() const { return mTalking; }
  int GetWait() const { return mWait; }

 private:
  // The kid's animation when it runs; null for a kid without one, whose
  // animation orders then last their duration.
  AnimationState* Animation() const;

  Character* mCharacter;
  AIEntity* mEntity = nullptr;
  const Edict* mEdict = nullptr;
  AnimStates mStartedAnimation = static_cast<AnimStates>(-1);
  int mAnimationDuration = 0;
  int mAnimationElapsed = 0;
  int mConversationTime = 0;
  int mConversationLimit = 0;
  int mWait = 0;
  AnimStates mTalkAnimation = static_cast<AnimStates>(-1);
  bool mTalking = false;
};
