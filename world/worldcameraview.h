// The world as the cameras and the physics drawing see it: the current
// world's player kids, the walkable world's curved-world bend and the current
// world's physics ray; the particles are bent the same way.
#pragma once

#include "engine/cameras/camerainput.h"

class World;

class WorldCameraView : public CameraWorld {
 public:
  // Makes the cameras and the physics drawing read the world (the walkable
  // world's area manager bends their rendering views and matrices); Uninstall
  // gives them back a flat, empty world.
  static void Install(const World* walkable);
  static void Uninstall(const World* walkable);

  bool GetPlayerCharacter(int player, CameraCharacterInfo* out) const override;
  void CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const override;
  bool CastRay(const hmVector3& from, const hmVector3& to, unsigned filterInfo, float* fraction) const override;
  static void CalcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m);
  const World* Walkable() const { return mWalkable; }

 private:
  const World* mWalkable = nullptr;
};
