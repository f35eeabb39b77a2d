// Minimal form, to be replaced when the world subsystem lands.
#include "world/BriskoWorld.h"

#include "core/GameState.h"
#include "foundation/base/MemMgr.h"
#include "world/accessibilitymanager.h"
#include "world/ai/zizizurevor.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/spawnmanager.h"
#include "world/worldcameraview.h"

BriskoWorld::~BriskoWorld() { UnInitializeScene(); }

void BriskoWorld::InitializeScene() {
  if (mOwnsManagers) return;
  mOwnsManagers = true;
  mAreaManager = new ("World::AreaManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) AreaManager;
  if (mAreaManager != nullptr) {
    mAreaManager->Initialize();
    mAreaManager->SetScene(s3dScene);
    mAreaManager->SetCurrentArea(GetCurrentAreaPhysical());
  }
  AccessibilityManager::Create();
  mCharacterManager = new ("CharacterManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) CharacterManager;
  mSpawnManager = new ("SpawnManager", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) SpawnManager;
  WorldCameraView::Install(this);
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) {
    fx->AddEffect(&mMinigameFade);
    mFadeRegistered = true;
  }
}

void BriskoWorld::UnInitializeScene() {
  if (mFadeRegistered) {
    if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance())
      fx->RemoveEffect(&mMinigameFade);
    mFadeRegistered = false;
  }
  if (!mOwnsManagers) return;
  if (mSpawnManager != nullptr) {
    if (mSpawnsInScene && s3dScene != nullptr) s3dScene->RemoveEntity(1, mSpawnManager);
    mSpawnsInScene = false;
    mSpawnManager->UnInitialize();
  }
  AccessibilityManager::Destroy();
  WorldCameraView::Uninstall(this);
  delete mAreaManager;
  delete mCharacterManager;
  delete mSpawnManager;
  mAreaManager = nullptr;
  mCharacterManager = nullptr;
  mSpawnManager = nullptr;
  mOwnsManagers = false;
}

void BriskoWorld::InitializeCharacters() {
  ++mCharacterInits;
  if (mSpawnManager == nullptr || mCharacterManager == nullptr) return;
  if (s3dScene != nullptr && !mSpawnsInScene) {
    s3dScene->AddEntity(1, mSpawnManager);
    mSpawnsInScene = true;
  }
  mSpawnManager->Initialize(mCharacterManager);
  // The points of interest come first: the first kids of a region stand at
  // its default points.
  if (ZizizurEvor* ai = ZizizurEvor::Get()) {
    ai->UnloadArea();
    ai->LoadArea(mCurrentArea);
  }
  mSpawnManager->SetupArea(mCurrentArea);
}

void BriskoWorld::UnInitializeCharacters() {
  ++mCharacterUnInits;
  if (mSpawnManager != nullptr) {
    if (mSpawnsInScene && s3dScene != nullptr) s3dScene->RemoveEntity(1, mSpawnManager);
    mSpawnsInScene = false;
    mSpawnManager->UnInitialize();
  }
  if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->UnloadArea();
}

void BriskoWorld::UnSpawnCurrentArea() {
  ++mAreaUnspawns;
  if (mSpawnManager != nullptr) mSpawnManager->DestroyCurrentSpawnRegions();
}

void BriskoWorld::SpawnCurrentArea() {
  ++mAreaSpawns;
  if (mSpawnManager != nullptr && mSpawnManager->IsInitialized()) mSpawnManager->SetupArea(mCurrentArea);
}

int BriskoWorld::Update(int ms) {
  if (!mFadeRegistered) mMinigameFade.Update(ms);
  if (AccessibilityManager* popups = AccessibilityManager::mInstance)
    if (popups->IsOpenPending()) popups->ResumePendingOpen();
  return World::Update(ms);
}

void BriskoWorld::StartMinigameFadeInEffect(int ms) {
  mMinigameFade.StartFadeIn(ms < 0 ? kDefaultFadeMs : ms);
  if (mCharacterManager != nullptr)
    if (Character* kid = mCharacterManager->GetPlayerCharacter(0)) kid->SwitchToAIControl();
}

void BriskoWorld::StartMinigameFadeOutEffect(int ms) { mMinigameFade.StartFadeOut(ms < 0 ? kDefaultFadeMs : ms); }

bool BriskoWorld::IsMinigameFadeEffectComplete() const {
  return !mMinigameFade.mbPendingStart && mMinigameFade.IsFinished() && mMinigameFade.GetAlpha() >= 1.0f;
}

void BriskoWorld::EnableFadeOutEffectRenders(bool beforeUI, bool afterUI) {
  mMinigameFade.mbDrawBeforeUI = beforeUI;
  mMinigameFade.mbDrawAfterUI = afterUI;
}

Enums::AreaType BriskoWorld::GetCurrentAreaPhysical() const {
  return static_cast<Enums::AreaType>(mCurrentArea >= 4 && mCurrentArea <= 7 ? mCurrentArea - 4
                                      : mCurrentArea == 8                     ? 3
                                                                              : mCurrentArea);
}

void BriskoWorld::AddMarblesEvent(int kind, int marbles) {
  mLastMarblesKind = kind;
  mMarblesAwarded += marbles;
  ++mMarbleEvents;
}

int BriskoWorld::CheckForNewGateUnlocks() {
  ++mGateChecks;
  return mGateUnlockResult;
}
