// A UI movie as the tools see it: every character, frame, control, import,
// export and constant with its values, and no offsets. The writer lays it out as
// a movie image (".vizo") and its constant file (".const"), both big-endian with
// every record on a 4-byte boundary; the reader turns such a pair back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools {

using VizoMatrix = std::array<float, 6>;      // a b c d tx ty
using VizoFloatCX = std::array<float, 8>;     // multiplier a r g b, addition a r g b
constexpr VizoMatrix kVizoIdentity = {1, 0, 0, 1, 0, 0};
constexpr VizoFloatCX kVizoNoColourChange = {1, 1, 1, 1, 0, 0, 0, 0};

struct VizoClipActionSource {
  uint32_t condition[2] = {0, 0};
  std::vector<uint8_t> code;
  std::string script;  // the assembler's form, used instead of code when not empty
};

struct VizoControlSource {
  enum Kind : uint32_t { kAction = 1, kLabel = 2, kPlace = 3, kRemove = 4, kBackground = 5, kSound = 6, kInit = 8 };
  uint32_t kind = kAction;
  std::vector<uint8_t> code;  // action, init action
  // Action, init action: byte code in the assembler's form (actions.h), assembled where the
  // writer places it; used instead of code when not empty.
  std::string script;
  std::string text;           // label; place: instance name
  bool hasText = false;       // place: whether there is an instance name
  // Remove: the depth; background: the colour; sound: the sound id; init: the sprite id.
  uint32_t value = 0;
  // Place object.
  uint32_t flags = 0;
  int32_t depth = 0;
  int32_t character = -1;
  VizoMatrix matrix = kVizoIdentity;
  uint32_t cxMult = 0xFFFFFFFF, cxAdd = 0;
  float ratio = 0;
  int32_t clipDepth = 0;
  bool hasClipActions = false;
  std::vector<VizoClipActionSource> clipActions;
};

struct VizoFrameSource {
  std::vector<VizoControlSource> controls;
};

struct VizoButtonRecordSource {
  uint32_t states = 1;
  uint32_t character = 0;
  VizoMatrix matrix = kVizoIdentity;
  VizoFloatCX cx = kVizoNoColourChange;
};

struct VizoButtonActionSource {
  uint32_t condition = 0;
  std::vector<uint8_t> code;
  std::string script;  // the assembler's form, used instead of code when not empty
};

struct VizoStaticTextRecordSource {
  uint32_t font = 0;
  VizoFloatCX cx = kVizoNoColourChange;
  float x = 0, y = 0, height = 1;
  std::vector<std::pair<int16_t, int16_t>> glyphs;  // glyph index, advance
};

struct VizoCharacterSource {
  enum Kind : uint32_t {
    kNone = 0, kShape = 1, kText = 2, kFont = 3, kButton = 4, kSprite = 5,
    kSound = 6, kImage = 7, kMorph = 8, kMovie = 9, kStaticText = 10,
  };
  uint32_t kind = kNone;  // kNone: no character at this id (an import fills it, or nothing)
  std::array<float, 4> bounds = {0, 0, 0, 0};
  std::vector<VizoFrameSource> frames;  // sprite, movie
  // Text field.
  int32_t font = -1;
  uint32_t alignment = 0, colour = 0xFF000000;
  float height = 12;
  uint32_t fieldWord = 0, multiLine = 0, further = 0;  // further: the word-wrap word
  bool hasInitialText = false, hasVariableName = false;
  std::string initialText, variableName;
  // Font.
  bool hasName = false;
  std::string name;
  std::vector<uint32_t> glyphs;
  // Button.
  std::vector<std::pair<float, float>> vertices;
  std::vector<std::array<uint16_t, 3>> triangles;
  std::vector<VizoButtonRecordSource> records;
  std::vector<VizoButtonActionSource> actions;
  bool hasSounds = false;
  std::array<uint32_t, 4> sounds = {0, 0, 0, 0};
  // Morph.
  uint32_t start = 0, end = 0;
  // Static text.
  VizoMatrix matrix = kVizoIdentity;
  std::vector<VizoStaticTextRecordSource> textRecords;
};

struct VizoImportSource {
  std::string movie, name;
  uint32_t id = 0;
};
struct VizoExportSource {
  std::string name;
  uint32_t id = 0;
};
struct VizoConstantSource {
  enum Type : uint32_t { kString = 1, kUndefined = 3, kRegister = 4, kBoolean = 5, kFloat = 6, kInteger = 7, kLookup = 8 };
  uint32_t type = kUndefined;
  uint32_t value = 0;  // the bits of a float; unused for a string
  std::string text;
};

struct VizoMovieSource {
  int version = -1;  // -1: no ':' and digit (the player then takes 6)
  int32_t width = 640, height = 480;
  uint32_t msPerFrame = 33;
  // Index = character id; id 0 is the root and is always a movie.
  std::vector<VizoCharacterSource> characters;
  std::vector<VizoImportSource> imports;
  std::vector<VizoExportSource> exports;
  std::vector<VizoConstantSource> constants;
};

struct VizoFiles {
  std::vector<uint8_t> image, constants;
};

// The two files; empty ones when the root is missing or not a movie.
VizoFiles VizoWrite(const VizoMovieSource& movie);
// The movie back from two files as the writer lays them out; false when a read
// would leave a file. Byte code ends where the next known record or text starts
// (the word padding after a program's last zero byte is dropped).
bool VizoRead(const VizoFiles& files, VizoMovieSource* movie);

}  // namespace brisko::tools
