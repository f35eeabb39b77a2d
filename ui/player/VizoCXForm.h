// Colours as four 8-bit channels in one ARGB word, and colour transforms as a
// word of multipliers (byte/255) and a word of additions (byte/255 of the range).
#pragma once

#include <cstdint>

class VizoColorHelper {
 public:
  enum Channel { kAlpha = 0, kRed = 1, kGreen = 2, kBlue = 3 };
  void SetValue(uint32_t word) { mValue = word; }
  // Limited to 0-255; a channel outside 0-3 is ignored.
  void SetValue(int channel, int v);
  // Truncated toward zero, then limited.
  void SetValue(int channel, float f);
  int GetValue(int channel) const;
  float GetValuef(int channel) const { return static_cast<float>(GetValue(channel)) / 255.0f; }
  void CopyToFloatArray4(float* out) const;
  // Channel i = 255 x in[i], truncated and limited.
  void CopyFromFloatArray(const float* in);
  uint32_t GetUint32ARGB() const { return mValue; }

 private:
  uint32_t mValue = 0;
};

// Multiply alpha, red, green, blue, then add alpha, red, green, blue, each 0 to 1.
struct VizoFloatArrayCXForm {
  float values[8];
};
struct VizoUint32CXForm {
  uint32_t multiply;
  uint32_t add;
};

struct VizoCXForm {
  VizoCXForm() = default;
  explicit VizoCXForm(const VizoCXForm* other);
  explicit VizoCXForm(const VizoFloatArrayCXForm* other);
  // A null source leaves the transform as it is.
  void VizoCXFormCopy(const VizoCXForm* other);
  void VizoFloatArrayCXFormCopy(const VizoFloatArrayCXForm* other);
  void VizoUint32CXFormCopy(const VizoUint32CXForm* other);
  // Every factor 1 (255), every addition 0.
  static VizoCXForm Unit();

  VizoColorHelper multiply;
  VizoColorHelper add;
};
