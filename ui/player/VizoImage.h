// The records of a movie image (".vizo") and its constant file (".const"), laid
// over the loaded bytes. Both are big-endian; every reference is a 32-bit offset
// from the start of its block on disc, which fix-up turns into a bank address in
// the same word and unresolve turns back.
#pragma once

#include <cstdint>

#include "sdk/mem/ptr32.h"

namespace vizo_image {

enum CharacterKind : uint32_t {
  kShape = 1, kText = 2, kFont = 3, kButton = 4, kSprite = 5,
  kSound = 6, kImage = 7, kMorph = 8, kMovie = 9, kStaticText = 10,
};
enum ControlKind : uint32_t {
  kFrameAction = 1, kFrameLabel = 2, kPlaceObject = 3, kRemoveObject = 4,
  kBackgroundColour = 5, kStartSound = 6, kInitAction = 8,
};
enum ConstantType : uint32_t {
  kConstString = 1, kConstUndefined = 3, kConstRegister = 4, kConstBoolean = 5,
  kConstFloat = 6, kConstInteger = 7, kConstLookup = 8,
};
// What unresolve leaves in every owner word.
constexpr uint32_t kOwnerOnDisc = 0x09876543;

struct Rect { be_f32 left, top, right, bottom; };
struct Matrix { be_f32 a, b, c, d, tx, ty; };
struct FloatCXForm { be_f32 mult[4], add[4]; };
struct PackedCXForm { be_u32 mult, add; };

struct ConstHeader {
  uint8_t unread[20];
  be_u32 root;   // offset of the root record in the image
  be_u32 unread2;
  be_u32 table;  // offset of the constant table in this file
};
struct ConstEntry { be_u32 type, value; };

struct Character { be_u32 kind, owner; };
struct Timeline { be_u32 frameCount, frames, labels; };
struct Frame { be_u32 controlCount, controls; };

struct Shape : Character { Rect bounds; be_u32 unit; };
struct Text : Character {
  Rect bounds;
  be_s32 font;
  be_u32 alignment, colour;
  be_f32 height;
  be_u32 fieldWord, multiLine, further;
  be_u32 initialText, variableName;
};
struct Font : Character { be_u32 name, glyphCount, glyphs; };
struct Button : Character {
  be_u32 unread;
  Rect bounds;
  be_u32 triangleCount, vertexCount, vertices, triangles;
  be_u32 recordCount, records, actionCount, actions, sounds;
};
struct ButtonRecord { be_u32 states, character, unread; Matrix matrix; FloatCXForm cx; };
struct ButtonAction { be_u32 condition, code; };
struct ButtonSounds { be_u32 id[4]; };
struct Sprite : Character { Timeline timeline; };
struct Sound : Character { be_u32 sound; };
struct Image : Character { be_u32 texture; };
struct Morph : Character { be_u32 start, end; };
struct StaticText : Character { Rect bounds; Matrix matrix; be_u32 recordCount, records; };
struct StaticTextRecord {
  be_u32 font;
  FloatCXForm cx;
  be_f32 x, y, height;
  be_u32 glyphCount, glyphs;
};
struct GlyphEntry { be_s16 index, advance; };

struct Root : Character {
  Timeline timeline;
  be_u32 characterCount, characters;
  be_s32 stageWidth, stageHeight;
  be_u32 msPerFrame;
  be_u32 importCount, imports, exportCount, exports;
  be_u32 resolverCount;
};
struct Import { be_u32 movie, name, id, file; };
struct Export { be_u32 name; be_s32 id; };

struct Control { be_u32 kind; };
struct FrameAction : Control { be_u32 code; };
struct FrameLabel : Control { be_u32 label; };
struct PlaceObject : Control {
  be_u32 flags;
  be_s32 depth, character;
  Matrix matrix;
  PackedCXForm cx;
  be_f32 ratio;
  be_u32 name;
  be_s32 clipDepth;
  be_u32 clipActions;
};
struct RemoveObject : Control { be_u32 depth; };
struct InitAction : Control { be_u32 sprite, code; };
struct ClipActionList { be_u32 count, actions; };
struct ClipAction { be_u32 condition[2], code; };

static_assert(sizeof(Text) == 0x3c && sizeof(Button) == 0x40 && sizeof(ButtonRecord) == 68);
static_assert(sizeof(StaticText) == 0x38 && sizeof(StaticTextRecord) == 56 && sizeof(Root) == 0x3c);
static_assert(sizeof(PlaceObject) == 0x40 && sizeof(ConstHeader) == 0x20 && sizeof(Import) == 16);

// The record a resolved word names (null for 0).
template <typename T> inline T* At(const be_u32& word) { return MEMHostFromWord<T>(word); }

}  // namespace vizo_image
