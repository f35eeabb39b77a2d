/*
 * Runs a two-player tetherball match as a state machine. Initialize builds the court frame, the
 * ball, both kids and their AI entities, then opens the pregame screen. From there Update takes in
 * queued gestures, moves the ball and runs the current state, while ChangeGameState sets the new
 * state and performs its entry step. Player data sits in two-element arrays indexed 0 and 1, and
 * mServer and mReceiver say which index plays which part in the round. ResetRound rebuilds the
 * round's state and ends with SetUpServer, which swaps those parts. UnInitialize hands the
 * borrowed kid, poles, camera shadows, audio and area back to the world.
 */
#include "minigames/court/mgtetherball.h"

#include <cstdio>
#include <new>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "core/profile.h"
#include "effects/partfxmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/behindthebackcamera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/court/tetherball.h"
#include "minigames/court/tetherballai.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/aicharactercontrol.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/minigamehud.h"
#include "world/placeables.h"
#include "world/worldhud.h"

// Indexed by player, and passed to the AI entity's Initialize for a kid that is not computer
// controlled; a computer opponent gets true instead.
bool gTetherballAIOverride[2] = {false, false};

// Indexed by MGTetherballPlayerDistance, like the radius and camera tables below, so the three
// must keep the same order. The value is the offset of each kid from the pole along the court's x
// axis, one kid on the plus side and the other on the minus side.
const float MGTetherball::kPlayerDistance[3] = {1.25f, 1.45f, 1.65f};
const float MGTetherball::kBallRadius[3] = {0.7f, 0.9f, 1.1f};
const float MGTetherball::kCameraDistance[3] = {4.5f, 4.75f, 5.0f};
const float MGTetherball::kCameraSwing[3] = {5.47f, 5.52f, 5.57f};
const int MGTetherball::kGruntChance[3] = {50, 75, 75};
const float MGTetherball::kMaxHitSpeed[5] = {4.5f, 4.9f, 5.3f, 5.7f, 6.0f};
const MGTetherball::AnimStates MGTetherball::kCelebrationAnims[5] = {
    AnimationStateGraph::ANIM_TB_WINNER, AnimationStateGraph::ANIM_CELEB_GENERIC1,
    AnimationStateGraph::ANIM_CELEB_GENERIC2, AnimationStateGraph::ANIM_CELEB_GENERIC3,
    AnimationStateGraph::ANIM_CELEB_GENERIC4};
const int MGTetherball::kZoneTable[2][4] = {{0, 1, 2, 2}, {2, 2, 1, 0}};

namespace {

using Graph = AnimationStateGraph;

constexpr const char* kArchive = "data/minigames/tetherball/mgtetherball.viv";
// Added to the ground height under the pole, not to the top of the pole model.
constexpr float kRopeTopAbovePole = 2.2f;
constexpr float kGroundRange = 50.0f;
constexpr float kPoleGlowHeight = 1.1f, kForestPoleGlowHeight = 1.27f;
// Applied once per unpaused Update and not scaled by the elapsed time, so moving the indicator
// from 0 to 1 takes about 100 updates.
constexpr float kIndicatorStep = 0.01f;
constexpr float kCameraLookAhead = 2.2f;
constexpr int kHudSoundScoreboard = 37, kHudSoundRoundBanner = 38, kHudSoundServeBubble = 28;

const hmVector3 kCameraPositionFar(0.0f, 1.075f, 0.0f);
const hmVector3 kCameraPositionMedium(0.0f, 0.9f, 0.0f);
const hmVector3 kCameraPositionClose(0.0f, 0.8f, 0.0f);
const hmVector3 kCameraPositionFarHigh(0.0f, -0.4f, 0.0f);
const hmVector3 kCameraPositionMediumHigh(0.0f, -0.3f, 0.0f);
const hmVector3 kCameraPositionCloseHigh(0.0f, -0.3f, 0.0f);
const hmVector3 kCameraTargetLow(0.0f, 0.0f, 0.0f);
const hmVector3 kCameraTargetHigh(0.0f, 0.6f, 0.0f);

// Factory handed to WorldMan by Register. The signature is fixed by that registration, which is
// why the second scene is accepted and ignored.
Minigame* MakeTetherball(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGTetherball(scene3d);
}

// Folds the check on gWorld into the result, so callers have a single pointer to test.
BriskoWorld* Walkable() { return gWorld != nullptr ? gWorld->mBriskoWorld : nullptr; }

hmVector3 Heading(float angle) { return hmAngle(angle).AsDir(); }

// The animation table of one kid: the plain, mirrored, hero and hero mirrored
// sets (the hero set differs only in its idle and low power swing).
void FillAnimations(Graph::AnimStates (&a)[MGTetherball::NUM_ANIMSLOTS], bool hero, bool mirror) {
  const auto S = [](int v) { return static_cast<Graph::AnimStates>(v); };
  const int m = mirror ? 3 : 0;
  a[MGTetherball::ANIMSLOT_IDLE] = S(hero ? (mirror ? 88 : 87) : (mirror ? 57 : 56));
  for (int k = 0; k < 3; ++k) {
    a[MGTetherball::ANIMSLOT_LOW_POWER + k] = S((hero ? 89 : 67) + m + k);
    a[MGTetherball::ANIMSLOT_LOW_REGULAR + k] = S(61 + m + k);
    a[MGTetherball::ANIMSLOT_HIGH_POWER + k] = S(79 + m + k);
    a[MGTetherball::ANIMSLOT_HIGH_REGULAR + k] = S(73 + m + k);
  }
  // The win slot depends on hero as well, but not on mirroring.
  a[MGTetherball::ANIMSLOT_WIN] = hero ? Graph::ANIM_TB_HERO_WINNER : Graph::ANIM_TB_WINNER;
}

}  // namespace

void MGTetherball::Register() { WorldMan::RegisterMinigameClass(Enums::MINIGAME_TETHERBALL, &MakeTetherball); }

MGTetherball::MGTetherball(Ren::Scene* scene) : Minigame(scene) {
  mCode = MGID("TBLL");
  // With identity matrices the pole frame equals the world frame until Initialize has found the
  // pole.
  hmSetIdentity(mPoleTransform);
  hmSetIdentity(mPoleInverse);
  for (auto& set : mAnims) FillAnimations(set, false, false);
  ResetStats();
}

// Frees the ball when UnInitialize has not done so; that method clears the pointer, so the ball is
// not deleted twice.
MGTetherball::~MGTetherball() {
  if (mBall != nullptr) {
    mBall->Uninitialize();
    delete mBall;
    mBall = nullptr;
  }
}

// Dare types come in groups of three that share a collection: type 4, for example, reads
// "dares_time". A type outside 0 to 8 means an ordinary game and reads "tunables".
const char* MGTetherball::GetTunablesCollectionName() const {
  if (mDareType >= 0 && mDareType <= 2) return "dares_speed_rounds";
  if (mDareType >= 3 && mDareType <= 5) return "dares_time";
  if (mDareType >= 6 && mDareType <= 8) return "dares_endurance";
  return "tunables";
}

