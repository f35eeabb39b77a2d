// The fonts of dynamic text: the font table and font list files, the fonts
// made from them and the renderer's settings.
#include "ui/frontend/vizohalxfont.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/system/asyncfile.h"
#include "foundation/system/fontdraw.h"
#include "ui/frontend/qip.h"
#include "ui/frontend/vizohalxfontstate.h"
#include "ui/player/VizoHost.h"

namespace Qip {
// Parallel arrays: one index names the same font in images, fonts and names, and in gFontSizes as
// well.
VizoAuxFontList gFonts = {};
}

namespace vizohalxfont {

Settings gSettings;
// Null means no fonts are installed; VizoZFInit refuses to replace a list that is set.
VizoAuxFontList* gpInstalledFonts = nullptr;
char16_t* gpTextBuffer = nullptr;
int gnTextBufferSize = 0;

// HostFree picks its side by the same test on pFree, so the host must supply both callbacks or
// neither, and not change them while a block is alive.
void* HostAlloc(unsigned size) {
  return gVizoFuncs.pAlloc != nullptr ? gVizoFuncs.pAlloc(size) : Qip::Allocate(size, "qipvizo");
}
void HostFree(void* block) {
  if (block == nullptr) return;
  if (gVizoFuncs.pFree != nullptr)
    gVizoFuncs.pFree(block);
  else
    Qip::Free(block);
}

}  // namespace vizohalxfont

using namespace vizohalxfont;

namespace {

VizoFontTableRow gFontTable[kVizoFontTableRows] = {};
int gnFontTableSize = 0;
bool gFontsInitialised = false;
uint32_t gFontSizes[kVizoMaxFonts] = {};

void Print(const char* text) {
  if (gVizoFuncs.pPrint != nullptr) gVizoFuncs.pPrint("%s", text);
}

// The cast matters: where char is signed, a 0xFF byte compares as -1 and would never equal plain
// 255.
bool FieldEnd(char c) { return c == ',' || c == '\r' || c == '\n' || c == static_cast<char>(0xFF); }

// The next field of a line from p: leading spaces and tabs skipped, up to its
// end; p stops after a "," and at a line end.
void NextField(const char*& p, const char* end, const char** start, int* length) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  *start = p;
  while (p < end && !FieldEnd(*p)) ++p;
  *length = static_cast<int>(p - *start);
  if (p < end && *p == ',') ++p;
}

void SkipLine(const char*& p, const char* end) {
  while (p < end && *p != '\n') ++p;
  if (p < end) ++p;
}

// The caller owns the copy and returns it with Qip::Free. A length of 0 gives an empty string, not
// null.
char* CopyText(const char* text, int length, const char* label) {
  auto* out = static_cast<char*>(Qip::Allocate(static_cast<size_t>(length) + 1, label));
  if (out == nullptr) return nullptr;
  std::memcpy(out, text, static_cast<size_t>(length));
  out[length] = '\0';
  return out;
}

// A number field as atoi and atof read it.
int IntField(const char* text, int length) {
  // The field is not terminated in the file text, so it is copied first, cut to 31 characters; an
  // empty field reads as 0.
  char buffer[32];
  const int n = length < 31 ? length : 31;
  std::memcpy(buffer, text, static_cast<size_t>(n));
  buffer[n] = '\0';
  return std::atoi(buffer);
}
float FloatField(const char* text, int length) {
  char buffer[32];
  const int n = length < 31 ? length : 31;
  std::memcpy(buffer, text, static_cast<size_t>(n));
  buffer[n] = '\0';
  return static_cast<float>(std::atof(buffer));
}

