// The player's entry points that stand without the stage runtime: calling a
// script function by name from the host, and the time accounting of the frame
// loop (whole frames of the root movie, the rest carried to the next update).
#pragma once

#include <cstdint>

// Calls the function that the name names on the target path (null: level 0)
// with up to 32 text arguments; the result's text goes into result when given
// (at most resultSize - 1 bytes and the terminator).
void VizoCallFunction(const char* function, char* result, unsigned resultSize, const char* targetPath, int count,
                      const char* const* arguments);

// Spends milliseconds plus the carried remainder in whole frames of msPerFrame:
// runFrame runs once a frame (false: the root is gone, stop without keeping a
// remainder) and the movie clock advances by a frame each time. A frame length
// of 0 runs no frame. Returns the frames run.
int VizoFrameLoop(uint32_t milliseconds, uint32_t msPerFrame, uint32_t* carried, bool (*runFrame)(void* context),
                  void* context);