// The pole frame has its origin at the pole and is turned by mPoleAngle. Points multiply from the
// left, so the first factor of a combined matrix acts first.
hmVector3 MGTetherball::FromPoleFrame(const hmVector3& p) const {
  hmVector3 out;
  hmMult(p, mPoleTransform, out);
  return out;
}

hmVector3 MGTetherball::ToPoleFrame(const hmVector3& p) const {
  hmVector3 out;
  hmMult(p, mPoleInverse, out);
  return out;
}

// Ends a game that cannot be set up. It starts the fade itself and writes the state directly,
// because ChangeGameState would start the fade a second time. Update then returns kEnded once the
// fade is complete.
void MGTetherball::Refuse(const char* why) {
  PRINT_string("MGTetherball: %s; the game ends\n", why);
  if (BriskoWorld* world = Walkable()) world->StartMinigameFadeInEffect(-1);
  mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
  mTimeInState = 0;
}

void MGTetherball::Initialize(const World* world) {
  // VSync stays off during setup, so each way out of this method has to turn it on again, the
  // refusals included.
  Ren::Engine::SetVSync(false);
  mControlType = 11;
  mCameraType = CAMERA_BEHINDTHEBACK;
  // Background AI is stopped for the length of the game; UnInitialize enables it again.
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = false;
  mPlayerDistance = TB_DISTANCE_FAR;
  Minigame::Initialize(world);
  // Must come before the pole lookup, because in multiplayer the rules read here set mLevel, which
  // picks the pole. They also set mDifficulty, used further down.
  InitGameLogicState();
  // Created before the kids because InitializePlayer hands this pointer to their AI entities. It
  // is initialized only later, once the rope's top is known, so Update and Draw test IsInitialized
  // as well as the pointer.
  mBall = new ("Minigame::Tetherball", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Tetherball;
  mSign[0] = 1.0f;
  mSign[1] = -1.0f;

  static const char* const kPoles[3][2] = {{"tetherball_pole_school", "tetherball_pole_school_w_ball"},
                                           {"tetherball_pole_stadium", "tetherball_pole_stadium_w_ball"},
                                           {"tetherball_pole_forest", "tetherball_pole_forest_w_ball"}};
  PlaceableManager* placeables = mAreaManager != nullptr ? &mAreaManager->GetPlaceableManager() : nullptr;
  // The level indexes kPoles, so a value outside 0 to 2 is never looked up.
  if (mLevel >= 0 && mLevel <= 2 && placeables != nullptr) {
    mPole = placeables->GetPlaceable(kPoles[mLevel][0]);
    mPoleWithBall = placeables->GetPlaceable(kPoles[mLevel][1]);
  }
  if (mBall == nullptr || mPole == nullptr || mPoleWithBall == nullptr) {
    char why[96];
    std::snprintf(why, sizeof why, "no court for level %d", mLevel);
    // Both pointers are dropped even if one pole was found, so that UnInitialize leaves the
    // visibility of that one alone.
    mPole = mPoleWithBall = nullptr;
    Refuse(why);
    Ren::Engine::SetVSync(true);
    return;
  }
  mPoleAngle = 0.0f;
  mPolePosition = mPole->GetPosition();
  SetArea(static_cast<Enums::AreaType>(mLevel));
  // The world's pole with its ball attached gives way to the bare one, since the game draws a ball
  // of its own. UnInitialize swaps them back.
  mPole->SetDefaultVisible(true);
  mPoleWithBall->SetDefaultVisible(false);
  hmMatrix4 turn, move;
  hmMatrix4RotationY(mPoleAngle, turn);
  hmMatrix4FromTranslation(mPolePosition, move);
  // Rotate first, then translate. At angle 0, the pole-frame point (1.65, 0, 0) lands 1.65 along x
  // from the pole.
  hmMult(turn, move, mPoleTransform);
  hmMatrix4RotationY(-mPoleAngle, turn);
  hmMatrix4FromTranslation(hmVector3(-mPolePosition.x, -mPolePosition.y, -mPolePosition.z), move);
  // The inverse undoes the two steps in the opposite order: back to the origin first, then the
  // reverse turn. Changing mPoleAngle or mPolePosition later would require rebuilding both
  // matrices.
  hmMult(move, turn, mPoleInverse);

  const float d = kPlayerDistance[TB_DISTANCE_FAR];
  const hmVector3 at[2] = {FromPoleFrame(hmVector3(d, 0.0f, 0.0f)), FromPoleFrame(hmVector3(-d, 0.0f, 0.0f))};
  // The two headings differ by pi, so the kids face in opposite directions across the pole.
  const float facing[2] = {mPoleAngle + 3.0f * kTetherballPi / 2.0f, mPoleAngle + kTetherballPi / 2.0f};
  if (CameraManager* cameras = CameraManager::Get()) mCamera = cameras->GetBehindTheBackCamera(0);
  mNormalImpact[0] = "bk_tetherball_normimpact_plr1";
  mNormalImpact[1] = "bk_tetherball_normimpact_plr2";
  mPowerImpact[0] = "bk_tetherball_powerimpact_plr1";
  mPowerImpact[1] = "bk_tetherball_powerimpact_plr2";
  const int difficulty = GetArrayIndexFromDiffLevel(mDifficulty);
  mAIDifficulty = static_cast<AITetherballDifficultyType>(difficulty);

  // InitializePlayer fills the next free slot, so player 0 has to be created before the opponent.
  InitializePlayer(at[0], facing[0], mTeams.Member(0, 0).mKey, 0, false);
  if (mAIEntities[0] != nullptr) mAIEntities[0]->Initialize(gTetherballAIOverride[0], TB_AI_MEDIUM, mPoleAngle);
  // The opponent is either the computer or the second human. With any other control value slot 1
  // stays null, and the game is refused below.
  const int opponent = mTeams.Member(1, 0).mControl;
  if (opponent == Teams::CONTROL_AI) {
    InitializePlayer(at[1], facing[1], mTeams.Member(1, 0).mKey, -1, true);
    if (mAIEntities[1] != nullptr) mAIEntities[1]->Initialize(true, mAIDifficulty, mPoleAngle);
  } else if (opponent == Teams::CONTROL_HUMAN1 + 1) {
    // The first call raised mNumLocalPlayers to 1, which becomes the second human's local player
    // index.
    InitializePlayer(at[1], facing[1], mTeams.Member(1, 0).mKey, mNumLocalPlayers, false);
    if (mAIEntities[1] != nullptr) mAIEntities[1]->Initialize(gTetherballAIOverride[1], mAIDifficulty, mPoleAngle);
  }
  if (mCharacters[0] == nullptr || mCharacters[1] == nullptr) {
    Refuse(mCharacters[0] == nullptr ? "no player" : "no opponent");
    Ren::Engine::SetVSync(true);
    return;
  }

  mPlayerDistance = TB_DISTANCE_MEDIUM;  // differs, so that the far distance is applied
  SetPlayerDistance(TB_DISTANCE_FAR);
  PlaceCameraBehindServer();

  // The returned slot is kept so that UnInitialize can delete what the archive loaded; a negative
  // slot means there is nothing to delete.
  if (AssetManager* am = AssetManager::sAssetManagerInstance)
    mArchiveSlot = am->LoadEverythingInBigfile(kArchive, true, MemMgr::DEF_POOL);
  InitializePlayerAnimations();

  hmVector3 ropeTop = mPolePosition;
  // The rope's top is measured from the ground under the pole. Without a physics manager the
  // pole's own height stands in for the ground.
  if (mPhysicsManager != nullptr) ropeTop.y = mPhysicsManager->GetGroundHeight(&mPolePosition, kGroundRange);
  ropeTop.y += kRopeTopAbovePole;
  mBall->Initialize(mAIDifficulty, ropeTop, mPoleAngle, mPole);
  mBall->SetRadius(kBallRadius[mPlayerDistance]);

  // Angles around the pole, in radians. With mPoleAngle at 0 this half runs from 0 to pi, player
  // 0's ball centre is pi/2 and player 1's is 3 pi/2, half a turn apart.
  mHalfStart = mPoleAngle;
  mHalfEnd = mPoleAngle + kTetherballPi;
  mBallCentre[0] = mPoleAngle + kTetherballPi / 2.0f;
  mBallCentre[1] = mPoleAngle + 3.0f * kTetherballPi / 2.0f;
  mIsServer[0] = true;
  mIsServer[1] = false;
  for (int i = 0; i < 2; ++i) {
    if (mAIEntities[i] != nullptr) {
      mAIEntities[i]->mCentreAngle = mBallCentre[i];
      mAIEntities[i]->mSign = mSign[i];
      mAIEntities[i]->mDistance = mPlayerDistance;
    }
    // Human kids are put under AI control too, so their AI entities can place them around the pole
    // while gestures supply the hits.
    mCharacters[i]->SwitchToAIControl();
  }

  // The callbacks keep a raw pointer to this game, so UnInitialize must purge them before the
  // object goes away.
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) {
    callbacks->RegisterCallback("TB_RegularStrike", &RegularStrikeCallback, this);
    callbacks->RegisterCallback("TB_RegularStrikeReverse", &RegularStrikeReverseCallback, this);
    callbacks->RegisterCallback("TB_OverhandStrike", &OverhandStrikeCallback, this);
    callbacks->RegisterCallback("TB_ServeToss", &ServeTossCallback, this);
  }
  if (gPartFxManager != nullptr) {
    hmVector3 glow = mPolePosition;
    glow.y += mLevel == 2 ? kForestPoleGlowHeight : kPoleGlowHeight;
    mPoleGlow = gPartFxManager->CreatePartFx("bk_tetherball_poleglow", glow);
  }
  ReadBallTunables();

  Audio* audio = Audio::Instance();
  audio->LoadData(AUDIODATA(8));
  audio->PlayMusic(AUDIOMUSICTYPES(2));
  // Narrows the shadow view to a small area around the pole; UnInitialize selects the world view
  // again.
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) {
    Ren::ShadowViewOptions options;
    options.mFocusPoint = mPolePosition;
    options.mUpDirection = hmVector3(0.0f, 1.0f, 0.0f);
    options.mWidthExtent = 2.5f;
    options.mLengthExtent = 2.5f;
    options.mLengthOffset = 0.0f;
    shadows->mViewOptions[Ren::ShadowManager::SHADOW_VIEW_1] = options;
    shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_VIEW_1;
  }

  mRound = 1;
  OpenPreGameScreen(Enums::MINIGAME_TETHERBALL);
  ChangeGameState(MGSTATE_PREGAME);
  // In a two-human match this picks player 0 and flips the alternation flag, so the next
  // ResetRound gives the serve to player 1.
  SetUpServer();
  Ren::Engine::SetVSync(true);
}

