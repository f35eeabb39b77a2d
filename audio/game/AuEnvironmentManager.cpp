/*
 * Runs the sounds tied to places in the game world. Entering an area reads spot positions from the
 * database into mSpots, while other code adds its own objects to mObjects, and StartAmbience fills
 * one bed and one random-element slot for the area. Update then places everything against the
 * player in mode 1, or puts playing objects at the listener otherwise. Most calls do nothing until
 * Initialize sets mRunning, and Destroy deletes the manager itself.
 */
#include "audio/game/AuEnvironmentManager.h"

#include <new>

#include "audio/engine/krentclasses.h"
#include "audio/game/AuHelpers.h"
#include "audio/game/AuMusicManager.h"
#include "audio/game/Audio.h"
#include "core/db.h"
#include "foundation/base/MemMgr.h"

namespace {

// Gives null when the allocation fails; the slot then stays empty and the next StartAmbience tries
// again.
template <typename W, typename... A>
Tivs::KrentWrapper* NewWrapper(A... arguments) {
  void* block = Tivs::System::Alloc(sizeof(W));
  return block != nullptr ? new (block) W(arguments...) : nullptr;
}

// One row names a database array of positions and the area in which its sounds exist.
struct SpotSource {
  AUDIOSOUNDOBJECTTYPE kind;
  bool physical;  // the physical area, else the abstract one
  int area;
  const char* cls;
  const char* collection;
  const char* array;
  float radius;
};
// A kind has a row for each area it occurs in. In abstract area 1, for example, the car row for
// the stadium matches, with a radius of 8.
const SpotSource kSpotSources[] = {
    {AUDIOSOUNDOBJECT_BUGHUNT_ICON, true, 2, "microgame_bughunt", "nature_area", "icon_position", 3.0f},
    {AUDIOSOUNDOBJECT_BUGHUNT_ICON, true, 3, "microgame_bughunt", "fountain_area", "icon_position", 3.0f},
    {AUDIOSOUNDOBJECT_DRIBBLING_BALL, true, 0, "microgame_dribbling", "school_area", "ball_position", 3.0f},
    {AUDIOSOUNDOBJECT_DRIBBLING_BALL, true, 1, "microgame_dribbling", "stadium_area", "ball_position", 3.0f},
    {AUDIOSOUNDOBJECT_DRIBBLING_BALL, true, 2, "microgame_dribbling", "nature_area", "ball_position", 3.0f},
    {AUDIOSOUNDOBJECT_DRIBBLING_BALL, true, 3, "microgame_dribbling", "park_area", "ball_position", 3.0f},
    {AUDIOSOUNDOBJECT_SWING_SET, false, 0, "placeables", "swingset", "position", 10.0f},
    {AUDIOSOUNDOBJECT_RC_TRACK_CAR, false, 0, "placeables", "rc_track_car_schoolyard", "position", 8.0f},
    {AUDIOSOUNDOBJECT_RC_TRACK_CAR, false, 1, "placeables", "rc_track_car_stadium", "position", 8.0f},
    {AUDIOSOUNDOBJECT_RC_TRACK_CAR, false, 2, "placeables", "rc_track_car_nature", "position", 8.0f},
    {AUDIOSOUNDOBJECT_RC_TRACK_CAR, false, 3, "placeables", "rc_track_car_fountain", "position", 8.0f},
};

}  // namespace

AuEnvironmentManager* AuEnvironmentManager::mInstance = nullptr;

// After Destroy the next call makes a new manager, which needs Initialize again before it does
// anything.
AuEnvironmentManager* AuEnvironmentManager::Instance() {
  if (mInstance == nullptr) mInstance = new AuEnvironmentManager;
  return mInstance;
}

bool AuEnvironmentManager::Initialize() {
  mRunning = true;
  return true;
}

void AuEnvironmentManager::Destroy() {
  if (mRunning) {
    // This must come before mRunning is cleared, since StopAmbience returns at once when the
    // manager is not running.
    StopAmbience();
    ClearSpotAmbiences();
    mMode = -1;
    mRunning = false;
  }
  if (mInstance == this) mInstance = nullptr;
  // No member may be touched after this, and pointers obtained earlier from Instance are dead.
  delete this;
}

