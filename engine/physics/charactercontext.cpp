#include "engine/physics/charactercontext.h"

#include <cmath>

namespace PhysicsKit {

btVector3 CharacterContext::Walk(const CharacterInput& in, const btVector3& plane, const StateParams& p) const {
  // The walking frame lies in the surface, so a kid walks up and down slopes
  // instead of into them.
  btVector3 f = in.forward - plane * in.forward.dot(plane);
  if (f.length2() < 1.0e-8f) f = in.forward;
  f.normalize();
  const btVector3 r = f.cross(plane);
  const btVector3 desired = -(f * in.inputUD + r * in.inputLR) * p.speed;
  const btVector3 surface = mState == ON_GROUND ? in.surfaceVelocity : btVector3(0, 0, 0);
  btVector3 rel = in.velocity - surface;
  if (mState == ON_GROUND) {
    rel += (desired - rel) * p.gain;
  } else {
    // In the air only the horizontal part is steered; gravity keeps the rest.
    const btVector3 vertical = in.up * rel.dot(in.up);
    btVector3 horizontal = rel - vertical;
    horizontal += (desired - in.up * desired.dot(in.up) - horizontal) * p.gain;
    rel = horizontal + vertical;
  }
  return rel + surface;
}

btVector3 CharacterContext::Update(const CharacterInput& in) {
  for (int guard = 0; guard < 4; ++guard) {
    switch (mState) {
      case ON_GROUND:
        if (in.wantJump) {
          mState = JUMPING;
          continue;
        }
        if (in.atLadder) {
          mState = CLIMBING;
          continue;
        }
        if (!in.supported) {
          mState = IN_AIR;
          continue;
        }
        return Walk(in, in.surfaceNormal, mOnGround);
      case JUMPING: {
        btVector3 v = Walk(in, in.up, mInAir);
        v += in.up * (std::sqrt(2.0f * in.gravity.length() * mJumpHeight) - v.dot(in.up));
        mState = IN_AIR;
        return v;
      }
      case IN_AIR: {
        if (in.atLadder) {
          mState = CLIMBING;
          continue;
        }
        // Landing: supported and not moving away from the surface.
        if (in.supported && (in.velocity - in.surfaceVelocity).dot(in.surfaceNormal) <= 0.01f) {
          mState = ON_GROUND;
          continue;
        }
        return Walk(in, in.up, mInAir) + in.gravity * in.deltaTime;
      }
      case CLIMBING:
        if (!in.atLadder) {
          mState = in.supported ? ON_GROUND : IN_AIR;
          continue;
        }
        return in.up * (-in.inputUD * mOnGround.speed);
    }
  }
  return in.velocity;
}

}  // namespace PhysicsKit
