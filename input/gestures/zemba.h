// The gesture recogniser's entry points. Calling order: Initialize once, at
// most one LoadFromFiles, then per frame one Update per fed channel; callbacks
// may be registered and purged between updates; Shutdown once.
#pragma once

#include "input/gestures/platform.h"
#include "input/gestures/zembainput.h"

namespace Vorn::Zemba {

void Initialize(IPlatform* platform);
void Shutdown();
// Stamps the input with the channel's next frame number and runs its machine;
// a channel outside 0 to 16 only gets the stamp 0.
void Update(int channel, Input& input);
bool LoadFromFiles(const char* path);

}  // namespace Vorn::Zemba
