/*
 * Runs pickups from their places on the track to their use by a car. Initialize fills mLocations
 * from a marker set or the database; Update then puts waiting records at free locations, and
 * PickupPowerup turns such a record into a held one by choosing its type and giving it a GUID. The
 * car keeps that GUID, whose slot is the record's index, and UsePowerup, GetPowerupType and
 * GetRecord check it against the record, so an outdated handle finds nothing. Locations and
 * records point at each other by index, and DeactivatePowerup unties them.
 */
#include "minigames/racing/rcpowerupmanager.h"

#include <cstdio>

#include "audio/game/Audio.h"
#include "core/db.h"
#include "effects/partfxmanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/render/cachedmodel.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/model.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rcrace.h"
#include "minigames/racing/rctrack.h"
#include "minigames/racing/rcworldbend.h"

// Indexed by RcPowerupModelType; LoadModels adds .gsh for the textures and .o for the model, as in
// rc_thumb_tac.o.
const char* const RcPowerupModelFilenames[RC_POWERUP_MODEL_COUNT] = {"rc_firecracker", "rc_thumb_tac", "rc_powerup"};

// Row 0 is first place; places five to eight share the last row.
const float RcPowerupManager::sPowerupProbs[kNumPlaces][kNumTypes] = {
    {0.0f, 0.0f, 0.1f, 0.0f, 0.6f, 0.3f},   {0.1f, 0.0f, 0.05f, 0.0f, 0.3f, 0.55f}, {0.4f, 0.45f, 0.05f, 0.0f, 0.0f, 0.1f},
    {0.2f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f},   {0.1f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f},
};

namespace {

constexpr int kFuseSound = 33;       // game sound: the firecracker's fuse
constexpr int kFirecrackerHud = 56;  // HUD sound: a firecracker received
constexpr int kPickupHud = 39;       // HUD sound: a pickup taken in a single-player race
constexpr unsigned kGroundFilter = 16;

PartFxManager* Effects() { return gPartFxManager; }

}  // namespace

RcPowerupManager::RcPowerupManager() {
  for (int i = 0; i < kNumPowerups; ++i) ResetPowerup(i);
  for (RcPowerupLocation& l : mLocations) l = RcPowerupLocation{};
}

RcPowerupManager::~RcPowerupManager() {
  if (mInitialized) UnInitialize();
}

void RcPowerupManager::Initialize(hmVector3 origin, int track, RcPowerupType setup, bool noPickups) {
  for (int i = 0; i < kNumPowerups; ++i) ResetPowerup(i);
  for (RcPowerupLocation& l : mLocations) {
    l.mPowerup = kNoRecord;
    l.mUsed = false;
    l.mLockedBy = -1;
    l.mWarningStrip = -1;
  }
  mRespawnTimer = hmRandRange(0, 1);
  mFirecrackerOnTrack = false;
  // Pickups start disabled, and a populate step enables them once it has its data. With setup
  // RC_POWERUP_NONE neither step runs, so the manager has its models but no locations.
  mPickupsDisabled = true;
  mSetup = setup;
  mNoPickups = noPickups;
  mLocationCount = 0;
  LoadModels();
  if (RcRace* race = RcRace::Get()) race->EnableAllWarningStrips(false);
  mInitialized = true;
  if (setup == RC_POWERUP_NONE) return;
  // These four track numbers take their locations from marker sets, which can name warning strips;
  // the others come from the database, without them.
  if (track >= 23 && track <= 26) {
    Populate(origin, track);
  } else {
    PopulateFromDatabase(origin, track);
  }
}

void RcPowerupManager::UnInitialize() {
  Reset(false);
  UnloadModels();
  mInitialized = false;
}

void RcPowerupManager::Reset(bool keep) {
  if (keep) return;
  for (int i = 0; i < kNumPowerups; ++i) DeactivatePowerup(i);
  for (RcPowerupLocation& l : mLocations) l.mPowerup = kNoRecord;
  mRespawnTimer = hmRandRange(0, 1);
  mFirecrackerOnTrack = false;
  mLocationCount = 0;
  if (Audio* a = Audio::Instance()) a->StopSFX(static_cast<AUDIOKRENTBESFX>(kFuseSound));
}

