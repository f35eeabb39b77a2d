// The state the render traversal draws under: the current vertex matrix and
// colour transform, each with a 16-entry stack, and the matrix and colour
// arithmetic the render items use. Every change of the current matrix or
// colour transform reaches the host's drawing slots 30 and 31.
#pragma once

#include "ui/player/VizoCXForm.h"
#include "ui/player/VizoCharacterInst.h"
#include "ui/player/VizoMath.h"

extern const VizoMatrix gIdentityMatrix;
extern const VizoCXForm gIdentityCXForm;

class VizoRenderingContext {
 public:
  static constexpr int kStackEntries = 16;

  VizoRenderingContext() { Reset(); }
  // Identity matrix, neutral colour transform, empty stacks.
  void Reset();

  void pushVertexMatrix();
  // Back to the pushed matrix, which goes to host slot 30.
  void popVertexMatrix();
  void setVertexMatrix(const VizoMatrix& m) { mMatrix = m; }
  void getVertexMatrix(VizoMatrix* out) const { *out = mMatrix; }
  const VizoMatrix& GetVertexMatrix() const { return mMatrix; }
  // current = current x m (m applied first); slot 30 gets the result either way.
  void appendVertexMatrix(const VizoMatrix* m);
  // out = a x b: b first, then a. out may be a or b.
  static void multMatrix(const VizoMatrix* a, const VizoMatrix* b, VizoMatrix* out);

  void pushColourTransform();
  void popColourTransform();
  // Multipliers: current x cx / 255, additions: current + cx, each limited to
  // 0-255; slot 31 gets the result either way.
  void appendColourTransform(const VizoCXForm* cx);
  const VizoCXForm& GetColourTransform() const { return mCX; }
  // Writes the current colour transform without a host call (the morph's cross-fade).
  VizoCXForm& GetColourTransformWritable() { return mCX; }
  void SendColourTransform() const;

  // Grows out by the four corners of rect under m (null or the identity: as they are).
  static void expandBoundingRect(const VizoRect& rect, const VizoMatrix* m, VizoRect* out);

  // Entries still free on the matrix stack; the traversal keeps drawing within it.
  int MatrixRoom() const { return kStackEntries - mMatrixTop; }
  int ColourRoom() const { return kStackEntries - mCXTop; }
  // Pushes a full stack refused (their pops leave the current entry as it is).
  int LostPushes() const { return mMatrixLost + mCXLost; }

 private:
  VizoMatrix mMatrix;
  int mMatrixTop;
  VizoMatrix mMatrixStack[kStackEntries];
  VizoCXForm mCX;
  int mCXTop;
  VizoCXForm mCXStack[kStackEntries];
  int mMatrixLost, mCXLost;
};

extern VizoRenderingContext* gpRenderingContext;
