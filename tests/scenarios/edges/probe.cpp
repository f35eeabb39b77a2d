// The program as it ships, with one test-only watcher: while the walkable
// world is up it prints the player's kid's area and position each time they
// change ("kid RETRACE AREA X Y Z"), so a headless run can show where the kid
// went.
#include <cstdio>
#include <cstring>

#include "core/Main.h"
#include "foundation/system/systask.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace {

int Watch(int, int) {
  static char last[96];
  BriskoWorld* world = gWorld != nullptr ? gWorld->mBriskoWorld : nullptr;
  if (world == nullptr || gWorld->mCurrentWorld != world || world->mCharacterManager == nullptr) return 0;
  const Character* kid = world->mCharacterManager->GetPlayerCharacter(0);
  if (kid == nullptr) return 0;
  const hmVector3& p = kid->GetPosition();
  char line[96];
  std::snprintf(line, sizeof(line), "%d %.3f %.3f %.3f\n", static_cast<int>(world->GetCurrentAreaAbstract()),
                static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
  if (std::strcmp(line, last) != 0) {
    std::printf("kid %u %s", VIGetRetraceCount(), line);
    std::fflush(stdout);
    std::memcpy(last, line, sizeof(line));
  }
  return 0;
}

void OnStep(const char* step) {
  if (std::strcmp(step, "screenshots") == 0) SYNCTASK_add(&Watch, -1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  return 0;
}
