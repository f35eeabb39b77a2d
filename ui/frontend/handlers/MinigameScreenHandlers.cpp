// Minimal form of the handler sets of the screens around a minigame.
#include "ui/frontend/handlers/MinigameScreenHandlers.h"

bool PreGameHandlers::sInstalled = false;
int PreGameHandlers::sMinigameType = -1;
PreGameInfo PreGameHandlers::sInfo;
bool PostGameHandlers::sInstalled = false;
int PostGameHandlers::sMinigameType = -1;
PostGameInfo PostGameHandlers::sInfo;

void PreGameHandlers::SetupPreGameHandlers(int minigameType, int, const PreGameInfo& info) {
  sInstalled = true;
  sMinigameType = minigameType;
  sInfo = info;
}

// Only the flag drops here; the type and the info keep their last values, so they count only while
// sInstalled is true.
void PreGameHandlers::ClearPreGameHandlers() { sInstalled = false; }

void PostGameHandlers::SetupPostGameHandlers(int minigameType, const PostGameInfo* info) {
  sInstalled = true;
  sMinigameType = minigameType;
  // A null info stores a default PostGameInfo, so the results of an earlier game do not linger.
  sInfo = info != nullptr ? *info : PostGameInfo{};
}

void PostGameHandlers::ClearPostGameHandlers() { sInstalled = false; }
