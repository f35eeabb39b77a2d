/*
 * Implements the quaternion arithmetic, bone marking and refusal message that the animation kinds
 * share; nothing here keeps state between calls.
 */
#include "animation/AnimUtil.h"

#include "animation/Skeleton.h"
#include "foundation/system/printstr.h"

namespace VornGLAnim {

void NormalizeQuat(float* q) {
  const float len2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  if (len2 <= 0.0f) return;
  const float inv = 1.0f / std::sqrt(len2);
  for (int k = 0; k < 4; ++k) q[k] *= inv;
}

void BlendQuatShortest(const float* a, const float* b, float f, float* out) {
  const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // Collected in r first so that out may overlap a or b.
  float r[4];
  if (dot > 0.0f) {
    for (int k = 0; k < 4; ++k) r[k] = a[k] + f * (b[k] - a[k]);
  } else {
    // Negating b keeps the same rotation: for a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the result is
    // a, where a plain blend would reach zero at f = 0.5.
    for (int k = 0; k < 4; ++k) r[k] = a[k] + f * (-b[k] - a[k]);
  }
  NormalizeQuat(r);
  for (int k = 0; k < 4; ++k) out[k] = r[k];
}

void QuatMultiply(const float* a, const float* b, float* out) {
  const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

void AddAnimatedBone(BoneMask* mask, int& count, int& lo, int& hi, int bone) {
  // A bone driven by several channels is counted once. While count is 0, lo and hi are not read,
  // so they may start unset.
  if (mask->IsSet(bone)) return;
  if (count == 0) {
    lo = hi = bone;
  } else {
    if (bone < lo) lo = bone;
    if (bone > hi) hi = bone;
  }
  ++count;
  mask->SetBone(bone, true);
}

void ReportBadData(const char* what, const char* why) {
  PRINT_string(PRINT_CH_ALERT, "VornGLAnim: %s refused (%s)\n", what, why);
}

}  // namespace VornGLAnim
