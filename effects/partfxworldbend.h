// How particles reach the curved walkable world. The effects sit below the
// world layer; the world installs its bend here when it is built and takes it
// back when it goes. Until then (and in tests without a world) the world is
// flat: render positions are world positions, up is +y and every point can be
// seen.
#pragma once

#include "foundation/math/mat4math.h"

class PartFxWorldBend {
 public:
  // A logical point's rendering position and up.
  virtual void CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const = 0;
  // The model matrix that stands a local frame at a logical point.
  virtual void CalcRenderingModelMatrix(const hmVector3& p, hmMatrix4& m) const = 0;
  // Whether a rendering point can be seen from a rendering eye past the world.
  virtual bool IsPointVisible(const hmVector3& eye, const hmVector3& point) const = 0;

 protected:
  ~PartFxWorldBend() = default;
};

// Null puts the flat world back. The installer keeps ownership.
void PartFxSetWorldBend(const PartFxWorldBend* bend);
const PartFxWorldBend* PartFxGetWorldBend();
