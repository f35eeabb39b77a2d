// A court game's frames as the program runs them headless on the test disc,
// in a child process of its own (bench/gamechild.h): the game brought up into
// the walkable world, a "minigames" record started as a kid's offer starts it,
// and whole frames of the game state run (the game's rules, kids, ball,
// physics, effects, the HUD movie and the picture through the graphics
// processor stand-in). The benchmark steers the game before each frame and
// says whether it is timed; the timed frames' mean wall time is the result.
//
// The anchor of both court benchmarks is the console's minigame frame:
// "budget_ratio" is the median run's frame over 16.7 ms (the goal is under 1
// on one core and under 0.25 on all cores).
//
// BRISKO_COURT_RUNS sets the number of runs (3 unless set) and
// BRISKO_COURT_FRAMES the frames timed in each (600 unless set): the CTest
// smoke run times a few frames of one run.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/world/gamebringup.h"
#include "core/db.h"
#include "world/WorldManager.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace courtbench {

constexpr double kAnchorMs = 16.7;

inline int FromEnvironment(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : otherwise;
}

inline int Runs() { return FromEnvironment("BRISKO_COURT_RUNS", 3); }
inline int TimedFrames() { return FromEnvironment("BRISKO_COURT_FRAMES", 600); }

inline Minigame* ActiveGame(MGID code) {
  Minigame* game = gWorld != nullptr ? gWorld->GetActiveMinigame() : nullptr;
  return game != nullptr && game->mCode == code ? game : nullptr;
}

// Brings the world up, starts record and runs frames: before each one
// steer(game) is called with the running game (null until it is built) and
// answers whether that frame is timed; frames run until TimedFrames() of them
// were timed, and frameMs is their mean wall time. False (with the reason)
// when the world or the game did not come up, the game went away, or more
// than maxUntimed frames were not timed.
template <typename Steer>
bool TimeGameFrames(const char* filter, const char* record, MGID code, int maxUntimed, Steer steer, double* frameMs,
                    std::string* why) {
  if (!gamebench::BringUpWorld(filter, why)) return false;
  gWorld->StartMinigame(bkIDatabase::GetKey(record), Enums::DARE_NONE);
  const int timedFrames = TimedFrames();
  int timed = 0, untimed = 0;
  bool built = false;
  std::chrono::steady_clock::duration spent{};
  while (timed < timedFrames) {
    Minigame* game = ActiveGame(code);
    if (game != nullptr) built = true;
    if (built && game == nullptr) {
      *why = std::string("the game of ") + record + " went away";
      return false;
    }
    if (!steer(game)) {
      if (++untimed > maxUntimed) {
        *why = std::string("the game of ") + record + (built ? " did not reach its timed frames" : " was never built");
        return false;
      }
      gamebench::GameFrame();
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    gamebench::GameFrame();
    spent += std::chrono::steady_clock::now() - start;
    ++timed;
  }
  *frameMs = std::chrono::duration<double, std::milli>(spent).count() / double(timedFrames);
  return true;
}

}  // namespace courtbench

#endif
