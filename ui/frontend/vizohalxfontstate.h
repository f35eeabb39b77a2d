// What the dynamic-text renderer's files share: its settings, the installed
// fonts, the text buffer and the string records.
#pragma once

#include "ui/frontend/vizohalxfont.h"

namespace vizohalxfont {

struct Settings {
  float xOffset = 0.0f, yOffset = 0.0f;
  bool displayLists = false;
  int grammarRules = 0;
  int scrollMargin = 0, scrollEndPause = 1;
  float scrollSpeed = 20.0f;
  bool scrollEnabled = false;
  float extraLineSpacing = 2.0f;
  FONT* auxFont = nullptr;
  int wide = 0;
};

extern Settings gSettings;
extern VizoAuxFontList* gpInstalledFonts;
extern char16_t* gpTextBuffer;
extern int gnTextBufferSize;

constexpr float kWideFactor = 0.7494145f;  // 640 / 854
constexpr float kDesignToScreen = 1.334375f;  // 854 / 640
constexpr float kDesignWidth = 854.0f;
constexpr float kDesignHeight = 480.0f;
constexpr float kHiddenColumns = 107.0f;  // (854 - 640) / 2

// Slot 0 and 1 of the host table, or the layer's allocator before they are set.
void* HostAlloc(unsigned size);
void HostFree(void* block);

// The font and its scales and colour for a string (the font's header is shared).
void SetFontParameters(const AllocatedString& s, FONT* font);
float LineSpacing(const AllocatedString& s);
// The width of a text in the field's units.
float PixelWidth(const AllocatedString& s, const char16_t* text);
// The width of a button glyph in the "auxgraph" font (0 when absent).
float GlyphWidth(int code);
int GlyphChar(int code);
bool IsButtonCode(char16_t c);

}  // namespace vizohalxfont
