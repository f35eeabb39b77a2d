// Models, skeletons and animation banks through the asset manager with the
// real linker: loaded by name, shared by archive loads, released with their
// loaders, and files that do not hold together refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/memreset.h"
#include "animation/AnimBank.h"
#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"
#include "animation/assettypes.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/assettypes.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/tar.h"
#include "sdk/mem/mem.h"
#include "sdk/mem/ptr32.h"
#include "tests/foundation/system/filesys_fixture.h"
#include "tools/anim/animwriters.h"
#include "tools/assetobj/assetobj.h"
#include "tools/assetobj/modelwriter.h"
#include "tools/scene/scenewriter.h"

namespace {

using filetest::Bytes;
namespace tw = brisko::tools::anim;
namespace bt = brisko::tools;

std::string& Printed() {
  static std::string text;
  return text;
}
void Capture(PRINTCHANNEL, const char* text) { Printed() += text; }

int gLiveGraphicsBlocks = 0;
// A request for zero bytes asks the pool for one. The count rises only when a block came back,
// matching HookFree, which skips null, so it equals the blocks still held.
void* HookMalloc(unsigned size, const char* tag) {
  void* p = MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "VornGL");
  if (p) ++gLiveGraphicsBlocks;
  return p;
}
void HookFree(void* p, unsigned) {
  if (p) --gLiveGraphicsBlocks;
  MemMgr::Free(p);
}

void PutBE32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

// A "BIGF" archive, each entry on a 32-byte boundary (the archive tool is not
// linked into this program).
Bytes Archive(const std::vector<std::pair<std::string, Bytes>>& entries) {
  // The directory has to be sized before an offset can be given out: 16 bytes of fixed words, then
  // per entry two words and the name with its terminator. One entry called kid.ske takes 16 + 8 +
  // 8 = 32 bytes.
  size_t header = 16;
  for (const auto& e : entries) header += 8 + e.first.size() + 1;
  auto align = [](size_t v) { return (v + 31) / 32 * 32; };
  std::vector<size_t> offsets;
  size_t at = align(header);
  for (const auto& e : entries) {
    // With a 32-byte directory, a first entry of 40 bytes starts at 32 and ends at 72, so the next
    // starts at 96. The gaps stay zero from the fill of out.
    offsets.push_back(at);
    at = align(at + e.second.size());
  }
  // The file ends with the last entry's final byte, without padding. With no entries there is no
  // last offset to ask for.
  const size_t total = entries.empty() ? header : offsets.back() + entries.back().second.size();
  Bytes out(total, 0);
  std::memcpy(out.data(), "BIGF", 4);
  PutBE32(out, 4, uint32_t(total));
  PutBE32(out, 8, uint32_t(entries.size()));
  PutBE32(out, 12, uint32_t(header));
  size_t p = 16;
  for (size_t i = 0; i < entries.size(); ++i) {
    PutBE32(out, p, uint32_t(offsets[i]));
    PutBE32(out, p + 4, uint32_t(entries[i].second.size()));
    p += 8;
    std::memcpy(&out[p], entries[i].first.c_str(), entries[i].first.size() + 1);
    p += entries[i].first.size() + 1;
    std::memcpy(&out[offsets[i]], entries[i].second.data(), entries[i].second.size());
  }
  return out;
}

// A shape file of one 4x4 RGB565 image named "body".
Bytes ShapeFile() {
  // Layout: 16 bytes of file header, one 8-byte directory entry (name and offset), a 16-byte image
  // header at 48 and the pixels from 64. Sixteen pixels of two bytes are 32, hence 64 + 32 = 96.
  Bytes b(96, 0);
  std::memcpy(b.data(), "SHPG", 4);
  for (int k = 0; k < 4; ++k) b[4 + size_t(k)] = uint8_t(96 >> (8 * k));  // little-endian
  PutBE32(b, 8, 1);
  std::memcpy(&b[12], "G359", 4);
  std::memcpy(&b[16], "body", 4);
  PutBE32(b, 20, 48);
  PutBE32(b, 48, 0x14u << 24);
  b[53] = 4;
  b[55] = 4;
  PutBE32(b, 60, 0x20000000u);
  for (size_t i = 64; i < 96; ++i) b[i] = 0x5A;
  return b;
}

