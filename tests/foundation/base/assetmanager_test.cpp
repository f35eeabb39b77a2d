/*
 * Drives the asset manager through its whole cycle: files are written to a test disc or packed
 * into an archive image, loaded by name, looked up, shared by reference count and freed. The
 * fixture starts memory, file system, printing and type operations before the manager, and
 * destroys the manager before taking them away. Results are read from slots, reference counts and
 * archive records, which hold a type and slot for each entry. Loader counters, captured print
 * output and free pool bytes show what a returned pointer cannot.
 */
#include "tests/support/memreset.h"
#include "foundation/base/assetmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../system/filesys_fixture.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/creates.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/mem.h"
#include "tools/big/big.h"
#include "tools/markers/markers.h"
#include "tools/refpack/refpack.h"
#include "tools/shape/shapewriter.h"

namespace {

using filetest::Bytes;
namespace mk = brisko::tools::markers;

// One text for the whole process, built on first use. Tests clear it just before the step whose
// message they want to find.
std::string& Printed() {
  static std::string text;
  return text;
}
void Capture(PRINTCHANNEL, const char* text) { Printed() += text; }

// Stand-in object files for the kinds other libraries link: "TOBJ", a count,
// then 16 bytes per object. The "loader" is a counted host object, so the
// tests see that every file's loader goes when its asset does.
int gLiveLoaders = 0;
// Raised when a bank's function object is made and lowered when it is deleted, so a leak of that
// second object shows apart from the loader count.
int gLiveBanks = 0;
int gSetTextures = 0;
// Stored in the assets cast to a VornGL::DynamicLoader pointer, so it must be cast back before it
// is read or deleted.
struct FakeLoader {
  int objects;
};

Bytes ObjectFile(int objects) {
  // The count is a single byte at offset 7, so a file can describe at most 255 objects. Two
  // objects make 8 + 32 = 40 bytes.
  Bytes b = {'T', 'O', 'B', 'J', 0, 0, 0, uint8_t(objects)};
  b.resize(8 + 16 * size_t(objects), 0xAB);
  return b;
}

FakeLoader* Link(BaseAsset* e, void* data, int size) {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  // The size test stands first so that the magic and the count byte are read only when eight bytes
  // exist. A refusal comes before the counter is raised, so a failed link needs no unlink.
  if (size < 8 || std::memcmp(d, "TOBJ", 4) != 0 || size < 8 + 16 * d[7]) return nullptr;
  ++gLiveLoaders;
  (void)e;
  return new FakeLoader{d[7]};
}
void* Object(void* data, int i) { return static_cast<uint8_t*>(data) + 8 + 16 * i; }

// The model pointers point into the asset's own data, so they are valid only as long as mData. The
// loop stops at kMaxModels, and further objects in the file are dropped without failing the link.
bool LinkModel(BaseAsset* base) {
  ModelAsset* e = static_cast<ModelAsset*>(base);
  FakeLoader* l = Link(e, e->mData, e->mSize);
  if (!l) return false;
  e->mLoader = reinterpret_cast<VornGL::DynamicLoader*>(l);
  for (int i = 0; i < l->objects && e->mNumModels < ModelAsset::kMaxModels; ++i)
    e->mModels[e->mNumModels++] = static_cast<VornGL::Model*>(Object(e->mData, i));
  return true;
}
// Undoes a successful link. The cast back to FakeLoader matters, because delete must see the type
// that was allocated.
void UnlinkModel(BaseAsset* base) {
  ModelAsset* e = static_cast<ModelAsset*>(base);
  delete reinterpret_cast<FakeLoader*>(e->mLoader);
  --gLiveLoaders;
}
bool LinkSkeleton(BaseAsset* base) {
  SkeletonAsset* e = static_cast<SkeletonAsset*>(base);
  FakeLoader* l = Link(e, e->mData, e->mSize);
  if (!l) return false;
  e->mLoader = reinterpret_cast<VornGL::DynamicLoader*>(l);
  // A file with no objects still links; the asset then holds a loader but a null skeleton.
  e->mSkeleton = l->objects ? static_cast<VornGLAnim::Skeleton*>(Object(e->mData, 0)) : nullptr;
  return true;
}
void UnlinkSkeleton(BaseAsset* base) {
  delete reinterpret_cast<FakeLoader*>(static_cast<SkeletonAsset*>(base)->mLoader);
  --gLiveLoaders;
}
bool LinkBank(BaseAsset* base) {
  AnimBankAsset* e = static_cast<AnimBankAsset*>(base);
  FakeLoader* l = Link(e, e->mData, e->mSize);
  if (!l) return false;
  e->mLoader = reinterpret_cast<VornGL::DynamicLoader*>(l);
  e->mBank = l->objects ? static_cast<VornGLAnim::AnimBank*>(Object(e->mData, 0)) : nullptr;
  // A separate heap object, so unlinking a bank has two things to release where a model or
  // skeleton has one.
  e->mFnAnimBank = reinterpret_cast<VornGLAnim::FnDefaultAnimBank*>(new int(1));
  ++gLiveBanks;
  return true;
}
// Releases in the reverse order of LinkBank: the function object first, then the loader.
void UnlinkBank(BaseAsset* base) {
  AnimBankAsset* e = static_cast<AnimBankAsset*>(base);
  delete reinterpret_cast<int*>(e->mFnAnimBank);
  --gLiveBanks;
  delete reinterpret_cast<FakeLoader*>(e->mLoader);
  --gLiveLoaders;
}
void SetTextures(VornGL::Model*, const char*) { ++gSetTextures; }

// A shape file: one palette-index image without a palette, one with.
Bytes ShapeFile() {
  brisko::tools::ShapeImage bare;
  bare.name = "bare";
  bare.type = 0x18;
  bare.width = bare.height = 8;
  bare.pixels.assign(brisko::tools::ShapePixelBytes(0x18, 8, 8, 0), 1);
  brisko::tools::ShapeImage paletted = bare;
  paletted.name = "pal";
  paletted.type = 0x19;
  paletted.pixels.assign(brisko::tools::ShapePixelBytes(0x19, 8, 8, 0), 2);
  paletted.hasPalette = true;
  paletted.paletteColours = 256;
  // 256 colours at two bytes each make the 512 bytes.
  paletted.paletteEntries.assign(512, 0x33);
  // Copied from bare and not from paletted, so hasPalette stays unset although the type matches
  // the paletted image.
  brisko::tools::ShapeImage bare8 = bare;
  bare8.name = "b8";
  bare8.type = 0x19;
  bare8.pixels.assign(brisko::tools::ShapePixelBytes(0x19, 8, 8, 0), 3);
  return brisko::tools::WriteShapeFile({bare, paletted, bare8});
}

Bytes Markers(int n) {
  std::vector<mk::Marker> m(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The fields all depend on the index, so a mixed-up order would show: marker 1 has kind 2,
    // values -1 and 101, and 1.5 in matrix element 12.
    m[size_t(i)].kind = uint8_t(i + 1);
    m[size_t(i)].value1 = -i;
    m[size_t(i)].value2 = 100 + i;
    m[size_t(i)].matrix[12] = float(i) + 0.5f;
  }
  return mk::WriteMarkerSet(m);
}

Bytes Checkpoints() {
  mk::CheckpointSet s;
  std::string error;
  // List 3 comes before list 0 on purpose, to tell a table indexed by list number from one filled
  // in file order. EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_TRUE(mk::CheckpointSetFromText("record 1 2 3\nrecord 4\nlist 3\npoint 1 2 3\npoint 4 5 6\nlist 0\npoint -1 0 1\n",
                                        &s, &error))
      << error;
  return mk::WriteCheckpointSet(s);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Assets : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    // Memory has to be up before the file system and the asset manager, whose blocks come from the
    // default pool made in phase 1.
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    FileSysTest::SetUp();
    PRINT_init();
    PRINTdevicelist[3] = PRINTDEVICEINFO{"test", Capture, 0};
    PRINT_setdevicestate(3, 1);
    // Cleared after the capture device is switched on, so start-up messages cannot satisfy a later
    // search.
    Printed().clear();
    bkIO::mInstance = new bkIO;
    gLiveLoaders = gLiveBanks = gSetTextures = 0;
    // The operations are static and registered before Create. They outlive the manager, which is
    // why TearDown resets them.
    AssetManager::SetTypeOps(ASSET_MODEL, {"test linker", LinkModel, UnlinkModel, SetTextures});
    AssetManager::SetTypeOps(ASSET_SKELETON, {"test linker", LinkSkeleton, UnlinkSkeleton, nullptr});
    AssetManager::SetTypeOps(ASSET_ANIMBANK, {"test linker", LinkBank, UnlinkBank, nullptr});
    // Taken before Create, so a later comparison also covers the manager's own allocations.
    poolFree_ = PoolFree();
    AssetManager::Create();
    ASSERT_NE(AssetManager::sAssetManagerInstance, nullptr);
    am_ = AssetManager::sAssetManagerInstance;
  }
  void TearDown() override {
    // One test has already destroyed the manager when this runs, so a second Destroy must be
    // harmless. Assets a test left loaded are unlinked here, which the two counters then confirm.
    AssetManager::Destroy();
    EXPECT_EQ(gLiveLoaders, 0) << "a loader outlived its asset";
    EXPECT_EQ(gLiveBanks, 0);
    delete bkIO::mInstance;
    bkIO::mInstance = nullptr;
    // Must follow Destroy, which still needs the unlink functions to release loaders.
    for (AssetType t : {ASSET_MODEL, ASSET_SKELETON, ASSET_ANIMBANK}) AssetManager::SetTypeOps(t, {});
    FileSysTest::TearDown();
    ForgetMemoryManager();
  }
  static int PoolFree() { return MEM_freebytes(MemMgr::PoolClass(MemMgr::DEF_POOL)); }

  AssetManager* am_ = nullptr;
  int poolFree_ = 0;
};

