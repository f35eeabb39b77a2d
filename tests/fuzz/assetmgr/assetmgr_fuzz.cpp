// The asset manager over whole archives of arbitrary bytes: every entry it
// recognises is loaded in place (shape files, marker and checkpoint sets, CSV
// texts) or refused, the loaded assets are looked up and used, and everything
// the archive brought goes again. A damaged entry count must not make the
// load take longer than the directory it has.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/assetmanager.h"
#include "foundation/system/creates.h"
#include "foundation/system/locatbig.h"
#include "tests/support/fuzz_memory.h"

namespace {

bool SetUp() {
  FuzzBringUpMemory();
  AssetManager::Create();
  return true;
}

void Touch(const void* p, int n) {
  if (p == nullptr || n <= 0) return;
  volatile uint8_t sink = static_cast<const uint8_t*>(p)[0];
  sink = static_cast<const uint8_t*>(p)[n - 1];
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size == 0 || size > (1u << 20)) return 0;
  // An exactly sized bank copy, as a load leaves an archive.
  uint8_t* image = FuzzBankCopy(data, size, MemMgr::CHAR_POOL, 32, "fuzz archive");
  if (image == nullptr) return 0;
  AssetManager* m = AssetManager::sAssetManagerInstance;
  const int n = static_cast<int>(size);
  const int record = m->LoadEverythingInBigfileInPlace("fuzz.big", image, n, true);
  int count = 0;
  const int32_t* list = record >= 0 ? m->GetBigFileRecord(record, &count) : nullptr;
  char name[BaseAsset::kMaxName];
  for (int i = 0; list != nullptr && i < count; ++i) {
    if (list[2 * i] == ASSET_NONE) continue;
    if (BIG_name(image, n, i, name, sizeof name) == nullptr) __builtin_trap();  // recorded, so held
    int slot = -1, csvSize = 0;
    switch (list[2 * i]) {
      case ASSET_TEXTURE: {
        void* shapes = m->GetLoadedTexture(name, &slot);
        for (int k = 0; shapes != nullptr && k < SHAPE_count(shapes); ++k) SHAPE_clut(SHAPE_image(shapes, k));
        break;
      }
      case ASSET_MARKERSET: {
        const MarkerSetAsset* e = m->GetLoadedMarkerSet(name, &slot);
        if (e != nullptr && (e->mCount < 0 || e->mCount > MarkerSetAsset::kMaxMarkers)) __builtin_trap();
        break;
      }
      case ASSET_CHECKPOINTSET: {
        const CheckpointSetAsset* e = m->GetLoadedCheckpointSet(name, &slot);
        if (e != nullptr && (e->mNumLists < 0 || e->mNumLists > CheckpointSetAsset::kMaxLists)) __builtin_trap();
        break;
      }
      case ASSET_CSV:
        Touch(m->GetLoadedCSV(name, &csvSize, &slot), csvSize);
        break;
      default:
        break;
    }
  }
  m->DeleteEverythingLoadedFromBigfile(record);
  MemMgr::Free(image);
  return 0;
}
