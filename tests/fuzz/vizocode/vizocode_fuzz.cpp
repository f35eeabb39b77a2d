// Random byte code through the load-time check and, when accepted, the
// interpreter under a small instruction budget. An input is a big-endian word with
// the constant file's length, the constant file, then the image, whose byte code
// starts at offset 16. A refused stream must leave the image as it was; an
// accepted one runs twice as a frame action list on a root clip and is put back.
// Each input gets a fresh player, so no function a script stored outlives the
// byte code it runs.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/mem.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoStartup.h"

namespace {

constexpr uint32_t kCodeOffset = 16;

void Quiet(const char*, ...) {}

bool SetUpMemory() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VizoSetupDefaultMemoryFuncs();
  return true;
}

VizoCIH* SetUpPlayer() {
  if (!VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000) || !VizoUpdateInitialize(nullptr))
    __builtin_trap();
  gVizoFuncs.pPrint = Quiet;
  VizoCIH* root = VizoCIH::Create("", nullptr);
  root->SetInstanceKind(9);
  VizoSetAnimationAtLevel(0, root);
  gVizoActionInterpreter.SetInstructionBudget(20000);
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUpMemory();
  (void)ready;
  if (size < 4 || size > (1u << 16)) return 0;
  const uint32_t constSize = ReadBE32(data);
  if (constSize > size - 4) return 0;
  const auto imageSize = static_cast<uint32_t>(size - 4 - constSize);
  if (imageSize <= kCodeOffset) return 0;
  auto* constants = static_cast<uint8_t*>(gVizoFuncs.pAlloc(constSize == 0 ? 1 : constSize));
  auto* image = static_cast<uint8_t*>(gVizoFuncs.pAlloc(imageSize));
  auto* copy = static_cast<uint8_t*>(gVizoFuncs.pAlloc(imageSize));
  if (constants == nullptr || image == nullptr || copy == nullptr) __builtin_trap();
  std::memcpy(constants, data + 4, constSize);
  std::memcpy(image, data + 4 + constSize, imageSize);
  std::memcpy(copy, image, imageSize);
  VizoCIH* const root = SetUpPlayer();
  uint32_t counter = 0;
  if (gVizoActionInterpreter.resolveStream(image + kCodeOffset, image, imageSize, constants, constSize, &counter)) {
    for (int run = 0; run < 2; ++run) {
      gVizoActionInterpreter.StartFrame();
      const int state = gVizoActionInterpreter.PrepareForExecution();
      gVizoActionInterpreter.runStream(image + kCodeOffset, root, -1, root);
      gVizoActionInterpreter.CleanupAfterExecution(state);
      if (gVizoActionInterpreter.GetStackCount() != 0) __builtin_trap();
      VizoUpdateEndOfFrame();
    }
    uint32_t back = 0;
    gVizoActionInterpreter.unresolveStream(image + kCodeOffset, image, &back);
  } else if (std::memcmp(image, copy, imageSize) != 0) {
    __builtin_trap();
  }
  VizoUpdateShutdown(0);
  VizoAllocatorShutdown();
  gVizoFuncs.pFree(copy);
  gVizoFuncs.pFree(image);
  gVizoFuncs.pFree(constants);
  return 0;
}
