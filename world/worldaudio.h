// What the game's audio hears of the world, told to its facade (it reads
// nothing above it): the camera it listens from, player 0's character, the
// current area, whether a minigame runs or waits for its entry fade, the micro
// games and the walkable world's state. The world tells it wherever one of
// them changes: in its frame, at an area switch, as it is made, entered and
// left, and as a minigame starts and ends.
#pragma once

class WorldAudio {
 public:
  // Everything the audio reads, as gWorld and camera 0 stand now.
  static void Tell();
};