TEST(AssetNames, HashAndTypeByExtension) {
  // The value fits adding a character and then multiplying by 33: 97 * 33 = 3201, (3201 + 98) * 33
  // = 108867, (108867 + 99) * 33 = 3595878.
  EXPECT_EQ(AssetManager::CalculateHash("abc"), 3595878u);
  EXPECT_EQ(AssetManager::CalculateHash(nullptr), AssetManager::CalculateHash("Asset_Unknown"));
  EXPECT_EQ(AssetManager::CalculateHash(""), 0u);
  struct Case {
    const char* name;
    AssetType type;
  };
  // Matching is case-sensitive and looks at the end of the name. "big.xgsh" counts as a texture,
  // so the dot need not stand directly before the known letters.
  const Case cases[] = {
      {"data/car.o", ASSET_MODEL},   {"sky.gsh", ASSET_TEXTURE},      {"kid.ske", ASSET_SKELETON},
      {"kid.anm", ASSET_ANIMBANK},   {"props.mkr", ASSET_MARKERSET},  {"lap.cpt", ASSET_CHECKPOINTSET},
      {"table.csv", ASSET_CSV},      {"SKY.GSH", ASSET_NONE},         {"notes.txt", ASSET_NONE},
      {"big.xgsh", ASSET_TEXTURE},   {"a.b.csv", ASSET_CSV},          {"", ASSET_NONE},
      {nullptr, ASSET_NONE},
  };
  // The null name is replaced for the message because streaming a null char pointer is undefined.
  for (const Case& c : cases) EXPECT_EQ(AssetManager::GetAssetTypeFromFileName(c.name), c.type) << (c.name ? c.name : "null");
}

