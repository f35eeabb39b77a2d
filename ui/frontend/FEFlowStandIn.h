// Minimal form of the sticker book's answer that is not its own yet: a fresh
// press of A on the sticker book closes it.
#pragma once

class FEManager;

namespace FEFlowStandIn {

// What the bridge needs of the game above it, installed by the game state:
// closing the sticker book, and whether A is held on controller 0 now (read
// once an update).
extern void (*sCloseStickerBook)();
extern bool (*sButtonAHeld)();

// Once an update of the manager.
void Update(FEManager& fe);
void Reset();

}  // namespace FEFlowStandIn