bool ParseRow(const char*& p, const char* end) {
  const char* f[11];
  int n[11];
  // A short row still fills all eleven fields, because NextField never passes a line end:
  // "body,12,small" gives movie font "body", size 12, bitmap font "small" and zeros for the rest.
  for (int i = 0; i < 11; ++i) NextField(p, end, &f[i], &n[i]);
  // Done before any return, so a row that fails is still consumed and the caller's loop moves on.
  SkipLine(p, end);
  if (gnFontTableSize >= kVizoFontTableRows) {
    Print("<< VizoHalxFont >>font table full: row left out\n");
    return false;
  }
  VizoFontTableRow& r = gFontTable[gnFontTableSize];
  r.movieFont = CopyText(f[0], n[0], "qipfonttable");
  r.bitmapFont = CopyText(f[2], n[2], "qipfonttable");
  if (r.movieFont == nullptr || r.bitmapFont == nullptr) {
    Qip::Free(r.movieFont);
    Qip::Free(r.bitmapFont);
    r = VizoFontTableRow{};
    return false;
  }
  r.size = IntField(f[1], n[1]);
  r.lineHeight = IntField(f[3], n[3]);
  r.textX = FloatField(f[4], n[4]);
  r.textY = FloatField(f[5], n[5]);
  r.xScale = FloatField(f[6], n[6]);
  r.yScale = FloatField(f[7], n[7]);
  r.glyphX = FloatField(f[8], n[8]);
  r.glyphY = FloatField(f[9], n[9]);
  r.filterMode = IntField(f[10], n[10]);
  // Counted only once complete; a failed copy leaves the table size as it was and its slot
  // cleared.
  ++gnFontTableSize;
  return true;
}

// A whole file from the layer's allocator, or null (size 0) when missing.
char* ReadWhole(const char* path, const char* label, int* size) {
  *size = 0;
  const int n = FILE_sizez(path);
  if (n <= 0) return nullptr;
  auto* block = static_cast<char*>(Qip::Allocate(static_cast<size_t>(n), label));
  if (block == nullptr) {
    char text[320];
    std::snprintf(text, sizeof text, "<< QIP >> Warning: error reading %s file - no fonts loaded!\n", path);
    Print(text);
    return nullptr;
  }
  // The size passed back is what was read, not what was asked for. The block has no terminator, so
  // the parsers work by that size.
  const int got = FILE_loadatz(path, block, n);
  if (got <= 0) {
    Qip::Free(block);
    return nullptr;
  }
  *size = got;
  return block;
}

// Travels through the list parser's user pointer; it may live on the stack, as the callbacks all
// run before the parser returns.
struct ListLoad {
  const char* folder;
  const char* extension;
};

void LoadOneFont(const char* name, void* user) {
  const auto* load = static_cast<const ListLoad*>(user);
  char path[256];
  // The parts are joined with nothing between them, so the folder must bring its own slash:
  // "fonts/", "small" and ".fnt" give "fonts/small.fnt".
  std::snprintf(path, sizeof path, "%s%s%s", load->folder, name, load->extension);
  if (Qip::gFonts.count >= kVizoMaxFonts) {
    char text[320];
    std::snprintf(text, sizeof text, "<< QIP >> Warning: font list full, %s left out\n", path);
    Print(text);
    return;
  }
  const int n = FILE_sizez(path);
  // Each step runs only if the one before succeeded, so the single test of copy covers a missing
  // file, a failed allocation and a failed read.
  void* image = n > 0 ? Qip::AllocateFont(static_cast<size_t>(n), path, 1024) : nullptr;
  const int got = image != nullptr ? FILE_loadatz(path, image, n) : 0;
  char* copy = got > 0 ? CopyText(name, static_cast<int>(std::strlen(name)), "qipfontname") : nullptr;
  if (copy == nullptr) {
    if (image != nullptr) Qip::FreeFont(image);
    char text[320];
    std::snprintf(text, sizeof text, "<< QIP >> Warning: font %s not found!\n", path);
    Print(text);
    return;
  }
  const int i = Qip::gFonts.count++;
  Qip::gFonts.images[i] = image;
  // The FONT is made later, by VizoZFInit, which is why the lists are to be loaded before
  // InitFonts.
  Qip::gFonts.fonts[i] = nullptr;
  Qip::gFonts.names[i] = copy;
  gFontSizes[i] = static_cast<uint32_t>(got);
}

}  // namespace