TEST_F(Assets, LoadsEachKindOnceByNameAndBalancesReferences) {
  WriteDisc("car.o", ObjectFile(2));
  WriteDisc("world.gsh", ShapeFile());
  WriteDisc("props.mkr", Markers(3));
  // 600 letters plus ",y\n" make the 603 bytes. The archive stores them packed, so the size
  // reported after loading shows whether they were expanded.
  const Bytes packedCsv = brisko::tools::RefPackCompress(Text(std::string(600, 'x') + ",y\n").data(), 603);
  // This car.o has five objects and the one on disc two, so linking the archive's copy by mistake
  // would be noticed.
  WriteDisc("pack.big", brisko::tools::BigWrite({{"kid.ske", ObjectFile(1)},
                                                  {"kid.anm", ObjectFile(1)},
                                                  {"lap.cpt", Checkpoints()},
                                                  {"table.csv", packedCsv},
                                                  {"car.o", ObjectFile(5)},
                                                  {"readme.txt", Text("not an asset")}}));

  int slot = -1, again = -1;
  VornGL::Model* car = am_->LoadModel("car.o", nullptr, &slot, 1);
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(am_->LoadModel("car.o", nullptr, &again, 1), car);
  EXPECT_EQ(again, slot);
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, slot), 2);
  EXPECT_EQ(gLiveLoaders, 1) << "linked once";
  // The GetLoaded calls find an asset without taking a reference, so they need no matching free.
  EXPECT_EQ(am_->GetLoadedModel("car.o", &again, 0), static_cast<const ModelAsset*>(am_->GetEntry(ASSET_MODEL, slot))->mModels[0]);
  EXPECT_EQ(am_->GetLoadedModel("car.o", &again, 2), nullptr) << "the file holds two models";

  int texSlot = -1, texSize = 0;
  void* tex = am_->LoadTexture("world.gsh", nullptr, &texSlot, &texSize);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(texSize, int(ShapeFile().size()));
  EXPECT_EQ(am_->LoadTexture("world.gsh", nullptr, &texSlot, nullptr), tex);
  EXPECT_EQ(am_->GetRefCount(ASSET_TEXTURE, texSlot), 2);
  // Palette indexes without a palette read as intensities; the paletted image stays.
  EXPECT_EQ(SHAPE_gettype(SHAPE_image(tex, 0)), 0x10);
  EXPECT_EQ(SHAPE_gettype(SHAPE_image(tex, 1)), 0x19);
  // In both converted images the type loses its 8: 0x18 becomes 0x10 and 0x19 becomes 0x11.
  EXPECT_EQ(SHAPE_gettype(SHAPE_image(tex, 2)), 0x11);

  int mkSlot = -1;
  MarkerSetAsset* markers = am_->LoadMarkerSet("props.mkr", nullptr, &mkSlot);
  ASSERT_NE(markers, nullptr);
  EXPECT_EQ(markers->mCount, 3);
  EXPECT_EQ(markers->mKind[2], 3);
  EXPECT_EQ(markers->mValue1[1], -1);
  EXPECT_EQ(markers->mValue2[2], 102);
  // Row 3, column 0 is flat element 3 * 4 + 0 = 12, the one Markers() sets to index + 0.5.
  EXPECT_FLOAT_EQ(markers->mMatrix[1][3][0], 1.5f);
  EXPECT_FLOAT_EQ(markers->mMatrix[1][1][1], 1.0f);

  const int record = am_->LoadEverythingInBigfile("pack.big", true, MemMgr::DEF_POOL);
  ASSERT_EQ(record, 0);
  int count = 0;
  // Two numbers per entry, in archive order: the type at 2 * i and the slot at 2 * i + 1. An entry
  // that was not loaded keeps its place with ASSET_NONE.
  const int32_t* pairs = am_->GetBigFileRecord(record, &count);
  ASSERT_EQ(count, 6);
  const AssetType types[6] = {ASSET_SKELETON, ASSET_ANIMBANK, ASSET_CHECKPOINTSET, ASSET_CSV, ASSET_MODEL, ASSET_NONE};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pairs[2 * i], types[i]) << "entry " << i;
  EXPECT_EQ(pairs[2 * 4 + 1], slot) << "the loaded car is shared, not loaded again";
  // Two direct loads plus the archive's own reference.
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, slot), 3);
  EXPECT_EQ(gLiveLoaders, 3) << "car, skeleton and bank";

  int s = -1;
  EXPECT_NE(am_->GetLoadedSkeleton("kid.ske", &s), nullptr);
  AnimBankAsset* bank = am_->GetLoadedAnimBank("kid.anm", &s);
  ASSERT_NE(bank, nullptr);
  EXPECT_NE(bank->mFnAnimBank, nullptr);
  CheckpointSetAsset* cpt = am_->GetLoadedCheckpointSet("lap.cpt", &s);
  ASSERT_NE(cpt, nullptr);
  EXPECT_EQ(cpt->mCount, 2);
  EXPECT_EQ(cpt->mNumLists, 2);
  // The index is the list number stored in the file, not its position there.
  EXPECT_EQ(cpt->mNumPoints[3], 2);
  EXPECT_EQ(cpt->mNumPoints[0], 1);
  EXPECT_FLOAT_EQ(cpt->mPoints[3][1][2], 6.0f);
  EXPECT_FLOAT_EQ(cpt->mPoints[0][0][0], -1.0f);
  int csvSize = 0;
  const char* csv = static_cast<const char*>(am_->GetLoadedCSV("table.csv", &csvSize, &s));
  ASSERT_NE(csv, nullptr);
  EXPECT_EQ(csvSize, 603) << "unpacked when copied in";
  // Offset 598 leaves the last two of the 600 letters and the three characters after them.
  EXPECT_EQ(std::string(csv + 598, 5), "xx,y\n");
  EXPECT_EQ(am_->CheckForFile("readme.txt", ASSET_CSV, &s), nullptr);
  EXPECT_EQ(s, -1);

  // Gives back the one reference the record took per loaded entry. The car drops from 3 to 2 and
  // stays, while assets held by nothing else are unloaded.
  am_->DeleteEverythingLoadedFromBigfile(record);
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, slot), 2);
  EXPECT_EQ(am_->GetLoadedSkeleton("kid.ske", &s), nullptr);
  EXPECT_EQ(am_->GetLoadedCSV("table.csv", &csvSize, &s), nullptr);
  EXPECT_EQ(gLiveLoaders, 1);
  EXPECT_EQ(am_->GetBigFileRecord(record, &count), nullptr);
  am_->DeleteEverythingLoadedFromBigfile(record);  // twice frees nothing
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, slot), 2);

  am_->FreeModel(slot);
  EXPECT_NE(am_->GetLoadedModel("car.o", &s, 0), nullptr);
  am_->FreeModel(slot);
  EXPECT_EQ(am_->GetLoadedModel("car.o", &s, 0), nullptr);
  EXPECT_EQ(gLiveLoaders, 0);
  WriteDisc("van.o", ObjectFile(1));
  int vanSlot = -1;
  ASSERT_NE(am_->LoadModel("van.o", nullptr, &vanSlot, 0), nullptr);
  EXPECT_EQ(vanSlot, slot) << "a freed slot is handed out next";
  am_->FreeModel(vanSlot);
  am_->FreeTexture(texSlot);
  am_->FreeTexture(texSlot);
  am_->FreeMarkerSet(mkSlot);
  Printed().clear();
  // One free too many is reported and changes nothing; the text was cleared just above so the
  // message must come from this call.
  am_->FreeMarkerSet(mkSlot);
  EXPECT_NE(Printed().find("not in use"), std::string::npos);
  // Destroyed here and not left to TearDown, because the free bytes can match the starting figure
  // only once the manager's own blocks are back.
  AssetManager::Destroy();
  EXPECT_EQ(PoolFree(), poolFree_) << "every block went back";
}

