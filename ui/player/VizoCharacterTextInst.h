// The state of one dynamic text field: its text and bound variable, colours,
// box, scroll, format and the host's laid-out text with the flags that tell the
// host what changed since. The drawing reads it; the field's handle writes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/player/VornString.h"

namespace vizo_image {
struct Text;
}
class TextFormat;
class VizoCIH;

// The layout request handed to the host's allocate-string slot; the host fills
// the outputs (and, when auto-sizing, may move the box edges).
struct VizoAllocateStringParameters {
  const char* fontName;
  float left, top, right, bottom;
  int alignment;   // 0 left, 1 right, 2 centre, 3 justify
  int autoSize;    // 0 left, 1 right, 2 centre, 3 none
  int multiline, wordWrap;
  uint32_t textColour, backgroundColour, borderColour;  // ARGB
  int background, border;
  float fontSize;
  uint32_t scroll;
  int reserved;
  const char* text;  // UTF-8
  uint32_t pending;
  uint32_t formatFlags;
  int indent, leftMargin, rightMargin;
  float textWidth, textHeight, thirdMetric;  // out
  uint32_t maxScroll;                        // out
  void* previous;                            // the handle held before, or null
  const char16_t* text16;                    // the text in 16-bit units, or null
};

class VizoCharacterTextInst {
 public:
  // Pending-change bits.
  static constexpr uint32_t kLaidOut = 0x1, kCreated = 0x2, kMetrics = 0x4, kAutoSizeOn = 0x8, kAutoSize = 0x10,
                            kBackground = 0x20, kBackgroundColour = 0x40, kBorder = 0x80, kBorderColour = 0x100,
                            kText = 0x200, kTextColour = 0x400, kWordWrap = 0x1000, kHeight = 0x2000,
                            kWidth = 0x4000, kFormatColourSize = 0x10000, kFormatAlign = 0x20000;
  enum AutoSize { kAutoLeft = 0, kAutoRight = 1, kAutoCentre = 2, kAutoNone = 3 };
  // The render handle of a field with nothing to draw.
  static void* const sEmptyAssetString;

  // Initial values from the character (null: an empty field).
  explicit VizoCharacterTextInst(const vizo_image::Text* character);
  ~VizoCharacterTextInst();
  VizoCharacterTextInst(const VizoCharacterTextInst&) = delete;
  VizoCharacterTextInst& operator=(const VizoCharacterTextInst&) = delete;
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  // A change: the layout is out of date and the bits tell the host what moved.
  void Changed(uint32_t bits) { mPending = (mPending & ~kLaidOut) | bits; }
  // Takes the bound variable's text (a "$" name is the text itself); an undefined
  // variable is first given the initial text. Called after the name changes.
  void SetText(VizoCIH* handle);
  // Reads the bound variable into the text; a change asks for a new layout.
  void UpdateText(VizoCIH* handle);
  // Keeps a new host handle, freeing the previous one through the host.
  void SetZID(void* handle);
  void* GetZID() const { return mpRendered; }
  bool HoldsHostHandle() const { return mpRendered != nullptr && mpRendered != sEmptyAssetString; }

  const vizo_image::Text* mpCharacter;
  VornStringC mText;
  VornStringC mVariable;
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
  // The variable's current text on the nearest sprite at or above the handle;
  // false when the variable is undefined.
  bool ReadVariable(VizoCIH* handle, VornStringC* text, VizoCIH** owner);
  void* mpRendered = nullptr;
};