// Two models: "car" with a texture slot "body", and "wheel".
Bytes ModelFile() {
  bt::ModelWriter w;
  bt::ModelDesc car;
  car.name = "car";
  // Property 0: the linker destroys the texture object with the file.
  car.slots.push_back({"body", {"0;1=body,1"}});
  w.AddModel(car);
  bt::ModelDesc wheel;
  wheel.name = "wheel";
  w.AddModel(wheel);
  return w.Emit();
}

// Bone 1 is the child of bone 0, which the load test reads back. The name kid belongs to the
// object inside the file, separate from the archive entry kid.ske.
Bytes SkeletonFile() {
  tw::Blob b;
  std::vector<tw::BoneSpec> bones(2);
  bones[1].parent = 0;
  bones[1].mirror = 1;
  const uint32_t at = tw::WriteSkeleton(b, bones, {});
  return tw::WriteAssetFile(b, {{"kid", "Skeleton", at}});
}

// Both names point at the same map, so the bank counts two animations. The map goes in first
// because the bank entries need its offset.
Bytes BankFile() {
  tw::Blob b;
  const uint32_t m = tw::WriteRawLinear(b, {0}, {{1}, {2}});
  const uint32_t bank = tw::WriteBank(b, {{"walk", m}, {"idle", m}});
  return tw::WriteAssetFile(b, {{"bank", "AnimationBank", bank}});
}

// Runs the asset manager over the real memory manager, graphics device and animation library, and
// checks at the end that the manager gave back what it took. Tests load through am_.
class AssetTypes : public filetest::FileSysTest {
 protected:
  // The order matters: pools come before the hooks, because HookMalloc draws on VORNGL_POOL, and
  // the hooks come before the device and the animation library so that their blocks are counted
  // from the first. The asset types are installed before the manager exists.
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    FileSysTest::SetUp();
    PRINT_init();
    PRINTdevicelist[3] = PRINTDEVICEINFO{"test", Capture, 0};
    PRINT_setdevicestate(3, 1);
    Printed().clear();
    gLiveGraphicsBlocks = 0;
    VornGLInternal::SetMallocHooks(HookMalloc, nullptr);
    VornGLInternal::SetFreeHook(HookFree);
    device_ = new VornGL::Device;
    ASSERT_NE(device_, nullptr);
    device_->Init();
    VornGLAnim::MemoryPoolManager::gMemoryManager = nullptr;
    VornGLAnim::Initializer::InitInternal(0x80000, true);
    // The black stand-in texture comes on first use and stays with the device.
    VornGLInternal::FailedShape();
    bkIO::mInstance = new bkIO;
    VornGL::InstallAssetTypes();
    VornGLAnim::InstallAssetTypes();
    // Both levels are taken after the libraries and the black texture are up but before the
    // manager is created. The final comparison therefore covers the manager's own memory, and the
    // texture does not show up as a leak.
    defFree_ = DefFree();
    graphicsBlocks_ = gLiveGraphicsBlocks;
    AssetManager::Create();
    ASSERT_NE(AssetManager::sAssetManagerInstance, nullptr);
    am_ = AssetManager::sAssetManagerInstance;
  }
  // Takes things down from the manager backwards. The two comparisons must follow Destroy and
  // precede the library and device shutdown, which would change the counts. The hooks go after
  // both, so blocks the libraries free on the way out still pass through HookFree.
  void TearDown() override {
    AssetManager::Destroy();
    EXPECT_EQ(DefFree(), defFree_) << "every block of the default pool went back";
    EXPECT_EQ(gLiveGraphicsBlocks, graphicsBlocks_) << "a loader outlived its asset";
    for (AssetType t : {ASSET_MODEL, ASSET_SKELETON, ASSET_ANIMBANK}) AssetManager::SetTypeOps(t, {});
    delete bkIO::mInstance;
    bkIO::mInstance = nullptr;
    VornGLAnim::Initializer::Shutdown();
    delete device_;
    VornGLInternal::SetMallocHooks(nullptr, nullptr);
    VornGLInternal::SetFreeHook(nullptr);
    FileSysTest::TearDown();
  }
  static int DefFree() { return MEM_freebytes(MemMgr::PoolClass(MemMgr::DEF_POOL)); }
  // The first texture object of the model's first slot.
  static const VornGL::TAR* FirstTar(VornGL::Model* m) {
    // mSlots and the words behind it hold 32-bit addresses, which MEMHostFromWord turns into host
    // pointers; word 2 of the first slot leads to its texture objects. The model must have a slot:
    // car does, wheel does not.
    const be_u32* words = MEMHostFromWord<const be_u32>(m->mSlots.get());
    return MEMHostFromWord<const VornGL::TAR>(words[2].get());
  }

  VornGL::Device* device_ = nullptr;
  AssetManager* am_ = nullptr;
  int defFree_ = 0;
  int graphicsBlocks_ = 0;
};

