// A place to stand with an optional facing.
#pragma once

#include "foundation/math/hmangle.h"

class hmTagPoint {
 public:
  hmTagPoint() : mHeading(), mHasHeading(false) {}
  // position must be given; heading may be null (no facing).
  hmTagPoint(const hmVector3* position, const hmAngle* heading);
  hmTagPoint(const hmTagPoint& o) = default;
  hmTagPoint& operator=(const hmTagPoint& o);

  void Set(const hmVector3* position, float heading);
  void SetPos(float x, float y, float z) { mPosition = hmVector3(x, y, z); }
  void SetPos(const hmVector3* position) { hmCopy(mPosition, *position); }
  void SetHeading(float heading) { mHeading = heading; mHasHeading = true; }
  void ClearHeading() { mHeading = 0.0f; mHasHeading = false; }

  const hmVector3& GetPos() const { return mPosition; }
  const hmAngle& GetHeading() const { return mHeading; }
  bool HasHeading() const { return mHasHeading; }

  // This tag point becomes base plus offset, the offset turned by base's heading.
  void AddOffset(const hmTagPoint& base, const hmTagPoint& offset);

  hmVector3 mPosition;
  hmAngle mHeading;
  bool mHasHeading;
};
