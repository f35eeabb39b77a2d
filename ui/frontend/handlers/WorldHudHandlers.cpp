/*
 * Carries calls between the game and the root movie in both directions. Outward, the static HUD
 * functions turn their arguments into text and send them through RootCall, so they work without an
 * instance. Inward, two handler objects register a verb table each when built and unregister it
 * when deleted; the movie's requests then arrive in DoJobLV and its commands in DoJobFS, both of
 * which turn to the AccessibilityManager. Create and Destroy decide how long that pair of handlers
 * lives.
 */
#include "ui/frontend/handlers/WorldHudHandlers.h"

#include "foundation/base/MemMgr.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/handlers/RootCall.h"
#include "world/accessibilitymanager.h"

WorldHudHandlers* WorldHudHandlers::s_pInstance = nullptr;

namespace {

// Each index counts within its own table. Data requests and commands reach different handler
// objects, so two entries may both be 0.
enum : int32_t { kInfoDialogueGetText = 0, kLoadComplete = 0, kInfoDialogueOnButtonClick = 1 };

constexpr HandlerVerbs::Verb kLVVerbs[] = {{"InfoDialogue_GetText", kInfoDialogueGetText}};
constexpr HandlerVerbs::Verb kFSVerbs[] = {{"WorldHud_LoadComplete", kLoadComplete},
                                           {"InfoDialogue_OnButtonClick", kInfoDialogueOnButtonClick}};

void Call(const char* function) { RootCall(function).Send(); }
void Call(const char* function, int a) { RootCall(function).Int(a).Send(); }
void Call(const char* function, int a, int b) { RootCall(function).Int(a).Int(b).Send(); }
void Call(const char* function, int a, int b, int c) { RootCall(function).Int(a).Int(b).Int(c).Send(); }

}  // namespace

WorldHudLVHandlers::WorldHudLVHandlers() { HandlerVerbs::Register(kLVVerbs, this); }
WorldHudLVHandlers::~WorldHudLVHandlers() { HandlerVerbs::UnregisterLV(kLVVerbs); }

void WorldHudLVHandlers::DoJobLV(int32_t index, const Qip::CmdDecomposer&, Qip::CmdComposer& reply) {
  // An index outside the table leaves the reply as it came.
  if (index != kInfoDialogueGetText) return;
  // Zero-filled, so that without an AccessibilityManager the reply still carries both fields, as
  // empty strings.
  char16_t title[WorldHudHandlers::kDialogueTextSize] = {};
  char16_t text[WorldHudHandlers::kDialogueTextSize] = {};
  if (const AccessibilityManager* popups = AccessibilityManager::mInstance)
    popups->GetText(title, text, WorldHudHandlers::kDialogueTextSize);
  reply.SetStringByName("strTitle", title);
  reply.SetStringByName("strText", text);
}

WorldHudFSHandlers::WorldHudFSHandlers() { HandlerVerbs::Register(kFSVerbs, this); }
WorldHudFSHandlers::~WorldHudFSHandlers() { HandlerVerbs::UnregisterFS(kFSVerbs); }

void WorldHudFSHandlers::DoJobFS(int32_t index, const Qip::CmdDecomposer&) {
  // The world learns that its HUD is ready from the global screen-ready
  // notice, so the HUD's own load notice changes nothing.
  if (index != kInfoDialogueOnButtonClick) return;
  // The dialogue's A closes it: hidden here, or it would stay over the game
  // that the close starts.
  WorldHudHandlers::InfoDialogue_SetVisible(false);
  // Without a manager the dialogue is only hidden and nobody is told of the close.
  if (AccessibilityManager* popups = AccessibilityManager::mInstance) popups->PopupClosed();
}

