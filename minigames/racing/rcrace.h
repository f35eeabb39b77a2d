// What the race's objects ask of the running race: its track, physics world,
// powerup manager and median car, its mode and players, and the track
// markings, shadows and HUD icons it forwards. The race installs itself for
// as long as it runs; every car and manager looks it up each time instead of
// keeping a pointer.
#pragma once

#include "foundation/math/mat4math.h"

class RcTrack;
class RcCar;
class RcPowerupManager;
class PhysicsManager;

// 0 knockout, 1 sprint, 2 race without powerups, 4 normal race.
enum RcRaceMode : int {
  RC_RACE_KNOCKOUT = 0,
  RC_RACE_SPRINT = 1,
  RC_RACE_NO_POWERUPS = 2,
  RC_RACE_NORMAL = 4,
};

// 1: the quad under a pickup waiting on the track.
enum RcShadowType : int { RC_SHADOW_CAR = 0, RC_SHADOW_PICKUP = 1 };

class RcRace {
 public:
  virtual ~RcRace() = default;

  virtual RcTrack* GetTrack() = 0;
  virtual PhysicsManager* GetPhysicsManager() = 0;
  virtual RcPowerupManager* GetPowerupManager() = 0;
  virtual RcCar* GetMedianCar() = 0;
  virtual RcRaceMode GetRaceMode() const = 0;
  virtual bool IsMultiplayer() const = 0;
  virtual int GetHumanCount() const = 0;
  virtual bool IsHudLoaded() const = 0;
  virtual void EnableAllWarningStrips(bool on) = 0;
  virtual void EnableWarningStrip(int n, bool on) = 0;
  virtual void AddShadow(const hmVector3& a, const hmVector3& b, const hmVector3& c, const hmVector3& d,
                         RcShadowType type) = 0;
  virtual void SetHudIcon(int player, int icon, bool flag) = 0;

  // The running race; null when none runs.
  static RcRace* Get() { return sRunning; }
  // The race puts itself here when it starts and null when it ends.
  static void SetRunning(RcRace* race) { sRunning = race; }

 private:
  static RcRace* sRunning;
};
