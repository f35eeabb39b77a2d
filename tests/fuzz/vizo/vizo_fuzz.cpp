// The movie image check and fix-up on arbitrary bytes. An input is a constant
// file and a movie image: a big-endian word with the constant file's length, the
// constant file, then the image. A refused image stays as it was; an accepted
// one is resolved, (sometimes) linked and unresolved twice, and the second round
// must give back what the first left.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/mem.h"
#include "tests/support/vizo_fuzz_player.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoStartup.h"
#include "ui/player/VeskaPoolManager.h"

namespace {

void* Unit(void*, int id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + id)); }
void* Sound(void*, int id, const char* name) {
  if (name != nullptr) {
    volatile size_t n = std::strlen(name);
    (void)n;
  }
  return reinterpret_cast<void*>(static_cast<uintptr_t>(0x2000 + id));
}

bool SetUp() {
  VizoFuzzPlayerUp();
  gVizoFuncs.pLoadRenderingUnit = Unit;
  gVizoFuncs.pLoadTexture = Unit;
  gVizoFuncs.pLoadSound = Sound;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size < 4 || size > (1u << 20)) return 0;
  const uint32_t constSize = ReadBE32(data);
  if (constSize > size - 4) return 0;
  const auto imageSize = static_cast<uint32_t>(size - 4 - constSize);
  // Exactly sized bank copies, so any access past the end is caught.
  auto* constants = static_cast<uint8_t*>(gVizoFuncs.pAlloc(constSize == 0 ? 1 : constSize));
  auto* image = static_cast<uint8_t*>(gVizoFuncs.pAlloc(imageSize == 0 ? 1 : imageSize));
  auto* copy = static_cast<uint8_t*>(gVizoFuncs.pAlloc(imageSize == 0 ? 1 : imageSize));
  if (constants == nullptr || image == nullptr || copy == nullptr) __builtin_trap();
  std::memcpy(constants, data + 4, constSize);
  std::memcpy(image, data + 4 + constSize, imageSize);
  std::memcpy(copy, image, imageSize);
  VizoCharacterAnimation::GetSwfVersion(image, imageSize);
  // Unresolve writes its own values into the words that are not read on disc
  // (owners, host handles), so the first round makes the image canonical and
  // the second must give that back byte for byte.
  for (int round = 0; round < 2; ++round) {
    vizo_image::Root* root = VizoCharacterAnimation::Resolve(image, imageSize, constants, constSize, nullptr);
    if (root == nullptr) {
      if (round == 1 || std::memcmp(image, copy, imageSize) != 0) __builtin_trap();
      break;
    }
    // Without a file behind them imports link to null, and an id that names one
    // cannot be found again; only link when there are none.
    const bool link = root->importCount == 0u && (constSize == 0 || (constants[0] & 1u) == 0);
    if (link) VizoCharacterAnimation::Link(root, nullptr);
    VizoCharacterAnimation::FindExport(root, "x");
    VizoCharacterAnimation::Unresolve(root, image, link);
    if (round == 1 && std::memcmp(image, copy, imageSize) != 0) __builtin_trap();
    std::memcpy(copy, image, imageSize);
  }
  VizoUpdateEndOfFrame();
  gVizoFuncs.pFree(copy);
  gVizoFuncs.pFree(image);
  gVizoFuncs.pFree(constants);
  return 0;
}
