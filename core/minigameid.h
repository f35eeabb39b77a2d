// The minigame codes and the team assignment the world manager hands to a
// game; the multiplayer series keeps them between games.
#pragma once

#include <cstdint>

// A four-character minigame code packed into 32 bits, the first character in
// the top byte.
struct MGID {
  MGID() = default;
  explicit MGID(const char* code);
  bool operator==(const MGID& o) const { return mCode == o.mCode; }

  int32_t mCode = -1;
};

// The codes by minigame type.
constexpr int kNumMinigameCodes = 9;
extern const char kMinigameCodes[kNumMinigameCodes][5];

// The kids of a game: two teams of four slots; team t, slot s is member 4t + s.
struct TeamMember {
  uint64_t mKey = 0;  // the kid's collection key
  // 0 empty, 1 the player of a game entered from the world, 2 to 5 human
  // players 1 to 4 of a multiplayer game, 6 computer-controlled.
  int32_t mControl = 0;
  bool mBoss = false;
};

struct Teams {
  static constexpr int kNumTeams = 2;
  static constexpr int kTeamSize = 4;
  static constexpr int kNumMembers = kNumTeams * kTeamSize;
  enum Control : int32_t { CONTROL_EMPTY = 0, CONTROL_PLAYER = 1, CONTROL_HUMAN1 = 2, CONTROL_HUMAN4 = 5, CONTROL_AI = 6 };

  TeamMember& Member(int team, int slot) { return mMembers[kTeamSize * team + slot]; }
  const TeamMember& Member(int team, int slot) const { return mMembers[kTeamSize * team + slot]; }

  int mNumPlayers = 0;
  TeamMember mMembers[kNumMembers];
};
