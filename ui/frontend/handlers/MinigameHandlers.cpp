/*
 * Carries the minigame HUD's traffic in both directions. Most of the static methods turn their
 * arguments into text and call a function of the root movie through RootCall; lists travel as one
 * joined text argument. In the other direction, the two handler objects answer the movie's
 * questions and pass its load and animation notices to the running minigame. sCurrentMinigame
 * decides which game those notices reach, and GetMinigameOfType looks that game up in the world at
 * each use. Check points and lap text are held in statics until the movie asks for them.
 */
#include "ui/frontend/handlers/MinigameHandlers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/RootCall.h"
#include "world/WorldManager.h"
#include "world/minigame.h"

MinigameHandlers* MinigameHandlers::s_pInstance = nullptr;
Enums::MinigameType MinigameHandlers::sCurrentMinigame = kMinigameTypeNone;
// Borrowed, not copied: the array given to SetPaperAirplaneCheckPoints must outlive its use by the
// PaperAirPlanes_GetCheckPoints request.
const float* MinigameHandlers::sCheckPoints = nullptr;
int MinigameHandlers::sNumCheckPoints = 0;
char16_t MinigameHandlers::sLapText[kLapTextSize] = {};

namespace {

enum : int32_t {
  kGetNumberOfHuds = 1,
  kGetGameRules = 2,
  kGetCheckPoints = 3,
  kIsSaveDare = 4,
  kCounterGetText = 5,
  kHudLoadComplete = 6,
  kGameStartAnimComplete = 7,
};

// The names are matched as text with the movie's, so their spelling counts, as with the capital P
// in PaperAirPlanes, which differs from most of the calls below.
constexpr HandlerVerbs::Verb kLVVerbs[] = {{"GetNumberOfHuds", kGetNumberOfHuds},
                                           {"GetGameRules", kGetGameRules},
                                           {"PaperAirPlanes_GetCheckPoints", kGetCheckPoints},
                                           {"Footie_IsSaveDare", kIsSaveDare},
                                           {"Counter_GetText", kCounterGetText}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"Hud_LoadComplete", kHudLoadComplete},
                                           {"GameStartAnim_Complete", kGameStartAnimComplete}};

void Call(const char* function) { RootCall(function).Send(); }
void Call(const char* function, int a) { RootCall(function).Int(a).Send(); }
void Call(const char* function, int a, int b) { RootCall(function).Int(a).Int(b).Send(); }
void Call(const char* function, int a, int b, int c) { RootCall(function).Int(a).Int(b).Int(c).Send(); }
void Call(const char* function, int a, int b, int c, int d) { RootCall(function).Int(a).Int(b).Int(c).Int(d).Send(); }
void CallFlag(const char* function, bool flag) { RootCall(function).Flag(flag).Send(); }
void CallIntFlag(const char* function, int a, bool flag) { RootCall(function).Int(a).Flag(flag).Send(); }

// The time text; ":" in every language.
void CallTime(const char* function, int hours, int minutes, int seconds) {
  RootCall call(function);
  // Hours are tested first, so the -1 for minutes has a meaning only without them. 1, 2, 3 gives
  // "1:02:03"; 0, 5, 9 gives "05:09"; 0, -1, 7 gives " 7", seconds alone padded with a space.
  if (hours > 0)
    call.Format("%d%c%02d%c%02d", hours, ':', minutes, ':', seconds);
  else if (minutes == -1)
    call.Format("%2d", seconds);
  else
    call.Format("%02d%c%02d", minutes, ':', seconds);
  call.Send();
}

