// The walking game's displays: the marble and sticker counters and the two
// help hints come up once the player has stood still for a moment and go
// away as soon as the player moves, talks or plays a micro game.
#include "core/profile.h"
#include "world/BriskoWorld.h"
#include "world/character.h"
#include "world/charactermovement.h"
#include "minigames/court/highfivemanager.h"
#include "minigames/court/microbughuntmanager.h"
#include "world/worldhud.h"

namespace {

constexpr int kDisplayIdleMs = 1500;

}  // namespace

void BriskoWorld::UpdateWorldHuds(int ms) {
  Character* kid = PlayerKid();
  if (kid == nullptr) return;
  if (kid->mState.IsInConversation() || IsInDribblingGame()) {
    SetBriskoHudsVisible(false);
    mHudIdleTimer = 0;
    return;
  }
  const bool moving = kid->mMovement != nullptr && kid->mMovement->GetMoveSpeed() != 0.0f;
  const int highFive = mHighFiveManager != nullptr ? mHighFiveManager->GetState() : 0;
  if (moving || (highFive != 0 && highFive != 1)) {
    mHudIdleTimer = 0;
    SetBriskoHudsVisible(false);
    return;
  }
  if (mHudIdleTimer <= kDisplayIdleMs) {
    mHudIdleTimer += ms;
    return;
  }
  // Until the HUD's movie is up, what it was told to show would be lost.
  if (!WorldHud::Get().IsWorldHudLoaded()) return;
  if (!IsInDribblingGame() && !IsBugHuntGameActive()) SetBriskoHudsVisible(true);
}

void BriskoWorld::SetBriskoHudsVisible(bool visible) {
  if (visible == mDisplaysVisible) return;
  mDisplaysVisible = visible;
  if (!visible) {
    WorldHud::Get().MarbleCounter_SetVisible(0, 0, 0);
    WorldHud::Get().StickerCounter_SetVisible(0, 0, 0, 0);
    WorldHud::Get().StickerbookHelpHud_SetVisible(0);
    WorldHud::Get().ReportCardHelpHud_SetVisible(0);
    return;
  }
  CharacterProfile* profile = CharacterProfile::mInstance;
  const bool ready = profile != nullptr && profile->GetProfile() != nullptr;
  const int marbles = ready ? profile->GetTotalMarbleCount() : 0;
  const int stickers = ready ? profile->GetTotalStickerCount(false) : 0;
  const int most = profile != nullptr ? profile->GetMaxGameStickers() : 0;
  WorldHud::Get().MarbleCounter_SetVisible(1, marbles, marbles);
  WorldHud::Get().StickerCounter_SetVisible(1, stickers, stickers, most);
  WorldHud::Get().StickerbookHelpHud_SetVisible(1);
  WorldHud::Get().ReportCardHelpHud_SetVisible(1);
}
