// Where each frame's processor time goes: named, coloured regions charged by
// nested timing scopes (only the innermost open scope counts), folded into
// 32-frame histories once per frame, and an optional on-screen overlay.
#pragma once

#include <cstdint>

#include "graphics/runtime/colour.h"

namespace VornGL {

class ViewPort;
class DrawGouraud;

class ProfilerRegion {
 public:
  ProfilerRegion(const char* name, unsigned colour);
  ~ProfilerRegion();
  ProfilerRegion(const ProfilerRegion&) = delete;
  ProfilerRegion& operator=(const ProfilerRegion&) = delete;

  static void ProcessRegions(unsigned frameCycles);
  static void DrawRegions();
  void DrawRegion(float x, float y, unsigned index, int pass, float& total);

  const char* mName;
  float mCycleHistory[32];
  float mCycleHistorySum;
  float mShareHistory[32];
  float mShareHistorySum;
  Colour mColour;
  uint32_t mCyclesThisFrame;
  uint32_t mPeakCycles;
  float mPeakShare;
  uint32_t mIdleFrames;
  uint32_t mBlinkStamp;
  bool mLibraryRegion;
  uint32_t mCallsThisFrame;
  ProfilerRegion* mpNext;

  static ProfilerRegion* gFirstRegion;
  static int gBufferHead;
  static bool gAutoCycleHighlight;
  static float gXPosition;
  static float gYPosition;
  static unsigned gHighlightPos;
  static uint32_t gTimerTicks;
  static float gScreenWidth;
  static ViewPort* gViewport;
  static DrawGouraud* gDrawGouraud;
};

// A timing scope: open while it lives.
class Profiler {
 public:
  explicit Profiler(ProfilerRegion& region);
  ~Profiler();
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  static void ProcessProfile();
  // Processor cycles: the time base times 12.
  static uint32_t Now();

  ProfilerRegion* mpRegion;
  Profiler* mpParent;
  Profiler* mpChild;
  uint32_t mStart;
  bool mActive;

  static ProfilerRegion gProfiler;
  static ProfilerRegion gUnprofiled;
  static Profiler gRoot;
  static Profiler* gCurrentProfile;
  static uint32_t gStartFrameCycleCount;
  static bool gProfileVornGL;
  static bool gDrawProfile;
  static bool gAverageMode;
  static bool gFirstFrame;
};

}  // namespace VornGL

namespace VornGLInternal {

// Marks a hot path of the library; no fields, no effect.
struct InternalProfiler {
  explicit InternalProfiler(VornGL::ProfilerRegion&) {}
};

// The overlay's percentage text for a share sum (1280 is 32 whole frames).
void FormatProfilerShare(float shareSum, char* out, unsigned size);

}  // namespace VornGLInternal
