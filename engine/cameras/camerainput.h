// What the cameras read of the world around them.
//
// The cameras sit below the world layer: the player's kid, the curved-world
// bending of the area manager and the camera-collision ray cast all live above
// them. The world installs one CameraWorld when it is built and removes it when
// it goes; until then (and in tests without a world) the cameras see no kid, a
// flat world and no obstacles. Controller input never reaches a camera directly:
// the game core turns action events into calls of Move, ZoomIn, Reorient and
// the rest, with the stick values as arguments.
#pragma once

#include "foundation/math/mat4math.h"

// One player's kid as the cameras see it.
struct CameraCharacterInfo {
  hmVector3 position;
  float facing;  // heading in radians, 0 facing +z
};

class CameraWorld {
 public:
  // The kid of a player (0 to 3); false when the player has none.
  virtual bool GetPlayerCharacter(int player, CameraCharacterInfo* out) const = 0;
  // Bends a logical point onto the curved world: its rendering position and up.
  virtual void CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const = 0;
  // A ray through the current physics world on one collision layer; on a hit
  // stores the hit fraction (0 at from, 1 at to) and returns true.
  virtual bool CastRay(const hmVector3& from, const hmVector3& to, unsigned filterInfo,
                       float* fraction) const = 0;

 protected:
  ~CameraWorld() = default;
};

// The installed world, null for none. The world keeps ownership.
void CameraSetWorld(const CameraWorld* world);
const CameraWorld* CameraGetWorld();

// The three services through the installed world, with the no-world answers.
bool CameraGetPlayerCharacter(int player, CameraCharacterInfo* out);
void CameraCalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up);
bool CameraCastRay(const hmVector3& from, const hmVector3& to, unsigned filterInfo, float* fraction);
