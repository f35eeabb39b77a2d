// The walkable world's marbles: each area's records from the database and
// the profile, their icons and shadows, the pick-up by walking over them and
// the award they give; also the micro games' and the world props' archives.
#include <cmath>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "core/profile.h"
#include "effects/partfxmanager.h"
#include "engine/render/gamescenes.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/system/printstr.h"
#include "world/BriskoWorld.h"
#include "world/accessibilitymanager.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/marbleshadowrenderentity.h"
#include "world/worldhud.h"

namespace {

// Keeps one table of marble records, mMarbles with mMarbleCount, and drives the icons, shadows and
// pick-ups from it. Loading an area fills the table, marks what the profile already has as
// collected and spawns an icon for the rest. UpdateMarbles then tests the records against the
// player kid's position and passes a pick-up to AddMarblesEvent, at once or through a pop-up's
// closing call. AddMarblesEvent credits the profile and notes the counter values, which
// ShowPendingMarblePickUp puts on screen later. The table must be unloaded before it is refilled,
// or the old icon handles are lost.
constexpr const char* kAreaMarbles[Enums::NUM_AREA_TYPES] = {"school_marbles", "stadium_marbles", "nature_marbles",
                                                             "fountain_marbles"};
constexpr float kMarbleRaise = 0.7f;       // above the database position
// Compared with a squared distance, so the reach is about 0.84 units. A kid at the database height
// is 0.7 below the raised marble, which uses up 0.49 and leaves about 0.46 units sideways.
constexpr float kPickUpDistanceSq = 0.7f;  // in 3D
constexpr float kIconRaise = 0.3f;
// Over 1000 ms this adds 1.5708, so a full rise and fall takes about four seconds.
constexpr float kBobRate = 0.0015708f;  // radians per ms: a quarter turn a second
constexpr float kBobHeight = 0.2f;
constexpr float kTwoPi = 6.28319f;
constexpr int kMarbleHudMicroGame = 2;
constexpr const char* kMicrogameArchive = "data\\microgames\\microgames.viv";
constexpr const char* kWorldPropArchive = "data\\worldprops\\worldprops.viv";
constexpr const char* kShadowModel = "basketball_shadow.o";
constexpr int kMarbleSound = 17;  // front-end sound of a pick-up

bool ValidPhysicalArea(int area) { return area >= 0 && area < Enums::NUM_AREA_TYPES; }

// Null unless both the manager and its profile exist, so callers need a single test before reading
// flags or totals.
CharacterProfile* Profile() {
  CharacterProfile* p = CharacterProfile::mInstance;
  return p != nullptr && p->GetProfile() != nullptr ? p : nullptr;
}

// Its icon effect, if it has one, destroyed.
void DestroyIcon(BriskoWorld::Marble& m) {
  if (gPartFxManager != nullptr && m.mIconEffect != GUID_BAD) gPartFxManager->DestroyPartFx(m.mIconEffect, 0);
  // Cleared even without an effects manager, so a second call does nothing.
  m.mIconEffect = GUID_BAD;
}

}  // namespace

void BriskoWorld::SetupMarblesForArea(Enums::AreaType physical) {
  if (!ValidPhysicalArea(physical)) return;
  // Must come before the load: it walks the old mMarbleCount to destroy the old icons, and the
  // load overwrites both count and handles. An area out of range returns earlier and leaves the
  // present marbles alone.
  UnLoadAllMarbles();
  LoadMarbleInfoFromProfileAndDB(kAreaMarbles[physical]);
}

