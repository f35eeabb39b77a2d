// The one-against-one tetherball game for "TBLL": two kids on opposite sides
// of a pole, the ball on its rope, a toss-and-strike serve, a rally of
// returns and accelerations, wraps that win a round and rounds that win the
// match (or, in some dares, a round survived against the clock).
#pragma once

#include "engine/animstate/animationstategraph.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmangle.h"
#include "minigames/court/tetherballtypes.h"
#include "world/minigame.h"
#include "world/worldhud.h"

class BehindTheBackCamera;
class Character;
class Placeable;
class Tetherball;
class TetherballAIEntity;
namespace Ren {
class Scene;
}
namespace Vorn::Zemba {
struct ZembaOutput;
}

// Debug flags, one per player: that side is played by its AI even when local.
extern bool gTetherballAIOverride[2];

class MGTetherball : public Minigame {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  // A rally moves between TB_STATE_RETURN and TB_STATE_ACCELERATE each time the ball leaves the
  // active kid's half. A round that is won goes to TB_STATE_ROUND_END.
  enum TetherballState : int {
    TB_STATE_RESETTING = 26,
    TB_STATE_SERVE = 27,
    TB_STATE_RETURN = 28,
    TB_STATE_ACCELERATE = 29,
    TB_STATE_ROUND_END = 30,
  };
  // A gesture lives for one rally update: the active and the waiting kid's entries are both put
  // back to GESTURE_NONE once looked at, so a strike is never saved up for a later pass.
  enum GestureKind : int { GESTURE_STRIKE = 0, GESTURE_SERVE_TOSS = 1, GESTURE_NONE = 2 };
  // Code picks the first slot of a swing set and adds 1 for the hold or 2 for the strike itself,
  // so the three slots of a set must stay together and in this order.
  enum AnimSlot : int {
    ANIMSLOT_IDLE = 0,
    ANIMSLOT_LOW_POWER = 1,  // each swing set: start, hold, end
    ANIMSLOT_LOW_REGULAR = 4,
    ANIMSLOT_HIGH_POWER = 7,
    ANIMSLOT_HIGH_REGULAR = 10,
    ANIMSLOT_WIN = 13,
    NUM_ANIMSLOTS = 14,
  };
  static constexpr int kMaxQueuedGestures = 7;
  static constexpr int kGestureSlots = 8;
  static constexpr int kHandMarker = 63;
  static constexpr int kCameraTransitionMs = 600;
  static constexpr int kStrikeDelayMs = 110;
  // Used for accelerating swings other than mega ones. Returns and mega swings use kStrikeDelayMs.
  static constexpr int kAccelerateStrikeDelayMs = 160;
  static constexpr int kServeWaitMs = 500;
  static constexpr int kAITossMs = 2000;
  static constexpr int kAIStrikeMs = 2800;
  static constexpr int kRoundEndMs = 5000;
  // A mega swing costs this whole amount and a power swing costs 1, so a full meter buys one mega
  // or five power swings.
  static constexpr int kMaxCharge = 5;
  // IncrementMultiplier has an effect table with one entry per multiplier up to this value, so
  // raising it means adding names there too.
  static constexpr int kMaxMultiplier = 5;

  static const float kPlayerDistance[3];
  static const float kBallRadius[3];
  static const float kCameraDistance[3];
  static const float kCameraSwing[3];
  // Indexed by the current player distance and compared with a random number from 0 to 99, so the
  // entries work as percentages.
  static const int kGruntChance[3];
  // Indexed by difficulty 0 to 4. HitTetherball applies the power or mega modifier again after
  // capping, so these are not the final top speeds of such hits.
  static const float kMaxHitSpeed[5];
  static const AnimStates kCelebrationAnims[5];
  // The row is the ball's present zone (1 for high, 0 otherwise) and the column is the hit type
  // itself. The entry is the zone the ball goes to, or TB_ZONE_WRONG_HEIGHT when the swing can't
  // reach it.
  static const int kZoneTable[2][4];

