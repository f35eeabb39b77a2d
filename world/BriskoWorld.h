// The walkable world between minigames: four areas joined by gates, the kids
// in them, the sticker kid's greeting, the camera sequences that introduce an
// area or open a gate, the minigame entry fades and the areas' collision
// data. It owns the managers every world needs; a running minigame borrows
// them. Its state machine lives in BriskoWorld.cpp, the gauntlet and end-game
// sequences in BriskoWorldNIS.cpp, and the marbles, micro games, displays and
// input in BriskoWorldMarbles/MicroGames/Huds/Input.cpp.
#pragma once

#include "core/enums.h"
#include "engine/render/fullscreeneffectsmanager.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmangle.h"
#include "minigames/court/freethrowcourts.h"
#include "world/BriskoGate.h"
#include "world/World.h"

class Character;
class MarbleShadowRenderEntity;
class MicroBugHuntManager;
class HighFiveManager;
class DribblingManager;

// Set by the walk-arrival callbacks; the state machine reads them.
extern bool gPlayerAtAreaTarget;
extern bool gStickerKidAtConversationPos;
extern bool gStickerKidAtFinalPos;
// Milliseconds since the sticker store's exit was asked for.
extern int gSinglePlayerStateTime;

class BriskoWorld : public World {
 public:
  static constexpr int kNumGates = 12;
  static constexpr int kFadeMs = 700;
  static constexpr int kPlayerWalkInMs = 2000;
  static constexpr int kStoreExitMs = 2300;
  static constexpr int kAreaSwitchUpdates = 3;
  static constexpr int kLockedControllerState = 31;
  static constexpr int kNoArea = -1;

  // The world's states; the gauntlet and end game are 16 and 19 to 23.
  enum WorldState : int {
    STATE_WALKING = 0,
    STATE_AREA_FADE_OUT = 1,
    STATE_AREA_SWITCH = 2,
    STATE_PLAYER_WALK_IN = 3,
    STATE_STICKER_KID_WALK_IN = 4,
    STATE_STICKER_KID_TALK = 5,
    STATE_STICKER_KID_WALK_OUT = 6,
    STATE_GATE_NIS_START = 7,
    STATE_GATE_NIS = 8,
    STATE_GATE_NIS_END = 9,
    STATE_AREA_NIS_START = 10,
    STATE_AREA_NIS = 11,
    STATE_AREA_NIS_FADE = 12,
    STATE_ENTRY_FADE = 13,
    STATE_SCHOOL_PAN = 14,
    STATE_SCHOOL_PAN_FADE = 15,
    STATE_GAUNTLET = 16,
    STATE_ENDGAME_FADE_OUT = 19,
    STATE_ENDGAME_PAN = 20,
    STATE_ENDGAME_STICKER = 21,
    STATE_ENDGAME_RETURN = 22,
    STATE_ENDGAME_FADE_IN = 23,
    STATE_MINIGAME_FADE = 24,
  };

  BriskoWorld();
  ~BriskoWorld() override;

  // Bug hunt and dribbling (BriskoWorldMicroGames.cpp).
  void Draw(Ren::SceneContext& context) override;
  void Initialize() override;
  void UnInitialize() override;
  // 1 always.
  int Update(int ms) override;

  void InitializeScene();
  void InitializeCharacters();
  void UnInitializeCharacters();
  void UnInitializeScene();

  Enums::AreaType GetCurrentAreaAbstract() const { return mCurrentArea; }
  Enums::AreaType GetCurrentAreaPhysical() const { return ConvertAreaAbstractToPhysical(mCurrentArea); }
  // 4 to 7 are 0 to 3, 8 is 3; anything else maps to itself.
  static Enums::AreaType ConvertAreaAbstractToPhysical(Enums::AreaType area);