// The collected flags are read for GetCurrentAreaPhysical(), not for the named collection, so the
// current area must already be the one the name belongs to.
void BriskoWorld::LoadMarbleInfoFromProfileAndDB(const char* name) {
  bkDBCollection* marbles = bkIDatabase::GetCollection("marbles", name);
  if (marbles == nullptr) {
    mMarbleCount = 0;
    return;
  }
  int count = marbles->GetArrayCount("positions");
  // The world keeps 50 records and the profile 50 flags an area.
  if (count > kMaxMarbles) {
    PRINT_string("BriskoWorld: %s lists %d marbles; the first %d are kept\n", name, count, kMaxMarbles);
    // Bounds the loop below, which indexes both mMarbles and the profile's flags: 60 listed
    // positions still give i from 0 to 49.
    count = kMaxMarbles;
  }
  mMarbleCount = count;
  // Only entry 0 is read, so one value serves all the marbles of the area.
  mMarbleValue = marbles->GetInt32FromArray("value", 0);
  const int area = GetCurrentAreaPhysical();
  CharacterProfile* profile = Profile();
  for (int i = 0; i < count; ++i) {
    Marble& m = mMarbles[i];
    m.mPosition = hmVector3(0.0f, 0.0f, 0.0f);
    marbles->GetVector3FromArray("positions", i, m.mPosition);
    m.mPosition.y += kMarbleRaise;
    // A random start within a full turn keeps the marbles from bobbing in step.
    m.mBobPhase = hmfRandRange(0.0f, kTwoPi);
    m.mCollected = profile != nullptr && ValidPhysicalArea(area) &&
                   profile->GetProfile()->mHiddenMarbles[area][i] != 0;
    m.mIconEffect = GUID_BAD;
  }
  SpawnMarbleIcons();
  bkIDatabase::DestroyCollection(marbles);
}

void BriskoWorld::UnLoadAllMarbles() {
  UnSpawnMarbleIcons();
  // The records no longer stand for an area's marbles.
  mMarbleCount = 0;
}

// The records and their count stay, so SpawnMarbleIcons can bring the same marbles back; the
// shadow entity is told a count of 0.
void BriskoWorld::UnSpawnMarbleIcons() {
  for (int i = 0; i < mMarbleCount; ++i) DestroyIcon(mMarbles[i]);
  if (mMarbleShadowRenderEntity != nullptr) mMarbleShadowRenderEntity->SetMarbles(mMarbles, 0);
}

void BriskoWorld::SpawnMarbleIcons() {
  for (int i = 0; i < mMarbleCount; ++i) {
    Marble& m = mMarbles[i];
    // Makes a repeated call replace the icon instead of leaving the earlier effect without a
    // handle.
    DestroyIcon(m);
    if (!m.mCollected && gPartFxManager != nullptr)
      m.mIconEffect = gPartFxManager->CreatePartFx(
          "bk_marble_icon", hmVector3(m.mPosition.x, m.mPosition.y + kIconRaise, m.mPosition.z));
  }
  if (mMarbleShadowRenderEntity != nullptr) mMarbleShadowRenderEntity->SetMarbles(mMarbles, mMarbleCount);
}

// Maps the sine's range of -1 to 1 onto 0 to 0.2, so the offset is not negative: phase 0 gives
// 0.1, a quarter turn 0.2 and three quarters 0.
float BriskoWorld::MarbleBobHeight(float phase) { return kBobHeight * 0.5f * (1.0f + std::sin(phase)); }

void BriskoWorld::UpdateMarbles(int ms) {
  Character* kid = PlayerKid();
  if (kid == nullptr) return;
  const int area = GetCurrentAreaPhysical();
  for (int i = 0; i < mMarbleCount; ++i) {
    Marble& m = mMarbles[i];
    if (m.mCollected || hmDistanceSquared(m.mPosition, kid->GetPosition()) > kPickUpDistanceSq) continue;
    DestroyIcon(m);
    // Set before the award, so later updates skip this record and it can't pay twice while a
    // pop-up is still open.
    m.mCollected = true;
    // The profile keeps 50 flags for each of the four physical areas.
    if (CharacterProfile* profile = Profile(); profile != nullptr && ValidPhysicalArea(area))
      profile->MarkMarbleAsPickedUp(area, i);
    // The first marble ever explains itself first; its award follows the
    // pop-up's closing. A pick-up that shows nothing leaves an earlier
    // pick-up's wait for its pop-up in place.
    const AccessibilityManager::ClosedCallback waiting = AccessibilityManager::mPopupClosedCallback;
    void* const waitingCaller = AccessibilityManager::mPopupClosedCaller;
    // Both statics are set before EvaluatePopup so that a pop-up it opens can report its closing
    // here. On false the saved pair goes back and the award is given at once.
    AccessibilityManager::mPopupClosedCallback = &BriskoWorld::AccessibilityPopupClosed;
    AccessibilityManager::mPopupClosedCaller = this;
    if (!AccessibilityManager::EvaluatePopup(Enums::ACCESSIBILITY_FIRST_MARBLE, 0)) {
      AccessibilityManager::mPopupClosedCallback = waiting;
      AccessibilityManager::mPopupClosedCaller = waitingCaller;
      AddMarblesEvent(kMarbleHudMicroGame, mMarbleValue);
    }
  }
  const float step = static_cast<float>(ms) * kBobRate;
  for (int i = 0; i < mMarbleCount; ++i) {
    Marble& m = mMarbles[i];
    if (m.mCollected) continue;
    m.mBobPhase += step;
    if (gPartFxManager == nullptr || m.mIconEffect == GUID_BAD) continue;
    if (PartFx* fx = gPartFxManager->GetPartFx(m.mIconEffect))
      fx->SetPos(hmVector3(m.mPosition.x, m.mPosition.y + MarbleBobHeight(m.mBobPhase), m.mPosition.z));
  }
}

