// Minimal form of the screens' answers that are not their own yet: a fresh
// press of A on the title or the main menu chooses the menu's first entry.
#pragma once

class FEManager;

namespace FEFlowStandIn {

// What the bridges need of the game above them, installed by the game state:
// whether A is held on controller 0 now (read once an update).
extern bool (*sButtonAHeld)();

// Once an update of the manager.
void Update(FEManager& fe);
void Reset();

}  // namespace FEFlowStandIn