void RcPowerupManager::AddLocation(const hmVector3& pos, int warningStrip, float cornerOffset) {
  if (mLocationCount >= kNumLocations) return;
  RcPowerupLocation& l = mLocations[mLocationCount++];
  l.mPos = pos;
  l.mWarningStrip = warningStrip;
  l.mUsed = true;
  l.mPowerup = kNoRecord;
  l.mLockedBy = -1;
  l.mLane = 0;
  l.mProgress = 0.0f;
  RcRace* race = RcRace::Get();
  const RcTrack* track = race != nullptr ? race->GetTrack() : nullptr;
  if (track != nullptr && track->GetNumLanes() > 0) {
    RcLanePos best = track->GetClosestLanePos(pos, 0);
    for (int lane = 1; lane < track->GetNumLanes(); ++lane) {
      const RcLanePos p = track->GetClosestLanePos(pos, lane);
      if (hmDistanceSquaredXZ(p.mPos, pos) < hmDistanceSquaredXZ(best.mPos, pos)) best = p;
    }
    l.mLane = best.mLane;
    l.mProgress = track->GetTrackProgress(best, 0);
  }
  const float o = cornerOffset;
  const hmVector3 corners[4] = {{-o, 0.25f, o}, {o, 0.25f, o}, {-o, 0.25f, -o}, {o, 0.25f, -o}};
  PhysicsManager* physics = race != nullptr ? race->GetPhysicsManager() : nullptr;
  for (int c = 0; c < 4; ++c) {
    hmVector3 corner = pos + corners[c];
    const hmVector3 below = corner - hmVector3(0.0f, 10.0f, 0.0f);
    float fraction = 0.0f;
    // The ray starts 0.25 above the location and runs 10 down. From y 1.25 with ground at 1.0 the
    // fraction is 0.025, which puts the corner at 1.0, then 0.03 above it. Without a hit the
    // corner keeps its starting height before the lift.
    if (physics != nullptr && physics->CastRay(&corner, &below, kGroundFilter, &fraction))
      corner = corner + (below - corner) * fraction;
    corner.y += 0.03f;
    l.mShadow[c] = RcRenderingPos(corner);
  }
}

void RcPowerupManager::Populate(hmVector3, int track) {
  char name[32];
  std::snprintf(name, sizeof name, "rccartrack%02d.mkr", track);
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  const MarkerSetAsset* markers = assets != nullptr ? assets->GetLoadedMarkerSet(name, nullptr) : nullptr;
  // The running track of that number holds the same set (it was built from it).
  RcRace* race = RcRace::Get();
  const RcTrack* running = race != nullptr ? race->GetTrack() : nullptr;
  if (markers == nullptr && running != nullptr && running->GetTrackNumber() == track) markers = running->GetMarkerSet();
  if (markers == nullptr) return;
  for (int m = 0; m < markers->mCount && m < MarkerSetAsset::kMaxMarkers; ++m) {
    if (markers->mKind[m] != 'P') continue;
    const hmVector3 at(markers->mMatrix[m][3][0], markers->mMatrix[m][3][1], markers->mMatrix[m][3][2]);
    AddLocation(at, markers->mValue2[m], 0.085f);
  }
  mPickupsDisabled = false;
}

void RcPowerupManager::PopulateFromDatabase(hmVector3, int track) {
  // Returning here leaves mPickupsDisabled as Initialize set it, as does a missing collection.
  if (mNoPickups) return;
  char name[32];
  std::snprintf(name, sizeof name, "rccars_track%d", track);
  bkDBCollection* c = bkIDatabase::GetCollection("mg_rccars", name);
  if (c == nullptr) return;
  const int count = c->GetArrayCount("Markers");
  for (int i = 0; i < count; ++i) {
    hmVector3 at;
    if (c->GetVector3FromArray("Markers", i, at)) AddLocation(at, -1, 0.09f);
  }
  mPickupsDisabled = false;
  bkIDatabase::DestroyCollection(c);
}

