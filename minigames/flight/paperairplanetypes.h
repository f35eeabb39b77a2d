// What the paper-airplane game's parts share: the plane types, the pick-up
// kinds and colours, the pick-up record handed to a plane, and the way to the
// running game's physics world and plane count.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class PhysicsManager;
class MGPaperAirplanes;

enum MGPAPlaneType : int {
  MGPA_PLANE_PAPER = 0,
  MGPA_PLANE_GLIDER = 1,
  MGPA_PLANE_STEALTH = 2,
  MGPA_PLANE_RED = 3,
  MGPA_PLANE_FIGHTER = 4,
  MGPA_NUM_PLANE_TYPES = 5,
};

namespace Enums {
enum MGPA_PowerupType : int {
  MGPA_POWERUP_NONE = -1,
  MGPA_POWERUP_TORNADO = 0,
  MGPA_POWERUP_POINTS = 1,
  MGPA_POWERUP_REPAIR = 2,
  MGPA_POWERUP_SPEED = 3,
  MGPA_POWERUP_BOOST = 4,
};
enum MGPA_PowerupColor : int {
  MGPA_COLOR_NONE = -1,
  MGPA_COLOR_RED = 0,
  MGPA_COLOR_BLUE = 1,
  MGPA_COLOR_GREEN = 2,
};
}  // namespace Enums

// One pick-up of the course, as held by the pick-up manager.
struct PAPowerup {
  hmVector3 mPos{0.0f, 0.0f, 0.0f};      // tornadoes sway about the base
  hmVector3 mBasePos{0.0f, 0.0f, 0.0f};
  Enums::MGPA_PowerupType mType = Enums::MGPA_POWERUP_NONE;
  Enums::MGPA_PowerupColor mColor = Enums::MGPA_COLOR_NONE;
  GUID mEffect = GUID_BAD;
  bool mCollected[4] = {};
  int mPoints = 0;
  float mTime = 0.0f;  // seconds
  float mRadiusSq = 0.0f;
};

// The running paper-airplane game (null when none runs), its physics world
// and its number of planes (1 without a game).
MGPaperAirplanes* RunningPaperAirplanes();
PhysicsManager* PaperAirplanesPhysics();
int PaperAirplanesPlaneCount();
// A course position of a reversed course of the length: x becomes
// -(length + x), z becomes -z.
inline hmVector3 PAMirrored(const hmVector3& p, float length) { return hmVector3(-(length + p.x), p.y, -p.z); }
