// The rings, pick-ups and tornadoes of a paper-airplane course: placed from
// the course's record by what the game or dare allows, given their effects in
// course order, tested against every plane each frame and handed to the plane
// that touched them; it also judges the ring dares.
#pragma once

#include "core/enums.h"
#include "engine/render/scene.h"
#include "minigames/flight/paperairplanetypes.h"

class PaperAirplane;
class PaperAirplaneCourse;

class PAPowerupManager {
 public:
  static constexpr int kMaxPowerups = 96;
  static constexpr float kTornadoHeight = 4.0f;
  static constexpr float kTornadoSoundRangeSq = 40.0f;

  PAPowerupManager() = default;
  ~PAPowerupManager();
  PAPowerupManager(const PAPowerupManager&) = delete;
  PAPowerupManager& operator=(const PAPowerupManager&) = delete;

  void Initialize(const hmVector3& origin, const char* courseName, PaperAirplaneCourse* course,
                  Enums::MiniGameDareType dare, bool tornadoesAllowed);
  void Uninitialize();
  void GeneratePartFx();
  void Update(int dt);
  void Draw(Ren::SceneContext&) {}
  int PowerupPickupTest(PaperAirplane* plane, int dt);
  bool CheckForPassedRing(const hmVector3& planePos, Enums::MGPA_PowerupColor colour, int allowedMisses) const;

  bool PowerupShouldBeAddedInDare(Enums::MiniGameDareType dare, Enums::MGPA_PowerupType type,
                                  Enums::MGPA_PowerupColor colour) const;

  int GetCount() const { return mCount; }
  const PAPowerup& GetPowerup(int i) const { return mPowerups[i]; }
  float GetLength() const { return mLength; }
  bool IsInitialized() const { return mInitialized; }

 private:
  void Populate(const hmVector3& origin, const char* courseName);
  void AddPowerup(const hmVector3& pos, Enums::MGPA_PowerupType type, Enums::MGPA_PowerupColor colour);

  PAPowerup mPowerups[kMaxPowerups];
  int mCount = 0;
  float mLength = 0.0f;
  bool mInitialized = false;
  int mRingPoints[3] = {1, 1, 1};
  Enums::MiniGameDareType mDare = Enums::DARE_NONE;
  PaperAirplaneCourse* mCourse = nullptr;
  bool mTornadoesAllowed = true;
};