TEST_F(Assets, CallerBufferTexturesLiveUnderTheArchiveName) {
  const Bytes shape = ShapeFile();
  WriteDisc("tex.big", brisko::tools::BigWrite({{"logo.gsh", shape}}));
  WriteDisc("logo.gsh", shape);
  std::vector<uint8_t> buffer(shape.size() + 64);
  void* mem = MemMgr::Alloc(unsigned(buffer.size()), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "caller buffer");
  int slot = -1;
  void* inBuffer = am_->LoadTexture("logo.gsh", "tex.big", mem, int(buffer.size()), &slot);
  ASSERT_EQ(inBuffer, mem);
  // The archive name and file name joined by '|' form the key, so this copy cannot be mistaken for
  // the plain logo.gsh.
  EXPECT_NE(am_->GetLoadedTexture("tex.big|logo.gsh", &slot), nullptr);
  // Not owned means the caller keeps the memory: the slot is freed first and the buffer afterwards
  // by the test.
  EXPECT_FALSE(am_->GetEntry(ASSET_TEXTURE, slot)->mOwned);
  int plain = -1;
  void* copy = am_->LoadTexture("logo.gsh", nullptr, &plain, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, mem) << "a second copy under the plain name";
  EXPECT_NE(plain, slot);
  am_->FreeTexture(slot);
  am_->FreeTexture(plain);
  MemMgr::Free(mem);
}

