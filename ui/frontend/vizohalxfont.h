// Dynamic text: every text field of every movie drawn with the system layer's
// bitmap fonts. A font table maps a movie's font and size to a bitmap font of
// the font list; each string is laid out once, at allocation (word wrap with
// the Japanese break rules when asked, alignment, auto-size, scroll, button
// tokens drawn from the "auxgraph" font), and drawing only places its lines.
// Movies are authored in the 854 by 480 design frame: on a 4:3 screen the
// central 640 columns show, in wide screen the frame is squeezed to 640.
#pragma once

#include <cstdint>

struct FONT;
struct VizoAllocateStringParameters;

namespace Qip {

struct FontInitInfo {
  int grammarRules = 0;
  int autoScrollMargin = 0;
  int autoScrollEndPause = 1;
  float autoScrollSpeed = 20.0f;
  bool autoScrollEnabled = true;
};

// Appends the rows of a font table file; a missing file loads nothing.
void LoadFontTable(const char* path);
// Loads every font the list names from folder + name + extension.
void LoadFontFiles(const char* listPath, const char* folder, const char* extension, int flags);
// False (with a message) when the fonts are initialised already.
bool InitFonts(const FontInitInfo& info);
// False (with a message) when they are not.
bool ShutdownFonts();

}  // namespace Qip

constexpr int kVizoFontTableRows = 32;
constexpr int kVizoMaxFonts = 32;
constexpr int kVizoMaxStrings = 256;

struct VizoFontTableRow {
  char* movieFont;
  int32_t size;
  char* bitmapFont;
  int32_t lineHeight;
  float textX, textY;
  float xScale, yScale;
  float glyphX, glyphY;
  int32_t filterMode;  // 1 nearest, 2 bilinear, else the font's own
};

struct VizoAuxFontList {
  int32_t count;
  void* images[kVizoMaxFonts];
  FONT* fonts[kVizoMaxFonts];
  char* names[kVizoMaxFonts];
};

namespace Qip {
extern VizoAuxFontList gFonts;
}

// The rows loaded so far.
int VizoZFFontTableSize();
const VizoFontTableRow* VizoZFFontTableRow(int i);
// Parses font table text (size bytes) and appends its rows; returns how many.
int VizoZFParseFontTable(const char* text, int size);
void VizoZFClearFontTable();
// Calls each name of font list text; returns how many.
int VizoZFParseFontList(const char* text, int size, void (*name)(const char* name, void* user), void* user);

// False (with a message) when fonts are installed already.
bool VizoZFInit(VizoAuxFontList* fonts, int characters);
void VizoZFShutdown();
// Frees the text buffer: a string laid out before any fonts were installed
// makes one, which the layer's shut-down must free with the memory it came from.
void VizoZFFreeTextBuffer();
void VizoZFSetAutoScroll(bool enabled, int margin, int endPause, float speed);
void VizoZFSetGrammar(int rules);  // 1: the Japanese rules
void VizoZFSetOffset(float x, float y);
void VizoZFSetAspectRatio(int wide);  // 1: wide screen
// Puts the renderer into host slots 18 to 20.
void VizoZFInstall();

// One laid-out line, relative to the string's origin.
struct ZFTextLine {
  float x, y;
  char16_t* text;
  bool displayList;
  bool visible;
  void* list;
  ZFTextLine* next;
};

struct AllocatedString {
  FONT* font;
  float left, top, right, bottom;
  int32_t alignment;  // 0 left, 1 right, 2 centre
  int32_t autoSize;   // 0 grow right, 1 grow left, 2 grow from the centre, 3 none
  uint32_t borderColour, backgroundColour;
  uint32_t flags;  // font size in the top 8 bits, border, background, in use
  uint32_t colour;
  float scroll;
  float xScale, yScale;
  bool multiline;
  int32_t width, height;
  const VizoFontTableRow* row;
  float autoScrollOffset;
  bool hiddenLines;
  bool buttonGlyphs;
  int32_t lineCount, visibleCount, maxScroll;
  ZFTextLine* lines;
};

void* allocateStringZF(VizoAllocateStringParameters* parameters);
void deallocateStringZF(void* string, int flags);
void drawStringZF(void* string, int maskOperation, int level);
// Strings in use.
int VizoZFStringCount();

// Word breaking of laid-out text: the word that starts at start (up to
// capacity - 1 characters) into word; returns the index after it and whether it
// asks for a line break.
int VizoZFGetNextWord(char16_t* word, const char16_t* text, int start, int capacity, bool* newline);
// Replaces button tokens by their codes (out holds size characters); true
// when a token was found.
bool VizoZFInsertGraphics(char16_t* out, int size, const char16_t* text);
