// For tests: faults of the disc drive.
//
// A drive script is a sequence of drive states that DVDGetDriveStatus walks
// through, so code that waits out disc errors can be driven step by step, in
// virtual time or poll by poll. While a step other than DVD_STATE_END is in force
// the drive starts no read and finishes none (disc checks are still answered), so
// a read waits until the drive has recovered. After the last step the drive is
// back to normal.
#pragma once

#include <cstdint>

#include "sdk/os/os.h"

struct DVDTestDriveStep {
  int32_t status;  // DVD_STATE_*
  OSTime ticks;    // > 0: the step lasts this many time-base ticks
  int32_t polls;   // > 0: the step lasts this many DVDGetDriveStatus calls
};                 // both 0: the step lasts until the script is replaced

// Starts a script now (the first step begins at OSGetTime()); count 0 clears it.
// Steps that end on time end exactly on time: the next begins where the last ended.
void DVDTestSetDriveScript(const DVDTestDriveStep* steps, int32_t count);
// Every read started from now on finishes only once the clock has passed this
// many ticks since the drive started it (0: at once).
void DVDTestSetReadDelay(OSTime ticks);
// The next count reads move no data and finish with result (a DVD_RESULT_*). They
// finish even while a drive script holds other reads, the way a drive gives up on
// a read in a fault; the fault itself stays as the script says.
void DVDTestFailReads(int32_t count, int32_t result);
// Called on the caller's thread for every read the drive accepts.
using DVDTestReadObserver = void (*)(int32_t entrynum, uint32_t offset, uint32_t length,
                                     const void* addr);
void DVDTestSetReadObserver(DVDTestReadObserver observer);
// Returns once the worker has done everything it can at the present time, its
// callbacks included; after a clock advance this makes "not finished yet" certain.
void DVDTestSync();
// Clears the script, the delay, the failures and the observer.
void DVDTestReset();