// Fills slot mNumCharacters and returns false, with the counters unchanged, if both slots are
// taken, there is no character manager or the spawn fails. Callers detect failure through the null
// entry in mCharacters rather than through the result.
bool MGTetherball::InitializePlayer(const hmVector3& at, float facing, uint64_t key, int localPlayer, bool ai) {
  if (mNumCharacters >= 2 || mCharacterManager == nullptr) return false;
  const int i = mNumCharacters;
  Character* kid = nullptr;
  // Slot 0 reuses the kid already walking in the world if its key matches the chosen one. Only
  // spawned kids are marked in mSpawned, and that mark decides whether UnInitialize despawns a kid
  // or gives it back.
  if (i == 0) {
    Character* own = mCharacterManager->GetPlayerCharacter(0);
    if (own != nullptr && own->mState.mDatabaseKey == key) kid = own;
  }
  if (kid == nullptr) {
    kid = mCharacterManager->SpawnCharacter(key, &at, nullptr, 0, !ai, ai ? 0 : localPlayer, -1);
    if (kid == nullptr) return false;
    mSpawned[i] = true;
  }
  mCharacters[i] = kid;
  kid->mState.SetPosition(at);
  kid->mState.SetRot(facing);
  mAIEntities[i] = NewAIEntity<TetherballAIEntity>(kid);
  if (mAIEntities[i] != nullptr) {
    if (auto* control = dynamic_cast<AICharacterControl*>(kid->mAIControl)) control->SetAIEntity(mAIEntities[i]);
    mAIEntities[i]->mBall = mBall;
  }
  if (i == 0) {
    if (MultiplayerActive()) SetupMultiPlayerAbility();
    else if (!mSpawned[0]) SetupSinglePlayerAbility();
  }
  ++mNumCharacters;
  if (!ai) {
    if (Controller* c = Controller::Get(ControllerOf(i))) c->SetCurrentControllerState(STATE_TB_HITTING);
    // Raised only for humans. It is the local index for the next human and the number of
    // controllers PauseCheck polls.
    ++mNumLocalPlayers;
  }
  return true;
}

// Derives the match rules from the settings read just before. The wrap counts are signed and
// opposite: a handicap of 2 gives -2 and 2. With 5 rotations to win, the pole indicator's target
// is then -2 / 5 = -0.4.
void MGTetherball::InitGameLogicState() {
  if (MultiplayerActive()) InitTunablesForMultiPlayer();
  else InitTunablesForSinglePlayer();
  mWraps[0] = static_cast<signed char>(-mHandicap);
  mWraps[1] = static_cast<signed char>(mHandicap);
  mNumRounds = mNumRoundsSetting;
  // A majority of the rounds: 2 of 3, or 3 of 5. An even count of 4 needs 3.
  mRoundsToWin = mNumRounds / 2 + 1;
  mRotationsToWin = mRotationsToWinSetting;
  mRoundWinner = -1;
  // Rotations to win can be 0, for example when multiplayer has no rules array, so the division is
  // guarded.
  mPoleIndicatorTarget = mRotationsToWin != 0 ? static_cast<float>(mWraps[0]) / mRotationsToWin : 0.0f;
  ResetStats();
  mMatchWinner = -1;
  mServerAlternation = false;
  mResetScoreboardAtIntro = false;
}