// Elements joined by 0x7F into a text of at most `limit` characters; an
// element that would not fit whole ends the list there.
class JoinedList {
 public:
  // Capped one below the buffer size whatever limit is asked for, which keeps room for the
  // terminator in mText.
  explicit JoinedList(int limit) : mLimit(std::min(limit, RootCall::kArgumentSize - 1)) {}
  void Add(const char* element) {
    // Once an element has been refused, later ones are refused too, even short ones that would
    // fit; otherwise they would move up into the place of the missing one.
    if (mFull) return;
    // Goes by the count and not by the length, so an empty first element still gets its separator
    // and the second keeps its position.
    const int separator = mCount > 0 ? 1 : 0;
    const int length = static_cast<int>(std::strlen(element));
    // With a limit of 10, "1.000" is taken (5 characters), but a second one needs 5 + 1 + 5 = 11
    // and ends the list.
    if (mLength + separator + length > mLimit) {
      mFull = true;
      return;
    }
    // Overwrites the terminator of the previous element; a new one is written after the copy.
    if (separator != 0) mText[mLength++] = '\x7f';
    std::memcpy(mText + mLength, element, static_cast<size_t>(length));
    mLength += length;
    mText[mLength] = '\0';
    ++mCount;
  }
  const char* Text() const { return mText; }

 private:
  char mText[RootCall::kArgumentSize] = {};
  int mLimit;
  int mLength = 0;
  int mCount = 0;
  bool mFull = false;
};

void CallFloatList(const char* function, const float* values, int count) {
  JoinedList list(MinigameHandlers::kFloatListChars);
  // A null array or a count of zero or less skips the loop, and the movie is still called, with an
  // empty text.
  for (int i = 0; values != nullptr && i < count; ++i) {
    char element[MinigameHandlers::kFloatElementSize];
    // Three decimals, so 0.5 is sent as "0.500"; an element too long for its buffer is cut.
    std::snprintf(element, sizeof element, "%.3f", static_cast<double>(values[i]));
    list.Add(element);
  }
  RootCall(function).Text(list.Text()).Send();
}

char Separator() {
  const FEManager* fe = FEManager::GetInstance();
  // Without a manager the US English comma is used.
  switch (fe != nullptr ? fe->GetCurrentLanguage() : LANGUAGE_ENG_US) {
    case LANGUAGE_FRE_FR: return ' ';
    case LANGUAGE_GER_DE:
    case LANGUAGE_SPA_ES:
    case LANGUAGE_ITA_IT: return '.';
    default: return ',';
  }
}

// "%d" of a value, grouped; the text has kGroupingSize characters.
void Grouped(char* text, int value) {
  // The caller's buffer must have the full kGroupingSize characters even for a short number,
  // because the grouping is done in place and lengthens the text.
  std::snprintf(text, MinigameHandlers::kGroupingSize, "%d", value);
  MinigameHandlers::ConvertNumberFormat(text);
}

}  // namespace

// --- the handler objects --------------------------------------------------------------

MinigameLVHandlers::MinigameLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
MinigameLVHandlers::~MinigameLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void MinigameLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  const Enums::MinigameType type = MinigameHandlers::sCurrentMinigame;
  switch (index) {
    case kGetNumberOfHuds: {
      // Stays 0 for the other game types and when the world has no such game, so the movie gets a
      // number in either case.
      int huds = 0;
      if (type == Enums::MINIGAME_PAPERAIRPLANES || type == Enums::MINIGAME_DARTSHOOTOUT ||
          type == Enums::MINIGAME_RCCARS)
        if (const Minigame* game = MinigameHandlers::GetMinigameOfType(type)) huds = game->GetNumHuds();
      reply.SetIntByName("iNumHuds", huds);
      break;
    }
    case kGetGameRules:
      // For other games the reply carries no iMaxHits at all.
      if (type == Enums::MINIGAME_FOOTIE) {
        const Minigame* footie = gWorld != nullptr ? gWorld->GetFootieMinigame() : nullptr;
        // Falls back to the default limit when there is no world or no footie game in it.
        reply.SetIntByName("iMaxHits", footie != nullptr ? footie->GetMaxJuggleHits() : Minigame::kDefaultMaxJuggleHits);
      }
      break;
    case kGetCheckPoints: {
      // Created ahead of the loop, so it is made even when there are no check points to add.
      const unsigned slot = reply.CreateArray("aiCheckPoints");
      for (int i = 0; MinigameHandlers::sCheckPoints != nullptr && i < MinigameHandlers::sNumCheckPoints; ++i)
        reply.AddFloatToArray(slot, MinigameHandlers::sCheckPoints[i]);
      break;
    }
    case kIsSaveDare: {
      // Asks the footie game directly, whatever the current type is; without that game the answer
      // is 0.
      const Minigame* footie = gWorld != nullptr ? gWorld->GetFootieMinigame() : nullptr;
      reply.SetIntByName("iIsSaveDare", footie != nullptr && footie->IsSaveDare() ? 1 : 0);
      break;
    }
    // The other half of LapCounter_SetValue, which stores this text and passes the movie just the
    // player.
    case kCounterGetText: reply.SetStringByName("strText", MinigameHandlers::sLapText); break;
    default: break;
  }
}