  explicit MGTetherball(Ren::Scene* scene);
  ~MGTetherball() override;

  // Puts this class into the world manager's table under type 2.
  static void Register();

  void Draw(Ren::SceneContext& context) override;
  void UnInitialize() override;
  int Update(int ms) override;
  void Initialize(const World* world) override;
  void ResetMiniGame() override;
  void OnPauseReset() override;

  void OnHudLoadComplete() override;
  void OnGameStartAnimComplete() override { mStartAnimComplete = true; }
  // True only for the two rally states; the serve, the reset and the round end don't count as
  // play.
  bool IsInGamePlay() const { return mGameState == TB_STATE_RETURN || mGameState == TB_STATE_ACCELERATE; }
  const char* GetTunablesCollectionName() const;

  static void RegularStrikeCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void RegularStrikeReverseCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void OverhandStrikeCallback(const Vorn::Zemba::ZembaOutput* output, void* game);
  static void ServeTossCallback(const Vorn::Zemba::ZembaOutput* output, void* game);

  void ChangeGameState(int state);
  void SetActiveCharacter(int i);
  void SetPlayerDistance(MGTetherballPlayerDistance d);
  void UpdatePlayerDistance();
  void AdjustCameraHeight(TetherballZone zone);
  void StartRumble(int player, int ms);
  void ResetRound();
  void SetPoleIndicatorOffset(float f);

  // The rally.
  void UpdateReturn(int ms);
  void UpdateAccelerate(int ms);
  // Runs when the strike delay is over, not when the swing starts. It relies on mHitType,
  // mHitSpeed, mHitDirection and mTargetZone, which UpdateRally filled in at the swing.
  void HitTetherball();
  // pre and post are angles in radians on the two sides of the player's ball centre, mirrored by
  // mSign.
  bool IsBallInHitRange(int player, float pre, float post) const;
  void CheckForWaitingCharacterSwing();
  void StartReadyAnimation(int player, MGTetherballPowerHitType type);
  void StartHitAnimation(int player, bool low, bool high, MGTetherballPowerHitType type);
  bool InHitAnimation(int player) const;
  // Besides filling in its results, this marks the swing as used for the current pass when a
  // strike gesture is waiting.
  void GetPlayerHitAttempt(int player, bool& low, bool& high, MGTetherballPowerHitType& type);
  void GetAIHitAttempt(int player, bool& low, bool& high, MGTetherballPowerHitType& type);
  static MGTetherballPowerHitType GetAIPowerHitType(int hitType);
  // Also sets mHitType, turning it into TB_HIT_MISS when the swing doesn't suit the ball's height,
  // so call it just once per swing.
  TetherballZone CalculateTetherballZone(MGTetherballHitType type);
  void CheckForBallDrop();
  void IncrementMultiplier(int player);
  void IncrementChargeMeter(int player);
  // Takes n or nothing: with 3 in the meter, asking for 5 returns false and leaves the 3.
  bool ConsumeCharge(int player, int n);
  void DrawHitIndicatorParticle(int ms, bool show);
  void CheckIfGameIsOver();
  void CheckIfGameIsOver_BestOfNRounds();
  void CheckIfGameIsOver_TimeSurvive();
  void ResetStats();
  // The difficulty argument has no effect here; the point values were already chosen for the
  // difficulty in ResetStats.
  int CalcScore(AITetherballDifficultyType difficulty, int player) const;

  // The serve and the round end.
  void UpdateServe(int ms);
  void InitializePlayerWinAnimations();
  void UpdateRoundEnd(int ms);
  bool CelebrationAnimsAreFinished() const;
  void BuildPostGameRecord(PostGameInfo& info);

  // What a pole-frame point is in the world, and back.
  hmVector3 FromPoleFrame(const hmVector3& p) const;
  hmVector3 ToPoleFrame(const hmVector3& p) const;

  struct QueuedGesture {
    int mKind = GESTURE_NONE;
    float mTime = 0.0f;
    int mChannel = 0;
  };
  // A swing chance is counted when a hit lands, when a missed swing ends and when a return is let
  // by without a swing.
  struct Stats {
    int mSwingChances = 0, mHits = 0, mPowerHits = 0, mMegaHits = 0, mAccuracy = 0;
  };

