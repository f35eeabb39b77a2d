// What the clip and control opcodes ask of the timeline, the display list, the
// stage runtime and the linker. The movie instances fill these in; an empty
// entry makes its opcode do nothing.
#pragma once

class VizoValue;

struct VizoClipOps {
  int (*currentFrame)(VizoValue* clip);                   // 0-based; -1 without an instance
  void (*jumpToFrame)(VizoValue* clip, int frame, bool play);
  void (*setPlaying)(VizoValue* clip, bool play);
  int (*labelToFrame)(VizoValue* clip, const char* label);  // -1 when not found
  void (*runFrameActions)(VizoValue* clip, int frame);
  // The new clip for a copy of source under parent at a display-list depth, or null.
  VizoValue* (*cloneSprite)(VizoValue* source, const char* name, int depth);
  void (*removeClone)(VizoValue* clip);
  // The clip's translation, for the grab point of a drag.
  void (*translation)(VizoValue* clip, float* x, float* y);
  // Loads a movie (name without suffix) into a target path.
  void (*load)(const char* movie, const char* target);
};

extern VizoClipOps gVizoClipOps;

// The dragged clip and its constraint, read by the stage runtime.
struct VizoDragState {
  VizoValue* clip = nullptr;  // counted; null when none
  float left = -9999.0f, top = -9999.0f, right = -9999.0f, bottom = -9999.0f;
  float offsetX = 0, offsetY = 0;
};

extern VizoDragState gVizoDrag;
// The last pointer position.
extern float gVizoMouseX, gVizoMouseY;
