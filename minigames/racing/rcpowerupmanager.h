// The powerup pickups on the track and every powerup a car holds: where
// pickups appear and when they come back, which powerup a car receives by its
// place, the one firecracker allowed at a time, and the records with their
// handles through which the cars hold and use them.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/base/guidmanager.h"
#include "foundation/math/mat4math.h"
#include "minigames/racing/rccarvehicleinfo.h"

class RcCar;
namespace Ren {
class CachedModel;
}

// As a set-up value 9 chooses by the car's place and 8 means no pickups.
enum RcPowerupType : int {
  RC_POWERUP_ZAP = 0,
  RC_POWERUP_NITRO = 1,
  RC_POWERUP_FIRECRACKER = 2,
  RC_POWERUP_TORNADO = 3,
  RC_POWERUP_SHIELD = 4,
  RC_POWERUP_THUMBTACKS = 5,
  RC_POWERUP_WAITING = 7,
  RC_POWERUP_NONE = 8,
  RC_POWERUP_RANDOM = 9,
};

enum RcPowerupModelType : int {
  RC_POWERUP_MODEL_FIRECRACKER = 0,
  RC_POWERUP_MODEL_THUMBTACK = 1,
  RC_POWERUP_MODEL_PICKUP = 2,
  RC_POWERUP_MODEL_COUNT = 3,
};

extern const char* const RcPowerupModelFilenames[RC_POWERUP_MODEL_COUNT];

// A place on the track where pickups appear.
struct RcPowerupLocation {
  hmVector3 mPos;
  bool mUsed;
  int mPowerup;       // the record waiting there; kNoRecord none
  int mWarningStrip;  // the track group shown while a pickup waits; -1 none
  float mProgress;    // track progress on its lane, lap 0
  int mLane;
  int mLockedBy;  // the AI car's slot heading for it, -1 none
  hmVector3 mShadow[4];
};

struct RcPowerup {
  RcPowerupType mType;
  int mLife;  // ms; deactivated at 0 or below
  int mDuration;
  int mLocation;  // kNoRecord none
  GUID mGuid;     // GUID_BAD while waiting on the track
  GUID mEffect;
};

class RcPowerupManager {
 public:
  static constexpr int kNumLocations = 32;
  static constexpr int kNumPowerups = 40;
  static constexpr int kNoRecord = 41;
  static constexpr int kNumPlaces = 5;
  static constexpr int kNumTypes = 6;
  static constexpr int kRespawnMs = 4000;
  static constexpr int kWaitingLife = 99999999;
  static constexpr int kFirecrackerLife = 20000;
  static constexpr float kPickupHeight = 0.3f;
  static constexpr float kLocationRadius = 0.1f;

  static const float sPowerupProbs[kNumPlaces][kNumTypes];

  RcPowerupManager();
  ~RcPowerupManager();
  RcPowerupManager(const RcPowerupManager&) = delete;
  RcPowerupManager& operator=(const RcPowerupManager&) = delete;

  void Initialize(hmVector3 origin, int track, RcPowerupType setup, bool noPickups);
  void UnInitialize();
  // With keep nothing changes.
  void Reset(bool keep);
  void Update(int ms);

  GUID PickupPowerup(RcCar* car, float radius);
  bool UsePowerup(RcCar* car);
  RcPowerupType GetPowerupType(const GUID& guid) const;
  void ReleasePowerup(const GUID& guid);
  void ClearFirecrackerFlag();
  // The record a handle names; null when stale.
  RcPowerup* GetRecord(const GUID& guid);

  RcPowerupLocation* GetNearbyPowerupLane(int lane, float lapProgress);
  void LockOn(int player, RcPowerupLocation* location);
  void ReleaseLock(RcPowerupLocation* location);

  int ActivatePowerup(int location);
  int FindEmptySlot() const;
  bool IsActive(int record) const;
  void DeactivatePowerup(int record);
  void ResetPowerup(int record);
  bool IsPowerupHit(int record, const hmVector3& pos, float radius) const;
  RcPowerupType SelectPowerupType(int place) const;

  void RenderPowerupPickups();
  void DrawPowerup(RcPowerup& powerup);
  void RenderPowerup(const GUID& guid, const hmMatrix4& m, RcCarVehicleType vehicle);
  void RenderPowerup(RcPowerupModelType model, const hmMatrix4& m);
  void LoadModels();
  void UnloadModels();

  int GetLocationCount() const { return mLocationCount; }
  const RcPowerupLocation& GetLocation(int i) const { return mLocations[i]; }
  const RcPowerup& GetPowerup(int i) const { return mPowerups[i]; }
  bool ArePickupsDisabled() const { return mPickupsDisabled; }
  bool IsFirecrackerOnTrack() const { return mFirecrackerOnTrack; }

 private:
  void Populate(hmVector3 origin, int track);
  void PopulateFromDatabase(hmVector3 origin, int track);
  // The next location at a point, its lane and progress found on the track
  // and its shadow dropped onto the ground with the corner offset.
  void AddLocation(const hmVector3& pos, int warningStrip, float cornerOffset);
  void ShowWarningStrip(int location, bool on);

  RcPowerupLocation mLocations[kNumLocations];
  RcPowerup mPowerups[kNumPowerups];
  int mRespawnTimer = 0;
  bool mPickupsDisabled = true;
  bool mInitialized = false;
  int mLocationCount = 0;
  bool mFirecrackerOnTrack = false;
  GUIDManager mGuids;
  Ren::CachedModel* mModels[RC_POWERUP_MODEL_COUNT] = {};
  bool mModelsLoaded = false;
  RcPowerupType mSetup = RC_POWERUP_RANDOM;
  bool mNoPickups = false;
};
