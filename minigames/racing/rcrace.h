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
class RcPatchManager;
class PhysicsManager;
namespace VornGL {
class TAR;
}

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
  static constexpr int kRacingState = 6;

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
  // The rest answer "none" for a race that has no such part.
  virtual RcPatchManager* GetPatchManager() { return nullptr; }
  // The race's indicator texture of that name; null when none.
  virtual VornGL::TAR* GetTar(const char*) { return nullptr; }
  // The minigame state; the cars race in kRacingState.
  virtual int GetState() const { return kRacingState; }
  // Milliseconds since the go.
  virtual int GetRaceTimer() const { return 0; }
  virtual int GetCarCount() const { return 0; }
  // The car in that slot; null when none.
  virtual RcCar* GetCar(int) { return nullptr; }
  // The car one place ahead of car (ahead) or behind it; null at the ends of
  // the order or when car is not in it.
  virtual RcCar* GetClosestCar(const RcCar*, bool) { return nullptr; }
  // Ahead: the first human-driven car from the leader down that comes before
  // car; else the first from the last place up that comes before it.
  virtual RcCar* GetClosestPlayerCar(const RcCar*, bool) { return nullptr; }

  // Shows a to b in a's picture-in-picture window (or split view) for ms.
  virtual void AddInterest(int, int, int, int, int) {}
  virtual void ZapCarInFront(RcCar*, int) {}
  virtual void ZapLeadingCar(int, int) {}
  // Shows or hides a player's hint on the HUD.
  virtual void ShowHint(int, bool, int) {}
  // The player's overlay naming the other car of an event.
  virtual void SetPipOverlayValue(int, int, bool, int, int) {}
  virtual void SetPipOverlayVisible(int, bool) {}

  // The two neighbour searches over a placement order (leader first).
  static RcCar* ClosestInOrder(RcCar* const* order, int count, const RcCar* car, bool ahead);
  static RcCar* ClosestPlayerInOrder(RcCar* const* order, int count, const RcCar* car, bool ahead);

  // The running race; null when none runs.
  static RcRace* Get() { return sRunning; }
  // The race puts itself here when it starts and null when it ends.
  static void SetRunning(RcRace* race) { sRunning = race; }

 private:
  static RcRace* sRunning;
};