// Building the two handlers is what registers their verbs, so the movie's requests for this HUD
// find an answer only after Create.
WorldHudHandlers::WorldHudHandlers()
    : mpLV(new ("WorldHudLVHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) WorldHudLVHandlers),
      mpFS(new ("WorldHudFSHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) WorldHudFSHandlers) {}

// Each delete runs a destructor that takes that handler's verbs out again, so no verb is left
// pointing at a freed object.
WorldHudHandlers::~WorldHudHandlers() {
  delete mpLV;
  delete mpFS;
  mpLV = nullptr;
  mpFS = nullptr;
}

// A second call keeps the existing instance, which stops the verbs from being registered twice.
void WorldHudHandlers::Create() {
  if (s_pInstance == nullptr)
    s_pInstance = new ("WorldHudHandlers", MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM) WorldHudHandlers;
}

// Deleting null does nothing, so this may run before Create or twice. The reset to null lets a
// later Create build a new instance.
void WorldHudHandlers::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

void WorldHudHandlers::PressA_SetVisible(int visible) { Call("PressA_SetVisible", visible); }

// Both counts share one total: (1, 3, 5, 20) sends 1, "3/20" and "5/20".
void WorldHudHandlers::StickerCounter_SetVisible(int visible, int a, int b, int total) {
  RootCall("StickerCounter_SetVisible").Int(visible).Format("%d/%d", a, total).Format("%d/%d", b, total).Send();
}

void WorldHudHandlers::MarbleCounter_SetVisible(int visible, int from, int to) {
  Call("MarbleCounter_SetVisible", visible, from, to);
}

// For this one and the next, the movie's function name lacks the "HelpHud" of the C++ name; the
// string is what has to match the movie.
void WorldHudHandlers::StickerbookHelpHud_SetVisible(int visible) { Call("Stickerbook_SetVisible", visible); }
void WorldHudHandlers::ReportCardHelpHud_SetVisible(int visible) { Call("ReportCard_SetVisible", visible); }
void WorldHudHandlers::WorldHud_SetMicroGame(int microGame) { Call("WorldHud_SetMicroGame", microGame); }
void WorldHudHandlers::Timer_SetVisible(int visible) { Call("Timer_SetVisible", visible); }

// 1 and 1000 ms both give 1, and 1001 ms gives 2. Subtracting before the division, instead of
// adding 999, keeps values near the top of int from overflowing.
void WorldHudHandlers::Timer_SetValue(int ms) {
  // The ceiling of ms / 1000; nothing left shows 0.
  const int seconds = ms > 0 ? (ms - 1) / 1000 + 1 : 0;
  Call("Timer_SetValue", seconds);
}

void WorldHudHandlers::Counter_SetVisible(int visible) { Call("Counter_SetVisible", visible); }
void WorldHudHandlers::Counter_SetValue(int a, int b) { Call("Counter_SetValue", a, b); }
void WorldHudHandlers::ShotMeter_SetVisible(int a, int b, int c) { Call("ShotMeter_SetVisible", a, b, c); }
void WorldHudHandlers::ShotMeter_SetLimit(int a, int b) { Call("ShotMeter_SetLimit", a, b); }
void WorldHudHandlers::ShotMeter_SetPower(int power) { Call("ShotMeter_SetPower", power); }

// The movie's function has another name here, and it receives the area's number as decimal text.
void WorldHudHandlers::AreaTitle_Animate(Enums::AreaType area) {
  RootCall("AreaTransition_Show").Format("%u", static_cast<unsigned>(area)).Send();
}

void WorldHudHandlers::InfoDialogue_SetVisible(bool visible) { RootCall("InfoDialogue_SetVisible").Flag(visible).Send(); }
void WorldHudHandlers::WinLose_SetVisible(int a, int b) { Call("WinLose_SetVisible", a, b); }
void WorldHudHandlers::DribblingHud_SetVisible(bool visible) { RootCall("DribblingHud_SetVisible").Flag(visible).Send(); }

// "%f" writes six decimals, so 0.5 is sent as "0.500000".
void WorldHudHandlers::DribblingHud_SetValue(float value) {
  RootCall("DribblingHud_SetValue").Format("%f", static_cast<double>(value)).Send();
}

void WorldHudHandlers::DribblingHud_FlashHud() { Call("DribblingHud_FlashHud"); }
void WorldHudHandlers::DribblingHud_ShowFeedback(int feedback) { Call("DribblingHud_ShowFeedback", feedback); }
