// Minimal form of the minigame identifiers and team assignment, to be replaced
// when the world subsystem lands.
#pragma once

#include <cstdint>

// The four-character minigame code packed into 32 bits.
struct MGID {
  int32_t mCode = -1;
};

// The team assignment of a game: the player count, then two teams of four
// member slots (player indices, -1 for an empty slot).
struct Teams {
  static constexpr int kNumTeams = 2;
  static constexpr int kTeamSize = 4;

  Teams() {
    for (auto& team : mMembers)
      for (int& m : team) m = -1;
  }
  ~Teams() = default;

  int mNumPlayers = 0;
  int mMembers[kNumTeams][kTeamSize];
};
