// The requirement flows answer the lower layers' checks from the core handlers'
// start-up until they go: a channel's use as the flows registered it, the home
// menu switch through the home-button driver.
#include "platform/requirements/TRCRequirementChecks.h"

#include <gtest/gtest.h>

#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "tests/core/attrib_fixture.h"

namespace {

// Its answers are never asked for here: the second test only compares its address with what Get
// returns.
class AnswersYes final : public RequirementChecks {
 public:
  bool IsCoreControllerConnected(int) override { return true; }
  bool IsCoreControllerRegistered(int) override { return true; }
  void DisableHomeMenu() override {}
  void EnableHomeMenu() override {}
};

TEST(TRCRequirementChecks, AnswerFromStartUpUntilTheCoreHandlersGo) {
  attribtest::BringUpGamePools();
  // Taken before InitCoreHandlers, this is what Get gives with no flows started. Its address shows
  // both the switch at start-up and the return after shutdown.
  RequirementChecks* const none = &RequirementChecks::Get();
  EXPECT_FALSE(none->IsCoreControllerRegistered(2));
  TRC::InitCoreHandlers();
  TRC::InitHomeMenu();
  RequirementChecks& checks = RequirementChecks::Get();
  ASSERT_NE(&checks, none);
  TRC::RegisterCoreController(2, true);
  const bool registered[4] = {false, false, true, false};
  for (int channel = 0; channel < 4; ++channel)
    EXPECT_EQ(checks.IsCoreControllerRegistered(channel), registered[channel]) << channel;
  EXPECT_FALSE(checks.IsCoreControllerRegistered(4)) << "no fifth channel";
  checks.DisableHomeMenu();
  EXPECT_FALSE(gpHomeBtnMgr->mMenuEnabled);
  checks.EnableHomeMenu();
  EXPECT_TRUE(gpHomeBtnMgr->mMenuEnabled);

  TRC::ShutdownTRC();
  EXPECT_EQ(&RequirementChecks::Get(), none);
}

TEST(TRCRequirementChecks, ChecksInstalledSinceOutliveTheCoreHandlers) {
  attribtest::BringUpGamePools();
  TRC::InitCoreHandlers();
  AnswersYes other;
  // Installed after InitCoreHandlers, this object takes the place of the core handlers' checks, so
  // ShutdownTRC must leave alone what it did not install.
  RequirementChecks::Install(&other);
  TRC::ShutdownTRC();
  EXPECT_EQ(&RequirementChecks::Get(), &other);
  // Get hands out the address of a local object, so it is uninstalled before it goes out of scope;
  // a later caller would otherwise reach a dead object.
  RequirementChecks::Install(nullptr);
}

}  // namespace
