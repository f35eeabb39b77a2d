#include "sdk/vi/vi.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/gx/gamma_curve.h"
#include "sdk/gx/lanes.h"
#include "sdk/host/options/framecount.h"
#include "sdk/host/options/options.h"
#include "sdk/host/window/window.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "sdk/vi/png.h"

namespace {

// Everything here changes under the interrupt lock, as on the console, where
// the retrace interrupt reads it.
struct Vi {
  GXRenderModeObj mode = GXNtsc480IntDf;
  bool configured = false;
  void* nextFb = nullptr;      // set, not yet flushed
  void* flushedFb = nullptr;   // flushed, shown from the next retrace
  void* currentFb = nullptr;
  bool nextBlack = true, flushedBlack = true, black = true;
  bool flushPending = false;
  uint32_t gamma = VI_GM_1_0;
  uint32_t retraces = 0;
  VIRetraceCallback pre = nullptr, post = nullptr;
  bool initialised = false;
  bool virtualClock = false;
  bool thread = false;
  OSThread viThread;
  OSMessageQueue retraceQueue;
  OSMessage retraceSlots[1];
  std::vector<uint8_t> shownXfb;  // what the window shows, as frame-buffer bytes
  bool shownBlack = false;
  uint32_t shownGamma = 0;
  bool shownOnce = false;
  std::vector<uint8_t> picture;  // for the window
  uint32_t pictureW = 0, pictureH = 0;
  bool pictureReady = false;
  uint8_t gammaTable[256] = {};  // worked once for each gamma the game sets
  uint32_t gammaFor = 0;
};

Vi& TheVi() {
  static Vi* vi = new Vi;
  return *vi;
}

inline uint8_t Clamp(int32_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// A screenshot after each --every-th frame of the game, named by the frame.
// With --verbose, in a window, the game's frame rate every 10 s of the clock.
void ReportFrameRate(int64_t frame) {
  static OSTime since = 0;
  static int64_t first = 0;
  const OSTime now = OSGetTime();
  if (since == 0) {
    since = now;
    first = frame;
    return;
  }
  const OSTime span = now - since;
  if (span < OSTime(OS_TIMER_CLOCK) * 10) return;
  const double seconds = double(span) / double(OS_TIMER_CLOCK);
  std::fprintf(stderr, "brisko: %lld frames in %.1f s, %.2f a second\n", static_cast<long long>(frame - first),
               seconds, double(frame - first) / seconds);
  since = now;
  first = frame;
}

void OnFrameDone(int64_t frame) {
  const HostOptions& o = HostGetOptions();
  if (o.verbose && !o.headless) ReportFrameRate(frame);
  if (o.screenshotDir.empty() || frame % (o.screenshotEvery > 0 ? o.screenshotEvery : 1) != 0) {
    return;
  }
  Vi& vi = TheVi();
  // Under the virtual clock the picture must not depend on thread timing: let
  // the processor finish what it was given before the picture is read, without
  // letting go an interrupt it holds (the game would get it sooner on the frames
  // that are shot).
  if (vi.virtualClock) GXHostWaitStopped();
  std::vector<uint8_t> picture(kVIHostMaxPicture);
  uint32_t w = 0, h = 0;
  const BOOL level = OSDisableInterrupts();
  VIHostScanOut(picture.data(), uint32_t(picture.size()), &w, &h);
  OSRestoreInterrupts(level);
  char name[64];
  std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(frame));
  VIHostWritePng(o.screenshotDir + name, picture.data(), w, h);
}

// Whether the screen changed since the window last got it. The game copies into
// the same frame buffer without a flush, so the bytes themselves are compared: a
// still screen is then neither converted nor presented again.
bool PictureChanged(Vi& vi) {
  const GXRenderModeObj& m = vi.mode;
  const uint8_t* xfb = static_cast<const uint8_t*>(vi.currentFb);
  const size_t size = (vi.black || xfb == nullptr)
                          ? 0
                          : size_t((uint32_t(m.fbWidth) + 15) & ~15u) * 2 * m.xfbHeight;
  const bool same = vi.shownOnce && vi.shownBlack == vi.black && vi.shownGamma == vi.gamma &&
                    vi.shownXfb.size() == size &&
                    (size == 0 || std::memcmp(vi.shownXfb.data(), xfb, size) == 0);
  if (same) return false;
  vi.shownOnce = true;
  vi.shownBlack = vi.black;
  vi.shownGamma = vi.gamma;
  vi.shownXfb.assign(xfb, xfb + size);
  return true;
}

// One retrace, holding the interrupt lock. On the window's thread, a picture
// that changed is scanned out for the window.
void Retrace(bool windowThread) {
  Vi& vi = TheVi();
  ++vi.retraces;
  if (vi.pre) vi.pre(vi.retraces);
  if (vi.flushPending) {
    vi.currentFb = vi.flushedFb;
    vi.black = vi.flushedBlack;
    vi.flushPending = false;
  }
  if (windowThread && PictureChanged(vi)) {
    vi.picture.resize(kVIHostMaxPicture);
    VIHostScanOut(vi.picture.data(), uint32_t(vi.picture.size()), &vi.pictureW, &vi.pictureH);
    vi.pictureReady = true;
  }
  if (vi.post) vi.post(vi.retraces);
  OSSendMessage(&vi.retraceQueue, nullptr, OS_MESSAGE_NOBLOCK);
}

void RetraceHook() { Retrace(false); }

// The window's thread: retraces at the console's rate; the window is shown only
// when its picture changed or it was uncovered, so a still screen costs little.
void* ViThreadMain(void*) {
  Vi& vi = TheVi();
  const bool window = !HostGetOptions().headless;
  if (window) {
    std::string why;
    if (!HostWindowOpen(640, 480, &why)) {
      std::fprintf(stderr, "brisko: no display: %s; run with --headless to play without a window\n",
                   why.c_str());
      OSHostExit(OS_EXIT_FATAL);
    }
  }
  OSTime next = OSGetTime() + kOSHostRetraceTicks;
  while (true) {
    const OSTime now = OSGetTime();
    if (next > now) OSSleepTicks(next - now);
    next += kOSHostRetraceTicks;
    if (OSGetTime() > next + 10 * kOSHostRetraceTicks) next = OSGetTime() + kOSHostRetraceTicks;
    const BOOL level = OSDisableInterrupts();
    Retrace(window);
    const bool show = vi.pictureReady;
    vi.pictureReady = false;
    OSRestoreInterrupts(level);
    // Only this thread writes the picture, so it is read without the lock.
    if (show) HostWindowPresent(vi.picture.data(), int(vi.pictureW), int(vi.pictureH));
    if (HostWindowPumpEvents() && !show) HostWindowRepresent();
  }
  return nullptr;
}

}  // namespace