void RcPowerupManager::ShowWarningStrip(int location, bool on) {
  const int strip = mLocations[location].mWarningStrip;
  if (strip < 0) return;
  if (RcRace* race = RcRace::Get()) race->EnableWarningStrip(strip, on);
}

void RcPowerupManager::Update(int ms) {
  // Lives run down before the mPickupsDisabled test, so held powerups expire even while pickups
  // are disabled.
  for (int i = 0; i < kNumPowerups; ++i) {
    if (!IsActive(i)) continue;
    mPowerups[i].mLife -= ms;
    if (mPowerups[i].mLife <= 0) DeactivatePowerup(i);
  }
  if (mPickupsDisabled) return;
  mRespawnTimer -= ms;
  if (mRespawnTimer < 0) mRespawnTimer = 0;
  // One timer serves all locations. It starts at no more than 1 ms, so the first pass fills the
  // track almost at once; after that a pickup taken 3000 ms into the 4000 ms wait is back about
  // 1000 ms later.
  if (mRespawnTimer == 0 && !mNoPickups) {
    mRespawnTimer = kRespawnMs + hmRandRange(0, 1);
    for (int l = 0; l < mLocationCount; ++l) {
      RcPowerupLocation& loc = mLocations[l];
      if (!loc.mUsed) continue;
      // A location is free when it names no record or when its record has been taken, which a
      // valid mGuid shows. The kNoRecord test must come first, because 41 lies outside mPowerups.
      if (loc.mPowerup == kNoRecord || mPowerups[loc.mPowerup].mGuid != GUID_BAD) loc.mPowerup = ActivatePowerup(l);
    }
  }
  RcRace* race = RcRace::Get();
  if (race == nullptr) return;
  for (int i = 0; i < kNumPowerups; ++i) {
    const RcPowerup& p = mPowerups[i];
    // Records held by a car still carry the location they came from, so the GUID test is what
    // keeps their shadows off the track.
    if (!IsActive(i) || p.mGuid != GUID_BAD || p.mLocation == kNoRecord) continue;
    const hmVector3* s = mLocations[p.mLocation].mShadow;
    race->AddShadow(s[0], s[1], s[2], s[3], RC_SHADOW_PICKUP);
  }
}

int RcPowerupManager::ActivatePowerup(int location) {
  const int r = FindEmptySlot();
  // With every record in use the location stays empty until a later pass.
  if (r == kNoRecord) return kNoRecord;
  RcPowerup& p = mPowerups[r];
  p.mType = RC_POWERUP_WAITING;
  // DrawPowerup uses mLife as its clock, so the random part sets pickups placed in the same pass
  // at different points of their turn. The base is nearly 28 hours.
  p.mLife = p.mDuration = kWaitingLife + hmRandRange(0, 1000);
  p.mLocation = location;
  p.mGuid = GUID_BAD;
  if (PartFxManager* fx = Effects()) p.mEffect = fx->CreatePartFx("bk_rccar_powerup", mLocations[location].mPos);
  ShowWarningStrip(location, true);
  return r;
}

int RcPowerupManager::FindEmptySlot() const {
  for (int i = 0; i < kNumPowerups; ++i)
    if (!IsActive(i)) return i;
  return kNoRecord;
}

bool RcPowerupManager::IsActive(int record) const {
  if (record < 0 || record >= kNumPowerups) return false;
  const RcPowerupType t = mPowerups[record].mType;
  // Types 6, 8 and 9 count as free, so writing RC_POWERUP_NONE is enough to make a record
  // available to FindEmptySlot.
  return (t >= RC_POWERUP_ZAP && t <= RC_POWERUP_THUMBTACKS) || t == RC_POWERUP_WAITING;
}

void RcPowerupManager::DeactivatePowerup(int record) {
  if (record < 0 || record >= kNumPowerups) return;
  const int l = mPowerups[record].mLocation;
  // The location may have been refilled while a car held this record; its link is then to a newer
  // record and must stay. If record 3 came from location 0, which now names record 7, releasing 3
  // leaves location 0 alone.
  if (l >= 0 && l < kNumLocations && mLocations[l].mPowerup == record) {
    mLocations[l].mPowerup = kNoRecord;
    mLocations[l].mLockedBy = -1;
  }
  ResetPowerup(record);
}

