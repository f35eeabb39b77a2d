// What steers a kid each frame: a player's local control or the AI's.
#pragma once

class CharacterMovement;
class CharacterState;

class CharacterControl {
 public:
  virtual ~CharacterControl() = default;
  virtual void Update(int ms, CharacterMovement* movement, CharacterState* state) = 0;
};