void VIInit() {
  Vi& vi = TheVi();
  const BOOL level = OSDisableInterrupts();
  if (!vi.initialised) {
    OSInitMessageQueue(&vi.retraceQueue, vi.retraceSlots, 1);
    vi.initialised = true;
  }
  OSRestoreInterrupts(level);
  vi.virtualClock = OSHostGetClock() == OSHostClock::Virtual;
  HostFrameAddListener(&OnFrameDone);
  if (vi.virtualClock) {
    OSHostSetRetraceHook(RetraceHook);
  } else if (!vi.thread) {
    vi.thread = true;
    OSCreateThread(&vi.viThread, ViThreadMain, nullptr, nullptr, 0, 1, OS_THREAD_ATTR_DETACH);
    OSResumeThread(&vi.viThread);
  }
}

void VIConfigure(const GXRenderModeObj* mode) {
  const BOOL level = OSDisableInterrupts();
  TheVi().mode = *mode;
  TheVi().configured = true;
  OSRestoreInterrupts(level);
}

void VIFlush() {
  Vi& vi = TheVi();
  const BOOL level = OSDisableInterrupts();
  vi.flushedFb = vi.nextFb;
  vi.flushedBlack = vi.nextBlack;
  vi.flushPending = true;
  OSRestoreInterrupts(level);
}

