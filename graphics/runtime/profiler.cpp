/*
 * Charges elapsed cycles to regions as scopes open and close, folds the totals into rolling
 * histories once a frame, and draws them as columns. Opening a scope pauses the one in
 * gCurrentProfile and closing it resumes that parent, so scopes are expected to nest on one
 * thread. ProcessProfile, reached through the EndFrame hook, passes the frame length to
 * ProcessRegions and then zeroes the counters. The regions form one static linked list and share
 * one history index.
 */
#include "graphics/runtime/profiler.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/system/fontdraw.h"
#include "foundation/system/timerthread.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/viewport.h"
#include "sdk/os/os.h"

namespace VornGL {

ProfilerRegion* ProfilerRegion::gFirstRegion = nullptr;
int ProfilerRegion::gBufferHead = 0;
bool ProfilerRegion::gAutoCycleHighlight = true;
float ProfilerRegion::gXPosition = 40.0f;
float ProfilerRegion::gYPosition = 380.0f;
unsigned ProfilerRegion::gHighlightPos = 0;
uint32_t ProfilerRegion::gTimerTicks = 0;
float ProfilerRegion::gScreenWidth = 640.0f;
ViewPort* ProfilerRegion::gViewport = nullptr;
DrawGouraud* ProfilerRegion::gDrawGouraud = nullptr;

// Declared in this order so the root scope opens on a constructed region.
ProfilerRegion Profiler::gProfiler("PROFILER", 0x00AAAAFFu);
ProfilerRegion Profiler::gUnprofiled("UNPROFILED", 0xFFFF50FFu);
Profiler* Profiler::gCurrentProfile = nullptr;
uint32_t Profiler::gStartFrameCycleCount = 0;
bool Profiler::gProfileVornGL = false;
bool Profiler::gDrawProfile = false;
bool Profiler::gAverageMode = false;
bool Profiler::gFirstFrame = true;
Profiler Profiler::gRoot(Profiler::gUnprofiled);

namespace {
// EndFrame folds the frame through this hook.
struct InstallHook {
  InstallHook() { VornGLInternal::gProcessProfileHook = &Profiler::ProcessProfile; }
} gInstallHook;
}  // namespace

// The name is kept as a pointer, so its text has to outlive the region. Starting mIdleFrames at 32
// keeps a region that has not yet been charged off the overlay.
ProfilerRegion::ProfilerRegion(const char* name, unsigned colour)
    : mName(name),
      mCycleHistory{},
      mCycleHistorySum(0),
      mShareHistory{},
      mShareHistorySum(0),
      mColour(colour),
      mCyclesThisFrame(0),
      mPeakCycles(0),
      mPeakShare(0),
      mIdleFrames(32),
      mBlinkStamp(0),
      mLibraryRegion(false),
      mCallsThisFrame(0),
      mpNext(gFirstRegion) {
  gFirstRegion = this;
}

ProfilerRegion::~ProfilerRegion() {
  for (ProfilerRegion** link = &gFirstRegion; *link != nullptr; link = &(*link)->mpNext)
    if (*link == this) {
      *link = mpNext;
      break;
    }
}

// Only differences of these values mean anything: unsigned subtraction gives the right span across
// a 32-bit wrap, as long as the span itself is below 2^32 cycles.
uint32_t Profiler::Now() { return static_cast<uint32_t>(static_cast<uint64_t>(OSGetTime()) * 12u); }

Profiler::Profiler(ProfilerRegion& region)
    : mpRegion(&region), mpParent(nullptr), mpChild(nullptr), mStart(0), mActive(false) {
  region.mCallsThisFrame += 1;
  // A scope that returns here stays inactive and unlinked, so its destructor does nothing and its
  // time remains with the enclosing scope.
  if (region.mLibraryRegion && !gProfileVornGL) return;
  if (gCurrentProfile == nullptr) {  // the root scope itself, at start-up
    gCurrentProfile = this;
    mStart = Now();
    mActive = true;
    return;
  }
  // While the profiler's own scope is current, nested scopes stay inert, so the work of drawing
  // the overlay is charged to PROFILER.
  if (gCurrentProfile->mpRegion == &gProfiler) return;
  mpParent = gCurrentProfile;
  mpParent->mpChild = this;
  const uint32_t now = Now();
  // The parent is paid up to the instant at which this scope starts, leaving no gap or overlap.
  // With a parent started at 100 and a child open from 160 to 200, the parent gets 60 here and
  // counts again from 200.
  if (mpParent->mActive) {
    mpParent->mpRegion->mCyclesThisFrame += now - mpParent->mStart;
    mpParent->mActive = false;
  }
  gCurrentProfile = this;
  mStart = now;
  mActive = true;
}

Profiler::~Profiler() {
  if (mActive) {
    const uint32_t now = Now();
    mpRegion->mCyclesThisFrame += now - mStart;
    mActive = false;
    if (mpParent != nullptr && !mpParent->mActive) {
      gCurrentProfile = mpParent;
      mpParent->mStart = now;
      mpParent->mActive = true;
    }
  } else if (mpChild != nullptr) {
    // This scope ends before its child, so the child is handed the grandparent and will not resume
    // a destroyed scope when it closes.
    mpChild->mpParent = mpParent;
  }
}

void Profiler::ProcessProfile() {
  const uint32_t now = Now();
  const uint32_t frame = now - gStartFrameCycleCount;
  gStartFrameCycleCount = now;
  // Opening this scope pauses the current one, which charges its time so far to the frame about to
  // be folded. It closes after the counters are zeroed, so the cost of folding and drawing lands
  // in the next frame's PROFILER total.
  Profiler scope(gProfiler);
  // The first call has no earlier stamp to measure a frame from, so it only sets the start and
  // clears what has accumulated.
  if (!gFirstFrame) ProfilerRegion::ProcessRegions(frame);
  gFirstFrame = false;
  for (ProfilerRegion* r = ProfilerRegion::gFirstRegion; r != nullptr; r = r->mpNext) {
    r->mCyclesThisFrame = 0;
    r->mCallsThisFrame = 0;
  }
}

// Shares are scaled so that a whole frame is 40, the height of a column: a region using a quarter
// of the frame gets 10, and 32 such frames sum to 320.
void ProfilerRegion::ProcessRegions(unsigned frameCycles) {
  for (ProfilerRegion* r = gFirstRegion; r != nullptr; r = r->mpNext) {
    const uint32_t c = r->mCyclesThisFrame;
    float share = 0.0f;
    if (c == 0) {
      if (r->mIdleFrames < 32) r->mIdleFrames += 1;
    } else {
      if (c > r->mPeakCycles) r->mPeakCycles = c;
      r->mIdleFrames = 0;
      share = frameCycles != 0 ? 40.0f * static_cast<float>(c) / static_cast<float>(frameCycles) : 40.0f;
      if (share > r->mPeakShare) r->mPeakShare = share;
    }
    // The slot at gBufferHead holds the value from 32 frames ago; taking it out of the sum as the
    // new one goes in avoids adding up the whole history.
    r->mCycleHistorySum += static_cast<float>(c) - r->mCycleHistory[gBufferHead];
    r->mCycleHistory[gBufferHead] = static_cast<float>(c);
    r->mShareHistorySum += share - r->mShareHistory[gBufferHead];
    r->mShareHistory[gBufferHead] = share;
  }
  // Advanced only after the loop, because the regions share this index. It then points at the
  // oldest entry, where DrawRegion starts reading.
  gBufferHead = (gBufferHead + 1) % 32;
  if (Profiler::gDrawProfile) DrawRegions();
}

namespace {

void Box(DrawGouraud& d, float x, float y, float w, float h, Colour c) {
  d.Begin(PRIM_TRIANGLE_STRIP);
  d.AddVertex(COORD3(x, y, 0), c);
  d.AddVertex(COORD3(x + w, y, 0), c);
  d.AddVertex(COORD3(x, y + h, 0), c);
  d.AddVertex(COORD3(x + w, y + h, 0), c);
  d.End();
}

// Decides visibility and, while a region is hidden, keeps renewing its blink stamp. A region that
// comes back therefore blinks for about a second, and one still carrying a stamp needs a share sum
// above 0.5 to appear.
bool LeftOut(ProfilerRegion& r) {
  const bool out = (r.mLibraryRegion && !Profiler::gProfileVornGL) || r.mIdleFrames >= 32 ||
                   (r.mBlinkStamp != 0 && r.mShareHistorySum <= 0.5f);
  if (out) r.mBlinkStamp = static_cast<uint32_t>(TIMER_gettick());
  return out;
}

}  // namespace

void ProfilerRegion::DrawRegions() {
  RenderContextBase* context = Device::GetCurrentContextStatic();
  if (context == nullptr) return;
  if (gViewport == nullptr) {
    float w = 0, h = 0;
    context->GetSize(w, h);
    gViewport = context->NewViewPort();
    if (gViewport == nullptr) return;
    gViewport->SetShape(0, 0, w, h, 0, 1);
    gViewport->SetOrthographicScreenSpace(0, 1);
    gViewport->SetBackgroundColour(Colour(0x0000FFFFu));
    MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    gViewport->SetViewMatrix(view);
    gScreenWidth = w;
  }
  if (gDrawGouraud == nullptr) {
    gDrawGouraud = new DrawGouraud();
    if (gDrawGouraud == nullptr) return;
    gDrawGouraud->Init(0);
    gDrawGouraud->GetState()->SetDepthTestMethod(DEPTH_ALWAYS);
  }
  gViewport->BeginView();
  if (FONTstand != nullptr) FONTstand->colour = 0xAAAAAAFFu;
  unsigned columns = 0;
  // Backgrounds, graphs and text go in separate passes because the boxes and lines are drawn with
  // a depth test that always passes, so the later one lies on top.
  for (int pass = 0; pass < 3; ++pass) {
    float x = gXPosition, y = gYPosition, total = 0;
    unsigned index = 0;
    for (ProfilerRegion* r = gFirstRegion; r != nullptr; r = r->mpNext) {
      if (LeftOut(*r)) continue;
      r->DrawRegion(x, y, index, pass, total);
      x += 34.0f;
      ++index;
    }
    columns = index;
  }
  gViewport->EndView();
  const uint32_t now = static_cast<uint32_t>(TIMER_gettick());
  const int hz = TIMER_getfrequency();
  if (gAutoCycleHighlight) {
    if (hz > 0 && now - gTimerTicks >= static_cast<uint32_t>(hz)) {
      gTimerTicks = now;
      ++gHighlightPos;
    }
  } else {
    gTimerTicks = now;
  }
  if (gHighlightPos >= columns) gHighlightPos = 0;
}

void ProfilerRegion::DrawRegion(float x, float y, unsigned index, int pass, float& total) {
  float vx = 0, vy = 0, vw = 0, vh = 0, vn = 0, vf = 0;
  if (gViewport != nullptr) gViewport->GetShape(vx, vy, vw, vh, vn, vf);
  // Columns past the right edge wrap to a new row. On a 640 by 448 screen with the default
  // position, column 17 starts at x = 618, beyond 608, so it moves to 50 and y goes from 380 to
  // 328. The break ends the loop when a row has no width to subtract.
  while (x > gScreenWidth - 32.0f) {
    x -= gScreenWidth - 32.0f - gXPosition;
    y += gYPosition > vy + 0.5f * vh ? -52.0f : 52.0f;
    if (gScreenWidth - 32.0f - gXPosition <= 0) break;
  }
  const bool highlighted = index == gHighlightPos && FONTstand != nullptr;
  Colour box(highlighted ? 0x505050FFu : 0x000000FFu);
  const uint32_t now = static_cast<uint32_t>(TIMER_gettick());
  if (mBlinkStamp != 0) {
    if (now & 8) box = Colour(0xAA0000FFu);
    const int hz = TIMER_getfrequency();
    if (hz > 0 && now - mBlinkStamp >= static_cast<uint32_t>(hz)) mBlinkStamp = 0;
  }
  DrawGouraud& d = *gDrawGouraud;
  const float unclaimed = this == &Profiler::gProfiler ? 1280.0f - total : 0.0f;
  if (pass == 0) {
    Box(d, x, y, 32, 40, box);
    if (highlighted) {
      float l, t, w, h;
      FONT_getrecta(FONTstand, mName, &l, &t, &w, &h);
      const float nx = x > gScreenWidth * 0.5f ? x + 32 - w : x;
      Box(d, nx, y + 43, w, h, Colour(0x000000FFu));
    }
    total += mShareHistorySum;
  } else if (pass == 1) {
    const float base = y + 40.0f;
    if (Profiler::gAverageMode) {
      const float height = (mShareHistorySum + unclaimed) / 32.0f;
      Box(d, x, base - height, 32, height, mColour);
    } else {
      d.Begin(PRIM_LINES);
      for (int i = 0; i < 32; ++i) {
        const float s = mShareHistory[(gBufferHead + i) % 32] + unclaimed / 32.0f;
        d.AddVertex(COORD3(x + i, base, 0), mColour);
        d.AddVertex(COORD3(x + i, base - s, 0), mColour);
      }
      d.End();
    }
  } else if (FONTstand != nullptr) {
    char text[32];
    VornGLInternal::FormatProfilerShare(mShareHistorySum + unclaimed, text, sizeof text);
    const float p = 100.0f * (mShareHistorySum + unclaimed) / 1280.0f;
    FONT_drawtexta(FONTstand, p < 9.95f ? x + 2 : x + 6, y + 5, text);
    if (highlighted) {
      FONT_drawtextfa(FONTstand, x, y + 45, "%s", mName);
      FONT_drawtextfa(FONTstand, x, y + 59, "%d", static_cast<int>(mCallsThisFrame));
    }
  }
}

}  // namespace VornGL

namespace VornGLInternal {

// The limits are set by rounding: 0.995 would round to 1.00 and 9.95 to 10.0, so each goes to the
// next shorter format. Sums of 6.4, 64 and 320 give .50, 5.0 and 25.
void FormatProfilerShare(float shareSum, char* out, unsigned size) {
  const float p = 100.0f * shareSum / 1280.0f;
  if (p < 0.995f) {
    const float hundredths = 100.0f * p;
    std::snprintf(out, size, ".%02d", static_cast<int>(hundredths < 0 ? hundredths - 0.5f : hundredths + 0.5f));
  } else if (p < 9.95f) {
    std::snprintf(out, size, "%.1f", static_cast<double>(p));
  } else {
    std::snprintf(out, size, "%.0f", static_cast<double>(p));
  }
}

}  // namespace VornGLInternal
