// The handler set every screen shares while the front end is in its boot,
// front-end or world mode: language, aspect ratio, region build, front-end
// sounds, rumble, the notices that a screen is ready or leaving, and the
// cursor visibility of the four players.
#pragma once

#include "ui/frontend/broker.h"

class GlobalLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  GlobalLVHandlers();
  virtual ~GlobalLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class GlobalFSHandlers : public Qip::FSCommandHandler5 {
 public:
  GlobalFSHandlers();
  virtual ~GlobalFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class GlobalHandlers {
 public:
  static constexpr int kMaxPlayers = 4;

  // Makes the set once; a second call keeps the first.
  static void Create();
  // Removes the set; nothing without one.
  static void Destroy();
  static GlobalHandlers* GetInstance() { return s_pInstance; }
  virtual ~GlobalHandlers();

  // The root movie's "SetCursorVisibility" with the player and the
  // visibility as text.
  static void SetCursorVisibility(int visible, int player);
  // Asks the root movie for the four visibilities ("GetCursorVisibilities");
  // its answer "ReturnCursorVisibility" stores them on the controllers and
  // hides the cursors of players 1 to 3.
  static void StoreCursorVisibility_HideNonPrimaryCursors();

 private:
  GlobalHandlers();
  static GlobalHandlers* s_pInstance;
  GlobalLVHandlers* mpLV = nullptr;
  GlobalFSHandlers* mpFS = nullptr;
};