void RcPowerupManager::ResetPowerup(int record) {
  RcPowerup& p = mPowerups[record];
  if (p.mEffect != GUID_BAD)
    if (PartFxManager* fx = Effects()) fx->DestroyPartFx(p.mEffect, 0);
  p.mType = RC_POWERUP_NONE;
  p.mLife = p.mDuration = 0;
  p.mLocation = kNoRecord;
  p.mGuid = GUID_BAD;
  p.mEffect = GUID_BAD;
}

bool RcPowerupManager::IsPowerupHit(int record, const hmVector3& pos, float radius) const {
  const int l = mPowerups[record].mLocation;
  if (l < 0 || l >= kNumLocations) return false;
  const hmVector3& at = mLocations[l].mPos;
  // Both radii add up: a car radius of 0.1 gives a reach of 0.2, compared as 0.04 with the squared
  // ground distance. Height is tested apart and must differ by less than 0.3.
  const float reach = radius + kLocationRadius;
  return hmDistanceSquaredXZ(pos, at) < reach * reach && hmfAbs(pos.y - at.y) < kPickupHeight;
}

RcPowerupType RcPowerupManager::SelectPowerupType(int place) const {
  const float r = hmfRandRange(0.0f, 1.0f);
  const int row = place < 0 ? 0 : (place >= kNumPlaces ? kNumPlaces - 1 : place);
  float sum = 0.0f;
  for (int t = 0; t < kNumTypes; ++t) {
    sum += sPowerupProbs[row][t];
    if (sum > r) return static_cast<RcPowerupType>(t);
  }
  return RC_POWERUP_NONE;
}

GUID RcPowerupManager::PickupPowerup(RcCar* car, float radius) {
  if (mPickupsDisabled || car == nullptr) return GUID_BAD;
  for (int i = 0; i < kNumLocations; ++i) {
    RcPowerup& p = mPowerups[i];
    if (!IsActive(i) || p.mGuid != GUID_BAD || !IsPowerupHit(i, car->GetPos(), radius)) continue;
    const int location = p.mLocation;
    mLocations[location].mLockedBy = -1;
    p.mType = RC_POWERUP_NONE;
    Audio* audio = Audio::Instance();
    if (mSetup == RC_POWERUP_RANDOM) {
      // A firecracker is refused while another is out or the car's shield is up, and the draw is
      // repeated. Ten refusals in a row leave the thumbtacks set here, so the loop has a fixed
      // end.
      RcPowerupType chosen = RC_POWERUP_THUMBTACKS;
      for (int draw = 0; draw < 10; ++draw) {
        const RcPowerupType t = SelectPowerupType(car->GetPlace());
        if (t != RC_POWERUP_FIRECRACKER) {
          chosen = t;
          break;
        }
        if (!mFirecrackerOnTrack && !car->IsShieldUp()) {
          chosen = t;
          // Stays set until ClearFirecrackerFlag, Initialize or a Reset without keep; releasing or
          // expiring the record does not clear it.
          mFirecrackerOnTrack = true;
          if (car->GetController() >= 0 && audio != nullptr) {
            audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kFirecrackerHud), 0, 100);
            audio->StartSFX(static_cast<AUDIOKRENTBESFX>(kFuseSound), car->GetAzimuth(), car->GetVolume());
          }
          break;
        }
      }
      p.mType = chosen;
    } else {
      p.mType = mSetup;
    }
    if (p.mEffect != GUID_BAD)
      if (PartFxManager* fx = Effects()) fx->DestroyPartFx(p.mEffect, 0);
    p.mEffect = GUID_BAD;
    ShowWarningStrip(location, false);
    RcRace* race = RcRace::Get();
    if (race != nullptr && !race->IsMultiplayer() && car->GetController() >= 0 && audio != nullptr)
      audio->PlaySFX(static_cast<AUDIOKRENTFEHUDSFX>(kPickupHud), 0, 100);
    // The GUID marks the record as held, which ends its drawing, its shadow and further pickups of
    // it. Built with slot i, it leads straight back to this record in GetPowerupType and
    // GetRecord.
    p.mGuid = mGuids.GetNewGuid(static_cast<unsigned short>(i));
    if (p.mType == RC_POWERUP_FIRECRACKER) {
      // A held firecracker lasts 20 s, after which Update deactivates its record and the car's
      // handle goes stale.
      p.mLife = p.mDuration = kFirecrackerLife;
    } else if (p.mType == RC_POWERUP_TORNADO) {
      p.mLife = kWaitingLife;
    } else {
      p.mLife = p.mDuration = kWaitingLife;
    }
    return p.mGuid;
  }
  return GUID_BAD;
}

