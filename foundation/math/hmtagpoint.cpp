/*
 * Keeps a position and an optional facing together, with a flag telling whether the heading
 * counts. AddOffset is the one step with geometry: it turns an offset into a base's frame, then
 * joins the headings.
 */
#include "foundation/math/hmtagpoint.h"

#include "foundation/math/trig.h"

hmTagPoint::hmTagPoint(const hmVector3* position, const hmAngle* heading)
    : mHeading(), mHasHeading(false) {
  hmCopy(mPosition, *position);
  if (heading != nullptr) {
    mHeading = heading->GetValue();
    mHasHeading = true;
  }
}

hmTagPoint& hmTagPoint::operator=(const hmTagPoint& o) {
  hmCopy(mPosition, o.mPosition);
  mHeading = o.mHeading.GetValue();
  mHasHeading = o.mHasHeading;
  return *this;
}

void hmTagPoint::Set(const hmVector3* position, float heading) {
  hmCopy(mPosition, *position);
  mHeading = heading;
  mHasHeading = true;
}

void hmTagPoint::AddOffset(const hmTagPoint& base, const hmTagPoint& offset) {
  // Read everything first: this may be base or offset.
  const hmVector3 bp = base.mPosition, op = offset.mPosition;
  const bool bh = base.mHasHeading, oh = offset.mHasHeading;
  const float bhv = base.mHeading.GetValue(), ohv = offset.mHeading.GetValue();
  mHeading = 0.0f;
  mHasHeading = false;
  if (bh) {
    float s, c;
    Vorn::Math::fSinCos(bhv, &s, &c);
    // With a base heading of a quarter turn, s is 1 and c is 0, so offset (0, 0, 1) lands at bp +
    // (1, 0, 0).
    mPosition = hmVector3(bp.x + (op.x * c + op.z * s), bp.y + op.y, bp.z + (op.z * c - op.x * s));
  } else {
    hmAdd(bp, op, mPosition);
  }
  // Without a heading on the offset the result has none, even if base had one.
  if (oh) {
    mHeading = bh ? bhv + ohv : ohv;
    mHasHeading = true;
  }
}