// Reads the settings for the current difficulty, from a dare's collection or the normal one. If
// the collection is missing, the settings keep the values they had. The collection has to be
// destroyed after use.
void MGTetherball::InitTunablesForSinglePlayer() {
  bkDBCollection* c = bkIDatabase::GetCollection("mg_tetherball", GetTunablesCollectionName());
  if (c == nullptr) {
    PRINT_string("MGTetherball: no \"%s\" in mg_tetherball\n", GetTunablesCollectionName());
    return;
  }
  const int k = GetArrayIndexFromDiffLevel(mDifficulty);
  mGamePlayType = c->GetInt32FromArray("game_play_type", 0);
  mNumRoundsSetting = static_cast<int>(c->GetUInt32FromArray("single_player_num_rounds", k));
  mDistanceSetting = c->GetInt32FromArray("distance_from_pole", k);
  mHandicap = static_cast<int>(c->GetUInt32FromArray("handicap", k));
  mRotationsToWinSetting = static_cast<int>(c->GetUInt32FromArray("single_player_rotations_to_win", k));
  mGameDuration = static_cast<int>(c->GetUInt32FromArray("game_duration", k));
  bkIDatabase::DestroyCollection(c);
}

void MGTetherball::InitTunablesForMultiPlayer() {
  // Without a rules array every rule reads as 0.
  const auto Rule = [this](int i) { return mRules != nullptr ? mRules[i] : 0; };
  mLevel = Rule(0);
  mDifficulty = static_cast<Enums::MiniGameDifficultyLevel>(Rule(1));
  mGamePlayType = 0;
  mNumRoundsSetting = Rule(4);
  // Zero lets UpdatePlayerDistance derive the distance from the wraps.
  mDistanceSetting = 0;
  mHandicap = 0;
  mRotationsToWinSetting = Rule(2);
  mGameDuration = 0;
}

void MGTetherball::SetupSinglePlayerAbility() {
  const CharacterProfile* profile = CharacterProfile::mInstance;
  mPowerServeAllowed = profile != nullptr && profile->HasAbility(13);
  mSpeedBonusOwned = profile != nullptr && profile->HasAbility(15);
  // The speed ability raises the factor by a tenth. Without a profile the factor stays 1 and the
  // abilities are off.
  mHitSpeedFactor = mSpeedBonusOwned ? 1.1f : 1.0f;
  mMegaHitAllowed = profile != nullptr && profile->HasAbility(14);
}

void MGTetherball::SetupMultiPlayerAbility() {
  mPowerServeAllowed = false;
  mSpeedBonusOwned = false;
  mHitSpeedFactor = 1.0f;
  mMegaHitAllowed = mRules != nullptr && mRules[3] != 0;
}

// Uses the normal "tunables" collection even in a dare. The arrays are indexed by mAIDifficulty,
// so that must be set first. A missing collection leaves the present values in place.
void MGTetherball::ReadBallTunables() {
  bkDBCollection* c = bkIDatabase::GetCollection("mg_tetherball", "tunables");
  if (c == nullptr) return;
  mBaseHitSpeed = c->GetFloatFromArray("ball_basehitspeed", mAIDifficulty);
  mAccelerateModifier = c->GetFloatFromArray("ball_acceleratemodifier", mAIDifficulty);
  mPowerModifier = c->GetFloatFromArray("ball_powermodifier", mAIDifficulty);
  mMegaModifier = c->GetFloatFromArray("ball_megamodifier", mAIDifficulty);
  ReadTetherballHitWindows(c, mReturnPre, mReturnPost, mAccelPre, mAccelPost);
  bkIDatabase::DestroyCollection(c);
}

// Must run again whenever mMirror changes, as SetUpServer does after swapping the roles; otherwise
// the kids keep the swings of their previous side.
void MGTetherball::InitializePlayerAnimations() {
  for (int i = 0; i < 2; ++i) FillAnimations(mAnims[i], mTeams.Member(i, 0).mBoss, mMirror[i]);
}

// Sets the current and the desired offsets to the same values, so the camera jumps to the serve
// view instead of easing over from the last rally. When player 1 serves, the start point lies on
// the other side of the pole and the direction turns by pi.
void MGTetherball::PlaceCameraBehindServer() {
  if (mCamera == nullptr) return;
  mCamera->SetPositionOffset(&kCameraPositionFar);
  mCamera->SetDesiredPositionOffset(&kCameraPositionFar, kCameraTransitionMs);
  mCamera->SetTargetOffset(&kCameraTargetLow);
  mCamera->SetDesiredTargetOffset(&kCameraTargetLow, kCameraTransitionMs);
  mCamera->SetBackwardsOffset(kCameraDistance[mPlayerDistance]);
  mCamera->SetDesiredRotationAboutTarget(mPoleAngle + kCameraSwing[0], kCameraTransitionMs);
  const bool second = mServer == 1;
  const hmVector3 start = FromPoleFrame(hmVector3(second ? -0.5f : 0.5f, 0.0f, 0.0f));
  mCamera->SetStartPos(&start);
  const hmVector3 dir = Heading(mPoleAngle + kCameraSwing[0] + (second ? kTetherballPi : 0.0f));
  mCamera->SetDir(&dir);
  mCamera->mLookAheadDistance = kCameraLookAhead;
}

// Chooses the server and updates what depends on that choice. One player always serves, two or
// more take turns beginning with player 0, and with no players counted the server is random.
void MGTetherball::SetUpServer() {
  if (mTeams.mNumPlayers == 1) {
    mServer = 0;
  } else if (mTeams.mNumPlayers > 1) {
    mServer = mServerAlternation ? 1 : 0;
    mServerAlternation = !mServerAlternation;
  } else {
    mServer = hmRandRange(0, 1);
  }
  SetActiveCharacter(mServer);
  mReceiver = 1 - mServer;
  mIsServer[mServer] = true;
  mIsServer[mReceiver] = false;
  // The kid who is not serving uses mirrored swings, and the server has sign +1. With player 1
  // serving, mMirror is {true, false} and mSign is {-1, 1}. This has to precede
  // InitializePlayerAnimations, which reads mMirror.
  mMirror[0] = mServer == 1;
  mMirror[1] = mServer == 0;
  mSign[0] = mServer == 0 ? 1.0f : -1.0f;
  mSign[1] = -mSign[0];
  PlaceCameraBehindServer();
  InitializePlayerAnimations();
  PlayAnim(mServer, Graph::ANIM_TB_SERVEIDLE);
  PlayAnim(mReceiver, mAnims[mReceiver][ANIMSLOT_IDLE]);
  mServeHand = nullptr;
  // Keeps a pointer into the server's animation, not a copy, so the ball can follow the hand; it
  // is valid only as long as that animation. It stays null if no marker has the hand id, and if
  // several do, the last one counts.
  if (Character* server = mCharacters[mServer]; server != nullptr && server->mAnimation != nullptr) {
    const AnimationState* anim = server->mAnimation;
    for (int m = 0; m < anim->GetMarkerCount(); ++m)
      if (anim->GetMarkerID(m) == kHandMarker) mServeHand = &anim->GetMarkerMatrix(m);
  }
  // Only a ball at rest is put into the server's hand, so a moving ball is not snatched out of
  // play.
  if (mBall != nullptr && mBall->mAngularVelocity == 0.0f) {
    mBall->mAngle = mBallCentre[mServer];
    mBall->Grab(mCharacters[mServer], mServeHand);
  }
}