void VISetNextFrameBuffer(void* fb) {
  const BOOL level = OSDisableInterrupts();
  TheVi().nextFb = fb;
  OSRestoreInterrupts(level);
}

void* VIGetNextFrameBuffer() { return TheVi().nextFb; }
void* VIGetCurrentFrameBuffer() { return TheVi().currentFb; }

void VISetBlack(int black) {
  const BOOL level = OSDisableInterrupts();
  TheVi().nextBlack = black != 0;
  OSRestoreInterrupts(level);
}

void VISetGamma(VIGamma gamma) { TheVi().gamma = gamma; }

void VIWaitForRetrace() {
  Vi& vi = TheVi();
  if (!vi.initialised) VIInit();
  if (OSHostGetClock() == OSHostClock::Virtual) {
    OSHostAdvanceRetrace();
    return;
  }
  while (OSReceiveMessage(&vi.retraceQueue, nullptr, OS_MESSAGE_NOBLOCK)) {
  }
  OSReceiveMessage(&vi.retraceQueue, nullptr, OS_MESSAGE_BLOCK);
}

uint32_t VIGetRetraceCount() { return TheVi().retraces; }

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb) {
  const BOOL level = OSDisableInterrupts();
  const VIRetraceCallback old = TheVi().pre;
  TheVi().pre = cb;
  OSRestoreInterrupts(level);
  return old;
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb) {
  const BOOL level = OSDisableInterrupts();
  const VIRetraceCallback old = TheVi().post;
  TheVi().post = cb;
  OSRestoreInterrupts(level);
  return old;
}

uint32_t VIGetNextField() { return (TheVi().retraces + 1) & 1; }
uint32_t VIGetCurrentLine() { return 0; }
uint32_t VIGetTvFormat() { return VI_NTSC; }

uint32_t VIGetScanMode() {
  const Vi& vi = TheVi();
  if (!vi.configured) return HostGetOptions().progressive ? VI_PROGRESSIVE : VI_INTERLACE;
  return (vi.mode.viTVmode & 3) == VI_PROGRESSIVE ? VI_PROGRESSIVE : VI_INTERLACE;
}

uint32_t VIGetDTVStatus() { return 1; }

// Sixteen pixels (eight pairs, 32 bytes of Y0 U Y1 V) of a row to RGBA8: the
// arithmetic of the pair loop below, in lanes.
namespace {
GX_LANE_TARGETS void ConvertXfbRow(const uint8_t* in, uint32_t pairs, uint8_t* out) {
  using sdk::gx::LaneI;
  using sdk::gx::SplatI;
  for (uint32_t i = 0; i + 8 <= pairs; i += 8, in += 32, out += 64) {
    LaneI w;
    std::memcpy(&w, in, sizeof w);
    const LaneI y0 = w & 255, u = ((w >> 8) & 255) - 128, y1 = (w >> 16) & 255;
    const LaneI v = ((w >> 24) & 255) - 128;
    const LaneI r = 409 * v + 128, g = -100 * u - 208 * v + 128, b = 516 * u + 128;
    auto clamp = [](LaneI x) __attribute__((always_inline)) {
      x >>= 8;
      x = x < 0 ? SplatI(0) : x;
      return x > 255 ? SplatI(255) : x;
    };
    auto pixel = [&](LaneI y) __attribute__((always_inline)) {
      const LaneI c = 298 * (y - 16);
      return clamp(c + r) | clamp(c + g) << 8 | clamp(c + b) << 16 | SplatI(int32_t(0xFF000000u));
    };
    const LaneI p0 = pixel(y0), p1 = pixel(y1);
    const LaneI lo = __builtin_shufflevector(p0, p1, 0, 8, 1, 9, 2, 10, 3, 11);
    const LaneI hi = __builtin_shufflevector(p0, p1, 4, 12, 5, 13, 6, 14, 7, 15);
    std::memcpy(out, &lo, sizeof lo);
    std::memcpy(out + 32, &hi, sizeof hi);
  }
}
}  // namespace

