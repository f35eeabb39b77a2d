// One dynamic text field: the render item it draws with, filled from its
// character, the variable its text is bound to, and the layout request the
// host's allocate-string slot answers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/player/VizoRenderItemDynamicText.h"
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

// A dynamic text field's instance: its render item's state, filled from the
// character, and the text's binding to a script variable.
class VizoCharacterTextInst : public VizoRenderItemDynamicText {
 public:
  // Initial values from the character (null: an empty field).
  explicit VizoCharacterTextInst(const vizo_image::Text* character);
  VizoCharacterTextInst(const VizoCharacterTextInst&) = delete;
  VizoCharacterTextInst& operator=(const VizoCharacterTextInst&) = delete;
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  // Takes the bound variable's text (a "$" name is the text itself); an undefined
  // variable is first given the initial text. Called after the name changes.
  void SetText(VizoCIH* handle);
  // Reads the bound variable into the text; a change asks for a new layout.
  void UpdateText(VizoCIH* handle);

  const vizo_image::Text* mpCharacter;
  VornStringC mVariable;

 private:
  // The variable's current text on the nearest sprite at or above the handle;
  // false when the variable is undefined.
  bool ReadVariable(VizoCIH* handle, VornStringC* text, VizoCIH** owner);
};
