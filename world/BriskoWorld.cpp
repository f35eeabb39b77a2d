/*
 * Owns the walkable world: it builds and takes down the managers, collision, gates and fades,
 * spawns the player's kid, and drives walking, area changes and scripted sequences through one
 * state machine. The scene has to be set up before the characters and taken down after them.
 * Update runs actions and the base world, then RunWorldState, whose states wait on a fade, a timer
 * or a global flag set by a walk callback before handing on to the next. Sequences lock the
 * player's input and conversations at the start and release them on the way back to walking. The
 * minigame helpers empty and refill the current area without repeating the whole set-up.
 */
#include "world/BriskoWorld.h"

#include "audio/game/Audio.h"
#include "core/attribclass.h"
#include "core/db.h"
#include "core/profile.h"
#include "core/requirementchecks.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/pancamera.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/engine.h"
#include "effects/worldeffectmanager.h"
#include "engine/render/gamescenes.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/math/hmtagpoint.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "input/controller.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/ai/worldaientities.h"
#include "world/ai/zizizurevor.h"
#include "world/aicharactercontrol.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/conversation/conversationmanager.h"
#include "world/dbrecord.h"
#include "minigames/court/dribblingmanager.h"
#include "minigames/court/highfivemanager.h"
#include "minigames/court/microbughuntmanager.h"
#include "world/spawnmanager.h"
#include "world/worldaudio.h"
#include "world/worldcameraview.h"
#include "world/worldhud.h"

// The walk callbacks receive the walker but not the world, so they report through these globals
// and RunWorldState polls them. Whoever starts a walk clears the matching flag.
bool gPlayerAtAreaTarget = false;
bool gStickerKidAtConversationPos = false;
bool gStickerKidAtFinalPos = false;
// Milliseconds waited so far in UpdateStickerStoreExit.
int gSinglePlayerStateTime = 0;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int kStickerKingIdleAnim = 239;
constexpr int kMusicWorld = 1;

CharacterProfile* Profile() { return CharacterProfile::mInstance; }

Controller* Pad0() { return Controller::Get(0); }

// True when the gate has a "gates" record (one with doors and sequences).
bool GateHasRecord(const BriskoGate& gate) { return gate.GetGateKey() != 0; }

}  // namespace

BriskoWorld::BriskoWorld() {
  // GUID_BAD marks a marker or icon that has no effect yet.
  for (GUID& g : mFreeThrowMarkers) g = GUID_BAD;
  for (Marble& m : mMarbles) m.mIconEffect = GUID_BAD;
}

BriskoWorld::~BriskoWorld() {
  // Tests and tools lend the world managers without setting it up; only what
  // the set-up made is taken down.
  if (mCharactersInitialized) UnInitializeCharacters();
  if (mSceneInitialized) UnInitializeScene();
}

void BriskoWorld::Initialize() {
  InitializeScene();
  InitializeCharacters();
}

void BriskoWorld::UnInitialize() {
  UnInitializeCharacters();
  UnInitializeScene();
}

// Areas 4 to 7 reuse the ground of 0 to 3, so 6 gives 2; 8 uses the fountain's, and others stay as
// they are. mCurrentArea keeps the unconverted value, which spawning, gates and placeables go by.
Enums::AreaType BriskoWorld::ConvertAreaAbstractToPhysical(Enums::AreaType area) {
  const int a = static_cast<int>(area);
  if (a >= 4 && a <= 7) return static_cast<Enums::AreaType>(a - 4);
  if (a == 8) return Enums::AREA_FOUNTAIN;
  return area;
}

void BriskoWorld::StopMusicAndAmbience() {
  Audio* audio = Audio::Instance();
  audio->StopMusic();
  audio->StopAmbience();
}

// EnterArea is the counterpart of the LeaveArea call made once the old area has faded out.
void BriskoWorld::StartAreaAudio() {
  WorldAudio::Tell();  // the area's music and ambience are the new area's
  Audio* audio = Audio::Instance();
  audio->PlayMusic(static_cast<AUDIOMUSICTYPES>(kMusicWorld));
  audio->EnterArea();
  audio->StartAmbience();
}

void BriskoWorld::ReorientCamera() {
  if (CameraManager* cm = CameraManager::Get())
    if (Camera* cam = cm->GetCamera(0)) cam->Reorient();
}

Character* BriskoWorld::PlayerKid() const {
  return mCharacterManager != nullptr ? mCharacterManager->GetPlayerCharacter(0) : nullptr;
}

// ---- scene ------------------------------------------------------------------