int VizoZFFontTableSize() { return gnFontTableSize; }
const VizoFontTableRow* VizoZFFontTableRow(int i) { return i >= 0 && i < gnFontTableSize ? &gFontTable[i] : nullptr; }

void VizoZFClearFontTable() {
  for (int i = 0; i < gnFontTableSize; ++i) {
    Qip::Free(gFontTable[i].movieFont);
    Qip::Free(gFontTable[i].bitmapFont);
    gFontTable[i] = VizoFontTableRow{};
  }
  gnFontTableSize = 0;
}

// Rows add to those already in the table, so several files can be loaded in turn. The result
// counts just the rows stored, not those dropped for a full table or a failed copy.
int VizoZFParseFontTable(const char* text, int size) {
  const char* p = text;
  const char* end = text + (size > 0 ? size : 0);
  int rows = 0;
  while (p < end) {
    if (*p == '\r' || *p == '\n') {
      SkipLine(p, end);
      continue;
    }
    if (*p == '/') {
      SkipLine(p, end);
      // The line after a comment is data, whatever it begins with.
      if (p >= end) break;
    }
    if (ParseRow(p, end)) ++rows;
  }
  return rows;
}

// Takes the first field of each line and ignores the rest. Unlike the table parser it knows no
// comments, and spaces after a name stay part of it.
int VizoZFParseFontList(const char* text, int size, void (*name)(const char*, void*), void* user) {
  const char* p = text;
  const char* end = text + (size > 0 ? size : 0);
  int names = 0;
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* start = p;
    while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
    const int length = static_cast<int>(p - start);
    SkipLine(p, end);
    // The line has been skipped already, so an empty one cannot stall the loop.
    if (length == 0) continue;
    // Reused for every line and cut to 127 characters; a callback that keeps the name has to copy
    // it, as LoadOneFont does.
    char buffer[128];
    const int n = length < 127 ? length : 127;
    std::memcpy(buffer, start, static_cast<size_t>(n));
    buffer[n] = '\0';
    name(buffer, user);
    ++names;
  }
  return names;
}

void Qip::LoadFontTable(const char* path) {
  int size = 0;
  char* text = ReadWhole(path, "qipfonttablefile", &size);
  if (text == nullptr) return;
  VizoZFParseFontTable(text, size);
  Qip::Free(text);
}

void Qip::LoadFontFiles(const char* listPath, const char* folder, const char* extension, int) {
  int size = 0;
  char* text = ReadWhole(listPath, "qipfontfile", &size);
  if (text == nullptr) return;
  // Null becomes an empty string, since a null pointer must not reach the "%s" in LoadOneFont.
  ListLoad load{folder != nullptr ? folder : "", extension != nullptr ? extension : ""};
  VizoZFParseFontList(text, size, &LoadOneFont, &load);
  Qip::Free(text);
}

bool Qip::InitFonts(const FontInitInfo& info) {
  if (gFontsInitialised) {
    Print("InitFonts Fonts already initialized!\n");
    return false;
  }
  VizoZFSetAutoScroll(info.autoScrollEnabled, info.autoScrollMargin, info.autoScrollEndPause, info.autoScrollSpeed);
  VizoZFSetGrammar(info.grammarRules);
  // Makes FONTs for whatever gFonts holds now; without a configured buffer size it asks for 4096
  // characters.
  VizoZFInit(&Qip::gFonts, Qip::gnTextBufferSize > 0 ? Qip::gnTextBufferSize : 4096);
  gFontsInitialised = true;
  return true;
}

