// The program's entry point until the game's own start-up takes over: brings up
// the console stand-in and runs the frames the command line asks for.
#include "input/pad.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"
#include "sdk/sc/sc.h"

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  OSInit();
  DVDInit();
  SCInit();
  PADInit();
  PAD_init();

  // Without --frames there is nothing yet to run but one frame.
  const int64_t frames = HostGetOptions().frames >= 0 ? HostGetOptions().frames : 1;
  for (int64_t i = 0; i < frames; ++i) {
    PAD_update();
    if (OSHostGetClock() == OSHostClock::Virtual) {
      OSHostAdvanceRetrace();
    } else {
      OSSleepTicks(kOSHostRetraceTicks);
    }
  }
  return 0;
}
