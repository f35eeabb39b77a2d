// The character format shared by script text formats and text fields. Every field
// has a value meaning "not set", so one format can be merged over another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/player/VornString.h"

class VizoValue;

class TextFormat {
 public:
  enum Align : int32_t { kLeft = 0, kRight = 1, kCenter = 2, kAlignNotSet = 3 };
  static constexpr uint32_t kStyleNotSet = 2;
  static constexpr uint32_t kBoldGiven = 0x10000, kBold = 0x1;
  static constexpr uint32_t kItalicGiven = 0x100000, kItalic = 0x10;
  static constexpr uint32_t kUnderlineGiven = 0x1000000, kUnderline = 0x100;

  // In the order of the script constructor; bold, italic and underline count only
  // as 0 or 1; url, target and leading are not kept.
  TextFormat(const VizoValue* font, float size, uint32_t colour, int bold, int italic, int underline, int url,
             int target, const VizoValue* align, int leftMargin, int rightMargin, int indent, int leading);
  // Nothing set, then the other format merged in.
  explicit TextFormat(const TextFormat* other);
  // Every set field of the other replaces this one's; the style word goes whole
  // unless it is exactly "nothing set".
  void copyTextFormatObj(const TextFormat* other);

  // Records come from the player's small-block pool; null when it is exhausted.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  VornStringC mFont;
  float mSize = -1.0f;
  uint32_t mColour = 0xFFFFFFFFu;
  int32_t mAlign = kAlignNotSet;
  uint32_t mStyle = kStyleNotSet;
  int32_t mIndent = -1;
  int32_t mLeftMargin = -1;
  int32_t mRightMargin = -1;
};