void VIHostConvertXfb(const uint8_t* xfb, uint32_t stride, uint32_t width, uint32_t height,
                      uint8_t* rgba) {
  // Each pair of pixels shares its colour terms; worked once a pair.
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = xfb + size_t(y) * stride * 2;
    uint8_t* out = rgba + size_t(y) * width * 4;
    const uint32_t lanes = width / 16 * 16;
    ConvertXfbRow(row, lanes / 2, out);
    for (uint32_t x = lanes; x < width; x += 2) {
      const uint8_t* in = row + 2 * x;
      const int32_t u = in[1] - 128, v = in[3] - 128;
      const int32_t r = 409 * v + 128, g = -100 * u - 208 * v + 128, b = 516 * u + 128;
      const int32_t c0 = 298 * (in[0] - 16);
      uint8_t* p = out + x * 4;
      p[0] = Clamp((c0 + r) >> 8);
      p[1] = Clamp((c0 + g) >> 8);
      p[2] = Clamp((c0 + b) >> 8);
      p[3] = 255;
      if (x + 1 >= width) break;
      const int32_t c1 = 298 * (in[2] - 16);
      p[4] = Clamp((c1 + r) >> 8);
      p[5] = Clamp((c1 + g) >> 8);
      p[6] = Clamp((c1 + b) >> 8);
      p[7] = 255;
    }
  }
}

bool VIHostScanOut(uint8_t* rgba, uint32_t capacity, uint32_t* width, uint32_t* height) {
  Vi& vi = TheVi();
  const GXRenderModeObj& m = vi.mode;
  const uint32_t w = 640;
  const uint32_t h = m.viHeight > 480 ? m.viHeight : 480;
  *width = w;
  *height = h;
  if (capacity < w * h * 4) return false;
  const bool shown = !vi.black && vi.currentFb != nullptr;
  const uint32_t lines = shown ? (m.xfbHeight < h ? m.xfbHeight : h) : 0;
  const uint32_t y0 = shown ? (h - (m.viHeight < h ? m.viHeight : h)) / 2 : 0;
  const uint32_t cols = shown ? (m.fbWidth < w ? m.fbWidth : w) : 0;
  const uint32_t y1 = y0 + lines < h ? y0 + lines : h;
  // Black where no line of the frame buffer lands; the rest is written whole below.
  auto blank = [rgba, w](uint32_t y, uint32_t x0) {
    uint8_t* p = rgba + (size_t(y) * w + x0) * 4;
    for (uint32_t x = x0; x < w; ++x, p += 4) p[0] = p[1] = p[2] = 0, p[3] = 255;
  };
  for (uint32_t y = 0; y < h; ++y) {
    if (y < y0 || y >= y1) blank(y, 0);
    else if (cols < w) blank(y, cols);
  }
  if (!shown) return true;
  const uint32_t stride = (uint32_t(m.fbWidth) + 15) & ~15u;
  const uint8_t* xfb = static_cast<const uint8_t*>(vi.currentFb);
  const uint32_t setting = vi.gamma ? vi.gamma : 10;
  uint8_t* gamma = vi.gammaTable;
  if (vi.gammaFor != setting) {
    sdk::gx::FillGammaCurve(double(setting) / 10.0, gamma);
    vi.gammaFor = setting;
  }
  for (uint32_t y = y0; y < y1; ++y) {
    uint8_t* out = rgba + (size_t(y) * w) * 4;
    VIHostConvertXfb(xfb + size_t(y - y0) * stride * 2, stride, cols, 1, out);
    if (setting == 10) continue;  // gamma 1.0 maps every value to itself
    for (uint32_t x = 0; x < cols; ++x) {
      out[x * 4 + 0] = gamma[out[x * 4 + 0]];
      out[x * 4 + 1] = gamma[out[x * 4 + 1]];
      out[x * 4 + 2] = gamma[out[x * 4 + 2]];
    }
  }
  return true;
}
