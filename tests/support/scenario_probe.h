// What the scenarios' probes share: the program as it ships with one
// test-only watcher, a function the sync tasks run once a frame from the time
// the screenshots are set up; the watcher's lines, each printed only when it
// changes; and a minigame probe's watcher, which prints the game's lines while
// the world's game runs and "world" once the walkable world is back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

#include "core/Main.h"
#include "foundation/system/systask.h"
#include "minigames/minigameclasses.h"
#include "sdk/os/os.h"
#include "world/WorldManager.h"

namespace probe {

// One of the watcher's lines: printed each time it differs from the last.
class Line {
 public:
  void Say(const std::string& line) {
    if (line == mLast) return;
    mLast = line;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void Forget() { mLast.clear(); }
  bool Said() const { return !mLast.empty(); }

 private:
  std::string mLast;
};

// A team game's post-game record: "record OUTCOME SCORE TEAM0 TEAM1 REPLAY".
template <typename Record>
std::string RecordLine(const Record& r) {
  char line[96];
  std::snprintf(line, sizeof line, "record %d %d %d %d %d", r.mOutcome, r.mScores[0], r.mScores[4], r.mScores[5],
                r.mAllowReplay ? 1 : 0);
  return line;
}

// A minigame probe's watcher. While the world's game (Find) runs, Look fills
// the frame's lines, the game's first; each is printed when it changed (an
// empty one is not). Once the world runs without it, the game's line says
// "world" and the others forget theirs, so that the next game prints them anew.
template <typename Game, std::size_t N, Minigame* (WorldMan::*Find)() const,
          void (*Look)(const Game&, std::array<std::string, N>&)>
int WatchGame(int, int) {
  static std::array<Line, N> said;
  if (gWorld == nullptr) return 0;
  if (const auto* g = static_cast<const Game*>((gWorld->*Find)())) {
    std::array<std::string, N> lines;
    Look(*g, lines);
    for (std::size_t i = 0; i < N; ++i)
      if (!lines[i].empty()) said[i].Say(lines[i]);
  } else if (!gWorld->mMinigameRunning && said[0].Said()) {
    said[0].Say("world");
    for (std::size_t i = 1; i < N; ++i) said[i].Forget();
  }
  return 0;
}

template <SYNCTASKFN Watch>
void AddWatch(const char* step) {
  if (std::string(step) == "screenshots") SYNCTASK_add(Watch, -1, 0);
}

// The program's main with Watch run once a frame from the screenshots' set-up on.
template <SYNCTASKFN Watch>
int Main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  RegisterMinigameClasses();
  SetStartupTrace(&AddWatch<Watch>);
  MainThread(argc, argv);
  return 0;
}

}  // namespace probe
