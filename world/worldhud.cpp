/*
 * Routes the world's display calls through a single pointer that holds either the installed
 * display or one that does nothing, so callers need no null test.
 */
#include "world/worldhud.h"

namespace {

// Overrides just the pure virtuals; the timer, meter and dribbling calls fall to the base's empty
// bodies. A new pure virtual needs an override here too, or gNoHud won't compile.
class NoWorldHud final : public WorldHud {
 public:
  void PressA_SetVisible(int) override {}
  void InfoDialogue_SetVisible(bool) override {}
  void AreaTitle_Animate(Enums::AreaType) override {}
  void WorldHud_SetMicroGame(int) override {}
  void MarbleCounter_SetVisible(int, int, int) override {}
  void StickerCounter_SetVisible(int, int, int, int) override {}
  void StickerbookHelpHud_SetVisible(int) override {}
  void ReportCardHelpHud_SetVisible(int) override {}
  bool IsWorldHudLoaded() override { return false; }
  void OpenVizoScreen(const char*) override {}
  void CloseVizoScreen() override {}
  void OpenVizoOverlay(const char*) override {}
  void CloseVizoOverlay() override {}
  void KeepInterfaceRunning() override {}
  void SetupPreGameHandlers(int, int, const PreGameInfo&) override {}
  void ClearPreGameHandlers() override {}
  void SetupPostGameHandlers(int, const PostGameInfo*) override {}
  void ClearPostGameHandlers() override {}
  void ClearMinigameHandlers() override {}
  const Locale* GetStringTable() override { return nullptr; }
};

NoWorldHud gNoHud;
// Constant-initialised, so Get works even during other files' static construction.
WorldHud* gInstalled = &gNoHud;

}  // namespace

WorldHud& WorldHud::Get() { return *gInstalled; }

// Keeps only the pointer and deletes nothing: the display must outlive its installation, so call
// Install(nullptr) before destroying it.
void WorldHud::Install(WorldHud* hud) { gInstalled = hud ? hud : &gNoHud; }