  void StartAreaTransition(Enums::AreaType from, Enums::AreaType to, int gate);
  // True when a gate's opening sequence was started.
  bool CheckForNewGateUnlocks();
  void Cheat_UnlockAllGates();
  void StartGauntletModeAfterConversation() { mGauntletPending = true; }
  void StartEndgameNISAfterConversation() { mEndgamePending = true; }
  // The sticker kid of the current area; null when it is not spawned.
  Character* GetStickerKid() const;

  void UnSpawnCurrentArea();
  void SpawnCurrentArea();
  void CleanCurrentArea();
  void RefillCurrentArea();

  // -1 means 700 ms.
  void StartMinigameFadeInEffect(int ms);
  void StartMinigameFadeOutEffect(int ms);
  void EnableFadeOutEffectRenders(bool beforeUi, bool afterUi);
  bool IsMinigameFadeEffectComplete() const { return mMinigameFade.IsFinished(); }
  Ren::FadeToColourEffect& GetMinigameFade() { return mMinigameFade; }
  Ren::FadeToColourEffect& GetSequenceFade() { return mSequenceFade; }

  void SetMinigameArea(Enums::AreaType area);
  void RestoreMinigameArea();

  void LoadAreaPhysics();
  void UnloadAreaPhysics();
  void LoadAreaPhysics(int area);
  void UnloadAreaPhysics(int area);

  // Walk-arrival callbacks; the walker comes as void*.
  static void PlayerEnteredCallBack(void* walker);
  static void StickerKidStartConversationCallBack(void* walker);
  static void StickerKidFinishedCallBack(void* walker);

  // Gauntlet (state 16) and end game (19 to 23), BriskoWorldNIS.cpp.
  void StartGauntletNIS();
  void UpdateGauntletNIS(int ms);
  void StartEndgameNIS();
  void UpdateEndgameNIS(int ms);

  hmVector3 mEntryPosition;
  float mEntryFacing = 0.0f;
  int mWorldState = STATE_WALKING;
  int mWorldStateTimer = 0;
  bool mGauntletPending = false;
  bool mEndgamePending = false;
  Enums::AreaType mCurrentArea = Enums::AREA_SCHOOL;
  Enums::AreaType mTransitionTargetArea = Enums::AREA_SCHOOL;
  int mTransitionGate = -1;
  int mSequenceGate = -1;
  BriskoGate mGates[kNumGates];
  Ren::FadeToColourEffect mSequenceFade;
  Character* mStickerKid = nullptr;  // borrowed from the character manager
  hmVector3 mStickerKidPosition;
  hmVector3 mStickerKidDirection;

  // ==== BEGIN marbles, micro games, displays and input ====================
  // Owned by BriskoWorldMarbles.cpp, BriskoWorldMicroGames.cpp,
  // BriskoWorldHuds.cpp and BriskoWorldInput.cpp.
  static constexpr int kMaxMarbles = 50;
  static constexpr int kNumFreeThrowSpots = kNumFreeThrowCourts;

  struct Marble {
    hmVector3 mPosition;  // the database's, raised by 0.7 in y
    bool mCollected = false;
    GUID mIconEffect;
    hmAngle mBobPhase;
  };

  void SetupMarblesForArea(Enums::AreaType physical);
  void LoadMarbleInfoFromProfileAndDB(const char* name);
  void UnLoadAllMarbles();
  void SpawnMarbleIcons();
  void UnSpawnMarbleIcons();
  void UpdateMarbles(int ms);
  void AddMarblesEvent(int hudMicroGame, int marbles);
  // State 0 shows a pending pick-up once the player is out of conversation.
  void ShowPendingMarblePickUp();

  void LoadMicrogameModels();
  void UnLoadMicrogameModels();
  void LoadWorldPropModels();

  void UpdateMicroGameBugHunt(int ms);
  void UpdateMicroGameFreeThrow(int ms);
  void UpdateMicroGameHighFive(int ms);
  void UpdateMicroGameDribbling(int ms);
  void StartBugHunt();
  void StartFreeThrow();
  void StartDribbling();
  static void AccessibilityPopupClosed(Enums::AccessibilityPopupType type, void* caller);
  bool IsBugHuntGameActive() const;
  bool IsDribblingGameActive() const;
  bool IsInDribblingGame() const;
  // The "bk_starburst" markers over the three free-throw spots.
  void CreateFreeThrowMarkers();
  void DestroyFreeThrowMarkers();