bool Qip::ShutdownFonts() {
  if (!gFontsInitialised) {
    Print("<< QIP >>ShutdownFonts fonts already shutdown!\n");
    return false;
  }
  for (int i = 0; i < Qip::gFonts.count; ++i) {
    Qip::Free(Qip::gFonts.names[i]);
    // The FONT goes before the image it was made from.
    if (Qip::gFonts.fonts[i] != nullptr) FONT_destroy(Qip::gFonts.fonts[i]);
    Qip::FreeFont(Qip::gFonts.images[i]);
  }
  Qip::gFonts = VizoAuxFontList{};
  VizoZFClearFontTable();
  // Fine after the list is cleared: it drops the list pointer and the text buffer without looking
  // at any font.
  VizoZFShutdown();
  gFontsInitialised = false;
  return true;
}

bool VizoZFInit(VizoAuxFontList* fonts, int characters) {
  Print("<< VizoHalxFont >>init fonts\n");
  if (fonts == nullptr) return false;
  if (gpInstalledFonts != nullptr) {
    Print("<< VizoHalxFont >>Fonts already initialized!\n");
    return false;
  }
  gpInstalledFonts = fonts;
  gSettings.auxFont = nullptr;
  for (int i = 0; i < fonts->count; ++i) {
    // Byte sizes are known only for the layer's own list; a list from elsewhere goes through
    // FONT_create. Entries that already have a FONT are kept.
    if (fonts->fonts[i] == nullptr && fonts->images[i] != nullptr)
      fonts->fonts[i] = fonts == &Qip::gFonts ? FONT_createsize(fonts->images[i], gFontSizes[i]) : FONT_create(fonts->images[i]);
    // The name must match exactly, and the last match wins. With none, button glyphs draw nothing
    // and take no width.
    if (fonts->fonts[i] != nullptr && fonts->names[i] != nullptr && std::strcmp(fonts->names[i], "auxgraph") == 0)
      gSettings.auxFont = fonts->fonts[i];
  }
  // A buffer made earlier by string layout is kept with its own size. For a new one 4096
  // characters take 8192 bytes, and a failed allocation leaves the size at 0.
  if (gpTextBuffer == nullptr && characters > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "<< VizoHalxFont >>allocating room for %d unicode characters\n", characters);
    Print(text);
    gpTextBuffer = static_cast<char16_t*>(HostAlloc(static_cast<unsigned>(characters) * 2u));
    gnTextBufferSize = gpTextBuffer != nullptr ? characters : 0;
  }
  return true;
}

// Leaves the FONTs alone; destroying them is up to the list's owner, here ShutdownFonts.
void VizoZFShutdown() {
  gpInstalledFonts = nullptr;
  gSettings.auxFont = nullptr;
  if (gpTextBuffer != nullptr) {
    Print("<< VizoHalxFont >>freeing text buffer\n");
    VizoZFFreeTextBuffer();
  }
}

void VizoZFFreeTextBuffer() {
  HostFree(gpTextBuffer);
  gpTextBuffer = nullptr;
  gnTextBufferSize = 0;
}

// Margin and end pause count lines, which drawing multiplies by the line spacing: a margin of 1 at
// a spacing of 16 is 16 units. The speed is multiplied by the frame time.
void VizoZFSetAutoScroll(bool enabled, int margin, int endPause, float speed) {
  gSettings.scrollEnabled = enabled;
  gSettings.scrollMargin = margin;
  gSettings.scrollEndPause = endPause;
  gSettings.scrollSpeed = speed;
}

void VizoZFSetGrammar(int rules) {
  gSettings.grammarRules = rules;
  gSettings.extraLineSpacing = 2.0f;
}

// Added after the vertex matrix but before the wide-screen squeeze, so in wide screen x is scaled
// along with the position.
void VizoZFSetOffset(float x, float y) {
  gSettings.xOffset = x;
  gSettings.yOffset = y;
}

void VizoZFSetAspectRatio(int wide) { gSettings.wide = wide; }

// The three belong together: the draw slot casts its handle to AllocatedString, so strings from
// another allocator must not reach it. Install before any movie allocates text.
void VizoZFInstall() {
  gVizoFuncs.pAllocateString = allocateStringZF;
  gVizoFuncs.pFreeString = deallocateStringZF;
  gVizoFuncs.pDrawString = drawStringZF;
}