// Puts the state of a round back to its start, but leaves the game state, the round number and the
// rounds won to the caller. mServer still names the previous server until SetUpServer at the end
// picks the next one.
void MGTetherball::ResetRound() {
  mGameTimerShown = false;
  mHitType = TB_HIT_NONE;
  mRoundWinner = -1;
  if (mHudLoaded) {
    MinigameHud::Get().Timer_SetVisible(0);
    if (mServeBubbleShown) {
      MinigameHud::Get().ServeBubble_SetVisible(0, -1, -1);
      mServeBubbleShown = false;
    }
  }
  DrawHitIndicatorParticle(0, false);
  // Opens the HUD if it is not up yet. mHudLoaded changes later, in OnHudLoadComplete, so HUD
  // calls in this method test the flag.
  if (!mHudLoaded) InitializeVizoHud();
  for (int i = 0; i < 2; ++i) {
    mMultiplier[i] = 1;
    mCharge[i] = 0;
    mGestureKind[i] = GESTURE_NONE;
  }
  mWraps[0] = static_cast<signed char>(-mHandicap);
  mWraps[1] = static_cast<signed char>(mHandicap);
  mHitDelay = mServeWait = 0;
  mHitDirection = TB_DIRECTION_0;
  mHitSpeed = 0.0f;
  mHitPending = mSwingAttempted = mMissPending = false;
  mMegaBonusPending = mMegaMissPending = false;
  mPassesWithoutHit = 0;
  mGameTime = 0;
  // Drops gestures still waiting from the last rally, so they cannot act in the new round.
  mNumQueued = 0;
  for (QueuedGesture& g : mGestureQueue) g = QueuedGesture();
  // The indicator starts at 0 and Update moves it step by step to the handicap position.
  mPoleIndicator = 0.0f;
  mPoleIndicatorTarget = mRotationsToWin != 0 ? static_cast<float>(mWraps[0]) / mRotationsToWin : 0.0f;
  SetPoleIndicatorOffset(mPoleIndicator);
  if (mBall != nullptr) {
    mBall->mAngle = mBallCentre[mServer];
    // Stopping the ball matters for SetUpServer below, which hands it to the new server only at
    // zero angular velocity.
    mBall->SetAngularVelocity(0.0f);
    mBall->Grab(mCharacters[mServer], mServeHand);
  }
  SetPlayerDistance(TB_DISTANCE_FAR);
  PlaceCameraBehindServer();
  // SetPlayerDistance only sets the radius to aim for, and does nothing if the distance is already
  // far, so the radius is set outright here.
  if (mBall != nullptr) mBall->SetRadius(kBallRadius[mPlayerDistance]);
  for (int i = 0; i < 2; ++i) {
    Character* kid = mCharacters[i];
    if (kid == nullptr) continue;
    // Each round gives both kids new AI entities, so the ball, centre angle, sign and distance
    // have to be handed over again.
    mAIEntities[i] = NewAIEntity<TetherballAIEntity>(kid);
    if (auto* control = dynamic_cast<AICharacterControl*>(kid->mAIControl)) control->SetAIEntity(mAIEntities[i]);
    TetherballAIEntity* e = mAIEntities[i];
    if (e == nullptr) continue;  // the kid stays where it is placed
    e->mBall = mBall;
    if (i == 1) {
      const bool computer = mTeams.Member(1, 0).mControl == Teams::CONTROL_AI;
      e->Initialize(computer ? true : gTetherballAIOverride[1], mAIDifficulty, mPoleAngle);
    }
    e->mCentreAngle = mBallCentre[i];
    e->mSign = mSign[i];
    e->mDistance = mPlayerDistance;
  }
  const float d = kPlayerDistance[mPlayerDistance];
  for (int i = 0; i < 2; ++i) {
    if (mCharacters[i] == nullptr) continue;
    mCharacters[i]->mState.SetPosition(FromPoleFrame(hmVector3(i == 0 ? d : -d, 0.0f, 0.0f)));
    mCharacters[i]->SwitchToAIControl();
  }
  mStartAnimComplete = mServeBubbleShown = mMatchOver = false;
  // Loads the ball's values from the database again, so each round starts from them.
  ReadBallTunables();
  mSpeedBonus = 0.0f;
  SetUpServer();
}

void MGTetherball::ResetMiniGame() {
  ResetStats();
  mRoundsWon[0] = mRoundsWon[1] = 0;
  mMatchWinner = -1;
  mRound = 1;
  // Cleared before ResetRound, whose SetUpServer reads it, so that player 0 serves first in a new
  // two-human match.
  mServerAlternation = false;
  ResetRound();
  // The scoreboard itself is cleared in the intro state, which waits for the HUD to be loaded.
  // Callers therefore move to MGSTATE_INTRO after this method.
  mResetScoreboardAtIntro = true;
  if (mScoreboardShown && mHudLoaded) MinigameHud::Get().Scoreboard_SetVisible(0, 0, 0, 0);
  mScoreboardShown = false;
}

void MGTetherball::OnPauseReset() {
  ResetMiniGame();
  ChangeGameState(MGSTATE_INTRO);
  Minigame::OnPauseReset();
}

void MGTetherball::SetActiveCharacter(int i) {
  mActive = i;
  mWaiting = 1 - i;
}

// An unchanged or out-of-range distance is ignored, which keeps the table lookups in bounds.
// Otherwise the AI entities get the new distance to walk to, and the ball gets a new radius to aim
// for.
void MGTetherball::SetPlayerDistance(MGTetherballPlayerDistance d) {
  if (d == mPlayerDistance || d < TB_DISTANCE_NEAR || d > TB_DISTANCE_FAR) return;
  for (int i = 0; i < 2; ++i) {
    if (mCharacters[i] != nullptr) {
      mCharacters[i]->mState.mWalkSpeed = 1.2f;
      mCharacters[i]->SwitchToAIControl();
    }
    if (mAIEntities[i] != nullptr) mAIEntities[i]->mDistance = d;
  }
  if (mBall != nullptr) mBall->SetDesiredRadius(kBallRadius[d]);
  mPlayerDistance = d;
}

