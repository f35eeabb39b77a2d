// What a dynamic text field draws with: its text, colours, box, scroll, text
// format and the host's rendered string, with the bits that tell the host what
// changed since the string was last built. The field's instance keeps one; the
// drawing and the host's layout read it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/player/VornString.h"

class TextFormat;

class VizoRenderItemDynamicText {
 public:
  // Pending-change bits.
  static constexpr uint32_t kLaidOut = 0x1, kCreated = 0x2, kMetrics = 0x4, kAutoSizeOn = 0x8, kAutoSize = 0x10,
                            kBackground = 0x20, kBackgroundColour = 0x40, kBorder = 0x80, kBorderColour = 0x100,
                            kText = 0x200, kTextColour = 0x400, kWordWrap = 0x1000, kHeight = 0x2000,
                            kWidth = 0x4000, kFormatColourSize = 0x10000, kFormatAlign = 0x20000;
  enum AutoSize { kAutoLeft = 0, kAutoRight = 1, kAutoCentre = 2, kAutoNone = 3 };
  // The rendered string of a field with nothing to draw.
  static void* const sEmptyAssetString;

  VizoRenderItemDynamicText() = default;
  // The format is deleted and the rendered string freed through the host.
  ~VizoRenderItemDynamicText();
  VizoRenderItemDynamicText(const VizoRenderItemDynamicText&) = delete;
  VizoRenderItemDynamicText& operator=(const VizoRenderItemDynamicText&) = delete;

  // A change: the layout is out of date and the bits tell the host what moved.
  void Changed(uint32_t bits) { mPending = (mPending & ~kLaidOut) | bits; }
  // Keeps the host's rendered string, freeing the previous one through the host
  // (host slot 19) unless it is none or the empty marker.
  void SetZID(void* handle);
  void* GetZID() const { return mpRendered; }
  bool HoldsHostHandle() const { return mpRendered != nullptr && mpRendered != sEmptyAssetString; }
  // Owns the format (null: none) and deletes the previous one. A set size,
  // colour or alignment of the format wins over the field's own at the next
  // layout, which the change asks for.
  void SetTextFormat(TextFormat* format);
  const TextFormat* GetTextFormat() const { return mpFormat; }

  VornStringC mText;
  uint32_t mTextColour = 0;
  uint32_t mScroll = 1;
  bool mBackground = false, mBorder = false, mMouseWheel = false;
  uint32_t mBackgroundColour = 0, mBorderColour = 0xFFFFFF;
  int mAlignment = 0;
  int mAutoSize = kAutoNone;
  float mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
  float mFontSize = 0;
  TextFormat* mpFormat = nullptr;  // owned
  uint32_t mPending = kMetrics;
  uint32_t mMaxScroll = 1;
  float mTextWidth = 0, mTextHeight = 0, mThirdMetric = 0;

 private:
  void* mpRendered = nullptr;
};
