// The four buttons of the pause overlays ("PreGameInstructions" opened as the
// minigames' pause menu, "PauseMenu" of the micro games and free throws),
// routed anew for every command to what is being played: the running or
// pending minigame, else the world's bug hunt, else its dribbling game.
#pragma once

#include "ui/frontend/broker.h"

class PauseMenuFSHandlers : public Qip::FSCommandHandler5 {
 public:
  PauseMenuFSHandlers();
  virtual ~PauseMenuFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class PauseMenuHandlers {
 public:
  static void Create();
  static void Destory();
  static void Destroy() { Destory(); }
  static PauseMenuHandlers* GetInstance() { return s_pInstance; }
  virtual ~PauseMenuHandlers();

 private:
  PauseMenuHandlers();
  static PauseMenuHandlers* s_pInstance;
  PauseMenuFSHandlers* mpFS = nullptr;
};