// Settings 1 to 3 fix the distance and 0 makes it follow the active player's wraps, whatever their
// sign: up to 1 is far, 2 or 3 medium, 4 or 5 near. A count of -4 thus gives near. From 6 on the
// distance stays as it was.
void MGTetherball::UpdatePlayerDistance() {
  if (mDistanceSetting >= 1 && mDistanceSetting <= 3) {
    SetPlayerDistance(static_cast<MGTetherballPlayerDistance>(mDistanceSetting - 1));
    return;
  }
  if (mDistanceSetting != 0) return;
  const int wraps = mWraps[mActive] < 0 ? -mWraps[mActive] : mWraps[mActive];
  if (wraps <= 1) SetPlayerDistance(TB_DISTANCE_FAR);
  else if (wraps <= 3) SetPlayerDistance(TB_DISTANCE_MEDIUM);
  else if (wraps <= 5) SetPlayerDistance(TB_DISTANCE_NEAR);
}

// For a high ball the camera drops and its target rises, so it looks up. At far distance the
// height offset goes from 1.075 to 1.075 - 0.4 = 0.675, and the target offset from 0 to 0.6. Any
// zone other than low or high leaves the camera alone.
void MGTetherball::AdjustCameraHeight(TetherballZone zone) {
  hmVector3 position(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 0.0f);
  switch (mPlayerDistance) {
    case TB_DISTANCE_FAR: position = kCameraPositionFar; high = kCameraPositionFarHigh; break;
    case TB_DISTANCE_MEDIUM: position = kCameraPositionMedium; high = kCameraPositionMediumHigh; break;
    case TB_DISTANCE_NEAR: position = kCameraPositionClose; high = kCameraPositionCloseHigh; break;
  }
  if (mCamera == nullptr) return;
  if (zone == TB_ZONE_LOW) {
    mCamera->SetDesiredTargetOffset(&kCameraTargetLow, kCameraTransitionMs);
    mCamera->SetDesiredPositionOffset(&position, kCameraTransitionMs);
  } else if (zone == TB_ZONE_HIGH) {
    hmVector3 sum;
    hmAdd(position, high, sum);
    mCamera->SetDesiredTargetOffset(&kCameraTargetHigh, kCameraTransitionMs);
    mCamera->SetDesiredPositionOffset(&sum, kCameraTransitionMs);
  }
}

void MGTetherball::SetPoleIndicatorOffset(float f) {
  if (mPole == nullptr) return;
  hmMatrix4 m;
  hmSetIdentity(m);
  // Element 13 is a translation, so the pole's texture slides by a quarter of f: -0.4 shifts it by
  // -0.1.
  m.m[13] = 0.25f * f;
  mPole->SetTextureMatrix(0, m);
}

void MGTetherball::StartRumble(int player, int ms) {
  if (!IsLocal(player)) return;
  if (Controller* c = Controller::Get(ControllerOf(player))) c->StartRumble(ms, 0.5f);
}

// A kid is local when it has a player index of 0 or more; this also covers a bad slot number and
// an empty slot.
bool MGTetherball::IsLocal(int i) const {
  return i >= 0 && i < 2 && mCharacters[i] != nullptr && mCharacters[i]->GetPlayerIndex() >= 0;
}

int MGTetherball::ControllerOf(int i) const {
  return i >= 0 && i < 2 && mCharacters[i] != nullptr ? mCharacters[i]->GetPlayerIndex() : -1;
}

bool MGTetherball::EventActive(int i, int event) const {
  const Controller* c = IsLocal(i) ? Controller::Get(ControllerOf(i)) : nullptr;
  return c != nullptr && c->GetEventState(event).mFired != 0;
}

// Returns -1 when there is no ready animation, so callers can compare the result without checking
// the kid first.
int MGTetherball::CurrentAnim(int i) const {
  const Character* kid = i >= 0 && i < 2 ? mCharacters[i] : nullptr;
  if (kid == nullptr || kid->mAnimation == nullptr || !kid->mAnimationReady) return -1;
  return kid->mAnimation->GetCurrentState();
}

void MGTetherball::PlayAnim(int i, AnimStates state, bool force) {
  Character* kid = i >= 0 && i < 2 ? mCharacters[i] : nullptr;
  if (kid == nullptr || kid->mAnimation == nullptr || !kid->mAnimationReady) return;
  kid->mAnimation->SetNextAnimState(state, force, -1);
}

void MGTetherball::PlayGameSound(int sfx, int) { Audio::Instance()->PlaySFX(AUDIOKRENTBESFX(sfx), 0, 100); }

void MGTetherball::PlaySpeakerSound(int sfx, int i) {
  if (IsLocal(i)) Audio::Instance()->PlaySFX(ControllerOf(i), AUDIOWIIMOTESFX(sfx), 4096);
}

// The effect is given its time of destruction at once, so no id has to be kept.
void MGTetherball::EffectAt(const char* name, const hmVector3& at, int destroyMs) {
  if (gPartFxManager == nullptr) return;
  const GUID id = gPartFxManager->CreatePartFx(name, at);
  if (id != GUID_BAD) gPartFxManager->DestroyPartFx(id, destroyMs);
}

// The index is not checked, so it must be 0 or 1. The offset is along the world axes and does not
// turn with the kid.
void MGTetherball::ThumbEffect(int i, const char* name, int destroyMs) {
  if (mCharacters[i] == nullptr) return;
  hmVector3 at;
  hmAdd(mCharacters[i]->GetPosition(), hmVector3(0.2f, 0.9f, -0.15f), at);
  EffectAt(name, at, destroyMs);
}

// Until this runs, the HUD cannot be used; the intro state waits for the flag before it shows the
// scoreboard.
void MGTetherball::OnHudLoadComplete() {
  MinigameHud::Get().Timer_SetVisible(0);
  MinigameHud::Get().MegaMeter_SetVisible(0, 0);
  MinigameHud::Get().MegaMeter_SetVisible(1, 0);
  mHudLoaded = true;
}

void MGTetherball::InitializeVizoHud() {
  WorldHud::Get().KeepInterfaceRunning();
  MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_TETHERBALL);
  WorldHud::Get().OpenVizoScreen("TetherballHud");
}

// Gestures.

void MGTetherball::QueueGesture(int kind, int channel) {
  // Gestures are dropped, not held back, while paused, before play has been requested or when the
  // queue is full.
  if (mPaused || !mGesturesAccepted || mNumQueued >= kMaxQueuedGestures) return;
  QueuedGesture& g = mGestureQueue[mNumQueued++];
  g.mKind = kind;
  g.mTime = 0.0f;
  g.mChannel = channel;
}

