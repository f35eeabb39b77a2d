// The title and main-menu screens' handler set: the player's main-menu
// choice, the fade into play, quick play and the trailer played full screen.
// The front-end frame reads the last choice when a full-screen movie ends.
#pragma once

#include "ui/frontend/broker.h"

class MainMenuFSHandlers : public Qip::FSCommandHandler5 {
 public:
  static constexpr int kNumSelections = 6;

  MainMenuFSHandlers();
  virtual ~MainMenuFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
  // The trailer of the region build and display from the full-screen player.
  static void StartCrossSellVideo();
  // The folder and name the trailer plays from (out of at least 32 bytes each).
  static void GetCrossSellVideo(char* folder, char* name);

  int mLastSelection = 0;  // 0-5
};

class MainMenuHandlers {
 public:
  static void Create();
  static void Destroy();
  // Null outside the front end.
  static MainMenuHandlers* GetInstance() { return mInstance; }
  // Front-end music 0 and the root movie's "MainMenu_OnCrossSellVideoComplete".
  static void MainMenu_OnCrossSellVideoComplete();
  int GetLastSelection() const { return mpFS->mLastSelection; }
  virtual ~MainMenuHandlers();

 private:
  MainMenuHandlers();
  static MainMenuHandlers* mInstance;
  MainMenuFSHandlers* mpFS = nullptr;
};
