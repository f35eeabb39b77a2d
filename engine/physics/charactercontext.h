// The character state machine over a proxy: on ground, jumping, in air and
// climbing. Each update turns the walking input into the proxy's velocity.
#pragma once

#include <LinearMath/btVector3.h>

namespace PhysicsKit {

struct CharacterInput {
  float inputLR = 0.0f;  // sideways, -1 to 1
  float inputUD = 0.0f;  // along forward, -1 to 1 (see CharacterContext)
  bool wantJump = false;
  bool atLadder = false;
  btVector3 up{0, 1, 0};
  btVector3 forward{1, 0, 0};
  bool supported = false;
  btVector3 surfaceNormal{0, 1, 0};
  btVector3 surfaceVelocity{0, 0, 0};
  btVector3 gravity{0, -9.81f, 0};
  btVector3 position{0, 0, 0};
  btVector3 velocity{0, 0, 0};
  float deltaTime = 0.0f;
  float invDeltaTime = 0.0f;
};

class CharacterContext {
 public:
  enum State : int { ON_GROUND = 0, JUMPING = 1, IN_AIR = 2, CLIMBING = 3 };
  struct StateParams {
    float speed;
    float gain;
  };

  // On ground and in air walk at up to `speed` with `gain`; the context
  // starts on ground.
  CharacterContext(StateParams onGround, StateParams inAir) : mOnGround(onGround), mInAir(inAir) {}

  State GetState() const { return mState; }
  // The velocity for this step. The walking direction is the opposite of
  // `forward` for a positive inputUD, and up x forward for a positive inputLR.
  btVector3 Update(const CharacterInput& in);

 private:
  btVector3 Walk(const CharacterInput& in, const btVector3& plane, const StateParams& p) const;

  State mState = ON_GROUND;
  StateParams mOnGround;
  StateParams mInAir;
  float mJumpHeight = 1.5f;
};

}  // namespace PhysicsKit
