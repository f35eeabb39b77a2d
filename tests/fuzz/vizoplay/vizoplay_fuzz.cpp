// Movie images on arbitrary bytes, played as the front end plays them: the
// input is the image fuzz target's (a big-endian word with the constant file's
// length, the constant file, then the image). A player is started, the image
// is copied into its memory (exactly sized), resolved, linked and attached at
// level 0, and run for a few frames, each with pad and pointer input drawn from
// the bytes and a render; the player then shuts down, taking the movie with it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/mem.h"
#include "tests/support/vizo_show.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoStartup.h"
#include "ui/player/VeskaPoolManager.h"

namespace {

namespace VAT = VizoAnimationTarget;

void Quiet(const char*, ...) {}
void* Unit(void*, int id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + id)); }
void* Sound(void*, int id, const char*) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x2000 + id)); }
void FreeImage(void* image) { gVizoFuncs.pFree(image); }

bool SetUp() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VizoSetupDefaultMemoryFuncs();
  gVizoFuncs.pPrint = Quiet;
  gVizoFuncs.pFreeMovie = FreeImage;
  gVizoFuncs.pLoadRenderingUnit = Unit;
  gVizoFuncs.pLoadTexture = Unit;
  gVizoFuncs.pLoadSound = Sound;
  return true;
}

uint8_t* Copy(const uint8_t* data, uint32_t size) {
  auto* p = static_cast<uint8_t*>(gVizoFuncs.pAlloc(size == 0 ? 1 : size));
  if (p != nullptr) std::memcpy(p, data, size);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size < 4 || size > (1u << 20)) return 0;
  const uint32_t constSize = ReadBE32(data);
  if (constSize > size - 4) return 0;
  const auto imageSize = static_cast<uint32_t>(size - 4 - constSize);
  if (!VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000)) __builtin_trap();
  if (!VizoInitialize(nullptr, false)) __builtin_trap();
  VizoSetSwfVersion(7);
  uint8_t* constants = Copy(data + 4, constSize);
  uint8_t* image = Copy(data + 4 + constSize, imageSize);
  if (constants == nullptr || image == nullptr) __builtin_trap();
  VizoCIH* level = VizoTestAttachAtLevel0(image, imageSize, constants, constSize, image, "fuzz");
  gVizoFuncs.pFree(constants);
  if (level == nullptr) {
    gVizoFuncs.pFree(image);
  } else {
    // Input words from the bytes, a different stretch for every frame.
    uint32_t seed = size;
    for (size_t i = 0; i < size; i += 61) seed = seed * 31u + data[i];
    for (int frame = 0; frame < 6; ++frame) {
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        if (r % 3 == 0) {
          VAT::AddInput(VAT::PackPointer(int(r % 97), int((r >> 7) % 97)));
        } else {
          const int types[] = {VAT::kTypeSelect, VAT::kTypeLeft, VAT::kTypeRight, VAT::kTypeUp, VAT::kTypeDown, 13};
          VAT::AddInput(VAT::PackInput(types[r % 6], int((r >> 4) % 2), 2));
        }
      }
      VizoUpdate(30, 0xFFFFFFFFu);
      VizoRender(0xFFFFFFFFu);
    }
  }
  VizoShutdown(0);
  VizoSetSwfVersion(0);
  VizoAllocatorShutdown();
  return 0;
}
