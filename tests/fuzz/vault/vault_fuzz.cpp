// The vault loader on arbitrary bytes: a big-endian u32 vault size, the vault,
// then the data file. Whatever loads is read through every getter; nothing may
// read outside the two files or crash, and a refused vault leaves nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/attriballoc.h"
#include "core/attribclass.h"
#include "core/attribcollection.h"
#include "core/attribdatabase.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/printstr.h"

namespace {

// The static flag makes this run once per process, so later inputs share the same pools. The
// memory manager is created first, then its pools are configured.
void BringUp() {
  static bool up = false;
  if (up) return;
  up = true;
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  PRINT_init();
}

// An empty part still gets a one-byte block, and the memcpy is skipped for it. Other parts get a
// block of exactly their size, so a read past the end leaves the allocation.
uint8_t* Copy(const uint8_t* data, size_t size) {
  uint8_t* p = static_cast<uint8_t*>(bkAttribAlloc(size ? size : 1, "fuzz file"));
  if (p && size) std::memcpy(p, data, size);
  return p;
}

// The text pointer that ends a 16-byte record, big-endian.
uint32_t LastWord(const uint8_t* record) {
  // Bytes 12 to 15 hold the word: 00 00 01 02 gives 0x102.
  return uint32_t(record[12]) << 24 | uint32_t(record[13]) << 16 | uint32_t(record[14]) << 8 | record[15];
}

// Tries the getters whatever the attribute's real type, so a mismatch is the getter's to handle.
// The volatile sink keeps the results in use; without it the compiler could drop reads.
void ReadEverything(const bkDBCollection& c, Attrib::Key key) {
  volatile uint64_t sink = 0;
  const int n = c.GetArrayCount(key);
  // The index may go one past the last element but stops at 2: a count of 0 still tries 0, a count
  // of 1 tries 0 and 1, a count of 5 tries 0, 1 and 2.
  for (int i = 0; i < 3 && i <= n; ++i) {
    sink = sink + uint64_t(c.GetInt8FromArray(key, i)) + c.GetUInt8FromArray(key, i) +
           uint64_t(c.GetInt16FromArray(key, i)) + c.GetUInt16FromArray(key, i) + uint64_t(c.GetInt32FromArray(key, i)) +
           c.GetUInt32FromArray(key, i) + c.GetBoolFromArray(key, i) + (c.GetFloatFromArray(key, i) != 0.0f);
    hmVector3 v3(0, 0, 0);
    hmVector4 v4(0, 0, 0, 0);
    c.GetVector3FromArray(key, i, v3);
    c.GetVector4FromArray(key, i, v4);
    Structs::BK_HighScore hs;
    if (c.GetBK_HighScore(key, i, hs)) sink = sink + (Attrib::LoadedText(hs.mHolderTextKey.get()) != nullptr);
    Structs::MGPA_Obstacle ob;
    c.GetMGPA_ObstacleFromArray(key, i, ob);
    Structs::MGDS_ScoreRecord sr;
    if (c.GetMGDS_ScoreRecordFromArray(key, i, sr)) sink = sink + sr.mPoints;
    Structs::MGDS_SpawnPoint sp;
    if (c.GetMGDS_SpawnPointFromArray(key, i, sp)) sink = sink + (Attrib::LoadedText(LastWord(sp.mData)) != nullptr);
    Structs::MGDS_TargetDef td;
    if (c.GetMGDS_TargetDefFromArray(key, i, td)) sink = sink + (Attrib::LoadedText(LastWord(td.mData)) != nullptr);
    sink = sink + (c.GetRefClassFromArray(key, i) ^ c.GetRefCollectionFromArray(key, i));
  }
  if (const char* s = c.GetString(key)) sink = sink + std::strlen(s);
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (256u << 10)) return 0;
  BringUp();
  size_t vaultSize = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
  // An oversized length is cut down, not refused: in a 20-byte input a claimed 100 becomes 16,
  // which leaves an empty data file.
  if (vaultSize > size - 4) vaultSize = size - 4;
  const size_t binSize = size - 4 - vaultSize;
  uint8_t* vault = Copy(data + 4, vaultSize);
  uint8_t* bin = Copy(data + 4 + vaultSize, binSize);
  if (bkIDatabase::OpenDatabaseImages("db.vlt", vault, uint32_t(vaultSize), "db.bin", bin, uint32_t(binSize))) {
    const Attrib::Database* db = Attrib::Database::sThis;
    // Key 0 both starts the walk and ends it. A null database gives 0 at once, so the step
    // expression is not reached with it.
    for (Attrib::Key ck = db ? db->GetNextClass(0) : 0; ck != 0; ck = db->GetNextClass(ck)) {
      Attrib::Class* cls = bkIDatabase::GetClass(ck);
      for (Attrib::Key k = cls->GetFirstCollection(); k != 0; k = cls->GetNextCollection(k)) {
        bkDBCollection* h = bkIDatabase::GetCollection(cls, k);
        if (h == nullptr) continue;
        for (Attrib::AttributeIterator it(h->GetCollection()); it.Valid(); it.Next()) ReadEverything(*h, it.Current());
        bkIDatabase::IsParent(cls, k, "base");
        bkIDatabase::DestroyCollection(h);
      }
    }
    bkIDatabase::Update(0);
  }
  // Runs for refused inputs too, and before the frees, so the vaults are shut down while the bytes
  // they were opened from still exist.
  Attrib::ShutdownVaults();
  bkAttribFree(vault);
  bkAttribFree(bin);
  return 0;
}
