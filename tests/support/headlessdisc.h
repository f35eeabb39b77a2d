// The console and the disc as the tests and benchmarks over a disc folder
// start them, without the test framework: each step reports success as a bool.
#pragma once

#include <string>

#include "foundation/base/bkFile.h"
#include "foundation/system/filesys.h"
#include "foundation/system/timerthread.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace testboot {

// The console as `program --headless` on the virtual clock, this thread the main one.
inline void StartHeadlessConsole(const char* program) {
  std::string name = program;
  std::string headless = "--headless";
  char* argv[] = {name.data(), headless.data(), nullptr};
  OSHostSetArgs(2, argv);
  OSInit();
  OSHostSetClock(OSHostClock::Virtual);
  OSHostSetMainThread();
  THREAD_init();
}

// The drive on `discDir` (it reads its table of files now: write the disc
// first), the host folder `hostDir`, and the file system over both.
inline bool MountDiscFolders(const std::string& discDir, const std::string& hostDir) {
  HostOptions o = HostGetOptions();
  o.discDir = discDir;
  o.hostDir = hostDir;
  HostSetOptions(o);
  DVDInit();
  FILESYSOPTS opts;
  opts.size = sizeof opts;
  FILESYS_getopts(&opts);
  opts.alloc = &HALXFile_MemAlloc;
  opts.free = &HALXFile_MemFree;
  FILESYS_setopts(&opts);
  return FILESYS_init(48, 0, 48) == 1;
}

}  // namespace testboot
