// The boss end-game screen ("BossGameSelect"), from which the player
// challenges the seven boss games one by one: which are beaten, the one beaten
// last, the challenge and the way out of boss mode. The beaten flags live for
// the whole run.
#pragma once

#include "ui/frontend/broker.h"

class BossEndGameLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  BossEndGameLVHandlers();
  virtual ~BossEndGameLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class BossEndGameFSHandlers : public Qip::FSCommandHandler5 {
 public:
  BossEndGameFSHandlers();
  virtual ~BossEndGameFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

// Developer switch (set only by the developer tools): clearing the beaten
// games leaves all but the wallball boss beaten.
extern bool gGauntletWinAllGamesExcept1;

class BossEndGameHandlers {
 public:
  static constexpr int kNumBossGames = 7;  // minigame types 0 to 6

  static void Create();
  static void Destroy();
  static BossEndGameHandlers* GetInstance() { return s_pInstance; }
  virtual ~BossEndGameHandlers();

  static void SetLastBeatenGame(int game);
  // A game outside 0 to 6 changes nothing.
  static void SetBeatenGame(int game, bool beaten);
  static void ClearAllBeatenGames();
  static bool GetAreAllGamesBeaten();
  static bool IsGameBeaten(int game);
  static int GetLastBeatenGame();

 private:
  BossEndGameHandlers();
  static BossEndGameHandlers* s_pInstance;
  BossEndGameLVHandlers* mpLV = nullptr;
  BossEndGameFSHandlers* mpFS = nullptr;
};
