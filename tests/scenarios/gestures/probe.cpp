// The program as it ships, with one test-only gesture callback: once the
// recogniser is up it registers "TB_RegularStrike" and prints a line each time the
// gesture fires, so a headless run can show that a scripted swing reached it.
#include <cstdio>
#include <cstring>

#include "core/Main.h"
#include "foundation/system/systask.h"
#include "input/bkzemba.h"
#include "input/gestures/callbacks.h"
#include "input/gestures/zembaoutput.h"
#include "sdk/os/os.h"

namespace {

bool gRegistered = false;

void OnStrike(const Vorn::Zemba::ZembaOutput* out, void*) {
  std::printf("gesture TB_RegularStrike channel %d frame %d\n", out ? out->channel : -1, out ? out->timestamp : -1);
  std::fflush(stdout);
}

int Watch(int, int) {
  if (!gRegistered && BKZemba::sBKZembaInstance != nullptr) {
    if (Vorn::Zemba::CallbackManager* c = Vorn::Zemba::CallbackManager::GetInstance())
      gRegistered = c->RegisterCallback("TB_RegularStrike", &OnStrike, nullptr);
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
