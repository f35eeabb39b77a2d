// The multiplayer set-up screens: how many players, each player's kid, free
// play or a point series, the minigame, default or custom rules and the teams;
// then the team assignment filled with computer kids and the game launched.
// Quick play is the same road for one player. The choices live in file
// statics, so they outlive the front end while the game is played.
#pragma once

#include <cstdint>

#include "ui/frontend/broker.h"

struct Teams;

class MultiPlayerLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  MultiPlayerLVHandlers();
  virtual ~MultiPlayerLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class MultiPlayerFSHandlers : public Qip::FSCommandHandler5 {
 public:
  MultiPlayerFSHandlers();
  virtual ~MultiPlayerFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
  // Players in fixed slots (0 and 2 in team 0, 1 and 3 in team 1).
  static void LaunchNonTeamMiniGame();
};

class MultiPlayerHandlers {
 public:
  static constexpr int kMaxPlayers = 4;
  static constexpr int kMaxCharacters = 29;
  static constexpr int kNumRules = 5;
  static constexpr int kNumMinigames = 7;

  static void Create();
  static void Destroy();
  static MultiPlayerHandlers* GetInstance() { return s_pInstance; }
  virtual ~MultiPlayerHandlers();

  static void SetForQuickPlay();
  static void SetPlayerAvatarsId(const int* ids);
  static int GetNumPlayers();
  static void RegisterMultiplayerControllers();
  static void ResetNumActiveControllers(const bool* active);
  static void SetNextButtonVisibility(bool visible);
  static void CharacterSelect_SetHelpTextVisibility(int visible);
  static void TriggerSavePopup();

  // The chosen set-up, for the screens that follow and for tests of them.
  static int GetMinigameType();
  static int GetPlayerAvatarId(int player);
  static const int* GetDefaultRules();
  static const Teams& GetTeamInfo();
  static bool GetGotHighScore();

 private:
  MultiPlayerHandlers();
  static MultiPlayerHandlers* s_pInstance;
  MultiPlayerLVHandlers* mpLV = nullptr;
  MultiPlayerFSHandlers* mpFS = nullptr;
};

// The rule options of the rules screen: the default rules of the chosen
// minigame read from the database, the number of rules offered and each
// rule's option list.
namespace MultiPlayerRules {

// sDefaultRules of the minigame, from its "default_rules" collection; a
// missing attribute or collection reads 0.
void ReadDefaultRules(int minigameType, int* rules);
// The rules offered: 0 for a type outside the minigames.
int GetNumberRules(int minigameType, int numPlayers);
// The option list of one rule; nothing at all for a rule the minigame lacks.
void AddRuleOptions(int minigameType, int rule, const int* defaults, Qip::CmdComposer& reply);

}  // namespace MultiPlayerRules
