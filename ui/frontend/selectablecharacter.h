// One kid of the front end's line-ups: it stands on its line-up spot, plays
// idles and pick-me animations at random, projects the screen box the
// pointer hit test uses, shows the players' highlight effects and markers,
// walks to a destination under AI control and celebrates.
#pragma once

#include "engine/animstate/animationstategraph.h"
#include "foundation/base/CString.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class Character;
class NpcIndicator;
class TarManager;
namespace Ren {
class Scene;
}

enum SelectCharacterTypes : int { SELECT_CHARACTER_SP = 0, SELECT_CHARACTER_MP = 1, NUM_SELECT_CHARACTER_TYPES = 2 };
enum SelectCharacterCelebrationType : int { CELEBRATION_OWN = 0, CELEBRATION_GENERIC = 1 };

// The spot the chosen kid walks to.
extern const hmVector3 gConfirmAKidPosition;

class SelectableCharacter {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  static constexpr int kNumPlayers = 4;
  static constexpr int kNumAltIdles = 7;
  static constexpr int kCelebrationDoneMs = 1000;
  static constexpr float kArrivedDistanceSq = 0.01f;
  static constexpr float kIndicatorHeight = 1.3f;
  static constexpr float kDefaultFacing = 0.08f;

  SelectableCharacter();
  virtual ~SelectableCharacter();
  SelectableCharacter(const SelectableCharacter&) = delete;
  SelectableCharacter& operator=(const SelectableCharacter&) = delete;

  void Initialize(Character* character, SelectCharacterTypes type, TarManager* indicators, Ren::Scene* scene,
                  bool locked, AnimStates idle);
  void ReInitialize(SelectCharacterTypes type);
  void UnInitialize();
  void Update(int ms);

  void SetDefaultPos(SelectCharacterTypes type, const hmVector3* pos);
  void SetDefaultRot(SelectCharacterTypes type, float radians);
  void SetHBOffset(const hmVector3& offset) { mHitBoxOffset = offset; }
  void SetHeadTrackingEnabled(bool on) { mHeadTracking = on; }
  void SetHeadTrackingTarget(const hmVector3& target) { mHeadTrackingTarget = target; }
  const CString& GetNameStringId() const;

  void Select(int player);
  void UnSelect();
  void Highlight(int mask);
  // Player -1: any player.
  bool IsHighlighted(int player) const;
  bool IsSelected() const { return mSelected; }
  bool IsLocked() const { return mLocked; }
  bool IsInitialized() const { return mInitialized; }

  void SetAIControl(bool on);
  void SetAIControl(bool on, const hmVector3* destination, float facing, void (*callback)(void*));
  bool IsAtConfirmAKidPosition() const;
  bool IsAtSelectLocation(SelectCharacterTypes type) const;

  void Celebrate(SelectCharacterCelebrationType type);
  void TriggerCelebrationEffects();
  // True one second after the celebration animation stopped (counted by Update).
  bool IsCelebrateAnimCompleted();
  void EnableAltIdle();
  void DisableAltIdle();

  Character* GetCharacter() const { return mCharacter; }
  // The kid's character is gone with the world: nothing of it is touched again.
  void ForgetCharacter() { mCharacter = nullptr; }
  const hmVector3& GetScreenBoxMin() const { return mBoxMin; }
  const hmVector3& GetScreenBoxMax() const { return mBoxMax; }
  GUID GetHighlightEffect(int player) const { return mEffects[player]; }
  bool IsAltIdleEnabled() const { return mAltIdleEnabled; }
  bool IsAltIdlePlaying() const { return mAltIdlePlaying; }
  NpcIndicator* GetIndicator() const { return mIndicator; }

 private:
  void Play(AnimStates state, bool force);
  AnimStates CurrentAnim() const;
  void UpdateScreenBox();

  Character* mCharacter = nullptr;
  SelectCharacterTypes mType = SELECT_CHARACTER_SP;
  bool mInitialized = false;
  hmVector3 mDefaultPos[NUM_SELECT_CHARACTER_TYPES] = {{0, 0, 0}, {0, 0, 0}};
  float mDefaultRot[NUM_SELECT_CHARACTER_TYPES] = {};
  hmVector3 mBoxMin{0, 0, 0};
  hmVector3 mBoxMax{0, 0, 0};
  hmVector3 mHeadTrackingTarget{0, 0, 0};
  bool mHeadTracking = false;
  int mHighlightMask = 0;
  bool mSelected = false;
  GUID mEffects[kNumPlayers] = {GUID_BAD, GUID_BAD, GUID_BAD, GUID_BAD};
  AnimStates mCelebrationAnim = AnimationStateGraph::ANIM_NONE;
  bool mAltIdleEnabled = false;
  bool mAltIdlePlaying = false;
  int mAltIdleTimer = 0;
  AnimStates mAltIdle = AnimationStateGraph::ANIM_NONE;
  Ren::Scene* mScene = nullptr;
  TarManager* mIndicatorTextures = nullptr;
  NpcIndicator* mIndicator = nullptr;
  bool mLocked = false;
  AnimStates mIdle = AnimationStateGraph::ANIM_NONE;
  hmVector3 mHitBoxOffset{0, 0, 0};
  int mCelebrationTimer = -1;
};