void BriskoWorld::InitializeScene() {
  // The flag makes a second call harmless and is cleared by UnInitializeScene, so the scene can be
  // built again.
  if (mSceneInitialized) return;
  mSceneInitialized = true;

  // Each manager is tested for null after its allocation; the world goes on without one that could
  // not be made.
  mPhysicsManager = new ("Physics::PhysicsManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) PhysicsManager;
  if (mPhysicsManager != nullptr) mPhysicsManager->InitializeSim("brisko", nullptr);
  // Needs the manager created just above; without one the collision handles stay at -1.
  LoadAreaPhysics();

  mAreaManager = new ("World::AreaManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) AreaManager;
  mWorldEffectManager = new ("WorldEffectManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) WorldEffectManager;
  mCharacterManager = new ("CharacterManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) CharacterManager;
  if (mAreaManager != nullptr) {
    mAreaManager->Initialize();
    mAreaManager->SetScene(s3dScene);
  }
  if (mWorldEffectManager != nullptr) mWorldEffectManager->Initialize();

  if (s3dScene != nullptr) {
    s3dScene->AddEntity(1, this);
    // Remembered so that teardown removes the world from the scene only if it was added.
    mInScene = true;
  }
  mWorldState = STATE_WALKING;
  mCurrentArea = Enums::AREA_SCHOOL;

  mMinigameFade.SetFadeColour(hmVector3(0.0f, 0.0f, 0.0f));
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) {
    fx->AddEffect(&mSequenceFade);
    fx->AddEffect(&mMinigameFade);
    // Decides who advances the fades. Once registered, Update leaves them alone, so they are not
    // stepped twice in one update.
    mFadesRegistered = true;
  }

  if (mAreaManager != nullptr) {
    // The area manager takes the physical area, its placeables the unconverted one. SwitchArea and
    // SetMinigameArea keep the same split.
    mAreaManager->SetCurrentArea(GetCurrentAreaPhysical());
    mAreaManager->GetPlaceableManager().SetCurrentArea(mCurrentArea);
  }

  mSpawnManager = new ("SpawnManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) SpawnManager;
  if (mCharacterManager != nullptr) {
    mCharacterManager->InitializeBE();
    mCharacterManager->mScene = s3dScene;
  }
  WorldCameraView::Install(this);

  // Gates in database order. Only 12 exist: later passages are left out, with
  // a line, rather than written past the table.
  if (Attrib::Class* cls = bkIDatabase::GetClass("area_transition")) {
    const bkIDatabase::Key base = bkIDatabase::GetKey("base");
    int count = 0;
    int skipped = 0;
    for (bkIDatabase::Key k = cls->GetFirstCollection(); k != 0; k = cls->GetNextCollection(k)) {
      if (k == base) continue;
      if (count < kNumGates) mGates[count++].SetKey(k);
      else ++skipped;
    }
    if (skipped > 0)
      PRINT_string("BriskoWorld: %d area transitions past the first %d are left out\n", skipped, kNumGates);
  }

  LoadMicrogameModels();
  LoadWorldPropModels();

  const Enums::AreaType physical = GetCurrentAreaPhysical();
  mMicroBugHuntManager = new ("MicroBugHuntManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MicroBugHuntManager;
  if (mMicroBugHuntManager != nullptr) {
    mMicroBugHuntManager->Initialize();
    mMicroBugHuntManager->ChangeArea(physical);
  }
  mHighFiveManager = new ("HighFiveManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) HighFiveManager;
  if (mHighFiveManager != nullptr) mHighFiveManager->Initialize();
  mDribblingManager = new ("DribblingManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) DribblingManager;
  if (mDribblingManager != nullptr) {
    // The ball stays hidden until InitializeCharacters has placed the player's kid and switched to
    // the first area.
    mDribblingManager->mBallShown = false;
    mDribblingManager->ChangeArea(physical);
  }

  mHudIdleTimer = 0;
  WorldHud::Get().WorldHud_SetMicroGame(2);
  AccessibilityManager::Create();
}

void BriskoWorld::UnInitializeScene() {
  if (!mSceneInitialized) return;
  mSceneInitialized = false;
  if (mFadesRegistered) {
    // The effects manager holds pointers to these two members, so they must be out before the
    // world goes.
    if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) {
      fx->RemoveEffect(&mSequenceFade);
      fx->RemoveEffect(&mMinigameFade);
    }
    mFadesRegistered = false;
  }
  if (mPhysicsManager != nullptr) mPhysicsManager->ShutdownSim();
  if (mCharacterManager != nullptr) mCharacterManager->UnInitialize();
  mCurrentArea = static_cast<Enums::AreaType>(kNoArea);
  if (mInScene && s3dScene != nullptr) s3dScene->RemoveEntity(1, this);
  mInScene = false;
  WorldCameraView::Uninstall(this);

  // Each pointer is nulled as soon as its object is deleted, because the gates and the methods
  // here decide by these pointers whether a manager can be used.
  delete mAreaManager;
  mAreaManager = nullptr;
  delete mWorldEffectManager;
  mWorldEffectManager = nullptr;
  delete mCharacterManager;
  mCharacterManager = nullptr;
  delete mSpawnManager;
  mSpawnManager = nullptr;
  // The collision handles die with the simulation.
  delete mPhysicsManager;
  mPhysicsManager = nullptr;
  // LoadAreaPhysics loads only into handles of -1, so this reset is what lets the next
  // InitializeScene load the collision again.
  mNatureCollision = mParkCollision = mStadiumCollision = -1;
  mSchoolCameraCollision = mNatureCameraCollision = mParkCameraCollision = mStadiumCameraCollision = -1;

  if (mHighFiveManager != nullptr) mHighFiveManager->ShutDown();
  delete mHighFiveManager;
  mHighFiveManager = nullptr;
  if (mMicroBugHuntManager != nullptr) mMicroBugHuntManager->UnInitialize();
  delete mMicroBugHuntManager;
  mMicroBugHuntManager = nullptr;
  delete mDribblingManager;
  mDribblingManager = nullptr;

  UnLoadMicrogameModels();
  // An archive handle below zero means nothing was loaded.
  if (mWorldPropArchive >= 0) {
    if (AssetManager* assets = AssetManager::sAssetManagerInstance)
      assets->DeleteEverythingLoadedFromBigfile(mWorldPropArchive);
    mWorldPropArchive = -1;
  }
  AccessibilityManager::Destroy();
}

// ---- characters ---------------------------------------------------------------

void BriskoWorld::InitializeCharacters() {
  // InitializeScene has to have made both managers; without them no character state is set up at
  // all.
  if (mCharacterManager == nullptr || mSpawnManager == nullptr) return;
  // An entry without the previous exit must not leave a second player's kid.
  if (mCharactersInitialized) UnInitializeCharacters();
  mCharactersInitialized = true;

  {
    DBRecord player("character_info", "player");
    mEntryPosition = player.Vector("start_location");
    const hmVector3 dir = player.Vector("start_direction");
    mEntryFacing = hmAngle(dir).GetValue();
  }

  CharacterProfile* profile = Profile();
  {
    DBRecord select("character_select", "character");
    // The profile's character id is an index into the list of kids. With no profile, or a negative
    // id, the first entry is taken.
    const int index = profile != nullptr ? static_cast<int>(profile->GetProfile()->mCharacterId.get()) : 0;
    const char* name = select.ArrayString("characterlist", index < 0 ? 0 : index);
    if (name != nullptr && name[0] != '\0') {
      Character* kid = mCharacterManager->SpawnCharacter(bkIDatabase::GetKey(name), &mEntryPosition, nullptr, 0,
                                                         true, 0, 1);
      if (kid != nullptr) {
        hmVector3 p = kid->GetPosition();
        // The record gives the place, the collision gives the height, so the kid stands on the
        // ground there. Without physics the spawned height stays.
        if (mPhysicsManager != nullptr) p.y = mPhysicsManager->GetGroundHeight(&mEntryPosition, 50.0f);
        kid->mState.SetPosition(p);
        kid->mState.SetRot(mEntryFacing);
      } else {
        PRINT_string("BriskoWorld: the player's kid \"%s\" could not be spawned\n", name);
      }
    } else {
      PRINT_string("BriskoWorld: no player's kid at index %d of \"characterlist\"\n", index);
    }
  }

  // Guards against adding the spawn manager to the scene twice.
  if (s3dScene != nullptr && !mSpawnsInScene) {
    s3dScene->AddEntity(1, mSpawnManager);
    mSpawnsInScene = true;
  }
  // Must come before SwitchArea, which sets up spawn regions only when the spawn manager is
  // initialized.
  mSpawnManager->Initialize(mCharacterManager);

  // A player ready for the gauntlet who has not reached the endgame starts in area 4, which stands
  // on the same ground as area 0.
  const bool gauntlet = profile != nullptr && profile->GetPlayerReadyForGauntlet() &&
                        profile->GetProfile()->mEndgameReached == 0;
  mCurrentArea = gauntlet ? static_cast<Enums::AreaType>(4) : Enums::AREA_SCHOOL;
  SwitchArea(true);
  if (mDribblingManager != nullptr) mDribblingManager->mBallShown = true;

  mStickerKid = nullptr;
  mTransitionGate = -1;
  const int stickers = profile != nullptr ? profile->GetTotalStickerCount(false) : 0;
  // At entry the player is treated as having come from area 3, or 7 for the gauntlet. The gate of
  // that passage supplies the area introduction and the sticker kid's positions.
  const Enums::AreaType cameFrom = static_cast<Enums::AreaType>(gauntlet ? 7 : 3);
  for (int i = 0; i < kNumGates; ++i) {
    BriskoGate& gate = mGates[i];
    // Shuts whatever an earlier visit left open, then opens the gates already earned, directly and
    // without the sequence. CheckForNewGateUnlocks is the path that plays it.
    gate.LockGate();
    if (gate.CheckForNewGateUnlock(stickers)) gate.UnlockGate();
    // The first match wins. The key test keeps unused table entries out.
    if (mTransitionGate < 0 && gate.GetTransitionKey() != 0 && gate.GetSourceArea() == cameFrom &&
        gate.GetTargetArea() == mCurrentArea)
      mTransitionGate = i;
  }

  if (mHighFiveManager != nullptr) mHighFiveManager->StartUp();
  CreateFreeThrowMarkers();
  WorldHud::Get().OpenVizoScreen("WorldHud");

  // Input stays locked through the whole entry and is released in STATE_PLAYER_WALK_IN.
  LockPlayer();
  mWorldState = STATE_ENTRY_FADE;
  mWorldStateTimer = 0;
  // A fade of 0 ms covers the picture at once, and STATE_ENTRY_FADE picks up from there.
  mSequenceFade.StartFadeIn(0);
}

void BriskoWorld::UnInitializeCharacters() {
  if (!mCharactersInitialized) return;
  mCharactersInitialized = false;
  // Leaving in the middle of a load must not keep the home menu off.
  SetLoadingGuard(false);
  ShutDownMicroGames();
  if (mHighFiveManager != nullptr) mHighFiveManager->ShutDown();
  if (mDribblingManager != nullptr) mDribblingManager->mBallShown = false;
  UnSpawnMarbleIcons();
  if (mSpawnManager != nullptr) {
    // The scene must let go of the spawn manager before it is uninitialized.
    if (mSpawnsInScene && s3dScene != nullptr) s3dScene->RemoveEntity(1, mSpawnManager);
    mSpawnsInScene = false;
    mSpawnManager->UnInitialize();
  }
  if (Character* kid = PlayerKid()) mCharacterManager->DespawnCharacter(kid, true);
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->UnloadArea();
  // Turns the doors back while the area and physics managers still exist.
  for (BriskoGate& gate : mGates) gate.LockGate();
  DestroyFreeThrowMarkers();
  WorldHud::Get().CloseVizoScreen();
  mStickerKid = nullptr;
}

// ---- recurring steps ------------------------------------------------------------

void BriskoWorld::SwitchArea(bool loadAiArea) {
  // mCurrentArea must already hold the new area, since everything below reads it. Passing false
  // leaves the loaded points of interest alone and switches the rest.
  const Enums::AreaType physical = GetCurrentAreaPhysical();
  ZizizurEvor* ai = ZizizurEvor::Get();
  if (loadAiArea && ai != nullptr) ai->UnloadArea();
  if (mMicroBugHuntManager != nullptr) mMicroBugHuntManager->ChangeArea(physical);
  if (mDribblingManager != nullptr) mDribblingManager->ChangeArea(physical);
  // The points of interest come first: the first kids of a region stand at
  // its default points.
  if (loadAiArea && ai != nullptr) ai->LoadArea(mCurrentArea);
  if (mSpawnManager != nullptr && mSpawnManager->IsInitialized()) mSpawnManager->SetupArea(mCurrentArea);
  SetupMarblesForArea(physical);
  if (mAreaManager != nullptr) {
    mAreaManager->SetCurrentArea(physical);
    mAreaManager->GetPlaceableManager().SetCurrentArea(mCurrentArea);
  }
}

// The controller state set here stays until a PopState, so each lock needs one, from FreePlayer or
// from a state that pops for itself as STATE_PLAYER_WALK_IN does.
void BriskoWorld::LockPlayer() {
  if (Controller* pad = Pad0()) pad->SetCurrentControllerState(static_cast<EControllerState>(kLockedControllerState));
  if (Character* kid = PlayerKid()) kid->mState.mConversationsAllowed = false;
}

void BriskoWorld::FreePlayer() {
  if (Controller* pad = Pad0()) pad->PopState();
  if (Character* kid = PlayerKid()) kid->mState.mConversationsAllowed = true;
}

void BriskoWorld::SetLoadingGuard(bool on) {
  // Repeated calls with the same value do nothing, so disabling and enabling stay paired and
  // teardown can switch the guard off without knowing whether it was on.
  if (on == mLoadingGuard) return;
  mLoadingGuard = on;
  if (on) {
    RequirementChecks::Get().DisableHomeMenu();
    if (WorldMan::GetHooks().loadingFrames) WorldMan::GetHooks().loadingFrames(true);
    // Vertical sync is off for as long as the guard is on, so frames shown during a load do not
    // wait for the display.
    Ren::Engine::SetVSync(false);
  } else {
    RequirementChecks::Get().EnableHomeMenu();
    if (WorldMan::GetHooks().loadingFrames) WorldMan::GetHooks().loadingFrames(false);
    Ren::Engine::SetVSync(true);
  }
}

void BriskoWorld::StartAIWalk(Character* kid, const hmVector3* target, const float* headingRadians,
                              void (*callback)(void*), int wanderType) {
  if (kid == nullptr) return;
  auto* control = dynamic_cast<AICharacterControl*>(kid->mAIControl);
  // The brain pool has one slot a character: with every character holding
  // one, the new brain has room only once the old one is gone.
  if (control != nullptr) control->SetAIEntity(nullptr);
  // This can fail and give null. The callback then never comes, which is one case the time limit
  // in STATE_PLAYER_WALK_IN covers.
  auto* walk = NewAIEntity<SimpleMovementAIEntity>(kid);
  if (walk != nullptr) {
    if (wanderType != kDefaultWander) walk->SetAIWanderType(static_cast<Enums::AIWanderType>(wanderType));
    if (target != nullptr) {
      const hmAngle heading(headingRadians != nullptr ? *headingRadians : 0.0f);
      // A null heading makes a destination without a direction to face on arrival.
      const hmTagPoint point(target, headingRadians != nullptr ? &heading : nullptr);
      // The kid is passed as the callback's argument; PlayerEnteredCallBack casts it back to a
      // Character.
      walk->SetDestination(&point, callback, kid);
    }
  }
  if (control != nullptr) control->SetAIEntity(walk);
  kid->SwitchToAIControl();
}

void BriskoWorld::ShutDownMicroGames() {
  if (mMicroBugHuntManager != nullptr) mMicroBugHuntManager->ShutDown();
  if (mDribblingManager != nullptr) mDribblingManager->ShutDown();
}

// ---- callbacks ------------------------------------------------------------------

void BriskoWorld::PlayerEnteredCallBack(void* walker) {
  // The argument can be null, because STATE_PLAYER_WALK_IN passes on whatever PlayerKid returned.
  if (auto* kid = static_cast<Character*>(walker)) kid->SwitchToLocalControl();
  ReorientCamera();
  gPlayerAtAreaTarget = true;
}

void BriskoWorld::StickerKidStartConversationCallBack(void*) { gStickerKidAtConversationPos = true; }

void BriskoWorld::StickerKidFinishedCallBack(void*) { gStickerKidAtFinalPos = true; }

// ---- update ---------------------------------------------------------------------

void BriskoWorld::UpdateStickerStoreExit(int ms) {
  CharacterProfile* profile = Profile();
  if (profile == nullptr) return;
  // The request moves from 1, asked for, to 2, waiting with the player locked, and back to 0 once
  // the store is opened.
  if (profile->mStickerStoreRequest == 1) {
    gSinglePlayerStateTime = 0;
    profile->mStickerStoreRequest = 2;
    LockPlayer();
  } else if (profile->mStickerStoreRequest == 2) {
    if (gSinglePlayerStateTime < kStoreExitMs) {
      gSinglePlayerStateTime += ms;
      return;
    }
    // Releases the lock taken when the request was picked up, before the store opens.
    if (Controller* pad = Pad0()) pad->PopState();
    profile->OpenStickerBookStore();
    profile->mStickerStoreRequest = 0;
    if (Character* kid = PlayerKid()) kid->mState.mConversationsAllowed = true;
    if (ConversationManager* talk = ConversationManager::Get()) talk->FinishConversationStoreExit();
  }
}

int BriskoWorld::Update(int ms) {
  // Without a full-screen effects manager (tools, tests) the world runs its
  // fades itself.
  if (!mFadesRegistered) {
    mSequenceFade.Update(ms);
    mMinigameFade.Update(ms);
  }
  // This and the pending pop-up come before the pause test, so they still advance while the world
  // is paused.
  UpdateStickerStoreExit(ms);
  if (AccessibilityManager* popups = AccessibilityManager::mInstance)
    if (popups->IsOpenPending()) popups->ResumePendingOpen();
  if (mPaused) return 1;
  HandleActions(ms);
  World::Update(ms);
  UpdateMicroGameBugHunt(ms);
  RunWorldState(ms);
  WorldAudio::Tell();
  return 1;
}

void BriskoWorld::UpdateAreaTriggers() {
  for (int i = 0; i < kNumGates; ++i) {
    BriskoGate& gate = mGates[i];
    // Unused table entries and passages that start elsewhere are passed over. Only gates leading
    // out of the current area react to the player.
    if (gate.GetTransitionKey() == 0 || gate.GetSourceArea() != mCurrentArea) continue;
    if (gate.CheckForAreaTransition()) {
      StartAreaTransition(mCurrentArea, gate.GetTargetArea(), i);
      // At most one passage starts in an update; the world has left STATE_WALKING by now.
      return;
    }
  }
}

void BriskoWorld::StartAreaTransition(Enums::AreaType from, Enums::AreaType to, int gate) {
  if (gate < 0 || gate >= kNumGates) return;
  // The area stays the old one while the picture fades. STATE_AREA_SWITCH moves on to the target
  // under cover.
  mCurrentArea = from;
  mWorldState = STATE_AREA_FADE_OUT;
  mTransitionTargetArea = to;
  mTransitionGate = gate;
  // The gate walked through also supplies the introduction of the area reached.
  mSequenceGate = gate;
  SetBriskoHudsVisible(true);
  const BriskoGate& g = mGates[gate];
  const hmVector3 target = g.GetTargetPosition();
  // The record gives degrees: 180 becomes about 3.142.
  const float heading = static_cast<float>(g.GetTargetDirection()) * kDegToRad;
  StartAIWalk(PlayerKid(), &target, &heading, &PlayerEnteredCallBack, kDefaultWander);
  // Cleared so that STATE_PLAYER_WALK_IN waits for this walk and not for the callback of an
  // earlier one.
  gPlayerAtAreaTarget = false;
  LockPlayer();
  ReorientCamera();
  mSequenceFade.StartFadeIn(kFadeMs);
  StopMusicAndAmbience();
}

bool BriskoWorld::CheckForNewGateUnlocks() {
  CharacterProfile* profile = Profile();
  const int stickers = profile != nullptr ? profile->GetTotalStickerCount(false) : 0;
  for (int i = 0; i < kNumGates; ++i) {
    // Starts the sequence of the first gate that is ready. A second one stays locked, so a later
    // call still finds it.
    if (!mGates[i].CheckForNewGateUnlock(stickers)) continue;
    mSequenceGate = i;
    mWorldState = STATE_GATE_NIS_START;
    if (Character* kid = PlayerKid()) kid->mState.mConversationsAllowed = false;
    return true;
  }
  return false;
}

void BriskoWorld::Cheat_UnlockAllGates() {
  for (BriskoGate& gate : mGates) gate.UnlockGate();
}

Character* BriskoWorld::GetStickerKid() const {
  static const char* const kNames[] = {"g_sticker_kid_school",         "g_sticker_kid_stadium",
                                       "g_sticker_kid_nature",         "g_sticker_kid_fountain",
                                       "g_sticker_kid_school_postapoc", "g_sticker_kid_school_postapoc",
                                       "g_sticker_kid_school_postapoc", "g_sticker_kid_school_postapoc",
                                       "g_sticker_kid_endgame"};
  const int a = static_cast<int>(mCurrentArea);
  // The bounds match the nine names above, indexed by the unconverted area. Areas 4 to 7 share one
  // kid, so 6 looks for the same one as 4.
  if (a < 0 || a > 8 || mCharacterManager == nullptr) return nullptr;
  return mCharacterManager->GetCharacterByDatabaseKey(bkIDatabase::GetKey(kNames[a]));
}

void BriskoWorld::CheckForStickerKidNis() {
  // From now on the introduction of this area is skipped, because the states that choose it test
  // this flag first.
  if (CharacterProfile* profile = Profile()) profile->SetAreaVisited(GetCurrentAreaPhysical(), true);
  mStickerKid = GetStickerKid();
  // With nobody to greet the player, or no gate to give the positions, the player walks straight
  // in.
  if (mStickerKid == nullptr || mTransitionGate < 0) {
    mWorldState = STATE_PLAYER_WALK_IN;
    mWorldStateTimer = 0;
    return;
  }
  const BriskoGate& gate = mGates[mTransitionGate];
  // Kept because the kid is moved to the gate for the scene; STATE_STICKER_KID_WALK_OUT puts it
  // back here.
  mStickerKidPosition = mStickerKid->GetPosition();
  mStickerKidDirection = mStickerKid->mState.mFacingDirection;
  mStickerKid->mState.SetPosition(gate.GetStickerKidEnterPosition());
  mStickerKid->SetIndicatorVisible(false);
  const hmVector3 talk = gate.GetStickerKidConversationPosition();
  StartAIWalk(mStickerKid, &talk, nullptr, &StickerKidStartConversationCallBack, kDefaultWander);
  gStickerKidAtConversationPos = false;
  gStickerKidAtFinalPos = false;
  mWorldState = STATE_STICKER_KID_WALK_IN;
  SetBriskoHudsVisible(false);
}

void BriskoWorld::StartSchoolEntrancePan() {
  mWorldState = STATE_SCHOOL_PAN;
  CameraManager* cm = CameraManager::Get();
  if (cm != nullptr) cm->ReInitialize(CAMERA_PAN, 0);
  DBRecord nis("nis", "school_entrance");
  // The cast is valid only for a pan camera, so the type is tested before it.
  if (cm != nullptr && cm->GetCameraType(0) == CAMERA_PAN)
    if (auto* pan = static_cast<PanCamera*>(cm->GetCamera(0)))
      pan->Initialize(nis.Vector("cam_start_pos"), nis.Vector("cam_end_pos"), nis.Vector("cam_start_target"),
                      nis.Vector("cam_end_target"), nis.Int("cam_pan_milliseconds"));
  const float heading = static_cast<float>(nis.Int("player_start_dir")) * kDegToRad;
  // The kid is moved to the start of its walk while the fade still covers the picture, and walks
  // into view during the pan.
  if (Character* kid = PlayerKid()) {
    kid->mState.SetPosition(nis.Vector("player_start_pos"));
    kid->mState.SetRot(heading);
    const hmVector3 end = nis.Vector("player_end_pos");
    StartAIWalk(kid, &end, &heading, &PlayerEnteredCallBack, Enums::AI_WANDER_WALK);
  }
  gPlayerAtAreaTarget = false;
  // Uncovers the picture now that camera and kid are in place.
  mSequenceFade.StartFadeOut(kFadeMs);
}

void BriskoWorld::RunWorldState(int ms) {
  Character* kid = PlayerKid();
  switch (mWorldState) {
    case STATE_WALKING: {
      UpdateWorldHuds(ms);
      UpdateAreaTriggers();
      // A trigger may just have begun an area change. The marbles and microgames must not run on
      // in that case.
      if (mWorldState != STATE_WALKING) break;
      UpdateMarbles(ms);
      UpdateMicroGameHighFive(ms);
      UpdateMicroGameDribbling(ms);
      UpdateMicroGameFreeThrow(ms);
      // Fetched again, since the updates above may have changed which kid the manager holds.
      kid = PlayerKid();
      if (kid == nullptr) break;
      if (!kid->mState.IsInConversation()) {
        // Pending requests wait until no conversation runs. If both are set, the gauntlet goes
        // first and the endgame stays pending.
        if (mGauntletPending) {
          mGauntletPending = false;
          StartGauntletNIS();
        } else if (mEndgamePending) {
          mEndgamePending = false;
          StartEndgameNIS();
        }
        if (mPickUpPending) ShowPendingMarblePickUp();
      } else {
        ShutDownMicroGames();
      }
      break;
    }
    case STATE_AREA_FADE_OUT:
      if (!mSequenceFade.IsFinished()) break;
      // The picture is covered from here. The guard comes off in STATE_AREA_SWITCH once the new
      // area is loaded.
      SetLoadingGuard(true);
      if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->UnloadArea();
      if (mSpawnManager != nullptr) mSpawnManager->DestroyCurrentSpawnRegions();
      mWorldState = STATE_AREA_SWITCH;
      mWorldStateTimer = 0;
      ShutDownMicroGames();
      Audio::Instance()->LeaveArea();
      break;
    case STATE_AREA_SWITCH: {
      // Here the timer counts updates, not milliseconds, and holds the load back until the set
      // number has passed.
      if (mWorldStateTimer != kAreaSwitchUpdates) {
        ++mWorldStateTimer;
        break;
      }
      const BriskoGate* gate = mTransitionGate >= 0 ? &mGates[mTransitionGate] : nullptr;
      if (gate != nullptr) mCurrentArea = gate->GetTargetArea();
      SwitchArea(true);
      CharacterProfile* profile = Profile();
      const bool visited = profile != nullptr && profile->GetAreaVisited(GetCurrentAreaPhysical());
      // The introduction plays on a first visit through a passage with a gate record. The fade
      // then stays up, and STATE_AREA_NIS uncovers the picture itself.
      if (gate != nullptr && GateHasRecord(*gate) && !visited) {
        mWorldState = STATE_AREA_NIS_START;
      } else {
        mSequenceFade.StartFadeOut(kFadeMs);
        mWorldState = STATE_PLAYER_WALK_IN;
        mWorldStateTimer = 0;
      }
      SetLoadingGuard(false);
      StartAreaAudio();
      ++mWorldStateTimer;
      break;
    }
    case STATE_PLAYER_WALK_IN:
      mWorldStateTimer += ms;
      // Whichever comes first, the arrival or the time limit, so a kid that cannot reach its
      // target does not keep the player locked.
      if (gPlayerAtAreaTarget || mWorldStateTimer > kPlayerWalkInMs) {
        if (Controller* pad = Pad0()) pad->PopState();
        PlayerEnteredCallBack(kid);
        if (kid != nullptr) kid->mState.mConversationsAllowed = true;
        mWorldState = STATE_WALKING;
      }
      break;
    case STATE_STICKER_KID_WALK_IN:
      if (!gStickerKidAtConversationPos) break;
      if (mStickerKid != nullptr) {
        // Ends the walk before the conversation starts, so the kid stands still while it talks.
        if (auto* control = dynamic_cast<AICharacterControl*>(mStickerKid->mAIControl)) control->DestroyAIEntity();
        if (CharacterProfile* profile = Profile()) profile->StartAreaIntroConversation(mStickerKid);
      }
      mWorldState = STATE_STICKER_KID_TALK;
      break;
    case STATE_STICKER_KID_TALK:
      // Holds here until the conversation or high five is over.
      if (kid != nullptr && (kid->mState.IsInConversation() || kid->mState.IsDoingHighFive())) break;
      if (mStickerKid != nullptr && mTransitionGate >= 0) {
        const hmVector3 exit = mGates[mTransitionGate].GetStickerKidExitPosition();
        StartAIWalk(mStickerKid, &exit, nullptr, &StickerKidFinishedCallBack, kDefaultWander);
      } else {
        // No walk will report back in this case, so the flag is set here and the next state goes
        // straight on.
        gStickerKidAtFinalPos = true;
      }
      mWorldState = STATE_STICKER_KID_WALK_OUT;
      break;
    case STATE_STICKER_KID_WALK_OUT:
      if (!gStickerKidAtFinalPos) break;
      if (mStickerKid != nullptr) {
        mStickerKid->mState.SetPosition(mStickerKidPosition);
        // FaceDesiredPos is given a point, so the old direction is added to the position: from (5,
        // 0, 2) facing (0, 0, 1) the kid looks at (5, 0, 3).
        const hmVector3 ahead(mStickerKidPosition.x + mStickerKidDirection.x,
                              mStickerKidPosition.y + mStickerKidDirection.y,
                              mStickerKidPosition.z + mStickerKidDirection.z);
        mStickerKid->mState.FaceDesiredPos(ahead);
        auto* control = dynamic_cast<AICharacterControl*>(mStickerKid->mAIControl);
        // The old brain goes first, to leave room in the pool for the new one, as in StartAIWalk.
        if (control != nullptr) control->SetAIEntity(nullptr);
        auto* idle = NewAIEntity<MetaWorldStaticAIEntity>(mStickerKid);
        if (idle != nullptr) idle->SetAnimID(mStickerKid->mState.mHasStickerKingIdle ? kStickerKingIdleAnim : 0);
        if (control != nullptr) control->SetAIEntity(idle);
        mStickerKid->SwitchToAIControl();
        mStickerKid->SetIndicatorVisible(true);
      }
      mWorldState = STATE_PLAYER_WALK_IN;
      mWorldStateTimer = 0;
      break;
    case STATE_GATE_NIS_START:
      if (mSequenceGate >= 0) mGates[mSequenceGate].StartGateNIS(mAreaManager, mCurrentArea);
      mWorldState = STATE_GATE_NIS;
      // Released by FreePlayer in STATE_GATE_NIS_END.
      if (Controller* pad = Pad0()) pad->SetCurrentControllerState(static_cast<EControllerState>(kLockedControllerState));
      break;
    case STATE_GATE_NIS:
      // Without a gate the sequence counts as over.
      if (mSequenceGate < 0 || mGates[mSequenceGate].RunGateNIS(ms)) mWorldState = STATE_GATE_NIS_END;
      break;
    case STATE_GATE_NIS_END:
      if (mSequenceGate >= 0) mGates[mSequenceGate].FinishGateNIS();
      mWorldState = STATE_WALKING;
      FreePlayer();
      if (CharacterProfile* profile = Profile()) profile->CheckForPopUpConversation();
      break;
    case STATE_AREA_NIS_START:
      SetBriskoHudsVisible(false);
      if (mSequenceGate >= 0) mGates[mSequenceGate].StartAreaNIS();
      mWorldState = STATE_AREA_NIS;
      mWorldStateTimer = 0;
      break;
    case STATE_AREA_NIS:
      // True on the second update in this state. The first has let RunAreaNIS place the pan camera
      // under the cover, so the picture opens on the landmark.
      if (mWorldStateTimer == 1) {
        mSequenceFade.StartFadeOut(kFadeMs);
        WorldHud::Get().AreaTitle_Animate(mCurrentArea);
      }
      ++mWorldStateTimer;
      if (mSequenceGate < 0 || mGates[mSequenceGate].RunAreaNIS(ms)) {
        mWorldState = STATE_AREA_NIS_FADE;
        mWorldStateTimer = 0;
        mSequenceFade.StartFadeIn(kFadeMs);
      }
      break;
    case STATE_AREA_NIS_FADE:
      if (!mSequenceFade.IsFinished()) break;
      // Switches back to the hinge camera while the picture is still covered. The order with the
      // fade-out below matters.
      if (mSequenceGate >= 0) mGates[mSequenceGate].FinishAreaNIS();
      mSequenceFade.StartFadeOut(kFadeMs);
      // Chooses the next state: the sticker kid's scene or the player's walk-in.
      CheckForStickerKidNis();
      break;
    case STATE_ENTRY_FADE:
      if (mSequenceFade.IsFinished()) StartSchoolEntrancePan();
      break;
    case STATE_SCHOOL_PAN: {
      CameraManager* cm = CameraManager::Get();
      // If there is no pan camera the pan counts as finished, so the entry cannot stall here.
      const bool panning = cm != nullptr && cm->GetCameraType(0) == CAMERA_PAN && cm->GetCamera(0) != nullptr &&
                           static_cast<PanCamera*>(cm->GetCamera(0))->GetPhase() != PanCamera::PHASE_IDLE;
      if (panning) break;
      mWorldState = STATE_SCHOOL_PAN_FADE;
      mSequenceFade.StartFadeIn(kFadeMs);
      break;
    }
    case STATE_SCHOOL_PAN_FADE: {
      if (!mSequenceFade.IsFinished()) break;
      // Counts the player as arrived, so STATE_PLAYER_WALK_IN ends on its first update even if the
      // entrance walk is not done.
      gPlayerAtAreaTarget = true;
      if (CameraManager* cm = CameraManager::Get()) cm->ReInitialize(CAMERA_HINGE, 0);
      CharacterProfile* profile = Profile();
      const bool visited = profile != nullptr && profile->GetAreaVisited(GetCurrentAreaPhysical());
      if (mTransitionGate >= 0 && GateHasRecord(mGates[mTransitionGate]) && !visited) {
        // No area transition ran on this path, so the sequence gate is set here from the one
        // chosen at entry.
        mSequenceGate = mTransitionGate;
        mWorldState = STATE_AREA_NIS_START;
        mWorldStateTimer = 0;
      } else {
        mSequenceFade.StartFadeOut(kFadeMs);
        mWorldState = STATE_PLAYER_WALK_IN;
        mWorldStateTimer = 0;
        ReorientCamera();
      }
      break;
    }
    case STATE_GAUNTLET:
      UpdateGauntletNIS(ms);
      break;
    case STATE_ENDGAME_FADE_OUT:
    case STATE_ENDGAME_PAN:
    case STATE_ENDGAME_STICKER:
    case STATE_ENDGAME_RETURN:
    case STATE_ENDGAME_FADE_IN:
      UpdateEndgameNIS(ms);
      break;
    // Nothing runs while a minigame covers the world; StartMinigameFadeOutEffect sets the state
    // back to walking.
    case STATE_MINIGAME_FADE:
    default:
      break;
  }
}

// ---- around a minigame -------------------------------------------------------------

void BriskoWorld::UnSpawnCurrentArea() {
  if (mSpawnManager != nullptr) mSpawnManager->DestroyCurrentSpawnRegions();
  CleanCurrentArea();
  WorldHud::Get().CloseVizoScreen();
}

void BriskoWorld::SpawnCurrentArea() {
  // The counterpart of UnSpawnCurrentArea. mCurrentArea has not changed in between, so the same
  // regions come back.
  if (mSpawnManager != nullptr && mSpawnManager->IsInitialized()) mSpawnManager->SetupArea(mCurrentArea);
  RefillCurrentArea();
  WorldHud::Get().OpenVizoScreen("WorldHud");
}

void BriskoWorld::CleanCurrentArea() {
  // Takes down what RefillCurrentArea sets up again, but leaves the spawn regions to the callers.
  ShutDownMicroGames();
  if (mHighFiveManager != nullptr) mHighFiveManager->ShutDown();
  UnSpawnMarbleIcons();
  DestroyFreeThrowMarkers();
}

void BriskoWorld::RefillCurrentArea() {
  if (mHighFiveManager != nullptr) mHighFiveManager->StartUp();
  SpawnMarbleIcons();
  if (mDribblingManager != nullptr) {
    mDribblingManager->mBallShown = true;
    mDribblingManager->ChangeArea(GetCurrentAreaPhysical());
  }
  CreateFreeThrowMarkers();
}

void BriskoWorld::StartMinigameFadeInEffect(int ms) {
  // A negative time means the default length, while 0 is taken as given.
  mMinigameFade.StartFadeIn(ms < 0 ? kFadeMs : ms);
  mWorldState = STATE_MINIGAME_FADE;
  if (Character* kid = PlayerKid()) {
    // Without a brain and under AI control, the kid neither walks on nor follows the controller.
    if (auto* control = dynamic_cast<AICharacterControl*>(kid->mAIControl)) control->SetAIEntity(nullptr);
    kid->SwitchToAIControl();
  }
}

void BriskoWorld::StartMinigameFadeOutEffect(int ms) {
  mMinigameFade.StartFadeOut(ms < 0 ? kFadeMs : ms);
  mWorldState = STATE_WALKING;
}

void BriskoWorld::EnableFadeOutEffectRenders(bool beforeUi, bool afterUi) {
  mMinigameFade.mbDrawBeforeUI = beforeUi;
  mMinigameFade.mbDrawAfterUI = afterUi;
}

void BriskoWorld::SetMinigameArea(Enums::AreaType area) {
  if (mAreaManager == nullptr) return;
  // mCurrentArea is left as it is, which is what allows RestoreMinigameArea to return to it.
  mAreaManager->SetCurrentArea(ConvertAreaAbstractToPhysical(area));
  mAreaManager->GetPlaceableManager().SetCurrentArea(area);
}

void BriskoWorld::RestoreMinigameArea() { SetMinigameArea(mCurrentArea); }

// ---- collision data ----------------------------------------------------------------

namespace {

int Load(PhysicsManager* physics, const char* name, unsigned int layer) {
  // Without a physics manager the result is -1, the same value that marks a handle as not loaded.
  return physics != nullptr ? physics->LoadPhysics(name, nullptr, layer, true) : -1;
}

void Unload(PhysicsManager* physics, int& handle) {
  if (physics != nullptr && handle != -1) physics->UnloadPhysics(handle, true);
  // Written through the reference, so a second unload does nothing.
  handle = -1;
}

constexpr unsigned int kAreaLayer = 1;
constexpr unsigned int kCameraLayer = 8;

}  // namespace

void BriskoWorld::LoadAreaPhysics() {
  for (int area = 1; area <= 3; ++area) LoadAreaPhysics(area);
  // The school's camera collision belongs to no numbered pair, so it is loaded and unloaded
  // separately here.
  if (mSchoolCameraCollision == -1) mSchoolCameraCollision = Load(mPhysicsManager, "brisko_camera", kCameraLayer);
}

void BriskoWorld::UnloadAreaPhysics() {
  for (int area = 1; area <= 3; ++area) UnloadAreaPhysics(area);
  Unload(mPhysicsManager, mSchoolCameraCollision);
}

namespace {

// An area's ground and camera collision: the handles and the names they load.
struct AreaCollision {
  // Points at the world's own handle members, so loading and unloading write straight to them.
  // Null means the area has no pair.
  int* ground = nullptr;
  int* camera = nullptr;
  const char* groundName = nullptr;
  const char* cameraName = nullptr;
};

// Areas 1 to 3 have their own pair; the school's camera collision goes with
// all areas, and other areas have none.
AreaCollision CollisionOf(BriskoWorld& w, int area) {
  switch (area) {
    case 1:
      return {&w.mStadiumCollision, &w.mStadiumCameraCollision, "brisko_stadium", "brisko_stadium_camera"};
    case 2:
      return {&w.mNatureCollision, &w.mNatureCameraCollision, "brisko_nature", "brisko_nature_camera"};
    case 3:
      return {&w.mParkCollision, &w.mParkCameraCollision, "brisko_park", "brisko_park_camera"};
    default:
      return {};
  }
}

}  // namespace

void BriskoWorld::LoadAreaPhysics(int area) {
  // Area 2, for example, loads "brisko_nature" on layer 1 and "brisko_nature_camera" on layer 8.
  // Area 0 has no pair and returns at once.
  const AreaCollision c = CollisionOf(*this, area);
  if (c.ground == nullptr) return;
  // Loading a pair twice would leak the first handles.
  if (*c.ground == -1) *c.ground = Load(mPhysicsManager, c.groundName, kAreaLayer);
  if (*c.camera == -1) *c.camera = Load(mPhysicsManager, c.cameraName, kCameraLayer);
}

void BriskoWorld::UnloadAreaPhysics(int area) {
  const AreaCollision c = CollisionOf(*this, area);
  if (c.ground == nullptr) return;
  // Each handle goes back to -1, so the pair can be loaded again by LoadAreaPhysics.
  Unload(mPhysicsManager, *c.ground);
  Unload(mPhysicsManager, *c.camera);
}