  // Set-up.
  int mArchiveSlot = -1;
  Tetherball* mBall = nullptr;
  hmVector3 mPolePosition{0.0f, 0.0f, 0.0f};
  Character* mCharacters[2] = {nullptr, nullptr};
  TetherballAIEntity* mAIEntities[2] = {nullptr, nullptr};
  bool mSpawned[2] = {false, false};
  // Score.
  signed char mWraps[2] = {0, 0};
  // Compared with mRoundsToWin by equality, which works because each finished round adds exactly
  // one.
  signed char mRoundsWon[2] = {0, 0};
  unsigned mAccuracyPoints = 0, mPowerHitPoints = 0, mMegaHitPoints = 0;
  Stats mStats[2];
  // Tunables.
  int mGamePlayType = 0;
  int mNumRoundsSetting = 0;
  int mDistanceSetting = 0;
  int mHandicap = 0;
  int mGameDuration = 0;  // s
  int mRotationsToWinSetting = 0;
  // Court.
  Placeable* mPole = nullptr;
  Placeable* mPoleWithBall = nullptr;
  MGTetherballPlayerDistance mPlayerDistance = TB_DISTANCE_FAR;
  // Animations and the round's winner.
  AnimStates mAnims[2][NUM_ANIMSLOTS];
  bool mWinnerTurns[2] = {false, false};
  int mRoundWinner = -1;
  float mWinnerFacing = 0.0f;
  bool mMatchOver = false;
  int mNumCharacters = 0;
  // Turns.
  int mActive = 0, mWaiting = 1, mServer = 0, mReceiver = 1;
  MGTetherballHitType mHitType = TB_HIT_NONE;
  // mHitPending and mMissPending hold a swing's outcome while mHitDelay runs, and stay set
  // afterwards so that the end of the pass can tell what happened. mSwingAttempted allows one
  // swing per pass.
  bool mHitPending = false, mSwingAttempted = false, mMissPending = false;
  int mGestureKind[2] = {GESTURE_NONE, GESTURE_NONE};
  // The computer's swing for this update, as a hit type. At -1 there is no swing, and
  // mAIDecidedHitType only picks the pose to wait in.
  int mAIHitAttempt = -1;
  MGTetherballHitType mAIDecidedHitType = TB_HIT_NONE;
  // Geometry.
  hmAngle mHalfStart, mHalfEnd;
  bool mIsServer[2] = {true, false};
  hmAngle mBallCentre[2];
  // Says which way the hit window lies around mBallCentre: pre is measured against this sign and
  // post along it.
  float mSign[2] = {1.0f, -1.0f};
  // Timing (ms).
  int mTimeInState = 0;
  int mGameTime = 0;
  bool mGameTimerShown = false;
  // Counts down for a pending hit or miss. The outcome is carried out on the update that brings it
  // to zero or below, and the check for a positive value keeps it from happening twice.
  int mHitDelay = 0;
  int mServeWait = 0;
  // The hit in progress.
  TetherballDirection mHitDirection = TB_DIRECTION_0;
  float mHitSpeed = 0.0f;
  // Counts returns let by since the last hit. The ball drops a zone when it reaches three.
  int mPassesWithoutHit = 0;
  TetherballZone mTargetZone = TB_ZONE_LOW;
  const hmMatrix4* mServeHand = nullptr;
  // Gestures.
  QueuedGesture mGestureQueue[kGestureSlots];
  int mNumQueued = 0;
  // Effects by player.
  const char* mNormalImpact[2] = {nullptr, nullptr};
  const char* mPowerImpact[2] = {nullptr, nullptr};
  // How much charge a regular hit earns. Accelerating hits raise it and a successful return sets
  // both players back to 1.
  int mMultiplier[2] = {1, 1};
  // Stays between 0 and kMaxCharge. TellCharge copies it to the player's AI entity, so change it
  // through IncrementChargeMeter or ConsumeCharge.
  int mCharge[2] = {0, 0};
  bool mMirror[2] = {false, false};
  bool mMegaBonusPending = false, mMegaMissPending = false, mHudLoaded = false, mStartAnimComplete = false,
       mServeBubbleShown = false;
  GUID mHitGlow = GUID_BAD;
  // The scale runs from 0 to 1 and the growth is per millisecond, worked out once when the glow is
  // created.
  float mHitGlowScale = 0.0f, mHitGlowGrowth = 0.0f;
  GUID mPoleGlow = GUID_BAD;
  float mPoleIndicator = 0.0f, mPoleIndicatorTarget = 0.0f;
  // Ball tunables; hit windows in radians by player distance.
  float mBaseHitSpeed = 0.0f, mPowerModifier = 0.0f, mMegaModifier = 0.0f, mAccelerateModifier = 0.0f;
  // Grows with each hit and is added to the base speed, so a long rally gets faster. A low-to-high
  // power hit on a low ball clears it.
  float mSpeedBonus = 0.0f;
  float mReturnPre[3] = {}, mReturnPost[3] = {}, mAccelPre[3] = {}, mAccelPost[3] = {};
  // Camera and pole frame.
  BehindTheBackCamera* mCamera = nullptr;
  float mPoleAngle = 0.0f;
  hmMatrix4 mPoleTransform, mPoleInverse;
  // The match.
  int mRound = 1;
  bool mRoundBannerShown = false, mScoreboardShown = false;
  int mRoundBannerTime = 0;
  bool mGesturesAccepted = false;
  // Applied after the difficulty cap, and only while mSpeedBonusOwned is set, so it can carry a
  // hit past the cap.
  float mHitSpeedFactor = 1.0f;
  bool mPowerServeAllowed = false, mSpeedBonusOwned = false, mMegaHitAllowed = false;
  int mRotationsToWin = 0, mRoundsToWin = 0, mNumRounds = 0;
  int mMatchWinner = -1;
  bool mResetScoreboardAtIntro = false;
  bool mServerAlternation = false;
  int mLastMatchResult = 2;  // 1 won, 2 lost
  AITetherballDifficultyType mAIDifficulty = TB_AI_EASY;
  PostGameInfo mRecord;  // the last match's, as the post-game screen got it