// This stroke counts only from the server's controller and the reverse stroke only from the
// receiver's, matching their mirrored sides. The test uses the roles at the time of the callback,
// so it follows each change of server.
void MGTetherball::RegularStrikeCallback(const Vorn::Zemba::ZembaOutput* output, void* user) {
  auto* game = static_cast<MGTetherball*>(user);
  if (game == nullptr || output == nullptr) return;
  if (output->channel == game->ControllerOf(game->mServer)) game->QueueGesture(GESTURE_STRIKE, output->channel);
}

void MGTetherball::RegularStrikeReverseCallback(const Vorn::Zemba::ZembaOutput* output, void* user) {
  auto* game = static_cast<MGTetherball*>(user);
  if (game == nullptr || output == nullptr) return;
  if (output->channel == game->ControllerOf(game->mReceiver)) game->QueueGesture(GESTURE_STRIKE, output->channel);
}

// Overhand strokes are accepted from either side; ProcessGestures later assigns them by channel.
void MGTetherball::OverhandStrikeCallback(const Vorn::Zemba::ZembaOutput* output, void* user) {
  auto* game = static_cast<MGTetherball*>(user);
  if (game != nullptr && output != nullptr) game->QueueGesture(GESTURE_STRIKE, output->channel);
}

void MGTetherball::ServeTossCallback(const Vorn::Zemba::ZembaOutput* output, void* user) {
  auto* game = static_cast<MGTetherball*>(user);
  if (game != nullptr && output != nullptr) game->QueueGesture(GESTURE_SERVE_TOSS, output->channel);
}

// Turns the queue into one gesture per local player. If a player made several since the last
// update, the latest wins, and a channel that belongs to neither kid is dropped. The result stays
// in mGestureKind until something clears it.
void MGTetherball::ProcessGestures() {
  for (int q = 0; q < mNumQueued; ++q) {
    const QueuedGesture& g = mGestureQueue[q];
    if (g.mKind != GESTURE_STRIKE && g.mKind != GESTURE_SERVE_TOSS) continue;
    for (int i = 0; i < 2; ++i)
      if (IsLocal(i) && ControllerOf(i) == g.mChannel) mGestureKind[i] = g.mKind;
  }
  mNumQueued = 0;
}

// States.

void MGTetherball::ChangeGameState(int state) {
  mGameState = state;
  mTimeInState = 0;
  switch (state) {
    case TB_STATE_RESETTING:
      mHitPending = mMissPending = false;
      break;
    case TB_STATE_SERVE: EnterServe(); break;
    case TB_STATE_RETURN: EnterReturn(); break;
    case TB_STATE_ACCELERATE: PointScored(); break;
    case TB_STATE_ROUND_END: EnterRoundEnd(); break;
    case MGSTATE_WAIT_FOR_TEARDOWN:
      if (BriskoWorld* world = Walkable()) world->StartMinigameFadeInEffect(-1);
      break;
    default:
      break;
  }
}

// Calls the HUD without testing mHudLoaded, because the intro does not move on towards the serve
// until the HUD is loaded.
void MGTetherball::EnterServe() {
  if (mScoreboardShown) {
    MinigameHud::Get().Scoreboard_SetVisible(0, 0, 0, 0);
    mScoreboardShown = false;
  }
  MinigameHud::Get().Round_SetVisible(mRound, mNumRounds, 1);
  mRoundBannerShown = true;
  mRoundBannerTime = 2000;
  HudSound(kHudSoundRoundBanner);
  if (IsLocal(mServer))
    if (Controller* c = Controller::Get(ControllerOf(mServer))) {
      c->PopState();
      c->SetCurrentControllerState(STATE_TB_SERVING);
    }
  // Clears strokes made before the serve, so that an old one cannot be taken for it.
  mGestureKind[0] = mGestureKind[1] = GESTURE_NONE;
  PlayAnim(mServer, Graph::ANIM_TB_SERVEIDLE);
  MinigameHud::Get().ServeBubble_SetVisible(1, -1, -1);
  MinigameHud::Get().MegaMeter_SetVisible(0, 1);
  MinigameHud::Get().MegaMeter_SetVisible(1, 1);
  MinigameHud::Get().MegaMeter_SetValue(0, mCharge[0]);
  MinigameHud::Get().MegaMeter_SetValue(1, mCharge[1]);
  HudSound(kHudSoundServeBubble);
  mServeBubbleShown = true;
}

void MGTetherball::HudSound(int sfx) { Audio::Instance()->PlaySFX(AUDIOKRENTFEHUDSFX(sfx), 0, 100); }

bool MGTetherball::MultiplayerActive() {
  return MultiplayerMode::mInstance != nullptr && MultiplayerMode::mInstance->IsActive();
}

void MGTetherball::HideScoreboardAndRoundBanner() {
  if (mScoreboardShown) {
    MinigameHud::Get().Scoreboard_SetVisible(0, 0, 0, 0);
    mScoreboardShown = false;
  }
  if (mRoundBannerShown) {
    MinigameHud::Get().Round_SetVisible(mRound, mNumRounds, 0);
    mRoundBannerShown = false;
  }
}

void MGTetherball::EnterReturn() {
  HideScoreboardAndRoundBanner();
  UpdatePlayerDistance();
  // May move on to another state from within this call. The pending flags below are cleared only
  // if the rally is still on.
  CheckIfGameIsOver();
  if (mGameState != TB_STATE_RETURN) return;  // the round ended
  mHitPending = mMissPending = false;
}

