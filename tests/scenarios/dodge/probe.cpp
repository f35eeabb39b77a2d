// The program as it ships, with one test-only watcher: it prints a line each
// time what it watches changes, so a headless run can show how the dodgeball
// game went: "game STATE round R wins W0 W1 kids K0 K1 held H thrown T hits X"
// while the game runs (K the kids of a side still on court, H the balls held,
// T the balls in flight, X the hits of player one's side), "player TEAM SLOT
// invincible I" for the kid player one's controller steers (I while its
// hand-over invincibility runs), "record OUTCOME SCORE
// WINS0 WINS1 REPLAY" once the post-game screen has its record, and "world"
// when the walkable world is back.
#include <array>
#include <cstdio>
#include <string>

#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/support/scenario_probe.h"

namespace {

// lines: the game's, then the player's kid's.
void Look(const MGDodgeball& g, std::array<std::string, 2>& lines) {
  int onCourt[2] = {0, 0}, held = 0, hits = 0;
  char who[48] = "";
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < g.GetTeamSize(t); ++i) {
      const DodgeballCharacter* k = g.GetDodgeballCharacter(t, i);
      if (k == nullptr) continue;
      if (k->IsOnCourt() && !k->IsOut()) ++onCourt[t];
      if (k->HasBall()) ++held;
      if (t == 0) hits += k->GetStats().hits;
      if (k->GetPlayerIndex() == 0)
        std::snprintf(who, sizeof who, "player %d %d invincible %d", t, i, k->GetSwitchInvincibility() > 0 ? 1 : 0);
    }
  int thrown = 0;
  for (int b = 0; b < g.GetNumBalls(); ++b)
    if (g.GetBall(b) != nullptr && g.GetBall(b)->IsInFlight()) ++thrown;
  char line[160];
  std::snprintf(line, sizeof line, "game %d round %d wins %d %d kids %d %d held %d thrown %d hits %d", g.mGameState,
                g.mRound, g.mRoundWins[0], g.mRoundWins[1], onCourt[0], onCourt[1], held, thrown, hits);
  lines[0] = g.mGameState == Minigame::MGSTATE_POSTGAME ? probe::RecordLine(g.mPostGame) : line;
  lines[1] = who;
}

}  // namespace

int main(int argc, char** argv) {
  return probe::Main<&probe::WatchGame<MGDodgeball, 2, &WorldMan::GetDodgeballMinigame, &Look>>(argc, argv);
}
