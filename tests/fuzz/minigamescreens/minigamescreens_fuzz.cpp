// Random command strings and data requests with random values to the handler
// sets of the minigame screens, the HUDs, the conversation overlay, the end
// games and the world HUD, while a test minigame runs and the post-game screen
// holds a random record: nothing reads outside its tables or overruns a
// buffer.
//
// Input: one byte choosing the running game's code and the announced HUD type,
// one the record's character count, one its statistic count, four its
// placements (signed), then the command text. The sticker book is told of a
// reward on the page of the first byte (signed) with the stickers of the next
// three.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/multiplayermode.h"
#include "core/profile.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/BossEndGameHandlers.h"
#include "ui/frontend/handlers/ConversationHandlers.h"
#include "ui/frontend/handlers/EndTourneyHandlers.h"
#include "ui/frontend/handlers/MinigameHandlers.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/handlers/PaperAirplaneHandlers.h"
#include "ui/frontend/handlers/PauseMenuHandlers.h"
#include "ui/frontend/handlers/PostGameHandlers.h"
#include "ui/frontend/handlers/PreGameHandlers.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"
#include "ui/frontend/handlers/StickerStoreHandlers.h"
#include "ui/frontend/handlers/WorldHudHandlers.h"
#include "ui/frontend/qipstate.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/conversation/conversationmanager.h"
#include "world/minigame.h"

namespace {

// A game that takes every command and does nothing with it.
class FuzzGame : public Minigame {
 public:
  FuzzGame() : Minigame(nullptr) {}
  void ResetMiniGame() override {}
  void OnPauseContinue() override {}
  void OnPauseQuit() override {}
  void OnPauseReset() override {}
};

const char* const kCodes[] = {"DART", "RCCR", "TBLL", "DBLL", "FOOT", "PAIR", "WBLL", "HURD", "FRTH", "NONE", "TBLL"};
constexpr int kNumCodes = static_cast<int>(sizeof kCodes / sizeof kCodes[0]);

FuzzGame* gGame = nullptr;

bool SetUp() {
  static Qip::Broker broker;
  Qip::gLayer.initialised = true;
  Qip::gLayer.broker = &broker;
  MinigameHandlers::Create();
  PreGameHandlers::Create();
  PostGameHandlers::Create();
  PauseMenuHandlers::Create();
  PaperAirplaneHandlers::Create();
  EndTourneyHandlers::Create();
  BossEndGameHandlers::Create();
  ConversationHandlers::Create();
  WorldHudHandlers::Create();
  MultiPlayerHandlers::Create();
  StickerBookHandlers::Create();
  StickerStoreHandlers::Create();
  if (!CharacterProfile::Create() || !MultiplayerMode::Create()) return false;
  CharacterProfile::mInstance->SetProfileSlot(0);
  Teams teams;
  teams.mNumPlayers = 2;
  MultiplayerMode::mInstance->SetupMultiplayerGame(nullptr, &teams);
  MultiplayerMode::mInstance->StartPointSeries(2);
  ConversationManager::Create();
  AccessibilityManager::Create();
  WorldMan::Create();
  gGame = new FuzzGame;
  gWorld->mActiveMinigame = gGame;
  gWorld->mMinigameRunning = true;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  if (!ready || size < 7) return 0;
  const int choice = data[0] % kNumCodes;
  gGame->mCode = MGID(kCodes[choice]);
  MinigameHandlers::SetupMinigameHandlers(static_cast<Enums::MinigameType>(choice));

  PostGameInfo info;
  info.mPlayerCount = static_cast<int8_t>(data[1]) % 6;
  info.mCharacterCount = static_cast<int8_t>(data[1]);
  info.mStatCount = data[2];
  for (int i = 0; i < 4; ++i) info.mPlacements[i] = static_cast<int8_t>(data[3 + i]);
  info.mDareType = static_cast<int8_t>(data[2]);
  PostGameHandlers::SetupPostGameHandlers(static_cast<Enums::MinigameType>(choice), &info);
  PreGameInfo pre;
  pre.mDareType = static_cast<int8_t>(data[2]);
  pre.mScreenType = data[3] & 1;
  PreGameHandlers::SetupPreGameHandlers(static_cast<Enums::MinigameType>(choice), 0, &pre);

  if (StickerBookHandlers* book = StickerBookHandlers::GetInstance()) {
    if (data[4] & 1)
      book->WonSticker(static_cast<int8_t>(data[0]), data[1], data[2], data[3]);
    else
      book->GotNewSticker(static_cast<int8_t>(data[0]), data[1], static_cast<int8_t>(data[2]));
  }

  const std::string text(reinterpret_cast<const char*>(data + 7), size - 7);
  ConversationHandlers::SetSpeakerNameId(text.c_str());
  Qip::gLayer.broker->FSCommand(text.c_str());
  Qip::CmdComposer reply(16, 16);
  Qip::gLayer.broker->LoadVariables(text.c_str(), reply);
  return 0;
}