// Follows one model file through direct loads, an archive load and texture changes. Its reference
// count is 2 after two successful LoadModel calls, 3 after the archive, 7 after four
// LoadModelTextured calls, 3 after four frees and 2 once the archive is released; two more frees
// unload it. The GetLoaded calls in between take no reference.
TEST_F(AssetTypes, LoadedByNameSharedByTheArchiveAndReleasedWithIt) {
  WriteDisc("kid.big", Archive({{"car.o", ModelFile()},
                                {"kid.ske", SkeletonFile()},
                                {"kid.anm", BankFile()},
                                {"world.gsh", ShapeFile()}}));
  const int start = DefFree();
  int slot = -1, again = -1;
  VornGL::Model* car = am_->LoadModel("car.o", "kid.big", &slot, 0);
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(car->IsDrawable());
  VornGL::Model* wheel = am_->LoadModel("car.o", "kid.big", &again, 1);
  ASSERT_NE(wheel, nullptr);
  EXPECT_NE(wheel, car);
  EXPECT_EQ(again, slot);
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, slot), 2);
  EXPECT_EQ(static_cast<const ModelAsset*>(am_->GetEntry(ASSET_MODEL, slot))->mNumModels, 2);
  EXPECT_EQ(am_->LoadModel("car.o", "kid.big", &again, 2), nullptr) << "the file holds two models";
  const int afterModel = DefFree();

  const int record = am_->LoadEverythingInBigfile("kid.big", true, MemMgr::DEF_POOL);
  ASSERT_EQ(record, 0) << Printed();
  int count = 0;
  const int32_t* pairs = am_->GetBigFileRecord(record, &count);
  ASSERT_EQ(count, 4);
  const AssetType types[4] = {ASSET_MODEL, ASSET_SKELETON, ASSET_ANIMBANK, ASSET_TEXTURE};
  // The record is a flat list of type and slot pairs in archive order, so entry i has its type at
  // 2 * i and its slot at 2 * i + 1; pairs[1] is the slot of car.o.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pairs[2 * i], types[i]) << "entry " << i << "\n" << Printed();
  EXPECT_EQ(pairs[1], slot) << "the loaded model is shared";
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, slot), 3);

  int s = -1;
  VornGLAnim::Skeleton* skeleton = am_->GetLoadedSkeleton("kid.ske", &s);
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->GetNumBones(), 2);
  EXPECT_EQ(skeleton->GetBone(1).parent, 0);
  AnimBankAsset* bank = am_->GetLoadedAnimBank("kid.anm", &s);
  ASSERT_NE(bank, nullptr);
  ASSERT_NE(bank->mFnAnimBank, nullptr);
  EXPECT_EQ(bank->mFnAnimBank->GetBank(), bank->mBank);
  EXPECT_EQ(bank->mFnAnimBank->GetNumAnims(), 2);
  EXPECT_STREQ(bank->mFnAnimBank->GetAnimName(bank->mFnAnimBank->GetAnimIndex("walk")), "walk");
  EXPECT_NE(bank->mFnAnimBank->GetAnim("idle"), nullptr);

  // Textures by the loaded shape file or by its name; anything else is refused.
  void* tex = am_->GetLoadedTexture("world.gsh", &s);
  ASSERT_NE(tex, nullptr);
  const SHAPE* body = VornGL::RobustShapeLocate(static_cast<const char*>(tex), "body");
  ASSERT_NE(body, nullptr);
  // Before texturing, the slot shows something else, and SetTextures(nullptr) takes body out again
  // between the checks. Otherwise the second match with body could be left over from the first
  // load.
  EXPECT_NE(FirstTar(car)->GetShape(), body);
  EXPECT_EQ(am_->LoadModelTextured("car.o", nullptr, static_cast<const char*>(tex), &again), car);
  EXPECT_EQ(FirstTar(car)->GetShape(), body);
  car->SetTextures(nullptr);
  EXPECT_NE(FirstTar(car)->GetShape(), body);
  EXPECT_EQ(am_->LoadModelTextured("car.o", nullptr, "world.gsh", &again), car);
  EXPECT_EQ(FirstTar(car)->GetShape(), body);
  car->SetTextures(nullptr);
  Printed().clear();
  // A failed texture lookup does not fail the load: the model is still returned and its reference
  // taken, which the count of 7 below includes. The same holds for the loose shape file.
  EXPECT_EQ(am_->LoadModelTextured("car.o", nullptr, "other.gsh", &again), car);
  EXPECT_NE(Printed().find("not loaded"), std::string::npos);
  // A shape file the manager does not hold has no known size: not read.
  const Bytes loose = ShapeFile();
  EXPECT_EQ(am_->LoadModelTextured("car.o", nullptr, reinterpret_cast<const char*>(loose.data()), &again), car);
  EXPECT_NE(FirstTar(car)->GetShape(), body);
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, slot), 7);
  for (int i = 0; i < 4; ++i) am_->FreeModel(slot);

  am_->DeleteEverythingLoadedFromBigfile(record);
  EXPECT_EQ(am_->GetLoadedSkeleton("kid.ske", &s), nullptr);
  EXPECT_EQ(am_->GetLoadedAnimBank("kid.anm", &s), nullptr);
  EXPECT_EQ(am_->GetLoadedTexture("world.gsh", &s), nullptr);
  EXPECT_EQ(am_->GetRefCount(ASSET_MODEL, slot), 2);
  EXPECT_EQ(DefFree(), afterModel) << "the archive's assets went back";
  am_->FreeModel(slot);
  EXPECT_EQ(am_->GetLoadedModel("car.o", &s, 0), car);
  am_->FreeModel(slot);
  EXPECT_EQ(am_->GetLoadedModel("car.o", &s, 0), nullptr);
  EXPECT_EQ(DefFree(), start) << "back to where it started";
}