RcPowerupType RcPowerupManager::GetPowerupType(const GUID& guid) const {
  if (guid == GUID_BAD) return RC_POWERUP_NONE;
  const int r = guid.GetSlot();
  if (r >= kNumPowerups || mPowerups[r].mGuid != guid) return RC_POWERUP_NONE;
  return mPowerups[r].mType;
}

RcPowerup* RcPowerupManager::GetRecord(const GUID& guid) {
  if (guid == GUID_BAD) return nullptr;
  const int r = guid.GetSlot();
  return r < kNumPowerups && mPowerups[r].mGuid == guid ? &mPowerups[r] : nullptr;
}

void RcPowerupManager::ReleasePowerup(const GUID& guid) {
  if (guid == GUID_BAD) return;
  const int r = guid.GetSlot();
  if (r < kNumPowerups && mPowerups[r].mGuid == guid) DeactivatePowerup(r);
}

void RcPowerupManager::ClearFirecrackerFlag() {
  mFirecrackerOnTrack = false;
  if (Audio* a = Audio::Instance()) a->StopSFX(static_cast<AUDIOKRENTBESFX>(kFuseSound));
}

bool RcPowerupManager::UsePowerup(RcCar* car) {
  if (car == nullptr) return false;
  const GUID held = car->GetCurPowerup();
  const RcPowerupType type = GetPowerupType(held);
  if (type == RC_POWERUP_NONE || type == RC_POWERUP_WAITING) {
    car->SetCurPowerup(GUID_BAD, true, false, true);
    return false;
  }
  if (type == RC_POWERUP_FIRECRACKER) return false;
  // Nitro was given when it was received.
  switch (type) {
    case RC_POWERUP_ZAP:
      if (car->HasZapUpgrade())
        car->UseZapUpgrade();
      else
        car->UseZap();
      break;
    case RC_POWERUP_TORNADO: car->UseTornado(); break;
    case RC_POWERUP_SHIELD: car->UseShield(); break;
    case RC_POWERUP_THUMBTACKS: car->UseThumbTacks(); break;
    default: break;
  }
  // The record is freed after the car's own method has run, so the handle is still valid when that
  // call begins.
  RcPowerup& p = mPowerups[held.GetSlot()];
  p.mLife = p.mDuration = 0;
  DeactivatePowerup(held.GetSlot());
  car->SetCurPowerup(GUID_BAD, true, false, true);
  return true;
}

// Picks the nearest unlocked location ahead on the same or an adjacent lane; with none ahead it
// wraps to the smallest progress, the first one met on a new lap. Whether a pickup is waiting
// there is not tested, so the result may be an empty location.
RcPowerupLocation* RcPowerupManager::GetNearbyPowerupLane(int lane, float lapProgress) {
  if (mNoPickups) return nullptr;
  RcPowerupLocation* ahead = nullptr;
  float aheadBy = 100000.0f;
  RcPowerupLocation* first = nullptr;
  for (int i = 0; i < mLocationCount; ++i) {
    RcPowerupLocation& l = mLocations[i];
    if (!l.mUsed || l.mLockedBy != -1) continue;
    if (l.mLane - lane > 1 || lane - l.mLane > 1) continue;
    const float d = l.mProgress - lapProgress;
    if (d > 0.0f && d < aheadBy) {
      aheadBy = d;
      ahead = &l;
    }
    if (first == nullptr || l.mProgress < first->mProgress) first = &l;
  }
  return ahead != nullptr ? ahead : first;
}

void RcPowerupManager::LockOn(int player, RcPowerupLocation* location) {
  if (location != nullptr) location->mLockedBy = player;
}

