// The --frames limit: a run asked for N frames stops cleanly after the N-th
// frame the game shows, so headless runs and scenarios end on their own. A frame
// is one pass of one of the game's frame loops (one picture drawn); the loops
// count their frames here. Without --frames there is no limit.
#pragma once

#include <cstdint>

// One more frame has been shown.
void HostFrameDone();
// True once --frames frames have been shown, or a stop was asked for.
bool HostFrameLimitReached();
// Ends the run cleanly after the frame in progress (a replayed script played its
// last step, for example).
void HostFrameRequestStop();
// Called with the frame's number (from 1) after each frame, on the game's thread:
// the video stand-in's screenshots, the recorder's frame marks. Up to four; one
// added twice is called once.
using HostFrameListener = void (*)(int64_t frame);
void HostFrameAddListener(HostFrameListener listener);
// Frames counted so far.
int64_t HostFrameCount();
// For tests: forget the frames counted.
void HostFrameCountReset();
