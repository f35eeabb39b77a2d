// The video interface: the video mode, the external frame buffer it scans out,
// black screen, gamma and the retrace callbacks.
//
// Retraces come 59.94 times a second. Under the real clock a video thread
// signals them; under the virtual clock each one is a step of the clock
// (VIWaitForRetrace on the main thread advances it). A retrace whose picture
// changed shows it in the window; with --screenshots each --every-th frame of the
// game is written as a PNG named by the frame.
#pragma once

#include <cstdint>

#include "sdk/gx/gx.h"

enum VITVFormat : uint32_t {
  VI_NTSC = 0, VI_PAL = 1, VI_MPAL = 2, VI_DEBUG = 3, VI_DEBUG_PAL = 4, VI_EURGB60 = 5,
};
enum VIScanMode : uint32_t { VI_INTERLACE = 0, VI_NON_INTERLACE = 1, VI_PROGRESSIVE = 2 };
enum VIXFBMode : uint32_t { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };
// Gamma values are tenths: VI_GM_1_0 is 1.0.
enum VIGamma : uint32_t {
  VI_GM_0_1 = 1, VI_GM_0_2, VI_GM_0_3, VI_GM_0_4, VI_GM_0_5, VI_GM_0_6, VI_GM_0_7, VI_GM_0_8,
  VI_GM_0_9, VI_GM_1_0, VI_GM_1_1, VI_GM_1_2, VI_GM_1_3, VI_GM_1_4, VI_GM_1_5, VI_GM_1_6,
  VI_GM_1_7, VI_GM_1_8, VI_GM_1_9, VI_GM_2_0, VI_GM_2_1, VI_GM_2_2, VI_GM_2_3, VI_GM_2_4,
  VI_GM_2_5, VI_GM_2_6, VI_GM_2_7, VI_GM_2_8, VI_GM_2_9, VI_GM_3_0,
};

using VIRetraceCallback = void (*)(uint32_t retraceCount);

void VIInit();
void VIConfigure(const GXRenderModeObj* mode);
// Settings made since the last flush (frame buffer, black) take effect at the next retrace.
void VIFlush();
void VISetNextFrameBuffer(void* frameBuffer);
void* VIGetNextFrameBuffer();
void* VIGetCurrentFrameBuffer();
void VISetBlack(int black);
void VISetGamma(VIGamma gamma);
void VIWaitForRetrace();
uint32_t VIGetRetraceCount();
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
uint32_t VIGetNextField();
uint32_t VIGetCurrentLine();
uint32_t VIGetTvFormat();
uint32_t VIGetScanMode();
// 1: the display takes progressive output (always, on the host).
uint32_t VIGetDTVStatus();

// ---- host additions ----------------------------------------------------------
// The picture the video interface shows now, as RGBA8 (640 wide; 480 lines, or
// the mode's height when taller). Returns false when rgba is too small.
bool VIHostScanOut(uint8_t* rgba, uint32_t capacity, uint32_t* width, uint32_t* height);
constexpr uint32_t kVIHostMaxPicture = 640 * 576 * 4;
// Converts an external frame buffer (YUV 4:2:2, stride in pixels) to RGBA8.
void VIHostConvertXfb(const uint8_t* xfb, uint32_t stride, uint32_t width, uint32_t height,
                      uint8_t* rgba);
