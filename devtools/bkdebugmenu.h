// The game's developer menu: cheats, ability switches over the working
// profile, development switches, the dare launchers and the snapshot, drawn
// with the built-in font over the interface of the 2D scene.
#pragma once

#include "devtools/debugmenu.h"
#include "engine/render/scene.h"
#include "input/controllerenums.h"

struct FONT;

// Draws the menu once per draw of the 2D scene's layer 1.
class DebugMenuRenderEntity : public Ren::Entity {
 public:
  ~DebugMenuRenderEntity() override = default;
  void Draw(Ren::SceneContext& context) override;
};

class GameMenuRenderer : public IMenuRenderer {
 public:
  static constexpr int kLayer = 1;
  static constexpr float kScale = 1.4f;
  static constexpr unsigned int kOutlineColour = 0x000000FFu;
  static constexpr int kRowHeight = 16;

  // Joins layer 1 of the scene (after the interface movie, so it draws over
  // it); a null scene draws nothing.
  explicit GameMenuRenderer(Ren::Scene* scene);
  ~GameMenuRenderer() override;
  GameMenuRenderer(const GameMenuRenderer&) = delete;
  GameMenuRenderer& operator=(const GameMenuRenderer&) = delete;

  void Print(int x, int y, unsigned int colour, const char* text) const override;
  void RenderBackground(unsigned int colour) const override;
  void GetStringSize(const char* text, int* width, int* height) const override;

 private:
  DebugMenuRenderEntity mEntity;
  Ren::Scene* mScene;
  void* mFontFile = nullptr;  // owned
  FONT* mFont = nullptr;
};

// One row of "Start Dare": a launcher starts its record's minigame with a
// fixed dare.
struct DareLauncher {
  const char* submenu;
  const char* label;
  void (*launch)();
  const char* record;  // a collection of the class "minigames"
  int dare;
};
constexpr int kNumDareLaunchers = 65;
extern const DareLauncher kDareLaunchers[kNumDareLaunchers];

// Builds the renderer and the tree; the menu starts closed.
void DebugMenuInit(Ren::Scene* scene);
void DebugMenuUpdate(EActionEvent event);

// The actions of the menu's rows.
void WinCurrentMinigame();
void UnlockAllGates();
void UnlockAllMiniGames();
void WinAllMinigamesAndDareExcept1();
void AddMarbles();
void UnlockAllAbilities();
void LockAllAbilities();
void HResScreenShot();
