// The console's standard video modes.
#include "sdk/gx/gx.h"

namespace {

// Packs the scan into the low two bits, so it must stay below 4 or it would spill into the format:
// TvMode(5, 2) is 5 << 2 | 2 = 22.
constexpr uint32_t TvMode(uint32_t format, uint32_t scan) { return format << 2 | scan; }

// Macros, since an array member takes a braced list but can't be initialised from another array.
#define BRISKO_SAMPLES {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}}
#define BRISKO_DEFLICKER {8, 8, 10, 12, 10, 8, 8}
// Sums to 64 like the deflicker weights (21 + 22 + 21), so the overall weight matches; the outer
// zeros leave just the middle three taps contributing.
#define BRISKO_PLAIN {0, 0, 21, 22, 21, 0, 0}

}  // namespace

// TV formats: 0 NTSC, 1 PAL, 2 MPAL, 5 EURGB60; scan: 0 interlaced, 2 progressive.
GXRenderModeObj GXNtsc480IntDf = {TvMode(0, 0), 640, 480, 480, 40, 0, 640, 480, 1, 0, 0, BRISKO_SAMPLES, BRISKO_DEFLICKER};
GXRenderModeObj GXNtsc480Int = {TvMode(0, 0), 640, 480, 480, 40, 0, 640, 480, 1, 0, 0, BRISKO_SAMPLES, BRISKO_PLAIN};
GXRenderModeObj GXNtsc480Prog = {TvMode(0, 2), 640, 480, 480, 40, 0, 640, 480, 0, 0, 0, BRISKO_SAMPLES, BRISKO_PLAIN};
GXRenderModeObj GXMpal480IntDf = {TvMode(2, 0), 640, 480, 480, 40, 0, 640, 480, 1, 0, 0, BRISKO_SAMPLES, BRISKO_DEFLICKER};
GXRenderModeObj GXMpal480Prog = {TvMode(2, 2), 640, 480, 480, 40, 0, 640, 480, 0, 0, 0, BRISKO_SAMPLES, BRISKO_PLAIN};
GXRenderModeObj GXPal528IntDf = {TvMode(1, 0), 640, 528, 528, 40, 23, 640, 528, 1, 0, 0, BRISKO_SAMPLES, BRISKO_DEFLICKER};
GXRenderModeObj GXPal528Prog = {TvMode(1, 2), 640, 528, 528, 40, 23, 640, 528, 0, 0, 0, BRISKO_SAMPLES, BRISKO_PLAIN};
GXRenderModeObj GXEurgb60Hz480IntDf = {TvMode(5, 0), 640, 480, 480, 40, 0, 640, 480, 1, 0, 0, BRISKO_SAMPLES, BRISKO_DEFLICKER};
GXRenderModeObj GXEurgb60Hz480Prog = {TvMode(5, 2), 640, 480, 480, 40, 0, 640, 480, 0, 0, 0, BRISKO_SAMPLES, BRISKO_PLAIN};
