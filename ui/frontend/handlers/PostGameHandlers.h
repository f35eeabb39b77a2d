// The post-game screen ("PostGame"): a copy of the finished game's record,
// the screen's requests for the single-player result with the high score and
// ranks, the statistics, the multiplayer standings, the tournament and the
// teams, and its commands (replay, done, the multiplayer menu, the button
// row) passed to the running minigame.
#pragma once

#include "core/enums.h"
#include "ui/frontend/broker.h"
#include "world/worldhud.h"

class PostGameLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  PostGameLVHandlers();
  virtual ~PostGameLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;

  Enums::MinigameType mMinigameType = kMinigameTypeNone;
  PostGameInfo mInfo{};
};

class PostGameFSHandlers : public Qip::FSCommandHandler5 {
 public:
  PostGameFSHandlers();
  virtual ~PostGameFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class PostGameHandlers {
 public:
  static void Create();
  static void Destory();
  static void Destroy() { Destory(); }
  static PostGameHandlers* GetInstance() { return s_pInstance; }
  virtual ~PostGameHandlers();

  // Null gives the screen a zero-filled record.
  static void SetupPostGameHandlers(Enums::MinigameType type, const PostGameInfo* info);
  // Zero-fills the copy; the type stays.
  static void ClearPostGameHandlers();

  const PostGameLVHandlers* GetLV() const { return mpLV; }

 private:
  PostGameHandlers();
  static PostGameHandlers* s_pInstance;
  PostGameLVHandlers* mpLV = nullptr;
  PostGameFSHandlers* mpFS = nullptr;
};
