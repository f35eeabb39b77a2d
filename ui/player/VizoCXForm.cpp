/*
 * Packs colour channels into ARGB words and fills colour transforms from other transforms, float
 * arrays or packed words. Float input is truncated and limited first, then stored by the integer
 * SetValue, whose limit keeps a channel from spilling into its neighbours.
 */
#include "ui/player/VizoCXForm.h"

#include <cmath>

namespace {

int Shift(int channel) { return 24 - 8 * channel; }

// The limits are tested before the cast, because converting NaN or an out-of-range float to int is
// undefined.
int TruncateLimited(float f) {
  if (std::isnan(f) || f <= 0.0f) return 0;
  if (f >= 255.0f) return 255;
  return static_cast<int>(f);
}

}  // namespace

void VizoColorHelper::SetValue(int channel, int v) {
  if (channel < 0 || channel > 3) return;
  const uint32_t byte = static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  mValue = (mValue & ~(0xFFu << Shift(channel))) | (byte << Shift(channel));
}

void VizoColorHelper::SetValue(int channel, float f) { SetValue(channel, TruncateLimited(f)); }

int VizoColorHelper::GetValue(int channel) const {
  if (channel < 0 || channel > 3) return 0;
  return static_cast<int>((mValue >> Shift(channel)) & 0xFF);
}

void VizoColorHelper::CopyToFloatArray4(float* out) const {
  for (int i = 0; i < 4; ++i) out[i] = GetValuef(i);
}

void VizoColorHelper::CopyFromFloatArray(const float* in) {
  // 0.5 gives 127.5, stored as 127 and read back as about 0.498; a negative input becomes 0.
  for (int i = 0; i < 4; ++i) SetValue(i, TruncateLimited(255.0f * in[i]));
}

VizoCXForm::VizoCXForm(const VizoCXForm* other) { VizoCXFormCopy(other); }

VizoCXForm::VizoCXForm(const VizoFloatArrayCXForm* other) { VizoFloatArrayCXFormCopy(other); }

void VizoCXForm::VizoCXFormCopy(const VizoCXForm* other) {
  if (other != nullptr) *this = *other;
}

void VizoCXForm::VizoFloatArrayCXFormCopy(const VizoFloatArrayCXForm* other) {
  if (other == nullptr) return;
  multiply.CopyFromFloatArray(other->values);
  add.CopyFromFloatArray(other->values + 4);
}

void VizoCXForm::VizoUint32CXFormCopy(const VizoUint32CXForm* other) {
  if (other == nullptr) return;
  multiply.SetValue(other->multiply);
  add.SetValue(other->add);
}

VizoCXForm VizoCXForm::Unit() {
  VizoCXForm u;
  u.multiply.SetValue(0xFFFFFFFFu);
  return u;
}
