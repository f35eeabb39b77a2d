// Minimal form of the front-end flow: only the road into the world. The boot
// intro (1 s) leads to the title; there, or on the main menu, a fresh press of
// A starts the 700 ms fade and then asks the game for the world (game state
// FE2BK). Until their screens answer for themselves, a press of A on the
// conversation overlay takes the first answer, on the sticker book closes it,
// and closes the world HUD's information dialogue.
#pragma once

class FEManager;

namespace FEFlowStandIn {

// What the flow needs of the game above it, installed by the game state: an
// answer on the conversation overlay (whether the conversation goes on),
// closing the sticker book and the help pop-up, and whether A is held on
// controller 0 now (read once an update). Leaving for the world goes through
// FEManager::sSetNewGameState.
extern bool (*sConversationChoice)(int choice);
extern void (*sCloseStickerBook)();
extern void (*sInfoDialogueClosed)();
extern bool (*sButtonAHeld)();

// The world's display shows or hides its information dialogue.
void InfoDialogueShown(bool visible);

// Once an update of the manager; the flow moves only in mode 1.
void Update(FEManager& fe, unsigned ms);
// The entry actions of a flow state (the manager has stored it).
void Enter(FEManager& fe, int state);
void Reset();

}  // namespace FEFlowStandIn
