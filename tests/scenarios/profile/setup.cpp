// The program as it ships, with one test-only step: once the title is up
// (frame 300) it starts a new profile in slot 0 named "KID" with the first
// line-up kid and saves it through the profile's own save, as the kid
// confirmation does, and prints "profile saved 1" (or 0) when the save ends.
// BRISKO_PROFILE_ABILITIES (ability numbers joined by ",") names abilities
// the profile owns from the start, for a scenario that needs one.
// The scenarios that start in the world copy the flash folder it leaves.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/Main.h"
#include "core/profile.h"
#include "foundation/system/systask.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

namespace {

bool gStarted = false;

void Saved(bool ok) {
  std::printf("profile saved %d\n", ok ? 1 : 0);
  std::fflush(stdout);
}

int Watch(int, int) {
  CharacterProfile* profile = CharacterProfile::mInstance;
  if (gStarted || profile == nullptr || VIGetRetraceCount() < 300) return 0;
  gStarted = true;
  profile->StartNewProfile(0, true);
  profile->SetProfileName(u"KID");
  profile->GetProfile()->mCharacterId = 0;
  if (const char* owned = std::getenv("BRISKO_PROFILE_ABILITIES")) {
    for (const char* p = owned; *p != '\0';) {
      char* end = nullptr;
      const long ability = std::strtol(p, &end, 10);
      if (end == p) break;
      if (ability >= 0 && ability < Enums::NUM_ABILITY_TYPES) profile->GetProfile()->mAbilities[ability] = 1;
      p = *end == ',' ? end + 1 : end;
    }
  }
  profile->ManualSave(&Saved, false, false);
  return 0;
}

void OnStep(const char* step) {
  if (std::string_view(step) == "screenshots") SYNCTASK_add(&Watch, -1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  return 0;
}