TEST_F(Assets, NamesWithTheSameHashAreOneAsset) {
  // 'A' * 33 + 'a' = 2145 + 97 = 2242 and 'B' * 33 + '@' = 2178 + 64 = 2242; the remaining
  // characters are equal, so the hashes are too.
  ASSERT_EQ(AssetManager::CalculateHash("Aa.mkr"), AssetManager::CalculateHash("B@.mkr"));
  WriteDisc("Aa.mkr", Markers(1));
  int a = -1, b = -1;
  MarkerSetAsset* first = am_->LoadMarkerSet("Aa.mkr", nullptr, &a);
  ASSERT_NE(first, nullptr);
  // No B@.mkr was written to the disc. The load succeeds because assets are matched by hash alone,
  // so two files with colliding names cannot be loaded side by side.
  EXPECT_EQ(am_->LoadMarkerSet("B@.mkr", nullptr, &b), first);
  EXPECT_EQ(b, a);
  EXPECT_EQ(am_->GetRefCount(ASSET_MARKERSET, a), 2);
}

TEST_F(Assets, ModelFilesKeepEightModelsAndRefuseABadNumber) {
  WriteDisc("crowd.o", ObjectFile(9));
  int slot = -1;
  // Number 7 is the last of the eight kept; the ninth object in the file is out of reach.
  ASSERT_NE(am_->LoadModel("crowd.o", nullptr, &slot, 7), nullptr);
  EXPECT_EQ(static_cast<const ModelAsset*>(am_->GetEntry(ASSET_MODEL, slot))->mNumModels, 8);
  EXPECT_EQ(am_->LoadModel("crowd.o", nullptr, &slot, 8), nullptr);
  EXPECT_EQ(slot, -1);
  int s = -1;
  // Called for the slot number, since the refused load above has set slot to -1.
  am_->GetLoadedModel("crowd.o", &s, 0);
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, s), 1) << "a refused number takes no reference";
  am_->FreeModel(s);
  // A fresh file asked for a model it lacks does not stay loaded.
  WriteDisc("one.o", ObjectFile(1));
  // The file is read and linked before the number can be checked, so the refusal has to unload it
  // again. An asset that was already loaded, like crowd.o above, stays.
  EXPECT_EQ(am_->LoadModel("one.o", nullptr, &slot, 3), nullptr);
  EXPECT_EQ(am_->GetLoadedModel("one.o", &s, 0), nullptr);
  EXPECT_EQ(gLiveLoaders, 0);
  // Stays loaded when the test ends, which leaves its loader to Destroy.
  ASSERT_NE(am_->LoadModelTextured("one.o", nullptr, "skin.gsh", &slot), nullptr);
  EXPECT_EQ(gSetTextures, 1);
}

