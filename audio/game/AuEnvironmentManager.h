// The sounds that belong to places: the current area's ambience (a streamed bed
// and random elements), the area's spot ambiences read from the attribute
// database, and placeable and kids' sound objects. Each frame it places them
// against player 0's character as the world told it: the azimuth from the
// character's facing, the distance as a percentage of the object's radius.
#pragma once

#include <new>

#include "audio/engine/bballlist.h"
#include "audio/game/AuSoundObject.h"
#include "audio/game/AuTypes.h"
#include "foundation/base/MemMgr.h"

class AuEnvironmentManager {
 public:
  static constexpr int kSpotCapacity = 20;
  static constexpr int kObjectCapacity = 50;

  static AuEnvironmentManager* Instance();
  static AuEnvironmentManager* mInstance;

  bool Initialize();
  void Destroy();
  void SetAudioMode(AUDIOMODE mode);
  void Update(int ms);

  void EnterArea() { SetupSpotAmbiences(); }
  void LeaveArea() { ClearSpotAmbiences(); }
  void StartAmbience();
  void StopAmbience();
  AuPlaceableSoundObject* CreatePlaceableSoundObject(AUDIOSOUNDOBJECTTYPE kind, const hmVector3& position, float radius);
  void DeletePlaceableSoundObject(AuPlaceableSoundObject* object) { DeleteObject(object); }
  // An object of any kind, made in the audio pool under `label` and placed
  // with the others; null when not running or when the objects or the pool are
  // full.
  template <typename T, typename... A>
  T* CreateObject(const char* label, A... arguments) {
    if (!mRunning || mObjects.full()) return nullptr;
    void* block = MemMgr::Alloc(sizeof(T), MemMgr::AUD_POOL, MemMgr::ALLOC_TOP, label);
    if (block == nullptr) return nullptr;
    T* o = new (block) T(arguments...);
    mObjects.push_back(o);
    return o;
  }
  // Stops, destroys and frees one of the objects; false when it is none of them.
  bool DeleteObject(AuSoundObject* object);
  void CreateSoundObject(AUDIOSOUNDOBJECTTYPE kind, const hmVector3& position, float radius);
  void SetupSpotAmbiences();
  void ClearSpotAmbiences();

  // One frame's placing of every spot and object against a listener, with the
  // world's cut-scene and micro-game states (step 1 of the frame).
  struct Listener {
    hmVector3 position, forward;
    bool cutScene = false, bugHunt = false, dribbling = false;
  };
  void Place(const Listener& listener);

  int SpotCount() const { return mSpots.size(); }
  AuSoundObject* Spot(int i) const;
  bool AmbiencePlaying(int area) const { return area >= 0 && area < 4 && mBeds[area] != nullptr; }

 private:
  AuEnvironmentManager() = default;
  bool mRunning = false;
  AUDIOMODE mMode = -1;
  BBallList<AuSoundObject*> mSpots{kSpotCapacity};
  BBallList<AuSoundObject*> mObjects{kObjectCapacity};
  Tivs::KrentWrapper* mBeds[4] = {};
  Tivs::KrentWrapper* mElements[4] = {};
};