void RcPowerupManager::ReleaseLock(RcPowerupLocation* location) {
  if (location != nullptr) location->mLockedBy = -1;
}

void RcPowerupManager::RenderPowerupPickups() {
  if (mPickupsDisabled) return;
  for (int i = 0; i < kNumPowerups; ++i)
    if (IsActive(i) && mPowerups[i].mGuid == GUID_BAD && mPowerups[i].mLocation != kNoRecord)
      DrawPowerup(mPowerups[i]);
}

void RcPowerupManager::DrawPowerup(RcPowerup& powerup) {
  const hmVector3& at = mLocations[powerup.mLocation].mPos;
  if (PartFxManager* fx = Effects())
    if (PartFx* e = fx->GetPartFx(powerup.mEffect)) e->SetPos(at);
  // The remaining life drives the motion. Width and height swing by 11 percent a quarter cycle
  // apart, about every 370 ms, and a full turn takes about 2.1 s.
  const float t = static_cast<float>(powerup.mLife);
  const float c = 1.0f + 0.11f * hmCos(0.017f * t);
  const float s = 1.0f + 0.11f * hmSin(0.017f * t);
  hmMatrix4 scale;
  hmSetIdentity(scale);
  scale(0, 0) = c;
  scale(1, 1) = s;
  scale(2, 2) = c;
  hmMatrix4 turn, place, m;
  hmMatrix4RotationY(0.003f * t, turn);
  // The product runs scale, turn, place, so the pickup stretches and spins about its own origin
  // before it is moved.
  hmMult(scale, turn, m);
  RcRenderingModelMatrix(at, place);
  hmMult(m, place, m);
  RenderPowerup(RC_POWERUP_MODEL_PICKUP, m);
}

void RcPowerupManager::RenderPowerup(const GUID& guid, const hmMatrix4& m, RcCarVehicleType vehicle) {
  if (GetPowerupType(guid) != RC_POWERUP_FIRECRACKER) return;
  if (vehicle != RC_VEHICLE_BUGGY) {
    RenderPowerup(RC_POWERUP_MODEL_FIRECRACKER, m);
    return;
  }
  hmMatrix4 scale, scaled;
  hmSetIdentity(scale);
  scale(0, 0) = scale(1, 1) = scale(2, 2) = 0.75f;
  hmMult(scale, m, scaled);
  RenderPowerup(RC_POWERUP_MODEL_FIRECRACKER, scaled);
}

void RcPowerupManager::RenderPowerup(RcPowerupModelType model, const hmMatrix4& m) {
  if (model < 0 || model >= RC_POWERUP_MODEL_COUNT || mModels[model] == nullptr) return;
  mModels[model]->Draw(m, true);
}

void RcPowerupManager::LoadModels() {
  if (mModelsLoaded) return;
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  // Leaves mModelsLoaded false, so a later call tries again.
  if (assets == nullptr) return;
  char file[40];
  for (int i = 0; i < RC_POWERUP_MODEL_COUNT; ++i) {
    std::snprintf(file, sizeof file, "%s.gsh", RcPowerupModelFilenames[i]);
    void* textures = assets->GetLoadedTexture(file, nullptr);
    std::snprintf(file, sizeof file, "%s.o", RcPowerupModelFilenames[i]);
    VornGL::Model* model = assets->GetLoadedModel(file, nullptr, 0);
    // A missing model leaves its entry null, and since the flag is set after the loop it is not
    // looked up again until UnloadModels has run.
    if (model == nullptr) continue;
    if (textures != nullptr) model->SetTextures(static_cast<const char*>(textures));
    auto* cached = new ("Ren::CachedModel", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool),
                        MemMgr::ALLOC_BOTTOM) Ren::CachedModel;
    if (cached == nullptr) continue;
    cached->mModel = model;
    cached->SetScaleMatrix();
    mModels[i] = cached;
  }
  mModelsLoaded = true;
}

void RcPowerupManager::UnloadModels() {
  for (Ren::CachedModel*& m : mModels) {
    delete m;
    m = nullptr;
  }
  mModelsLoaded = false;
}