// Returns 1 while the game runs and kEnded once the closing fade is over. Gestures and the ball
// are handled before the state, so the state's code sees this frame's input and ball position.
int MGTetherball::Update(int ms) {
  // This clock also runs while paused, unlike mGameTime, which counts only unpaused time in the
  // three playing states.
  mTimeInState += ms;
  if (!mPaused) {
    ProcessGestures();
    if (mBall != nullptr && mBall->IsInitialized()) mBall->Update(ms);
  }
  int result = 1;
  switch (mGameState) {
    case MGSTATE_PREGAME:
      if (mPlayRequested) {
        ClosePreGameScreen(true);
        InitializeVizoHud();
        mGesturesAccepted = true;
        ChangeGameState(MGSTATE_INTRO);
      }
      break;
    case MGSTATE_INTRO:
      mGameTimerShown = false;
      // Restarts the serve idle when the server's animation has fallen back to the plain idle.
      if (CurrentAnim(mServer) == Graph::ANIM_IDLE) PlayAnim(mServer, Graph::ANIM_TB_SERVEIDLE);
      PlayAnim(mReceiver, mAnims[mReceiver][ANIMSLOT_IDLE]);
      // Waits at least a second, and longer if the HUD is not loaded, since the scoreboard calls
      // need it.
      if (mTimeInState > 1000 && mHudLoaded) {
        if (mResetScoreboardAtIntro) {
          MinigameHud::Get().Scoreboard_Reset();
          mResetScoreboardAtIntro = false;
        }
        if (!mScoreboardShown) {
          MinigameHud::Get().Scoreboard_SetVisible(1, 0, 0, 0);
          mScoreboardShown = true;
          HudSound(kHudSoundScoreboard);
        }
        ChangeGameState(TB_STATE_RESETTING);
      }
      break;
    case TB_STATE_RESETTING:
      // The first round pauses for a second here; later rounds go straight to the serve.
      if (mRound > 1 || mTimeInState > 1000) {
        mCharge[0] = mCharge[1] = 0;
        mMultiplier[0] = mMultiplier[1] = 1;
        mStartAnimComplete = false;
        ChangeGameState(TB_STATE_SERVE);
      }
      break;
    case TB_STATE_SERVE:
      if (!mPaused) mGameTime += ms;
      UpdateServe(ms);
      break;
    case TB_STATE_RETURN:
      if (!mPaused) mGameTime += ms;
      UpdateReturn(ms);
      break;
    case TB_STATE_ACCELERATE:
      if (!mPaused) mGameTime += ms;
      UpdateAccelerate(ms);
      break;
    case TB_STATE_ROUND_END: UpdateRoundEnd(ms); break;
    case MGSTATE_POSTGAME:
      // 0 plays again and 1 leaves; with any other value the screen stays open.
      if (mPostGameChoice == 0) {
        ClosePostGameScreen(true);
        ResetMiniGame();
        ChangeGameState(MGSTATE_INTRO);
      } else if (mPostGameChoice == 1) {
        ClosePostGameScreen(true);
        ChangeGameState(MGSTATE_WAIT_FOR_TEARDOWN);
      }
      break;
    case MGSTATE_WAIT_FOR_TEARDOWN: {
      const BriskoWorld* world = Walkable();
      // Without a world there is no fade to wait for, so the game ends at once.
      result = world == nullptr || world->IsMinigameFadeEffectComplete() ? WorldMan::kEnded : 1;
      break;
    }
    default:
      break;
  }
  if (!mPaused) {
    // Moves towards the target by one step and stops exactly on it, so the indicator does not
    // swing around the target.
    if (mPoleIndicator < mPoleIndicatorTarget)
      mPoleIndicator = mPoleIndicator + kIndicatorStep > mPoleIndicatorTarget ? mPoleIndicatorTarget
                                                                               : mPoleIndicator + kIndicatorStep;
    else if (mPoleIndicator > mPoleIndicatorTarget)
      mPoleIndicator = mPoleIndicator - kIndicatorStep < mPoleIndicatorTarget ? mPoleIndicatorTarget
                                                                               : mPoleIndicator - kIndicatorStep;
    SetPoleIndicatorOffset(mPoleIndicator);
    Minigame::Update(ms);
  }
  return result;
}

// Polls the local players in turn. The test of mPaused inside the loop keeps a second press in the
// same frame from opening another menu once the first has paused the game.
void MGTetherball::PauseCheck() {
  for (int p = 0; p < mNumLocalPlayers; ++p) {
    const Controller* c = Controller::Get(p);
    if (c != nullptr && c->GetEventState(EVENT_PAUSE_ON).mFired != 0 && !mPaused && mPauseReopenDelay <= 0)
      OpenPauseMenu(Enums::MINIGAME_TETHERBALL, p);
  }
}

void MGTetherball::Draw(Ren::SceneContext&) {
  if (mBall != nullptr && mBall->IsInitialized()) mBall->Draw();
  DrawTimer();
}

void MGTetherball::DrawTimer() {
  if (!mGameTimerShown || !mHudLoaded) return;
  // 125000 ms is 125 seconds, shown as 2 minutes and 5 seconds.
  const int seconds = mGameTime / 1000;
  MinigameHud::Get().Timer_SetValue(0, seconds / 60, seconds % 60);
}

// Undoes Initialize, and can also follow a refused setup, so pointers and ids are tested before
// use. Spawned kids go first and their slots are cleared, which leaves only the world's own kid
// for the loop further down.
void MGTetherball::UnInitialize() {
  mGesturesAccepted = false;
  for (int i = 0; i < 2; ++i)
    if (mSpawned[i] && mCharacters[i] != nullptr) {
      if (mCharacterManager != nullptr) mCharacterManager->DespawnCharacter(mCharacters[i], true);
      mCharacters[i] = nullptr;
      mAIEntities[i] = nullptr;
    }
  if (mPole != nullptr) mPole->SetDefaultVisible(false);
  if (mPoleWithBall != nullptr) mPoleWithBall->SetDefaultVisible(true);
  if (Controller* c = Controller::Get(0)) c->PopState();
  Minigame::UnInitialize();
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->mWorldAIEnabled = true;
  if (AssetManager* am = AssetManager::sAssetManagerInstance; am != nullptr && mArchiveSlot >= 0)
    am->DeleteEverythingLoadedFromBigfile(mArchiveSlot);
  mArchiveSlot = -1;
  // Clearing the pointer keeps the destructor from deleting the ball again.
  if (mBall != nullptr) {
    mBall->Uninitialize();
    delete mBall;
    mBall = nullptr;
  }
  for (int i = 0; i < 2; ++i) {
    Character* kid = mCharacters[i];
    if (kid == nullptr) continue;
    // The world's own kid gets its brain and its control back.
    if (auto* control = dynamic_cast<AICharacterControl*>(kid->mAIControl)) control->DestroyAIEntity();
    mAIEntities[i] = nullptr;
    if (i == 0) PlayAnim(0, Graph::ANIM_IDLE);
    kid->SwitchToLocalControl();
  }
  DrawHitIndicatorParticle(0, false);
  if (mPoleGlow != GUID_BAD && gPartFxManager != nullptr) gPartFxManager->DestroyPartFx(mPoleGlow, 0);
  mPoleGlow = GUID_BAD;
  // Purge must happen while this object still exists, since the registered callbacks point to it.
  if (Vorn::Zemba::CallbackManager* callbacks = Vorn::Zemba::CallbackManager::GetInstance()) callbacks->Purge();
  if (mHudLoaded) {
    MinigameHud::Get().Timer_SetVisible(0);
    MinigameHud::Get().MegaMeter_SetVisible(0, 0);
    MinigameHud::Get().MegaMeter_SetVisible(1, 0);
    // Cleared so that a later HUD call guarded by this flag is skipped once the screen is closed.
    mHudLoaded = false;
    MinigameHud::Get().ClearMinigameHandlers();
    WorldHud::Get().CloseVizoScreen();
  }
  mPoleIndicator = 0.0f;
  // The pole belongs to the world and outlives the game, so its texture is moved back to its
  // normal place.
  SetPoleIndicatorOffset(0.0f);
  mGesturesAccepted = false;
  Audio* audio = Audio::Instance();
  audio->UnduckMusic();
  // The music is stopped before the audio data loaded in Initialize is released.
  audio->StopMusic();
  audio->UnloadData(AUDIODATA(8));
  if (Ren::ShadowManager* shadows = Ren::ShadowManager::Get()) shadows->mActiveViewMode = Ren::ShadowManager::SHADOW_WORLD;
  RestoreArea();
}