  void UpdateWorldHuds(int ms);
  void SetBriskoHudsVisible(bool visible);

  void HandleActions(int ms);

  // The icon's rise above its marble at a bob phase: 0.2 x 0.5 x (1 + sin).
  static float MarbleBobHeight(float phase);
  // Shows a micro game's help pop-up with its values unless one is up;
  // closing it calls AccessibilityPopupClosed with this world.
  void OpenMicroGamePopup(Enums::AccessibilityPopupType type, const int* data, int count);

  bool mPickUpPending = false;
  Marble mMarbles[kMaxMarbles];
  int mMarbleCount = 0;
  MarbleShadowRenderEntity* mMarbleShadowRenderEntity = nullptr;  // owned
  int mMarbleShadowModelSlot = -1;
  int mCounterBeforePickUp = 0;
  int mCounterAfterPickUp = 0;
  int mHudMicroGame = 0;
  int mMarbleValue = 0;
  int mHudIdleTimer = 0;
  int mMicrogameArchive = -1;
  int mWorldPropArchive = -1;
  MicroBugHuntManager* mMicroBugHuntManager = nullptr;  // owned
  HighFiveManager* mHighFiveManager = nullptr;          // owned
  DribblingManager* mDribblingManager = nullptr;        // owned
  unsigned long long mFreeThrowMinigameKey = 0;
  bool mFreeThrowPressAShown = false;
  bool mBugHuntPressAShown = false;
  bool mDribblingPressAShown = false;
  bool mDisplaysVisible = false;
  GUID mFreeThrowMarkers[kNumFreeThrowSpots];
  // ==== END marbles, micro games, displays and input ======================

  int mNatureCollision = -1;
  int mParkCollision = -1;
  int mStadiumCollision = -1;
  int mSchoolCameraCollision = -1;
  int mNatureCameraCollision = -1;
  int mParkCameraCollision = -1;
  int mStadiumCameraCollision = -1;
  Ren::FadeToColourEffect mMinigameFade;
  // A disc eject seen while the world HUD loaded; the front end sets and clears it.
  bool mDiscEjected = false;

 private:
  void RunWorldState(int ms);
  void UpdateAreaTriggers();
  void CheckForStickerKidNis();
  void StartSchoolEntrancePan();
  // The area switch for the new current area; the AI's area is loaded when
  // asked.
  void SwitchArea(bool loadAiArea);
  void LockPlayer();
  void FreePlayer();
  void SetLoadingGuard(bool on);
  // An AI walk of the kid; a null target walks nowhere, a null heading
  // arrives facing any way. kDefaultWander keeps
  // the walk's own gait.
  static constexpr int kDefaultWander = -2;
  void StartAIWalk(Character* kid, const hmVector3* target, const float* headingRadians, void (*callback)(void*),
                   int wanderType);
  // Places the player's kid from a "nis" collection and puts it under an AI
  // walk with no destination.
  void PlacePlayerFromNis(const char* collection);
  // Before a sequence switches the area: the home menu held off, the area's
  // kids (and, when asked, its points of interest) and micro games gone, and
  // the last frame drawn.
  void ClearAreaForSequence(bool unloadAiArea);
  void ShutDownMicroGames();
  Character* PlayerKid() const;
  // Player 0's camera turned to follow the kid again.
  static void ReorientCamera();
  static void StopMusicAndAmbience();
  // The world's music, the area's entry and its ambience started.
  static void StartAreaAudio();
  void UpdateStickerStoreExit(int ms);

  bool mSceneInitialized = false;
  bool mCharactersInitialized = false;
  bool mFadesRegistered = false;  // the full-screen effects manager updates them
  bool mSpawnsInScene = false;
  bool mInScene = false;
  bool mLoadingGuard = false;
};
