// The requirement library started once over a flash folder of its own, for
// the fuzz targets: memory from the host heap, no root movie (dialogs go
// nowhere), loads into a body buffer of the game's size.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/TRCUtility.h"
#include "platform/requirements/trcUtil.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace trcfuzz {

inline std::vector<uint8_t>& Body() {
  static std::vector<uint8_t> body(9984, 0);
  return body;
}

inline void* HeapNew(size_t n) { return std::calloc(1, n == 0 ? 1 : n); }
inline void HeapDelete(void* p) { std::free(p); }
inline void* HeapAlign(size_t n, int a) {
  void* p = nullptr;
  return posix_memalign(&p, size_t(a < 16 ? 16 : a), n == 0 ? 1 : n) == 0 ? p : nullptr;
}

// The flash folder's home, as a host path.
inline std::string StartLibrary() {
  static std::string home;
  if (!home.empty()) return home;
  static char name[] = "brisko_fuzz_trc";
  static char headless[] = "--headless";
  static char* argv[] = {name, headless, nullptr};
  OSHostSetArgs(2, argv);
  OSInit();
  OSHostSetClock(OSHostClock::Virtual);
  char tmpl[] = "/tmp/brisko_fuzz_trc_XXXXXX";
  static std::string dir;
  if (mkdtemp(tmpl) == nullptr) std::abort();
  dir = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  HostOptions o = HostGetOptions();
  o.nandDir = std::string(dir) + "/nand";
  o.discDir = std::string(dir) + "/disc";  // none: the default product code
  HostSetOptions(o);
  TRC_InitInfo info;
  info.New = HeapNew;
  info.Delete = HeapDelete;
  info.AllocAlign = HeapAlign;
  info.GetDataSave = [](void** data, int* size, const char** summary, const char**, const char16_t** type) {
    *data = Body().data();
    *size = int(Body().size());
    *summary = "fuzz";
    *type = u"profile";
  };
  info.SetDataLoad = [](void** data, int* size) {
    Body().assign(9984, 0);
    *data = Body().data();
    *size = 9984;
  };
  TRC_InitTRCSystem(info);
  char path[NAND_MAX_PATH];
  NANDGetHomeDir(path);
  home = o.nandDir + path;
  return home;
}

// Frames until the machine rests; then every dialog is forgotten, as if
// answered, so that the next input starts clean.
inline void RunToRest() {
  for (int i = 0; i < 8; ++i) {
    TRC_Update(16);
    OSHostAdvanceRetrace();
    if (TRCStateMachine::GetSM()->CurrentState() == TRC_STATE_STANDBY) break;
  }
  gTRCmsgdialogStack = DialogStack();
}

}  // namespace trcfuzz