 private:
  void InitGameLogicState();
  void InitTunablesForSinglePlayer();
  void InitTunablesForMultiPlayer();
  void SetupSinglePlayerAbility();
  void SetupMultiPlayerAbility();
  void SetUpServer();
  void ReadBallTunables();
  bool InitializePlayer(const hmVector3& at, float facing, uint64_t key, int localPlayer, bool ai);
  void InitializePlayerAnimations();
  void InitializeVizoHud();
  void ProcessGestures();
  void QueueGesture(int kind, int channel);
  void PauseCheck();
  void PointScored();
  void EnterRoundEnd();
  void EnterServe();
  void EnterReturn();
  void HideScoreboardAndRoundBanner();
  void PlaceCameraBehindServer();
  // The shared body of both rally states. The flag picks the hit windows, strike delay, speed
  // modifier and ball direction, and what the pass leads to.
  void UpdateRally(int ms, bool accelerate);
  // The character's current animation state, -1 when it has none running.
  int CurrentAnim(int i) const;
  void PlayAnim(int i, AnimStates state, bool force = false);
  bool IsLocal(int i) const;
  int ControllerOf(int i) const;
  bool EventActive(int i, int event) const;
  void PlayGameSound(int sfx, int i);
  static void HudSound(int sfx);
  static bool MultiplayerActive();
  void PlaySpeakerSound(int sfx, int i);
  void EffectAt(const char* name, const hmVector3& at, int destroyMs);
  void ThumbEffect(int i, const char* name, int destroyMs);
  void TellCharge(int player);
  void Refuse(const char* why);
  hmAngle HalfEnd() const { return mHalfEnd; }
  bool InHalf(int player) const;
  void DrawTimer();
};
