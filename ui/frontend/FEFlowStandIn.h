// Minimal form of the screens' answers that are not their own yet: a fresh
// press of A on the title or the main menu chooses the menu's first entry, on
// the conversation overlay takes the first answer, on the sticker book closes
// it, and closes the world HUD's information dialogue.
#pragma once

class FEManager;

namespace FEFlowStandIn {

// What the bridges need of the game above them, installed by the game state:
// an answer on the conversation overlay (whether the conversation goes on),
// closing the sticker book and the help pop-up, and whether A is held on
// controller 0 now (read once an update).
extern bool (*sConversationChoice)(int choice);
extern void (*sCloseStickerBook)();
extern void (*sInfoDialogueClosed)();
extern bool (*sButtonAHeld)();

// The world's display shows or hides its information dialogue.
void InfoDialogueShown(bool visible);

// Once an update of the manager.
void Update(FEManager& fe);
void Reset();

}  // namespace FEFlowStandIn
