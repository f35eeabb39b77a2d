// Empty marble, micro-game, display and input hooks of the walkable world so
// the tree links until their real definitions arrive; that change deletes
// this file.
#include "world/BriskoWorld.h"

// Defines BriskoWorld's hooks with empty bodies, so calling one changes no member, loads nothing
// and draws nothing. They carry the same signatures as the working methods, and a program can link
// only one definition of each, so a hook's stub has to go when its working version comes in.
void BriskoWorld::Draw(Ren::SceneContext&) {}
void BriskoWorld::SetupMarblesForArea(Enums::AreaType) {}
void BriskoWorld::LoadMarbleInfoFromProfileAndDB(const char*) {}
void BriskoWorld::UnLoadAllMarbles() {}
void BriskoWorld::SpawnMarbleIcons() {}
void BriskoWorld::UnSpawnMarbleIcons() {}
void BriskoWorld::UpdateMarbles(int) {}
void BriskoWorld::AddMarblesEvent(int, int) {}
void BriskoWorld::ShowPendingMarblePickUp() {}
void BriskoWorld::LoadMicrogameModels() {}
void BriskoWorld::UnLoadMicrogameModels() {}
void BriskoWorld::LoadWorldPropModels() {}
void BriskoWorld::UpdateMicroGameBugHunt(int) {}
void BriskoWorld::UpdateMicroGameFreeThrow(int) {}
void BriskoWorld::UpdateMicroGameHighFive(int) {}
void BriskoWorld::UpdateMicroGameDribbling(int) {}
void BriskoWorld::StartBugHunt() {}
void BriskoWorld::StartFreeThrow() {}
void BriskoWorld::StartDribbling() {}
void BriskoWorld::AccessibilityPopupClosed(Enums::AccessibilityPopupType, void*) {}
// The three queries answer false, so a caller that asks takes its path for no bug hunt and no
// dribbling.
bool BriskoWorld::IsBugHuntGameActive() const { return false; }
bool BriskoWorld::IsDribblingGameActive() const { return false; }
bool BriskoWorld::IsInDribblingGame() const { return false; }
void BriskoWorld::CreateFreeThrowMarkers() {}
void BriskoWorld::DestroyFreeThrowMarkers() {}
void BriskoWorld::UpdateWorldHuds(int) {}
void BriskoWorld::SetBriskoHudsVisible(bool) {}
void BriskoWorld::HandleActions(int) {}
