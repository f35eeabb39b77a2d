// The render state stack that instance drawing keeps (an accumulated 4x4
// transform and colour transform per level), and the helpers that turn a 2D
// placement into the 4x4 form and concatenate two placements.
#pragma once

#include <cstdint>

#include "ui/player/VizoCXForm.h"

// The 2D placement matrix: (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct VizoMatrix {
  float a, b, c, d, tx, ty;
};

class VizoMath {
 public:
  // Row-major, row vectors: the translation is the fourth row.
  struct Mat44_t {
    float m[4][4];
  };
  struct StackEntry {
    Mat44_t matrix;
    VizoCXForm cxform;
  };

  // Room for capacity entries from the small-block pool, the first aligned to 16
  // bytes; entry 0 a unit entry. False when the pool has no room.
  static bool ClipStackInit(int capacity);
  static void ClipStackShutdown();
  // Identity matrix, neutral colour transform in the top entry.
  static void ClipStackMakeUnit();
  // A new unit entry on top; false (nothing pushed) when the stack is full.
  static bool ClipStackPushUnit();
  // A new top copied from the one below; false when the stack is full.
  static bool ClipStackPush();
  // Back to the entry below; false at entry 0.
  static bool ClipStackPop();
  static StackEntry* ClipStackTop();

  static void MatConvert(Mat44_t& out, const VizoMatrix& m);
  // The six 2D entries of out = A x B; the other ten keep their values. out may be A or B.
  static void MatMul2d(Mat44_t& out, const Mat44_t& A, const Mat44_t& B);

  static StackEntry* m_pStackBase;
  static void* m_pAllocatedBase;
  static uint16_t m_nStackCapacity;
  static uint16_t m_nStackCount;  // index of the top entry
};