void BriskoWorld::AddMarblesEvent(int hudMicroGame, int marbles) {
  if (mDisplaysVisible) SetBriskoHudsVisible(false);
  CharacterProfile* profile = Profile();
  // Read before and after the credit so the counter has both ends: a total of 20 and a marble
  // worth 5 are kept as 20 and 25. Without a profile both are 0.
  mCounterBeforePickUp = profile != nullptr ? profile->GetTotalMarbleCount() : 0;
  if (profile != nullptr) profile->AddMarbles(marbles);
  mCounterAfterPickUp = profile != nullptr ? profile->GetTotalMarbleCount() : mCounterBeforePickUp;
  mHudMicroGame = hudMicroGame;
  mPickUpPending = true;
}

// Shows the totals saved by AddMarblesEvent instead of reading the profile again, so it has to
// follow that call.
void BriskoWorld::ShowPendingMarblePickUp() {
  mPickUpPending = false;
  if (Character* kid = PlayerKid()) kid->AddMarbleEffect();
  WorldHud::Get().WorldHud_SetMicroGame(mHudMicroGame);
  WorldHud::Get().MarbleCounter_SetVisible(1, mCounterBeforePickUp, mCounterAfterPickUp);
  if (Audio* audio = Audio::Instance()) audio->PlaySFX(AUDIOKRENTFEHUDSFX(kMarbleSound), 0, 100);
}

void BriskoWorld::LoadMicrogameModels() {
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am == nullptr) return;
  // Loaded first because the shadow model looked up next comes out of this archive.
  mMicrogameArchive = am->LoadEverythingInBigfile(kMicrogameArchive, true, MemMgr::DEF_POOL);
  VornGL::Model* shadow = am->GetLoadedModel(kShadowModel, &mMarbleShadowModelSlot, 0);
  mMarbleShadowRenderEntity =
      new ("BriskoWorld::mMarbleShadowRenderEntity", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
          MarbleShadowRenderEntity(shadow);
  if (mMarbleShadowRenderEntity == nullptr) return;
  mMarbleShadowRenderEntity->SetAreaManager(mAreaManager);
  // Hands over marbles that were loaded before the entity existed; later ones reach it through
  // SpawnMarbleIcons.
  mMarbleShadowRenderEntity->SetMarbles(mMarbles, mMarbleCount);
  if (s3dScene != nullptr) s3dScene->AddEntity(0, mMarbleShadowRenderEntity);
}

void BriskoWorld::UnLoadMicrogameModels() {
  AssetManager* am = AssetManager::sAssetManagerInstance;
  if (am != nullptr && mMicrogameArchive != -1) am->DeleteEverythingLoadedFromBigfile(mMicrogameArchive);
  // -1 stands for no archive, so a repeated call deletes nothing.
  mMicrogameArchive = -1;
  if (mMarbleShadowRenderEntity != nullptr) {
    // Taken out of the scene before the delete, or the scene would be left with a pointer to freed
    // memory.
    if (s3dScene != nullptr) s3dScene->RemoveEntity(0, mMarbleShadowRenderEntity);
    delete mMarbleShadowRenderEntity;
    mMarbleShadowRenderEntity = nullptr;
  }
  // The model came with the archive and went with it.
  mMarbleShadowModelSlot = -1;
}

void BriskoWorld::LoadWorldPropModels() {
  if (AssetManager* am = AssetManager::sAssetManagerInstance)
    mWorldPropArchive = am->LoadEverythingInBigfile(kWorldPropArchive, true, MemMgr::DEF_POOL);
}
