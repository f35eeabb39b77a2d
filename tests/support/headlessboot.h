// The start-up steps the tests over a disc folder share: the console headless
// on the virtual clock with the memory manager from nothing, the drive and the
// file system on a disc folder, and the print channel's text kept for checks.
// Each step reports a failure to the caller, which asserts on it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/filesys.h"
#include "foundation/system/printstr.h"
#include "foundation/system/timerthread.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tests/support/memreset.h"

namespace testboot {

// The console as `program --headless` on the virtual clock, this thread the
// main one, and both phases of the memory pools on empty banks.
inline ::testing::AssertionResult BootHeadless(const char* program) {
  std::string name = program;
  std::string headless = "--headless";
  char* argv[] = {name.data(), headless.data(), nullptr};
  OSHostSetArgs(2, argv);
  OSInit();
  OSHostSetClock(OSHostClock::Virtual);
  OSHostSetMainThread();
  THREAD_init();
  ResetMemoryManager();
  if (!MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1)) return ::testing::AssertionFailure() << "pool phase 1";
  if (!MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2)) return ::testing::AssertionFailure() << "pool phase 2";
  return ::testing::AssertionSuccess();
}

// The drive on `discDir` (it reads its table of files now: write the disc
// first), the host folder `hostDir`, and the file system over both.
inline ::testing::AssertionResult MountDisc(const std::string& discDir, const std::string& hostDir) {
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
  if (FILESYS_init(48, 0, 48) != 1) return ::testing::AssertionFailure() << "FILESYS_init on " << discDir;
  return ::testing::AssertionSuccess();
}

// Takes bkIO down (it lives in the banks the next test resets, and a later
// bkIO::Create would keep it), waits for the file system's reads to finish and
// puts the file system back as it was.
inline void UnmountDisc() {
  if (bkIO::mInstance != nullptr) {
    // Made with the pools' placement new: not every test program routes delete to them.
    bkIO::mInstance->~bkIO();
    MemMgr::Free(bkIO::mInstance);
    bkIO::mInstance = nullptr;
  }
  OSHostWaitIdle();
  FILESYS_restore();
}

// What the print channel printed since CapturePrint.
inline std::string& Printed() {
  static std::string text;
  return text;
}

// Starts the print channel with a device that appends to Printed(), emptied.
inline void CapturePrint() {
  PRINT_init();
  PRINTdevicelist[3] = PRINTDEVICEINFO{"test", [](PRINTCHANNEL, const char* text) { Printed() += text; }, 0};
  PRINT_setdevicestate(3, 1);
  Printed().clear();
}

inline void StopPrintCapture() {
  PRINT_setdevicestate(3, 0);
  PRINTdevicelist[3] = PRINTDEVICEINFO{nullptr, nullptr, 0};
}

}  // namespace testboot
