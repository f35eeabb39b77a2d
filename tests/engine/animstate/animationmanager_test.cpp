// A character type's assets through the asset manager and the database: the
// database's "animation_states" collection wins over the CSV table, the CSV
// serves without it, and a shared variant overlays its own table on the base's
// graph and bank.
#include <string>

#include "animstate_fixture.h"
#include "animation/assettypes.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "foundation/base/assetmanager.h"
#include "tools/big/big.h"
#include "tools/vault/vault.h"

namespace animstatetest {
namespace {

// Every test starts with one archive loaded, holding a bank, the base's table and a variant's
// table. A test that wants the database form opens it on top, so the table is there to lose
// against it.
class AnimationManagerTest : public AnimStateTest {
 protected:
  void SetUp() override {
    AnimStateTest::SetUp();
    AssetManager::Create();
    // The types must be installed before LoadArchive, which needs them to take in the bank.
    VornGLAnim::InstallAssetTypes();
    // A bank of idle (0), walk (1) and wave (2), as the character's archive brings it.
    tw::Blob b;
    std::vector<std::pair<std::string, uint32_t>> anims;
    // The order here fixes the indices the tests expect in mAnimIndex. The tables name the
    // animations without the S_ in front.
    for (const char* name : {"S_idle", "S_walk", "S_wave"}) anims.push_back({name, tw::WriteRawLinear(b, {8}, {{0}, {1}})});
    const uint32_t at = tw::WriteBank(b, anims);
    const std::string male = std::string(kHeader) + "ANIM_IDLE,idle,1,0.2,,0,0,0,0,0,,,,,,,\n" +
                             "ANIM_WALK,walk,1,0.3,,0,0,0,0,0,,,,,,,\n";
    // The variant has a row for walk alone, so whatever it shows for idle must come from the base.
    const std::string female = std::string(kHeader) + "ANIM_WALK,wave,0,0.1,ANIM_IDLE,0,0,0,0,0,,,,,,,\n";
    // The character name leads to its assets: "kid" goes with kid_anims.anm and kid.csv.
    LoadArchive({{"kid_anims.anm", tw::WriteAssetFile(b, {{"bank", "AnimationBank", at}})},
                 {"kid.csv", {male.begin(), male.end()}},
                 {"kidf.csv", {female.begin(), female.end()}}});
  }
  void TearDown() override {
    // The vaults and the asset manager go before the base fixture is taken down, the reverse of
    // the order in SetUp.
    Attrib::ShutdownVaults();
    AssetManager::Destroy();
    AnimStateTest::TearDown();
  }
  void LoadArchive(const std::vector<brisko::tools::BigEntry>& entries) {
    const std::vector<uint8_t> big = brisko::tools::BigWrite(entries);
    // The archive is loaded in place, so its bytes are first copied to bank memory; the vector is
    // gone when this returns.
    uint8_t* image = BankMemory(big.size());
    std::memcpy(image, big.data(), big.size());
    AssetManager::sAssetManagerInstance->LoadEverythingInBigfileInPlace("kid.viv", image, int(big.size()), false);
  }
  // Turns text into the two database images, as the tools do, and opens them. Call it before
  // LoadAnimationAssets, which decides between database and table when it loads.
  void OpenDatabase(const std::string& text) {
    brisko::tools::vault::VaultSpec plan;
    brisko::tools::vault::VaultImages images;
    std::string error;
    ASSERT_TRUE(brisko::tools::vault::ParseVaultText(text, &plan, &error)) << error;
    ASSERT_TRUE(brisko::tools::vault::WriteVault(plan, &images, &error)) << error;
    // Copied to the game's own pool, because the images built here are locals and the database
    // goes on reading after this returns.
    uint8_t* vlt = static_cast<uint8_t*>(MemMgr::Alloc(images.vlt.size(), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "vlt"));
    uint8_t* bin = static_cast<uint8_t*>(MemMgr::Alloc(images.bin.size(), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "bin"));
    std::memcpy(vlt, images.vlt.data(), images.vlt.size());
    std::memcpy(bin, images.bin.data(), images.bin.size());
    ASSERT_TRUE(bkIDatabase::OpenDatabaseImages("db.vlt", vlt, uint32_t(images.vlt.size()), "db.bin", bin,
                                                uint32_t(images.bin.size())));
  }
  // Returns 0 when the bank is not loaded, as slot then stays at -1. The tests compare two
  // results, so looking the bank up must not itself add a reference.
  static int BankRefs() {
    int slot = -1;
    AssetManager::sAssetManagerInstance->GetLoadedAnimBank("kid_anims.anm", &slot);
    return slot < 0 ? 0 : AssetManager::sAssetManagerInstance->GetRefCount(ASSET_ANIMBANK, slot);
  }
};

TEST_F(AnimationManagerTest, CsvTableAndSharedVariant) {
  AnimationAssets* male = AnimationManager::LoadAnimationAssets("kid");
  ASSERT_NE(male, nullptr);
  EXPECT_GE(male->mBankSlot, 0);
  const Graph* g = male->mStateGraph;
  EXPECT_EQ(g->GetStateInfo(Graph::ANIM_WALK)->mAnimIndex[0], 1);
  EXPECT_EQ(g->GetStateInfo(Graph::ANIM_WALK)->mBlendTime, 0.3f);

  AnimationAssets* female = AnimationManager::LoadAnimationAssets(male, "kidf");
  ASSERT_NE(female, nullptr);
  EXPECT_EQ(female->mBank, male->mBank);
  // A slot of -1 marks a borrowed bank: the pointer is the base's, and the variant holds no
  // reference of its own.
  EXPECT_EQ(female->mBankSlot, -1);
  // The variant's own row wins: walk now plays wave, index 2, where the base plays index 1.
  EXPECT_EQ(female->mStateGraph->GetStateInfo(Graph::ANIM_WALK)->mAnimIndex[0], 2);
  // The variant's table has no idle row, so the base's 0.2 shows through.
  EXPECT_EQ(female->mStateGraph->GetStateInfo(Graph::ANIM_IDLE)->mBlendTime, 0.2f);
  const int refs = BankRefs();
  // The variant is unloaded first, while the base still holds the bank they share.
  AnimationManager::UnLoadAssets(female);
  EXPECT_EQ(BankRefs(), refs);  // the shared bank is not the variant's to release
  AnimationManager::UnLoadAssets(male);
  EXPECT_EQ(BankRefs(), refs - 1);

  EXPECT_EQ(AnimationManager::LoadAnimationAssets("nobody"), nullptr);  // no bank loaded under that name
}

TEST_F(AnimationManagerTest, DatabaseFormWinsOverTheTable) {
  // Entries are numbered from 0 and read up to the first missing number. An entry with an unknown
  // state or asset is passed over without ending the run, so entry 3 still counts, while entry 5
  // lies behind the missing 4.
  OpenDatabase(
      "class animation_states\n"
      "collection animation_states kid\n"
      "string anim_state_0 = \"ANIM_RUN\"\n"
      "string anim_asset_0 = \"wave\"\n"
      "bool anim_looping_0 = 1\n"
      "float anim_blendtime_0 = 0.5\n"
      "string anim_next_state_0 = \"ANIM_IDLE\"\n"
      "float start_time_0 = 0.1\n"
      "float truncate_time_0 = 0.2\n"
      "bool anim_reverse_0 = 1\n"
      "string anim_state_1 = \"ANIM_NOPE\"\n"  // unknown: skipped
      "string anim_asset_1 = \"idle\"\n"
      "string anim_state_2 = \"ANIM_SKIP\"\n"
      "string anim_asset_2 = \"missing\"\n"  // not in the bank: skipped
      "string anim_state_3 = \"ANIM_WALK\"\n"
      "string anim_asset_3 = \"walk\"\n"
      "string anim_state_5 = \"ANIM_FIDGET\"\n"  // after the gap: never read
      "string anim_asset_5 = \"idle\"\n");
  AnimationAssets* a = AnimationManager::LoadAnimationAssets("kid");
  ASSERT_NE(a, nullptr);
  const Graph* g = a->mStateGraph;
  const Graph::AnimStateInfo* run = g->GetStateInfo(Graph::ANIM_RUN);
  EXPECT_TRUE(run->mDefined);
  EXPECT_EQ(run->mAnimCount, 1);
  // The asset name wave is resolved to its place in the bank, 2.
  EXPECT_EQ(run->mAnimIndex[0], 2);
  EXPECT_TRUE(run->mLooping && run->mReverse);
  EXPECT_EQ(run->mBlendTime, 0.5f);
  EXPECT_EQ(run->mNextState, Graph::ANIM_IDLE);
  EXPECT_EQ(run->mStartTime, 0.1f);
  EXPECT_EQ(run->mTruncateTime, 0.2f);
  // Fields the collection does not mention stay off.
  EXPECT_FALSE(run->mFrameTime || run->mRandomStart || run->mEvents[0].mActive);
  // Walk comes from entry 3, after two skipped ones. The table defines walk as well, so the check
  // on idle below is what shows which source was used.
  EXPECT_TRUE(g->GetStateInfo(Graph::ANIM_WALK)->mDefined);
  EXPECT_FALSE(g->GetStateInfo(Graph::ANIM_SKIP)->mDefined);
  EXPECT_FALSE(g->GetStateInfo(Graph::ANIM_FIDGET)->mDefined);
  EXPECT_FALSE(g->GetStateInfo(Graph::ANIM_IDLE)->mDefined);  // the table's rows were not read
  AnimationManager::UnLoadAssets(a);
}

}  // namespace
}  // namespace animstatetest
