// The start-up steps the tests over a disc folder share: the console headless
// on the virtual clock with the memory manager from nothing, the drive and the
// file system on a disc folder, and the print channel's text kept for checks.
// Each step reports a failure to the caller, which asserts on it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/printstr.h"
#include "tests/support/headlessdisc.h"
#include "tests/support/memreset.h"

namespace testboot {

// The console as `program --headless` on the virtual clock, this thread the
// main one, and both phases of the memory pools on empty banks.
inline ::testing::AssertionResult BootHeadless(const char* program) {
  StartHeadlessConsole(program);
  ResetMemoryManager();
  if (!MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1)) return ::testing::AssertionFailure() << "pool phase 1";
  if (!MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2)) return ::testing::AssertionFailure() << "pool phase 2";
  return ::testing::AssertionSuccess();
}

// The drive and the file system on `discDir` and `hostDir` (see MountDiscFolders).
inline ::testing::AssertionResult MountDisc(const std::string& discDir, const std::string& hostDir) {
  if (!MountDiscFolders(discDir, hostDir)) return ::testing::AssertionFailure() << "FILESYS_init on " << discDir;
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

// A fresh folder made from `pattern` (mkdtemp's form) in `*root` with the host
// folder and the configuration in it, the console booted as `program` with the
// string pools, the print channel captured, and the drive and the file system
// on `discDir`. Once it succeeds, the caller unmounts and stops the capture.
inline ::testing::AssertionResult BootOnDisc(const char* program, std::string pattern, const std::string& discDir,
                                             std::filesystem::path* root) {
  if (mkdtemp(pattern.data()) == nullptr) return ::testing::AssertionFailure() << "mkdtemp " << pattern;
  *root = pattern;
  std::filesystem::create_directories(*root / "host");
  setenv("XDG_CONFIG_HOME", (*root / "config").c_str(), 1);
  if (::testing::AssertionResult up = BootHeadless(program); !up) return up;
  CString::InitPool();
  CapturePrint();
  return MountDisc(discDir, (*root / "host").string());
}

}  // namespace testboot