TEST_F(Assets, KindsWithoutTheirLibraryAreRefused) {
  // Takes effect on a manager that already exists, so the operations are looked up at load time.
  for (AssetType t : {ASSET_MODEL, ASSET_SKELETON, ASSET_ANIMBANK}) AssetManager::SetTypeOps(t, {});
  WriteDisc("car.o", ObjectFile(1));
  // Starts at 0, a valid slot, so that the -1 below must have been written by the failed load.
  int slot = 0;
  EXPECT_EQ(am_->LoadModel("car.o", nullptr, &slot, 0), nullptr);
  EXPECT_EQ(slot, -1);
  EXPECT_NE(Printed().find("not available"), std::string::npos);
  Bytes image = brisko::tools::BigWrite({{"kid.ske", ObjectFile(1)}, {"kid.anm", ObjectFile(1)}});
  void* mem = MemMgr::Alloc(unsigned(image.size()), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "image");
  std::memcpy(mem, image.data(), image.size());
  const int record = am_->LoadEverythingInBigfileInPlace("kid.big", mem, int(image.size()), true);
  int count = 0;
  const int32_t* pairs = am_->GetBigFileRecord(record, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pairs[0], ASSET_NONE);
  EXPECT_EQ(pairs[2], ASSET_NONE);
  // A refused kind must not even touch a slot; the high-water mark would show a slot taken and
  // given back.
  EXPECT_EQ(am_->GetHighWater(ASSET_SKELETON), 0);
  am_->DeleteEverythingLoadedFromBigfile(record);
  // The image is freed after the record is deleted, because assets loaded in place may still use
  // its bytes.
  MemMgr::Free(mem);
}

