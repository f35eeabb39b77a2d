// Minimal form of the walkable world, to be replaced when the world subsystem
// lands: the managers the world manager and the minigames borrow (area with
// the curved world, characters, spawns), the help pop-ups' manager (counted
// down by the update), the minigame entry fade, the gate and
// end-of-game requests the profile makes of it, and the area and marble calls
// the world manager forwards, remembered.
#pragma once

#include "core/profile.h"
#include "engine/render/fullscreeneffectsmanager.h"
#include "world/World.h"

class BriskoWorld : public World {
 public:
  static constexpr int kDefaultFadeMs = 700;

  BriskoWorld() = default;
  ~BriskoWorld() override;

  void Draw(Ren::SceneContext&) override {}
  void UnInitialize() override {}
  int Update(int ms) override;

  // Makes the area, character and spawn managers and hands the cameras the
  // curved world; the tear-down frees them.
  void InitializeScene();
  void UnInitializeScene();
  // On each entry from the front end: the spawn manager joins the scene and
  // the current area's points of interest and kids are set up; the tear-down
  // takes them away again.
  void InitializeCharacters();
  void HandleControllerDisconnect() override { ++mDisconnects; }
  void UnInitializeCharacters();

  // The fade to colour in front of a minigame; -1 the default length. While
  // it runs the player's kid is under AI control.
  void StartMinigameFadeInEffect(int ms);
  void StartMinigameFadeOutEffect(int ms);
  bool IsMinigameFadeEffectComplete() const;
  void EnableFadeOutEffectRenders(bool beforeUI, bool afterUI);
  Ren::FadeToColourEffect& GetMinigameFade() { return mMinigameFade; }

  // The area's kids around a minigame.
  void CleanCurrentArea() { ++mAreaCleans; }
  void UnSpawnCurrentArea();
  void RefillCurrentArea() { ++mAreaRefills; }
  void SpawnCurrentArea();
  bool IsBugHuntGameActive() const { return mBugHuntActive; }
  bool IsInDribblingGame() const { return mInDribblingGame; }
  Enums::AreaType GetCurrentAreaAbstract() const { return mCurrentArea; }
  Enums::AreaType GetCurrentAreaPhysical() const;
  void SetMinigameArea(Enums::AreaType area) { mMinigameArea = area; }
  void RestoreMinigameArea() { mMinigameArea = mCurrentArea; }
  void AddMarblesEvent(int kind, int marbles);

  // Non-zero when a gate sequence was started. Without gates, none is.
  int CheckForNewGateUnlocks();
  void StartGauntletModeAfterConversation() { mGauntletAfterConversation = true; }
  void StartEndgameNISAfterConversation() { mEndgameAfterConversation = true; }

  int mGateChecks = 0;
  int mGateUnlockResult = 0;  // what CheckForNewGateUnlocks answers
  bool mGauntletAfterConversation = false;
  bool mEndgameAfterConversation = false;
  bool mBugHuntActive = false;
  bool mInDribblingGame = false;
  Enums::AreaType mCurrentArea = Enums::AREA_SCHOOL;
  Enums::AreaType mMinigameArea = Enums::AREA_SCHOOL;
  int mCharacterInits = 0;
  int mDisconnects = 0;  // frames that took the controller-disconnect path
  int mCharacterUnInits = 0;
  int mAreaCleans = 0;
  int mAreaUnspawns = 0;
  int mAreaRefills = 0;
  int mAreaSpawns = 0;
  int mLastMarblesKind = -1;
  int mMarblesAwarded = 0;  // sum of every award passed on
  int mMarbleEvents = 0;

 private:
  Ren::FadeToColourEffect mMinigameFade;
  bool mFadeRegistered = false;  // the full-screen effects manager updates it
  bool mOwnsManagers = false;
  bool mSpawnsInScene = false;  // the spawn manager is in layer 1 of the 3D scene
};
