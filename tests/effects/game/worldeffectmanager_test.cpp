// World effects: the stadium lights placed from the test disc's database and
// switched off and on together.
#include <fstream>
#include <memory>
#include <sstream>

#include "core/attriballoc.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/worldeffectmanager.h"
#include "tests/effects/game/partfx_fixture.h"
#include "tools/vault/vault.h"

namespace {

// Each test gets a freshly written disc, a booted effects system and a global PartFxManager of its
// own. A test opens its database itself, from text, before it initialises a WorldEffectManager.
class WorldEffects : public fxtest::PartFxDisc {
 protected:
  void SetUp() override {
    PartFxDisc::SetUp();
    WriteTestDisc();
    Boot();
    gPartFxManager = new PartFxManager();
    gPartFxManager->Initialize();
  }
  // Undoes SetUp from the end backwards. The copies in buffers_ are freed only after
  // ShutdownVaults, so that no open vault is left over memory that has already gone.
  void TearDown() override {
    gPartFxManager->UnInitialize();
    delete gPartFxManager;
    gPartFxManager = nullptr;
    Attrib::ShutdownVaults();
    for (void* p : buffers_) bkAttribFree(p);
    PartFxDisc::TearDown();
    RemoveDisc();
  }
  // Turns the text into a vlt and bin pair in memory and opens that, so no database file is
  // needed. A failed ASSERT leaves only this helper; the calling test still runs on.
  void OpenDatabase(const std::string& text) {
    brisko::tools::vault::VaultSpec plan;
    brisko::tools::vault::VaultImages images;
    std::string error;
    ASSERT_TRUE(brisko::tools::vault::ParseVaultText(text, &plan, &error)) << error;
    ASSERT_TRUE(brisko::tools::vault::WriteVault(plan, &images, &error, nullptr)) << error;
    ASSERT_TRUE(bkIDatabase::OpenDatabaseImages("db.vlt", ToPool(images.vlt), uint32_t(images.vlt.size()), "db.bin",
                                                ToPool(images.bin), uint32_t(images.bin.size())));
  }
  // The caller's vectors are locals that die when it returns, so the database is opened over
  // copies, which buffers_ owns until TearDown.
  uint8_t* ToPool(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(bkAttribAlloc(bytes.size(), "test file"));
    std::copy(bytes.begin(), bytes.end(), p);
    buffers_.push_back(p);
    return p;
  }
  static std::string TestDiscText() {
    std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/../db/effects.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<void*> buffers_;
};

TEST_F(WorldEffects, StadiumLightsOfTheTestDisc) {
  OpenDatabase(TestDiscText());
  WorldEffectManager w;
  EXPECT_FALSE(w.IsEnabled());
  w.Initialize();
  EXPECT_TRUE(w.IsInitialised());
  EXPECT_TRUE(w.IsEnabled());
  // base is skipped and kind 4 places nothing: the west and east lights.
  ASSERT_EQ(w.GetCount(), 2);
  float xs[2];
  for (int i = 0; i < 2; ++i) {
    PartFx* fx = gPartFxManager->GetPartFx(w.GetEffect(i));
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(fx->mpInstance, nullptr);
    EXPECT_EQ(fx->mPos.y, 9.0f);
    EXPECT_EQ(fx->mPos.z, -14.0f);
    xs[i] = fx->mPos.x;
  }
  // Sum and distance together fix x at 54 and 66 without saying which light comes first.
  EXPECT_EQ(xs[0] + xs[1], 120.0f);
  EXPECT_EQ(std::abs(xs[0] - xs[1]), 12.0f);

  // Switching off twice touches the lights once; an effect destroyed meanwhile is passed over.
  PartFx* first = gPartFxManager->GetPartFx(w.GetEffect(0));
  w.SetEnabled(false);
  EXPECT_FALSE(first->mEnabled);
  // Set behind the manager's back: a second switch-off that still wrote to the lights would turn
  // this false again.
  first->mEnabled = true;
  w.SetEnabled(false);
  EXPECT_TRUE(first->mEnabled) << "already off: nothing done";
  gPartFxManager->DestroyPartFx(w.GetEffect(1), 0);
  w.SetEnabled(true);
  EXPECT_TRUE(first->mEnabled);
  EXPECT_TRUE(w.IsEnabled());
  gPartFxManager->Update(100);
  gPartFxManager->DrawViewport(0, nullptr);
}

// The vault opens but holds only the class other. That is no error: the list stays empty and the
// manager still ends up enabled.
TEST_F(WorldEffects, NoClassListsNothing) {
  OpenDatabase("class other\ncollection other base\nint32 name = 1\n");
  WorldEffectManager w;
  w.Initialize();
  EXPECT_EQ(w.GetCount(), 0);
  EXPECT_TRUE(w.IsEnabled());
}

}  // namespace
