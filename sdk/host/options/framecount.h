// The --frames limit: a run asked for N frames stops cleanly after the N-th
// frame the game shows, so headless runs and scenarios end on their own. The
// game's frame loops count their frames here; without --frames there is no limit.
#pragma once

#include <cstdint>

// One more frame has been shown.
void HostFrameDone();
// True once --frames frames have been shown (never without --frames).
bool HostFrameLimitReached();
// Frames counted so far.
int64_t HostFrameCount();
// For tests: forget the frames counted.
void HostFrameCountReset();
