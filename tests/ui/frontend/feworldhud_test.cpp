// The front end gives the world its display from Init to Shutdown: the world's
// screens and overlay land on the manager, its strings come from the manager's
// table, and its display counts as loaded as long as the manager's does: from
// the world HUD's ready report after it was opened, and still when it is
// asked for again while on top.
#include "ui/frontend/FEWorldHud.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/Locale.h"
#include "ui/frontend/FEManager.h"

namespace {

TEST(FEWorldHud, TheWorldsDisplayIsTheFrontEndsWhileItRuns) {
  FEManager::Init();
  FEManager* fe = FEManager::GetInstance();
  WorldHud& hud = WorldHud::Get();
  hud.OpenVizoScreen("WorldHud");
  EXPECT_FALSE(hud.IsWorldHudLoaded()) << "opened, not yet ready";
  fe->SetWorldHudLoaded();
  EXPECT_TRUE(hud.IsWorldHudLoaded());
  hud.OpenVizoScreen("PostGame");
  EXPECT_EQ(std::string(fe->GetTopScreen()), "PostGame");
  hud.CloseVizoScreen();
  EXPECT_EQ(std::string(fe->GetTopScreen()), "WorldHud");
  EXPECT_EQ(fe->GetNumScreens(), 1);
  hud.OpenVizoOverlay("Conversation");
  EXPECT_EQ(std::string(fe->GetOverlay()), "Conversation");
  hud.CloseVizoOverlay();
  EXPECT_EQ(std::string(fe->GetOverlay()), "");

  fe->mKeepUIDrawn = fe->mKeepUIUpdated = false;
  hud.KeepInterfaceRunning();
  EXPECT_TRUE(fe->mKeepUIDrawn);
  EXPECT_TRUE(fe->mKeepUIUpdated);

  EXPECT_TRUE(hud.IsWorldHudLoaded()) << "a screen closed over it leaves it ready";
  hud.OpenVizoScreen("WorldHud");
  EXPECT_TRUE(hud.IsWorldHudLoaded()) << "asked for again on top: it stays as it is";
  EXPECT_EQ(fe->GetNumScreens(), 2);
  fe->WaitForWorldHud();
  EXPECT_FALSE(hud.IsWorldHudLoaded());

  EXPECT_EQ(hud.GetStringTable(), fe->mStringTable) << "the manager's own, of its first language";
  Locale strings(nullptr, 0, nullptr, 0, false);
  fe->mStringTable = &strings;
  EXPECT_EQ(hud.GetStringTable(), &strings);
  fe->mStringTable = nullptr;

  FEManager::Shutdown();
  WorldHud& after = WorldHud::Get();
  EXPECT_NE(&after, &hud);
  EXPECT_FALSE(after.IsWorldHudLoaded());
  EXPECT_EQ(after.GetStringTable(), nullptr);
}

// Back from the world (modes 4 and then 1) the front end's own screen is on
// top when the world lets go of its area: the world's close leaves it there.
TEST(FEWorldHud, LeavingTheWorldKeepsTheFrontEndsScreen) {
  FEManager::Init();
  FEManager* fe = FEManager::GetInstance();
  WorldHud& hud = WorldHud::Get();
  fe->SetState(FEManager::kModeWorld);
  hud.OpenVizoScreen("WorldHud");
  for (int mode : {FEManager::kModeLoading, FEManager::kModeFrontEnd}) {
    fe->SetState(mode);
    fe->ClearScreenStack();
    fe->OpenVizoScreen("MainMenu");
    hud.CloseVizoScreen();
    ASSERT_NE(fe->GetTopScreen(), nullptr) << mode;
    EXPECT_EQ(std::string(fe->GetTopScreen()), "MainMenu") << mode;
  }
  fe->SetState(FEManager::kModeWorld);
  hud.CloseVizoScreen();
  EXPECT_EQ(fe->GetNumScreens(), 0) << "in the world it closes what is on top";
  FEManager::Shutdown();
}

}  // namespace