MinigameFSHandlers::MinigameFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
MinigameFSHandlers::~MinigameFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void MinigameFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer&) {
  const Enums::MinigameType type = MinigameHandlers::GetCurrentMinigame();
  Minigame* game = MinigameHandlers::GetMinigameOfType(type);
  // A notice can come when there is no world or no current game; it is then dropped.
  if (game == nullptr) return;
  if (index == kHudLoadComplete) game->OnHudLoadComplete();
  // The footie HUD's start animation tells its game nothing.
  if (index == kGameStartAnimComplete && type != Enums::MINIGAME_FOOTIE) game->OnGameStartAnimComplete();
}

// --- the set -------------------------------------------------------------------------------

MinigameHandlers::MinigameHandlers()
    : mpLV(new ("MinigameLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) MinigameLVHandlers),
      mpFS(new ("MinigameFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) MinigameFSHandlers) {}

MinigameHandlers::~MinigameHandlers() {
  // Each handler takes its own verbs off the broker as it is deleted.
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

void MinigameHandlers::Create() {
  // A second call returns before the reset below, so a game already set as current keeps its type.
  if (s_pInstance != nullptr) return;
  s_pInstance = new ("MinigameHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) MinigameHandlers;
  sCurrentMinigame = kMinigameTypeNone;
}

void MinigameHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

void MinigameHandlers::SetPaperAirplaneCheckPoints(const float* positions, int count) {
  sCheckPoints = positions;
  // A null array or a negative count becomes 0, so the count never promises elements that have no
  // array behind them.
  sNumCheckPoints = positions != nullptr && count > 0 ? count : 0;
}

// The games belong to the world, so the pointer is for immediate use and not for keeping. It is
// null without a world and for a type not listed, and callers have to check it.
Minigame* MinigameHandlers::GetMinigameOfType(int type) {
  if (gWorld == nullptr) return nullptr;
  switch (type) {
    case Enums::MINIGAME_DARTSHOOTOUT: return gWorld->GetDartShootoutMinigame();
    case Enums::MINIGAME_RCCARS: return gWorld->GetRcCarsMinigame();
    case Enums::MINIGAME_TETHERBALL: return gWorld->GetTetherballMinigame();
    case Enums::MINIGAME_DODGEBALL: return gWorld->GetDodgeballMinigame();
    case Enums::MINIGAME_FOOTIE: return gWorld->GetFootieMinigame();
    case Enums::MINIGAME_PAPERAIRPLANES: return gWorld->GetPaperAirplanesMinigame();
    case Enums::MINIGAME_WALLBALL: return gWorld->GetWallballMinigame();
    default: return nullptr;
  }
}

// Groups the digits in place by working on the reversed text, so that the threes are counted from
// the last digit. "1234567" is reversed to "7654321", grouped to "765,432,1" and turned back into
// "1,234,567". The buffer must hold kGroupingSize characters, since the result can be longer than
// the input.
void MinigameHandlers::ConvertNumberFormat(char* text) {
  if (text == nullptr) return;
  const char separator = Separator();
  // Bounds the read, so at most kGroupingSize - 1 characters are taken; reversed has no terminator
  // and is used by this length.
  const int length = static_cast<int>(strnlen(text, kGroupingSize - 1));
  char reversed[kGroupingSize];
  for (int i = 0; i < length; ++i) reversed[i] = text[length - 1 - i];
  char grouped[kGroupingSize] = {};
  int out = 0;
  int i = 0;
  // Whole groups of three, a separator after each but the last when the
  // length is a multiple of three; what does not fit the buffer is cut.
  for (; i + 3 <= length && out < kGroupingSize - 1; i += 3) {
    for (int k = 0; k < 3 && out < kGroupingSize - 1; ++k) grouped[out++] = reversed[i + k];
    // No separator follows the final group: "123456" gives "123,456" and not ",123,456".
    if (i + 3 < length && out < kGroupingSize - 1) grouped[out++] = separator;
  }
  // The one or two leading digits left over when the length is not a multiple of three.
  for (; i < length && out < kGroupingSize - 1; ++i) grouped[out++] = reversed[i];
  for (int k = 0; k < out; ++k) text[k] = grouped[out - 1 - k];
  // The loops above stop out at kGroupingSize - 1 at the latest, so the terminator still lands
  // inside the buffer.
  text[out] = '\0';
}

// --- the HUD functions ----------------------------------------------------------------------

void MinigameHandlers::GameStartAnim_Play() { Call("GameStartAnim_Play"); }
void MinigameHandlers::GameStartAnim_Reset() { Call("GameStartAnim_Reset"); }
void MinigameHandlers::ServeBubble_SetVisible(int a, int b, int c) { Call("ServeBubble_SetVisible", a, b, c); }
void MinigameHandlers::WinLose_SetVisible(int a, int b) { Call("WinLose_SetVisible", a, b); }
void MinigameHandlers::ResetAllWinLoseHuds() { Call("WinLose_Reset"); }
void MinigameHandlers::MultiplayerWin_SetVisible(int a, int b) { Call("MultiplayerWin_SetVisible", a, b); }
void MinigameHandlers::TeamWin_SetVisible(int a, int b) { Call("TeamWin_SetVisible", a, b); }
void MinigameHandlers::Round_SetVisible(int a, int b, int c) { Call("Round_SetVisible", a, b, c); }
void MinigameHandlers::Timer_SetVisible(int visible) { Call("Timer_SetVisible", visible); }
void MinigameHandlers::Timer_SetValue(int h, int m, int s) { CallTime("Timer_SetValue", h, m, s); }
void MinigameHandlers::TargetTime_SetValue(int h, int m, int s) { CallTime("TargetTime_SetValue", h, m, s); }
void MinigameHandlers::LapCounter_SetVisible(int a, int b) { Call("LapCounter_SetVisible", a, b); }

void MinigameHandlers::LapCounter_SetValue(int player, const char16_t* text) {
  int n = 0;
  // Copied before the call, so that a Counter_GetText request set off by it finds the new text.
  // Long texts are cut at kLapTextSize - 1 characters, and a null text stores an empty one. There
  // is one buffer, which holds the latest text whoever the player is.
  for (; text != nullptr && n < kLapTextSize - 1 && text[n] != 0; ++n) sLapText[n] = text[n];
  sLapText[n] = 0;
  Call("LapCounter_SetValue", player);
}

// The movie's function has a different name from the method, PowerUp_SetValue; look for that one
// on the movie's side.
void MinigameHandlers::Icon_SetVisible(int a, int b, int c) { Call("PowerUp_SetValue", a, b, c); }
void MinigameHandlers::FinalLap_ShowAnimation(int a) { Call("FinalLap_ShowAnim", a); }

void MinigameHandlers::RcCars_Hint(int player, bool flag, int hint) {
  // The hint number is sent inside a name padded to two digits, and a separate flag marks hint 2:
  // for 2 the last arguments are true and "T_Hint_RCCars02".
  RootCall("RcCars_Hint").Int(player).Flag(flag).Flag(hint == 2).Format("T_Hint_RCCars%.2i", hint).Send();
}

void MinigameHandlers::RcCars_SetDareMode(int dare) { Call("RcCars_SetDareMode", dare); }
void MinigameHandlers::RcCars_PipOverlaySetVisible(int a, bool visible) {
  CallIntFlag("RcCars_PipOverlaySetVisible", a, visible);
}

void MinigameHandlers::RcCars_PipOverlaySetValue(int a, int b, bool flag, int c, int message) {
  // Message 7 is sent as "T_PipMessage_RCCars07".
  RootCall("RcCars_PipOverlaySetValue").Int(a).Int(b).Flag(flag).Int(c).Format("T_PipMessage_RCCars%.2i", message).Send();
}

void MinigameHandlers::Position_SetVisibility(int a, bool visible) { CallIntFlag("Position_SetVisibility", a, visible); }
void MinigameHandlers::Position_SetValue(int a, int b) { Call("Position_SetValue", a, b); }

void MinigameHandlers::BoostMeter_SetValue(int player, float value) {
  // Reaches the movie as Nitro_SetValue, with the value as text of three decimals.
  RootCall("Nitro_SetValue").Int(player).Format("%0.3f", static_cast<double>(value)).Send();
}

void MinigameHandlers::MegaMeter_SetVisible(int a, int b) { Call("MegaMeter_SetVisible", a, b); }
void MinigameHandlers::MegaMeter_SetValue(int a, int b) { Call("MegaMeter_SetValue", a, b); }
void MinigameHandlers::Scoreboard_SetVisible(int a, int b, int c, int d) { Call("Scoreboard_SetVisible", a, b, c, d); }
void MinigameHandlers::Scoreboard_Update(int a, int b) { Call("Scoreboard_Update", a, b); }
void MinigameHandlers::ScoreboardAnim_Update(int a, int b, int c, int d) { Call("ScoreboardAnim_Update", a, b, c, d); }
void MinigameHandlers::Scoreboard_Reset() { Call("Scoreboard_Reset"); }
void MinigameHandlers::MiniMap_SetValue(const float* values, int count) { CallFloatList("MiniMap_SetValue", values, count); }
void MinigameHandlers::HealthBar_SetValue(const float* values, int count) {
  CallFloatList("HealthBar_SetValue", values, count);
}

void MinigameHandlers::BossHealthBar_SetValue(float value) {
  RootCall("BossHealthBar_SetValue").Format("%0.3f", static_cast<double>(value)).Send();
}

void MinigameHandlers::BossHealthBar_SetVisible(int visible) { Call("BossHealthBar_SetVisible", visible); }
void MinigameHandlers::PaperAirplanes_SetScoreVisibility(bool visible) {
  CallFlag("PaperAirplanes_SetScoreVisibility", visible);
}

void MinigameHandlers::PaperAirplanes_SetScore(const char** texts, int count) {
  // The limit covers the whole joined text, separators included; scores past it are left out from
  // the first that does not fit.
  JoinedList list(kScoreListChars);
  for (int i = 0; texts != nullptr && i < count; ++i) {
    char element[kScoreTextChars + 1];
    // A null entry becomes an empty element instead of being skipped, so the scores after it stay
    // at their players' positions. Longer texts are cut to kScoreTextChars.
    std::snprintf(element, sizeof element, "%s", texts[i] != nullptr ? texts[i] : "");
    list.Add(element);
  }
  RootCall("PaperAirplanes_SetScore").Text(list.Text()).Send();
}

void MinigameHandlers::PaperAirplanes_SetScoreType(int type) { Call("PaperAirplanes_SetScoreType", type); }

void MinigameHandlers::PaperAirplanes_DisplayPoints(int player, int points) {
  // The plus sign is part of the format, so 50 is shown as "+50".
  RootCall("PaperAirplanes_DisplayPoints").Int(player).Format("+%d", points).Send();
}

void MinigameHandlers::PaperAirplanes_ShowBoost(int a) { Call("PaperAirplanes_ShowBoost", a); }
void MinigameHandlers::PaperAirplanes_SetBoost(int a, int b) { Call("PaperAirPlanes_SetBoost", a, b); }
void MinigameHandlers::PaperAirplanes_TimesUp(bool flag) { CallFlag("PaperAirplanes_TimesUp", flag); }
void MinigameHandlers::PaperAirplanes_Checkpoint(bool flag) { CallFlag("PaperAirplanes_Checkpoint", flag); }

void MinigameHandlers::DartShootout_SetScore(const int* scores, int count, bool percent) {
  JoinedList list(kScoreListChars);
  for (int i = 0; scores != nullptr && i < count; ++i) {
    // One character more than Grouped needs, for the percent sign.
    char element[kGroupingSize + 1];
    Grouped(element, scores[i]);
    // Added after the grouping, which would otherwise count the sign as a digit: 1234 becomes
    // "1,234" and then "1,234%".
    if (percent) std::strcat(element, "%");
    list.Add(element);
  }
  RootCall("DartShootout_SetScore").Text(list.Text()).Send();
}

void MinigameHandlers::DartShootout_DisplayPoints(int player, int points) {
  char grouped[kGroupingSize];
  Grouped(grouped, points);
  // The plus is added for gains alone: 1500 is sent as "+1,500" and 0 as plain "0".
  RootCall("Darts_DisplayPoints").Int(player).Format("%s%s", points > 0 ? "+" : "", grouped).Send();
}

void MinigameHandlers::DartShootout_SetLeader(int a) { Call("DartShootout_SetLeader", a); }
// Like DisplayPoints above, this uses the movie's shorter prefix, Darts.
void MinigameHandlers::DartShootout_ClearedMessage(int a) { Call("Darts_ClearedMessage", a); }
void MinigameHandlers::ReloadDartCounter(int a) { Call("ReloadDartCounter", a); }
void MinigameHandlers::RemoveDart(int a, int b) { Call("RemoveDart", a, b); }
// Here and in the message methods that follow, the movie's name drops the Msg of the method's
// name, as in Reload_SetVisible.
void MinigameHandlers::SetReloadMsgVisible(int a, bool visible) { CallIntFlag("Reload_SetVisible", a, visible); }
void MinigameHandlers::SetBlockDartMsgVisible(bool visible) { CallFlag("BlockDarts_SetVisible", visible); }
void MinigameHandlers::SetShootDartMsgVisible(bool visible) { CallFlag("ShootDarts_SetVisible", visible); }
void MinigameHandlers::SetDangerMsgVisible(bool visible) { CallFlag("Danger_SetVisible", visible); }
void MinigameHandlers::SetLowBossHealthMsgVisible(bool visible) { CallFlag("LowBossHealth_SetVisible", visible); }
void MinigameHandlers::ShowMessage_LevelBoss() { Call("LevelBoss_ShowMessage"); }
// The movie spells CountDown with a capital D, here and in the resume call.
void MinigameHandlers::PauseCountdownAnim() { Call("PauseCountDown"); }
void MinigameHandlers::ResumeCountdownAnim() { Call("ResumeCountDown"); }
void MinigameHandlers::GoalAnim_SetVisible(int a, bool visible) { CallIntFlag("GoalAnim_SetVisible", a, visible); }
void MinigameHandlers::GoalAnim_Reset() { Call("GoalAnim_Reset"); }
// The counters from here on are passed as integers and do not go through Grouped, so no thousands
// separator is added on this side.
void MinigameHandlers::HitCounter_Update(int a) { Call("HitCounter_Update", a); }
void MinigameHandlers::HitCounter_SetVisible(bool visible) { CallFlag("HitCounter_SetVisible", visible); }
void MinigameHandlers::SavesCounter_Update(int a) { Call("SavesCounter_Update", a); }
void MinigameHandlers::BallMeter_Update(int a) { Call("BallMeter_Update", a); }