// Files that break the stated limits or end early are refused whole.
TEST_F(Assets, MarkerAndCheckpointCountsAreHeldToTheirLimits) {
  // Builds a checkpoint file from raw big-endian words, for contents the ordinary writer is not
  // asked to produce.
  auto Cpt = [](std::vector<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words) b.insert(b.end(), {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
    return b;
  };
  mk::CheckpointSet wide;
  // One point more than a list may hold.
  wide.lists.push_back({0, std::vector<std::array<float, 3>>(201)});
  mk::CheckpointSet many;
  many.lists.resize(6);
  mk::CheckpointSet numbered;
  numbered.lists.push_back({5, {{1, 2, 3}}});
  Bytes shortMarkers = Markers(2);
  // Losing a single byte leaves the declared count at 2 while the last marker is incomplete.
  shortMarkers.resize(shortMarkers.size() - 1);
  Bytes shortPoints = mk::WriteCheckpointSet(numbered);
  struct Case {
    const char* name;
    Bytes data;
    const char* why;
  };
  // In the raw files the record count leads, then the number of lists, then for each list its
  // point count and number. h.cpt thus declares four points, twelve floats, with one word left. In
  // i.cpt the count times a record's size exceeds 32 bits, so a size check done in 32 bits could
  // wrap and pass.
  const Case cases[] = {
      {"a.mkr", Markers(33), "33 markers"},
      {"b.mkr", shortMarkers, "a marker cut short"},
      {"c.mkr", Bytes{0, 0}, "no count"},
      {"d.cpt", mk::WriteCheckpointSet(wide), "201 points"},
      {"e.cpt", mk::WriteCheckpointSet(many), "6 lists"},
      {"f.cpt", mk::WriteCheckpointSet(numbered), "list number 5"},
      {"g.cpt", Cpt({3, 0}), "records past the end"},
      {"h.cpt", Cpt({0, 1, 4, 0, 0}), "points past the end"},
      {"i.cpt", Cpt({0xFFFFFFFFu, 0}), "a record count that overflows"},
  };
  std::vector<brisko::tools::BigEntry> entries;
  for (const Case& c : cases) entries.push_back({c.name, c.data});
  entries.push_back({"ok.mkr", Markers(32)});
  // No records and one list: zero points, list number 4. Number 5 is refused above, so this is the
  // highest accepted.
  entries.push_back({"ok.cpt", Cpt({0, 1, 0, 4})});
  const Bytes image = brisko::tools::BigWrite(entries);
  void* mem = MemMgr::Alloc(unsigned(image.size()), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "image");
  std::memcpy(mem, image.data(), image.size());
  // Good and bad files share one archive, so this also shows that a refused entry does not stop
  // those after it.
  const int record = am_->LoadEverythingInBigfileInPlace("limits.big", mem, int(image.size()), true);
  int count = 0;
  const int32_t* pairs = am_->GetBigFileRecord(record, &count);
  ASSERT_EQ(count, int(std::size(cases)) + 2);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(pairs[2 * i], ASSET_NONE) << cases[i].why;
  // The nine bad cases fill pairs 0 to 17, so the two good files start at 18 and 20.
  EXPECT_EQ(pairs[2 * std::size(cases)], ASSET_MARKERSET) << "32 markers fit";
  EXPECT_EQ(pairs[2 * std::size(cases) + 2], ASSET_CHECKPOINTSET);
  int s = -1;
  EXPECT_EQ(am_->GetLoadedMarkerSet("ok.mkr", &s)->mCount, 32);
  EXPECT_NE(Printed().find("at most 32"), std::string::npos);
  am_->DeleteEverythingLoadedFromBigfile(record);
  MemMgr::Free(mem);

  // The text form holds the same limits.
  std::string text, error;
  for (int i = 0; i < 33; ++i) text += "marker 1 0 0 at 0 0 0\n";
  std::vector<mk::Marker> out;
  EXPECT_FALSE(mk::MarkerSetFromText(text, &out, &error));
  EXPECT_NE(error.find("line 33"), std::string::npos) << error;
  mk::CheckpointSet set;
  EXPECT_FALSE(mk::CheckpointSetFromText("list 5\n", &set, &error));
}

TEST_F(Assets, FullTablesRefuseTheNextAsset) {
  std::vector<brisko::tools::BigEntry> entries;
  // The loop runs to and including the limit, giving 33 differently named sets for 32 slots.
  for (int i = 0; i <= AssetManager::kNumMarkerSets; ++i) entries.push_back({"m" + std::to_string(i) + ".mkr", Markers(1)});
  const Bytes image = brisko::tools::BigWrite(entries);
  void* mem = MemMgr::Alloc(unsigned(image.size()), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "image");
  std::memcpy(mem, image.data(), image.size());
  int records[AssetManager::kNumBigFileRecords];
  // The same names load again and again, so after the first pass no new slots are used: each pass
  // adds one reference to the sets already in the table and uses up one record.
  for (int& r : records) r = am_->LoadEverythingInBigfileInPlace("marks.big", mem, int(image.size()), true);
  EXPECT_EQ(records[0], 0);
  EXPECT_EQ(records[19], 19);
  int count = 0;
  const int32_t* pairs = am_->GetBigFileRecord(0, &count);
  EXPECT_EQ(pairs[2 * 31], ASSET_MARKERSET);
  EXPECT_EQ(pairs[2 * 32], ASSET_NONE) << "the table holds 32";
  EXPECT_EQ(am_->GetHighWater(ASSET_MARKERSET), 32);
  // Without a free record the load still takes its references, but nothing lists them for a later
  // delete. That makes 20 + 1 = 21 on slot 0.
  EXPECT_EQ(am_->LoadEverythingInBigfileInPlace("marks.big", mem, int(image.size()), true), -1) << "no record left";
  EXPECT_EQ(am_->GetRefCount(ASSET_MARKERSET, 0), 21);
  for (int r : records) am_->DeleteEverythingLoadedFromBigfile(r);
  EXPECT_EQ(am_->GetRefCount(ASSET_MARKERSET, 0), 1) << "the recordless load keeps its reference";
  // Drops the references that belong to no record, which deleting by record cannot reach.
  am_->FreeAllMarkerSets();
  EXPECT_FALSE(am_->IsInUse(ASSET_MARKERSET, 0));
  MemMgr::Free(mem);
}

// A damaged entry count: the load takes what the directory holds, says so, and
// ends at once however many entries the header declares.
TEST_F(Assets, ArchivesDeclaringMoreEntriesThanTheyHoldLoadWhatIsThere) {
  const Bytes markers = Markers(1);
  const Bytes good = brisko::tools::BigWrite({{"a.mkr", markers}, {"b.mkr", markers}});
  struct Case {
    const char* why;
    uint32_t declared;
    int held;
  };
  const Case cases[] = {
      {"one entry more", 3, 2},
      {"a billion entries", 1000000000u, 2},
      {"the largest count", 0x7FFFFFFFu, 2},
  };
  for (const Case& c : cases) {
    // A fresh copy per case, since the next line damages the header.
    Bytes image = good;
    WriteBE32(&image[8], c.declared);  // kind 2: the count at +8
    void* mem = MemMgr::Alloc(unsigned(image.size()), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "image");
    std::memcpy(mem, image.data(), image.size());
    // Cleared so that the warning searched for below belongs to this case and not to the one
    // before.
    Printed().clear();
    const int record = am_->LoadEverythingInBigfileInPlace("lies.big", mem, int(image.size()), true);
    int count = 0;
    const int32_t* pairs = am_->GetBigFileRecord(record, &count);
    ASSERT_NE(pairs, nullptr) << c.why;
    // The record counts entries found in the directory, so callers can walk the pairs up to count
    // whatever the header claims.
    EXPECT_EQ(count, c.held) << c.why;
    EXPECT_EQ(pairs[0], ASSET_MARKERSET) << c.why;
    EXPECT_EQ(pairs[2], ASSET_MARKERSET) << c.why;
    EXPECT_NE(Printed().find("lies.big declares"), std::string::npos) << c.why;
    am_->DeleteEverythingLoadedFromBigfile(record);
    MemMgr::Free(mem);
  }
}

}  // namespace
