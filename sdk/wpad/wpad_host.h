// What the remote driver offers the other host modules of the stand-in (the
// pointer library reads the driver's sample history).
#pragma once

#include <cstdint>

#include "sdk/wpad/wpad.h"

// Samples the driver keeps per channel.
constexpr int32_t WPAD_HOST_HISTORY = 16;

// The sample `age` steps old (0 = newest) of a connected channel, in the
// channel's data format. Returns the sampling step it was taken at, or -1 when
// there is no such sample.
int64_t WPADHostReadHistory(int32_t chan, int32_t age, WPADCLStatus* out);