// Each file is tried as the sole entry of an archive. The entry's extension picks the type that is
// expected, so a sound file under the wrong extension links and is then refused for what it holds.
TEST_F(AssetTypes, FilesThatDoNotHoldTogetherAreRefused) {
  const Bytes model = ModelFile();
  Bytes cut = model;
  cut.resize(cut.size() / 2);
  struct Case {
    const char* name;
    Bytes data;
    const char* line;
  };
  const Case cases[] = {
      {"junk.o", filetest::Pattern(300), "does not link"},
      {"cut.o", cut, "does not link"},
      {"bones.o", SkeletonFile(), "holds no model"},
      {"car.ske", model, "holds no skeleton"},
      {"kid.anm", SkeletonFile(), "holds no animation bank"},
      {"tiny.anm", Bytes{1, 2, 3}, "does not link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Printed().clear();
    WriteDisc("bad.big", Archive({{c.name, c.data}}));
    // A refused entry does not fail the archive load. The record still has its one pair, with
    // ASSET_NONE as the type, and is deleted like that of a good archive.
    const int record = am_->LoadEverythingInBigfile("bad.big", true, MemMgr::DEF_POOL);
    int count = 0;
    const int32_t* pairs = am_->GetBigFileRecord(record, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(pairs[0], ASSET_NONE);
    EXPECT_NE(Printed().find(c.line), std::string::npos) << Printed();
    am_->DeleteEverythingLoadedFromBigfile(record);
    EXPECT_EQ(gLiveGraphicsBlocks, graphicsBlocks_) << "nothing of the refused file stays";
  }

  // Without its library's loader type a file is not linked at all.
  VornGL::DynamicLoader::gConsPool.RemoveType(VornGL::DynamicLoader::SkeletonType);
  WriteDisc("kid.big", Archive({{"kid.ske", SkeletonFile()}}));
  Printed().clear();
  const int record = am_->LoadEverythingInBigfile("kid.big", true, MemMgr::DEF_POOL);
  int count = 0;
  EXPECT_EQ(am_->GetBigFileRecord(record, &count)[0], ASSET_NONE);
  EXPECT_NE(Printed().find("before the animation library is started"), std::string::npos) << Printed();
  am_->DeleteEverythingLoadedFromBigfile(record);
  VornGL::DynamicLoader::gConsPool.AddType(VornGL::DynamicLoader::SkeletonType, VornGLAnim::Skeleton::Constructor,
                                           VornGLAnim::Skeleton::Destructor);
}


// Files built by the writers with one field damaged: each damage is refused with
// a line, and what the game is handed never reads outside its file.
TEST_F(AssetTypes, DamagedFieldsAreRefusedWithALine) {
  PRINT_setchannelstate(PRINT_CH_GRAPHICS, 1);  // where models say why they are not drawn
  // Memory that belongs to no file. Registering it under link names lets the damaged files refer
  // to it and still link, so the refusal has to come later.
  auto* outside = static_cast<uint8_t*>(VornGLInternal::VornGLMalloc(256, "test outside data"));
  std::memset(outside, 0, 256);
  VornGL::DynamicLoader::RegisterVar("outside", outside);
  // A bank of a good map and one spoilt by the damage; "bad" sorts first.
  auto bankWith = [](const std::function<uint32_t(tw::Blob&)>& bad) {
    tw::Blob b;
    const uint32_t good = tw::WriteRawLinear(b, {0}, {{1}, {2}});
    const uint32_t spoilt = bad(b);
    return tw::WriteAssetFile(b, {{"bank", "AnimationBank", tw::WriteBank(b, {{"bad", spoilt}, {"good", good}})}});
  };
  // The sized name allows 16 bytes even though the block behind it has 256. The other name gives
  // no limit, so a range read through it cannot be checked and has to be refused.
  VornGL::DynamicLoader::RegisterVar("outside16", outside, 16);  // a link name of known size
  VornGL::DynamicLoader::RegisterVar("unsized", outside + 128);    // one whose size nobody gave
  // A model of one quad, sound except for what the caller passes in: the render state, or the
  // coordinates, which default to four corners of three floats.
  auto quadWith = [](const bt::ModelField& state, const bt::ModelField& coordinates =
                                                      bt::ModelField::Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 4)) {
    bt::ModelWriter w;
    bt::ModelDesc m;
    m.name = "m";
    bt::ModelGroup g;
    g.name = "g";
    bt::ModelPrimitive p;
    p.method = "Gouraud";
    p.fields = {bt::ModelField::Words({4, 0, 0, 0}), bt::ModelField::Link("VornGL::ViewPort::gpModelViewMatrix"),
                coordinates, bt::ModelField::Words({~0u, ~0u, ~0u, ~0u}, 4), state};
    g.primitives.push_back(p);
    m.groups.push_back(g);
    w.AddModel(m);
    return w.Emit();
  };
  // How far the damage reaches: kMapDropped loses one map and keeps the bank, kNotHandedOut hides
  // the object from lookup by name and from enumeration, and kNotDrawable hands out the model but
  // with IsDrawable() false.
  enum Expect { kMapDropped, kNotHandedOut, kNotDrawable };
  struct Case {
    const char* what;
    Bytes file;
    const char* type;
    const char* name;
    Expect expect;
    const char* line;
  };
  const Case cases[] = {
      {"raw pose counts whose product passes 64 bits", bankWith([](tw::Blob& b) {
         const uint32_t at = tw::WriteRawPose(b, {{0}}, {{0, 0, 0, 1}});
         // 0x7FFFFFFF squared is 2^62 - 2^32 + 1, and at four bytes a float that is just under
         // 2^64. In a signed 64-bit size it turns negative and would slip under an upper limit, so
         // multiplying first and comparing afterwards is not enough.
         b.SetU32(at + 8, 0x7FFFFFFF);   // floats per frame
         b.SetU32(at + 12, 0x7FFFFFFF);  // frames
         return at;
       }),
       "AnimationBank", "bank", kMapDropped, "animation bad of bank bank refused"},
      {"raw linear counts whose product passes an int", bankWith([](tw::Blob& b) {
         const uint32_t at = tw::WriteRawLinear(b, {0}, {{1}, {2}});
         // 65535 * 65535 is 4294836225. Wrapped to 32 bits as a signed number it is -131071, which
         // would pass a plain upper limit.
         b.SetU16(at + 4, 0xFFFF);  // values
         b.SetU16(at + 6, 0xFFFF);  // frames
         return at;
       }),
       "AnimationBank", "bank", kMapDropped, "animation bad of bank bank refused"},
      {"a delta channel naming no data", bankWith([](tw::Blob& b) {
         b.Align(4);
         const uint32_t at = b.U16(VornGLAnim::AnimTypeId::kDeltaLerpChan);
         b.U16(0);
         b.Null();  // the delta-compressed data
         b.U16(2);  // frames
         b.U16(0);  // output index
         return at;
       }),
       "AnimationBank", "bank", kMapDropped, "animation bad of bank bank refused"},
      {"a bank header past the end of its data", [] {
         tw::Blob b;
         const uint32_t good = tw::WriteRawLinear(b, {0}, {{1}, {2}});
         tw::WriteBank(b, {{"good", good}});
         b.Align(32);
         return tw::WriteAssetFile(b, {{"bank", "AnimationBank", b.Size()}});
       }(),
       "AnimationBank", "bank", kNotHandedOut, "header lies outside the file's data"},
      {"a model record over the linker's tables", [] {
         bt::AssetObjectWriter w;
         // The section is 32 bytes, less than a model record, so reading the record would run on
         // into the linker's own tables.
         const uint32_t data = w.AddSection(".data", 32);
         w.PutZeros(data, 32);
         w.Define("m", "Model", data, 32);
         return w.Emit();
       }(),
       "Model", "m", kNotHandedOut, "outside its file's data"},
      {"a model the file only names", [] {
         bt::AssetObjectWriter w;
         const uint32_t data = w.AddSection(".data", 32);
         w.PutZeros(data, 4);
         // The symbol resolves to the registered block, so the link succeeds. The model would
         // still lie in memory that is not the file's, which is why it is withheld.
         const uint32_t sym = w.Undefined("outside", "Model");
         w.AddRelocation(data, 0, sym, bt::kReloc32);
         return w.Emit();
       }(),
       "Model", "outside", kNotHandedOut, "Model outside is not defined in its file"},
      {"a render state the linker did not make", quadWith(bt::ModelField::Link("outside")), "Model", "m",
       kNotDrawable, "render state the linker did not make"},
      {"a patch that would move the primitive list", [] {
         bt::ModelWriter w;
         bt::ModelDesc m;
         m.name = "m";
         w.AddModel(m);
         // Without this patch the file holds a plain empty model. Applying it would change where
         // the primitives are looked for, not how they are drawn.
         w.Model(0).patches = {{0, 204, 0x80000000u}};  // the primitive list's word
         return w.Emit();
       }(),
       "Model", "m", kNotDrawable, "patch of a word that is not a plain model setting"},
      {"vertex data past the link name it reads through",
       quadWith(bt::ModelField::State("0;48=0x80"), bt::ModelField::Link("outside16", 4)), "Model", "m", kNotDrawable,
       "field data outside the file"},
      {"vertex data beyond the end of the link name it reads through",
       quadWith(bt::ModelField::State("0;48=0x80"), bt::ModelField::Link("outside16", 1, 64)), "Model", "m", kNotDrawable,
       "field data outside the file"},
      {"vertex data through a link name of unknown size",
       quadWith(bt::ModelField::State("0;48=0x80"), bt::ModelField::Link("unsized", 1)), "Model", "m", kNotDrawable,
       "field data outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Printed().clear();
    // The linked objects lie inside this image, so it has to outlive the loader, which is deleted
    // first below.
    auto* image = static_cast<uint8_t*>(MemMgr::Alloc(c.file.size(), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "test file"));
    std::memcpy(image, c.file.data(), c.file.size());
    auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(c.file.size()), nullptr);
    // The damage is not the linker's to find: the file must link, and the refusal must show on the
    // object asked for.
    ASSERT_TRUE(loader->IsLinked()) << Printed();
    void* object = nullptr;
    const bool found = loader->GetAddr(c.type, c.name, object);
    int index = 0;
    void* next = nullptr;
    switch (c.expect) {
      case kMapDropped: {
        ASSERT_TRUE(found);
        auto* bank = static_cast<VornGLAnim::AnimBank*>(object);
        ASSERT_EQ(bank->GetNumAnims(), 2);
        // The dropped animation keeps its name and index with a null map, so the count stays 2 and
        // the index of the good one does not shift.
        EXPECT_EQ(bank->GetAnim(0), nullptr);
        EXPECT_NE(bank->GetAnim(1), nullptr);
        break;
      }
      case kNotHandedOut:
        EXPECT_FALSE(found);
        EXPECT_FALSE(loader->GetNextAddr(c.type, index, next));
        break;
      case kNotDrawable:
        ASSERT_TRUE(found);
        EXPECT_FALSE(static_cast<VornGL::Model*>(object)->IsDrawable());
        break;
    }
    EXPECT_NE(Printed().find(c.line), std::string::npos) << Printed();
    delete loader;
    MemMgr::Free(image);
  }
  // The names go before the block is freed, so the linker is not left with entries that point at
  // it.
  VornGL::DynamicLoader::UnRegisterVar("outside");
  VornGL::DynamicLoader::UnRegisterVar("outside16");
  VornGL::DynamicLoader::UnRegisterVar("unsized");
  VornGLInternal::VornGLFree(outside, 256);
}

TEST_F(AssetTypes, ASceneModelWithVariantsLoadsAsOneFileOfSeveralModels) {
  const std::string text =
      "archive data/variants.viv\n"
      "model dart.o\n"
      "  slot dart_v0\n"
      "  quad Gouraud 0 FF0000FF  0 0 0  1 0 0  1 1 0  0 1 0\n"
      "  variant\n"
      "  group tip\n"
      "  quad Gouraud 0 00FF00FF  0 0 0  2 0 0  2 2 0  0 2 0\n"
      "  variant\n"
      "  quad Gouraud 0 0000FFFF  0 0 0  3 0 0  3 3 0  0 3 0\n";
  std::map<std::string, std::vector<uint8_t>> files;
  std::string error;
  ASSERT_TRUE(brisko::tools::scene::BuildScene(text, ".", &files, &error)) << error;
  ASSERT_EQ(files.count("data/variants.viv"), 1u);
  const std::vector<uint8_t>& big = files["data/variants.viv"];
  WriteDisc("data/variants.viv", Bytes(big.begin(), big.end()));
  int slot = -1;
  ASSERT_NE(am_->LoadModel("dart.o", "data/variants.viv", &slot, 0), nullptr) << Printed();
  EXPECT_EQ(static_cast<const ModelAsset*>(am_->GetEntry(ASSET_MODEL, slot))->mNumModels, 3);
  // The base shape and its two variants are models 0 to 2, so 3 is one too many. These lookups
  // take no reference, and the single FreeModel below matches the single LoadModel.
  EXPECT_NE(am_->GetLoadedModel("dart.o", nullptr, 2), nullptr);
  EXPECT_EQ(am_->GetLoadedModel("dart.o", nullptr, 3), nullptr);
  am_->FreeModel(slot);

  std::string refused;
  EXPECT_FALSE(brisko::tools::scene::BuildScene("archive a.viv\nmodel m.o\n  variant\n", ".", &files, &refused));
  EXPECT_NE(refused.find("has no quads"), std::string::npos) << refused;
}

}  // namespace
