// What the game's audio knows of the world above it. The world and the game's
// top tell it to the facade wherever it changes; the managers read it from
// there.
#pragma once

#include "foundation/math/mat4math.h"

struct AuWorldView {
  // Without a world the ambience is the schoolyard's and there is no world music.
  bool world = false;
  int areaAbstract = 0;
  int areaPhysical = 0;
  // A minigame runs or waits for its entry fade; dodgeball is the one whose
  // set-up sounds a reset shuffles.
  bool minigame = false;
  bool dodgeball = false;
  // Player 0's character, which places and placeables are heard against.
  bool player = false;
  hmVector3 playerPosition{0, 0, 0};
  hmVector3 playerFacing{0, 0, 0};
  // The micro games that silence their own spot sounds.
  bool bugHunt = false;
  bool dribbling = false;
  // The walkable world's state.
  int worldState = 0;
  // The camera the point azimuths are heard from.
  bool listener = false;
  hmVector3 listenerPosition{0, 0, 0};
  hmVector3 listenerForward{0, 0, 0};
};
