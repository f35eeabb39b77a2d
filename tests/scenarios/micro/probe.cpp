// The program as it ships, with one test-only watcher: while the walkable
// world is up it prints, each time they change, the player's kid's area and
// position rounded to a tenth ("kid RETRACE AREA X Y Z"), the running minigame
// and the free throw's state and score, the bug hunt's, dribbling's and high
// five's states, and the profile's working copy: marbles, the school court's
// high score and beaten flag, the nature area's bug hunt and dribbling flags
// and the high fives obtained, so a headless run shows what its script did.
#include <cstdio>
#include <string>

#include "core/Main.h"
#include "core/profile.h"
#include "foundation/system/systask.h"
#include "minigames/court/dribblingmanager.h"
#include "minigames/court/highfivemanager.h"
#include "minigames/court/mgfreethrow.h"
#include "minigames/court/microbughuntmanager.h"
#include "minigames/minigameclasses.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace {

std::string gLast[6];

void Report(int slot, const std::string& line) {
  if (line == gLast[slot]) return;
  gLast[slot] = line;
  std::printf("%u %s\n", VIGetRetraceCount(), line.c_str());
  std::fflush(stdout);
}

std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(v));
  return text;
}

int Watch(int, int) {
  BriskoWorld* world = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr;
  if (world == nullptr) return 0;
  if (world->mCharacterManager != nullptr) {
    if (const Character* kid = world->mCharacterManager->GetPlayerCharacter(0)) {
      const hmVector3& p = kid->GetPosition();
      Report(0, "kid " + std::to_string(static_cast<int>(world->GetCurrentAreaAbstract())) + " " + Num(p.x) + " " +
                    Num(p.y) + " " + Num(p.z));
    }
  }
  std::string game = "minigame none";
  if (gWorld->mMinigamePending) game = "minigame pending";
  if (gWorld->mMinigameRunning) game = "minigame running type " + std::to_string(gWorld->mCurrentMinigameType);
  if (auto* ft = dynamic_cast<MGFreeThrow*>(gWorld->GetActiveMinigame()))
    game += " state " + std::to_string(static_cast<int>(ft->mGameState)) + " score " + std::to_string(ft->mScore);
  Report(1, game);
  if (const MicroBugHuntManager* bugs = world->mMicroBugHuntManager)
    Report(2, "bughunt " + std::to_string(bugs->IsRunning()) + " caught " + std::to_string(bugs->GetCaught()) +
                  " result " + std::to_string(bugs->mResult));
  if (const DribblingManager* d = world->mDribblingManager)
    Report(3, "dribbling " + std::to_string(d->mState) + " streak " + std::to_string(d->mStreak));
  if (const HighFiveManager* h = world->mHighFiveManager)
    Report(4, "highfive " + std::to_string(static_cast<int>(h->GetState())));
  if (CharacterProfile* p = CharacterProfile::mInstance) {
    const ProfileData* d = p->DEBUG_GetProfile();
    Report(5, "profile marbles " + std::to_string(p->GetTotalMarbleCount()) + " court " +
                  std::to_string(d->mFreeThrowHighScore[0].get()) + " " + std::to_string(d->mFreeThrowBeaten[0]) +
                  " bughunt " + std::to_string(d->mBugHuntNatureBeaten) + " dribbling " +
                  std::to_string(d->mDribblingBeaten[0]) + " highfives " + std::to_string(d->mHighFivesObtained.get()));
  }
  return 0;
}

void OnStep(const char* step) {
  if (std::string(step) == "screenshots") SYNCTASK_add(&Watch, -1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  RegisterMinigameClasses();
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  return 0;
}
