// One unattended save in a process of its own, for the power-cut test:
//   brisko_trc_save_child NAND DISC SEED KIND SKIP BYTES [glue]
// KIND 0 ends the process at flash call SKIP, 1 inside write SKIP after BYTES
// bytes. The profile block is filled from SEED. With "glue" the game's glue
// starts the library and saves the block through TRC::DoSave.
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/trcUtil.h"
#include "sdk/host/options/options.h"
#include "sdk/nand/nand_test_hooks.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace {

std::vector<uint8_t> gBody(9984, 0);
bool gDone = false;

void* HeapNew(size_t n) { return std::calloc(1, n == 0 ? 1 : n); }
void HeapDelete(void* p) { std::free(p); }
void* HeapAlign(size_t n, int a) {
  void* p = nullptr;
  return posix_memalign(&p, size_t(a < 16 ? 16 : a), n == 0 ? 1 : n) == 0 ? p : nullptr;
}
void GetDataSave(void** data, int* size, const char** summary, const char**, const char16_t** typeName) {
  *data = gBody.data();
  *size = int(gBody.size());
  *summary = "child";
  *typeName = u"profile";
}
void SaveResults(int, int) { gDone = true; }
void Saved(bool) { gDone = true; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) return 2;
  const bool glue = argc == 8 && std::string(argv[7]) == "glue";
  static char name[] = "brisko_trc_save_child";
  static char headless[] = "--headless";
  static char* args[] = {name, headless, nullptr};
  OSHostSetArgs(2, args);
  OSInit();
  OSHostSetClock(OSHostClock::Virtual);
  HostOptions o = HostGetOptions();
  o.nandDir = argv[1];
  o.discDir = argv[2];
  HostSetOptions(o);
  const unsigned seed = unsigned(std::atoi(argv[3]));
  for (size_t i = 0; i < 9960; ++i) gBody[i] = uint8_t(i * 31 + seed * 7 + seed / 256);
  if (glue) {
    // The glue's allocations come from the game's pools, as in the program.
    MemMgr::Create();
    MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
    MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
    TRC::StartInitTRC();
  } else {
    TRC_InitInfo info;
    info.New = HeapNew;
    info.Delete = HeapDelete;
    info.AllocAlign = HeapAlign;
    info.GetDataSave = GetDataSave;
    info.SaveResults = SaveResults;
    TRC_InitTRCSystem(info);
  }
  NANDTestReset();
  if (std::atoi(argv[4]) == 0)
    NANDTestKillAtCall(NANDTestCall::Any, std::atoi(argv[5]));
  else
    NANDTestKillInWrite(std::atoi(argv[5]), uint32_t(std::atoi(argv[6])));
  if (glue)
    TRC::DoSave(0, "child", reinterpret_cast<char*>(gBody.data()), Saved, false);
  else
    TRC_Save(0, TRC_SAVE_UNATTENDED);
  for (int i = 0; i < 10 && !gDone; ++i) {
    TRC_Update(16);
    OSHostAdvanceRetrace();
  }
  return gDone ? 0 : 1;
}
