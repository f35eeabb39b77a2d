// What an animated placeable does on its animation's events: on "SFX_ANIM" it
// plays its sound object, unless a minigame runs or waits for its entry fade.
// One handler serves every animated placeable; the placeable rides as the
// event's user data.
#pragma once

#include "engine/animstate/animationstate.h"

class CString;

class PlaceableAnimationEventHandler : public AnimationEventHandler {
 public:
  void HandleEvent(const CString& name, void* placeable) override;
  int mSoundsPlayed = 0;  // sounds asked of the placeables' sound objects
};

extern PlaceableAnimationEventHandler sPlaceableAnimationEventHandler;