void AuEnvironmentManager::SetAudioMode(AUDIOMODE mode) {
  if (mRunning && mode >= -1 && mode <= 1 && mode != mMode) mMode = mode;
}

// Counts i down along the list, so Spot(2) is the third entry; a negative or too large index gives
// null.
AuSoundObject* AuEnvironmentManager::Spot(int i) const {
  for (AuSoundObject* o : mSpots)
    if (i-- == 0) return o;
  return nullptr;
}

void AuEnvironmentManager::StartAmbience() {
  if (!mRunning) return;
  const AuWorldView& world = Audio::Instance()->GetWorldView();
  const int area = world.world ? world.areaAbstract : 0;
  if (area < 0 || area > 3) return;
  // A filled slot is left alone, so repeated calls don't start a second bed. Slots of other areas
  // are not touched either: going from area 0 to 2 without StopAmbience keeps the bed of area 0.
  if (mBeds[area] == nullptr) {
    switch (area) {
      case 0: mBeds[area] = NewWrapper<Tivs::AMB_Schoolyard>(); break;
      case 1: mBeds[area] = NewWrapper<Tivs::AMB_Stadium>(); break;
      case 2: mBeds[area] = NewWrapper<Tivs::AMB_Nature_Forest>(); break;
      default: mBeds[area] = NewWrapper<Tivs::AMB_Park>(); break;
    }
  }
  if (mElements[area] == nullptr) {
    switch (area) {
      case 0: mElements[area] = NewWrapper<Tivs::WSFX_Amb_SchoolYrd_RndmElem>(); break;
      case 1: mElements[area] = NewWrapper<Tivs::WSFX_Amb_Stadium_RndmElem>(); break;
      case 2: mElements[area] = NewWrapper<Tivs::WSFX_Amb_NatureForest_RndmElem>(); break;
      default: mElements[area] = NewWrapper<Tivs::WSFX_Amb_Park_RndmElem>(); break;
    }
  }
}

void AuEnvironmentManager::StopAmbience() {
  if (!mRunning) return;
  for (int a = 0; a < 4; ++a) {
    AuSound::FreeWrapper(mBeds[a]);
    AuSound::FreeWrapper(mElements[a]);
  }
  // The objects are stopped but stay in their lists. Place can start a spot again on a later
  // frame, whereas it never starts anything in mObjects.
  for (AuSoundObject* o : mSpots) o->Stop();
  for (AuSoundObject* o : mObjects) o->Stop();
}

void AuEnvironmentManager::CreateSoundObject(AUDIOSOUNDOBJECTTYPE kind, const hmVector3& position, float radius) {
  // Spots beyond kSpotCapacity are dropped without notice.
  if (!mRunning || kind < 0 || kind > 3 || mSpots.full()) return;
  void* block = MemMgr::Alloc(sizeof(AuLoopingSoundObject), MemMgr::AUD_POOL, MemMgr::ALLOC_TOP,
                              "Audio: looping soundobj");
  if (block != nullptr) mSpots.push_back(new (block) AuLoopingSoundObject(kind, position, radius));
}

AuPlaceableSoundObject* AuEnvironmentManager::CreatePlaceableSoundObject(AUDIOSOUNDOBJECTTYPE kind,
                                                                         const hmVector3& position, float radius) {
  return CreateObject<AuPlaceableSoundObject>("Audio: placeable soundobj", kind, position, radius);
}

bool AuEnvironmentManager::DeleteObject(AuSoundObject* object) {
  if (!mRunning) return false;
  // The pointer is looked up before it is used, so one that isn't in the list is never
  // dereferenced. Spots are not searched and go through ClearSpotAmbiences.
  for (auto it = mObjects.begin(); it != mObjects.end(); ++it) {
    if (*it != object) continue;
    object->Stop();
    object->~AuSoundObject();
    MemMgr::Free(object);
    mObjects.erase(it);
    // Returns straight after the erase, as the loop's iterator must not be used again.
    return true;
  }
  return false;
}

