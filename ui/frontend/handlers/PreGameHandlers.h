// The pre-game instructions screen ("PreGameInstructions"), shown before every
// minigame and as its pause overlay: the game's name, its rules or dare text,
// the gestures the player may use, the multiplayer standings and the play
// button.
#pragma once

#include "core/enums.h"
#include "ui/frontend/broker.h"
#include "world/worldhud.h"

class PreGameLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  PreGameLVHandlers();
  virtual ~PreGameLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;

  Enums::MinigameType mMinigameType = kMinigameTypeNone;
  int mMode = 0;  // kept, not reported
  PreGameInfo mInfo;
};

class PreGameFSHandlers : public Qip::FSCommandHandler5 {
 public:
  PreGameFSHandlers();
  virtual ~PreGameFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class PreGameHandlers {
 public:
  static constexpr int kNumGameNames = 7;
  static constexpr int kKeySize = 64;

  static void Create();
  static void Destory();
  static void Destroy() { Destory(); }
  static PreGameHandlers* GetInstance() { return s_pInstance; }
  virtual ~PreGameHandlers();

  static void SetupPreGameHandlers(Enums::MinigameType type, int mode, const PreGameInfo* info);
  // No minigame, mode 0; the info keeps its last values.
  static void ClearPreGameHandlers();

  // The rules or dare string index of a dare: 0 for none and for any value
  // outside the dares.
  static int GetDareStringIndex(int dare);
  // The title and body keys of a game's rules ("T_GameRules_" and
  // "T_GameRules_Body_", the game's name, the index); false for a type with
  // no name, which leaves both keys empty.
  static bool GetRulesKeys(int type, int dare, char* title, char* body);

  const PreGameLVHandlers* GetLV() const { return mpLV; }

 private:
  PreGameHandlers();
  static PreGameHandlers* s_pInstance;
  PreGameLVHandlers* mpLV = nullptr;
  PreGameFSHandlers* mpFS = nullptr;
};
