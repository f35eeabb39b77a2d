/*
 * Keeps the matrix and colour transform that drawing happens under and passes them to the host's
 * drawing functions. Callers push, append, draw and pop: an append combines with the current
 * value, and a pop brings the saved one back. Both stacks are fixed in size and count the pushes
 * they refuse, so nested pushes and pops stay paired.
 */
#include "ui/player/VizoRenderContext.h"

#include "ui/player/VizoHost.h"

const VizoMatrix gIdentityMatrix = {1, 0, 0, 1, 0, 0};
const VizoCXForm gIdentityCXForm = VizoCXForm::Unit();

namespace {
VizoRenderingContext gContext;
}  // namespace

VizoRenderingContext* gpRenderingContext = &gContext;

void VizoRenderingContext::Reset() {
  mMatrix = gIdentityMatrix;
  mMatrixTop = 0;
  mCX = VizoCXForm::Unit();
  mCXTop = 0;
  mMatrixLost = mCXLost = 0;
}

void VizoRenderingContext::pushVertexMatrix() {
  if (mMatrixTop >= kStackEntries) {
    ++mMatrixLost;
    return;
  }
  mMatrixStack[mMatrixTop++] = mMatrix;
}

void VizoRenderingContext::popVertexMatrix() {
  // Refused pushes were the innermost ones, so their pops are used up first and leave mMatrix
  // alone. With 16 entries stored and 2 refused, the first two pops only count down and the third
  // restores entry 15.
  if (mMatrixLost > 0) {
    --mMatrixLost;
  } else if (mMatrixTop > 0) {
    mMatrix = mMatrixStack[--mMatrixTop];
  }
  if (gVizoFuncs.pSetVertexMatrix != nullptr) gVizoFuncs.pSetVertexMatrix(&mMatrix);
}

void VizoRenderingContext::multMatrix(const VizoMatrix* a, const VizoMatrix* b, VizoMatrix* out) {
  if (a == &gIdentityMatrix) {
    *out = *b;
    return;
  }
  if (b == &gIdentityMatrix) {
    *out = *a;
    return;
  }
  // Built in a local because out may be a or b, whose elements are still being read.
  VizoMatrix r;
  r.a = b->a * a->a + b->b * a->c;
  r.b = b->a * a->b + b->b * a->d;
  r.c = b->c * a->a + b->d * a->c;
  r.d = b->c * a->b + b->d * a->d;
  r.tx = b->tx * a->a + b->ty * a->c + a->tx;
  r.ty = b->tx * a->b + b->ty * a->d + a->ty;
  *out = r;
}

void VizoRenderingContext::appendVertexMatrix(const VizoMatrix* m) {
  if (m != nullptr && m != &gIdentityMatrix) multMatrix(&mMatrix, m, &mMatrix);
  if (gVizoFuncs.pSetVertexMatrix != nullptr) gVizoFuncs.pSetVertexMatrix(&mMatrix);
}

void VizoRenderingContext::pushColourTransform() {
  if (mCXTop >= kStackEntries) {
    ++mCXLost;
    return;
  }
  mCXStack[mCXTop++] = mCX;
}

// Makes no host call, unlike popVertexMatrix: the restored transform reaches the host with the
// next append or SendColourTransform.
void VizoRenderingContext::popColourTransform() {
  if (mCXLost > 0) {
    --mCXLost;
  } else if (mCXTop > 0) {
    mCX = mCXStack[--mCXTop];
  }
}

void VizoRenderingContext::appendColourTransform(const VizoCXForm* cx) {
  if (cx != nullptr && cx != &gIdentityCXForm) {
    for (int ch = 0; ch < 4; ++ch) {
      mCX.multiply.SetValue(ch, mCX.multiply.GetValue(ch) * cx->multiply.GetValue(ch) / 255);
      mCX.add.SetValue(ch, mCX.add.GetValue(ch) + cx->add.GetValue(ch));
    }
  }
  SendColourTransform();
}

void VizoRenderingContext::SendColourTransform() const {
  if (gVizoFuncs.pSetColourTransform != nullptr) gVizoFuncs.pSetColourTransform(&mCX);
}

// All four corners are mapped because a rotation can make any of them the extreme one. out only
// grows, so the caller must set its starting box.
void VizoRenderingContext::expandBoundingRect(const VizoRect& rect, const VizoMatrix* m, VizoRect* out) {
  const float xs[4] = {rect.left, rect.right, rect.right, rect.left};
  const float ys[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
  for (int i = 0; i < 4; ++i) {
    float x = xs[i], y = ys[i];
    if (m != nullptr && m != &gIdentityMatrix) {
      x = m->a * xs[i] + m->c * ys[i] + m->tx;
      y = m->b * xs[i] + m->d * ys[i] + m->ty;
    }
    if (x < out->left) out->left = x;
    if (y < out->top) out->top = y;
    if (x > out->right) out->right = x;
    if (y > out->bottom) out->bottom = y;
  }
}