// Adds to whatever spots exist, so LeaveArea has to come before the next EnterArea or the old
// area's spots remain. Without a world, both area numbers count as 0.
void AuEnvironmentManager::SetupSpotAmbiences() {
  if (!mRunning) return;
  const AuWorldView& world = Audio::Instance()->GetWorldView();
  const int abstractArea = world.world ? world.areaAbstract : 0;
  const int physicalArea = world.world ? world.areaPhysical : 0;
  for (const SpotSource& s : kSpotSources) {
    if ((s.physical ? physicalArea : abstractArea) != s.area) continue;
    bkDBCollection* c = bkIDatabase::GetCollection(s.cls, s.collection);
    if (c == nullptr) continue;
    const int n = c->GetArrayCount(s.array);
    for (int i = 0; i < n; ++i) {
      hmVector3 at(0, 0, 0);
      if (c->GetVector3FromArray(s.array, i, at)) CreateSoundObject(s.kind, at, s.radius);
    }
    // Each collection obtained above is given back here, after its positions have been copied into
    // the spots.
    bkIDatabase::DestroyCollection(c);
  }
}

void AuEnvironmentManager::ClearSpotAmbiences() {
  while (!mSpots.empty()) {
    // Starts from begin again on each pass, because the erase makes the old iterator unusable.
    auto it = mSpots.begin();
    AuSoundObject* o = *it;
    o->Stop();
    // The objects were built with placement new in pool memory, so the destructor is called by
    // hand and the block is freed through MemMgr.
    o->~AuSoundObject();
    MemMgr::Free(o);
    mSpots.erase(it);
  }
}

void AuEnvironmentManager::Place(const Listener& l) {
  for (AuSoundObject* o : mSpots) {
    const float d = hmDistanceXZ(l.position, o->GetPosition());
    // Spots start and stop by range alone. A radius of 0 ends here too, which keeps it out of the
    // division below.
    if (d >= o->GetRadius()) {
      o->Stop();
      continue;
    }
    const int azimuth = AuHelpers::GetAzimuth(l.position, l.forward, o->GetPosition());
    // Distance is a percentage of the radius: 2.5 away with a radius of 10 gives 25. A cut scene
    // sets it to 100 wherever the listener stands.
    const int distance = l.cutScene ? 100 : int(100.0f * d / o->GetRadius());
    // While a micro-game is on, its own icons or balls are kept silent, even within range.
    if ((l.bugHunt && o->GetKind() == AUDIOSOUNDOBJECT_BUGHUNT_ICON) ||
        (l.dribbling && o->GetKind() == AUDIOSOUNDOBJECT_DRIBBLING_BALL)) {
      o->Stop();
    } else if (o->IsPlaying()) {
      o->Update(azimuth, distance);
    } else {
      o->Play(azimuth, distance);
    }
  }
  // These objects are started by their owners and have no range check, so the percentage can pass
  // 100: 15 away with a radius of 10 gives 150.
  for (AuSoundObject* o : mObjects) {
    if (!o->IsPlaying()) continue;
    const float d = hmDistanceXZ(l.position, o->GetPosition());
    o->Update(AuHelpers::GetAzimuth(l.position, l.forward, o->GetPosition()),
              l.cutScene ? 100 : int(100.0f * d / o->GetRadius()));
  }
}

void AuEnvironmentManager::Update(int) {
  if (!mRunning) return;
  const AuWorldView& world = Audio::Instance()->GetWorldView();
  if (mMode == 1 && !world.minigame) {
    // Without a player there is no listener, so everything keeps its last placing for this frame.
    if (!world.player) return;
    Listener l;
    l.position = world.playerPosition;
    l.forward = world.playerFacing;
    l.bugHunt = world.bugHunt;
    l.dribbling = world.dribbling;
    Place(l);
    return;
  }
  // Front end, no mode, or a minigame: the playing objects sit at the listener.
  bool duck = false;
  for (AuSoundObject* o : mObjects) {
    if (!o->IsPlaying()) continue;
    o->Update(0, 0);
    // IsPlaying is asked again because Update may have ended the sound.
    if (o->GetKind() == AUDIOSOUNDOBJECT_CHARACTER && o->IsPlaying() && o->CurrentAnimNeedsDucking()) duck = true;
  }
  // A loud signature celebration ducks the music while it plays.
  AuMusicManager* music = AuMusicManager::Instance();
  // Duck and Unduck are called only when the state has to change, not on every frame of the
  // animation.
  if (duck && !music->IsDucking()) music->Duck(0.5f);
  if (!duck && music->IsDucking()) music->Unduck();
}
