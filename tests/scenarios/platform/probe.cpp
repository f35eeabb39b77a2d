// The program with a watcher for the platform flows in the world: once the
// world runs it registers remotes 0 and 1 for a multiplayer game's disconnect
// prompts, and at frame 540 the disc is taken out of the drive for a second.
// The input script presses home and disconnects remote 1. It prints a line
// whenever the game's state, the disc error, the home menu, the open
// controller dialogs or the controller prompt change, and pictures of the disc
// error window drawn by the error loop.
//
// With BRISKO_PLATFORM_CASE=ban it instead forbids the home menu once the
// world runs (every frame, as the game does while a save runs) and starts a
// long rumble on remote 0; the script's home press
// then shows the ban icon. It prints the ban icon's and remote 0's motor
// changes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Main.h"
#include "core/multiplayermode.h"
#include "engine/render/engine.h"
#include "foundation/system/systask.h"
#include "input/controller.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_test_hooks.h"
#include "sdk/gx/gx.h"
#include "sdk/host/input/hostinput.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "sdk/vi/png.h"
#include "sdk/vi/vi.h"

namespace {

constexpr int kWorld = 6;
std::string gLast[7];
bool gBanCase = false;
int gStep = 0;

void Report(int slot, const std::string& line) {
  if (line == gLast[slot]) return;
  gLast[slot] = line;
  std::printf("%u %s\n", unsigned(VIGetRetraceCount()), line.c_str());
  std::fflush(stdout);
}

// The error loop draws its own frames, which the game's screenshots do not
// see: after each of the loop's draws the probe counts it and takes the
// pictures of the 20th (the window half faded in) and the 45th (whole).
void Shoot(const char* name) {
  GXHostWaitStopped();
  std::vector<uint8_t> picture(kVIHostMaxPicture);
  uint32_t w = 0, h = 0;
  const BOOL level = OSDisableInterrupts();
  VIHostScanOut(picture.data(), uint32_t(picture.size()), &w, &h);
  OSRestoreInterrupts(level);
  VIHostWritePng(HostGetOptions().screenshotDir + "/" + name, picture.data(), w, h);
}

int gErrorDraws = 0;

void OnErrorFrame(long) {
  ++gErrorDraws;
  if (gErrorDraws == 20) Shoot("error_draw20.png");
  if (gErrorDraws == 45) Shoot("error_draw45.png");
}

int Watch(int, int) {
  const Ren::EngineHooks& hooks = Ren::Engine::GetHooks();
  const int state = hooks.currentState != nullptr ? hooks.currentState() : -1;
  Report(0, "game state " + std::to_string(state));
  const TRCCoreHandlers* core = gpTrcCorehandlers;
  Report(1, std::string("disc error ") + (core != nullptr && core->IsDiscErrorActive() ? "1" : "0"));
  Report(2, std::string("home menu ") + (TRC::HomeMenuActive() ? "1" : "0"));
  Report(3, "controller dialogs " + std::to_string(core != nullptr ? core->OpenDialogCount() : 0));
  Report(4, std::string("disconnected prompt ") + (TRC::gInControllerBypassDialog ? "1" : "0"));
  const uint32_t frame = VIGetRetraceCount();
  if (gBanCase) {
    const bool ban = gpHomeBtnMgr != nullptr && gpHomeBtnMgr->IsBanIconShowing();
    Report(5, std::string("ban icon ") + (ban ? "1" : "0"));
    Report(6, std::string("motor ") + (HostInputGetMotor(0) ? "1" : "0"));
    // The world allows the menu again as it settles: forbid it every frame,
    // as the game does for as long as a save runs.
    if (state == kWorld) TRC::DisableHomeMenu();
    if (gStep == 0 && state == kWorld) {
      gStep = 1;
      if (Controller* remote = Controller::Get(0)) remote->StartRumble(20000, 1.0f);
    }
    return 0;
  }
  if (gStep == 0 && state == kWorld) {
    gStep = 1;
    TRC::RegisterCoreController(0, true);
    TRC::RegisterCoreController(1, true);
    if (MultiplayerMode* mp = MultiplayerMode::mInstance) mp->mControllersRegistered = true;
  } else if (gStep == 1 && frame >= 540) {
    gStep = 2;
    // No disc for four seconds, then the disc back and the drive idle.
    static const DVDTestDriveStep kSteps[2] = {{DVD_STATE_NO_DISK, OSTime(OS_TIMER_CLOCK) * 4, 0}, {DVD_STATE_END, 0, 0}};
    gpTrcCorehandlers->mDiscErrorFrameCallback = &OnErrorFrame;
    DVDTestSetDriveScript(kSteps, 2);
  }
  return 0;
}

void OnStep(const char* step) {
  if (std::string(step) == "screenshots") SYNCTASK_add(&Watch, -1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const char* which = std::getenv("BRISKO_PLATFORM_CASE");
  gBanCase = which != nullptr && std::strcmp(which, "ban") == 0;
  OSHostSetArgs(argc, argv);
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  return 0;
}
