// Shape files: the system layer's texture containers, used in place as loaded.
//
// A file holds a directory of named images; each image is a chain of blocks
// (pixels first, then optional palette, long name, comment, extra data). Fields
// are big-endian except the file size at +4. Every walk through a file stays
// inside the size the file states, and SHAPE_check holds that size against what
// was actually loaded, so a damaged file reads as "not found" rather than
// sending a reader out of its buffer.
#pragma once

#include <cstdint>

#include "sdk/mem/endian.h"

// Image block header (also a palette block's). Pixel data follows at +16 unless
// flag bit 28 says it lies at the offset stored at +16.
struct SHAPE {
  be_u32 typeNext;  // bits 31-24 type code, 23-0 signed offset to the next block (0 ends)
  be_u16 width;     // palette: number of colours
  be_u16 height;    // palette: 1
  be_u32 reserved;
  be_u32 flags;     // bits 12-15 mip levels after the first; bit 28 data at offset
};
static_assert(sizeof(SHAPE) == 16);

struct SHAPEDIRENTRY {
  char name[4];  // not terminated
  be_u32 offset;
};

struct SHAPEFILE {
  char magic[4];  // "SHPG"
  le_u32 size;    // whole file, little-endian
  be_u32 count;
  char format[4];  // "G359"
  // SHAPEDIRENTRY directory[count] follows
};
static_assert(sizeof(SHAPEFILE) == 16 && sizeof(SHAPEDIRENTRY) == 8);

constexpr uint32_t SHAPE_FLAG_DATAOFFSET = 0x10000000u;
constexpr uint32_t SHAPE_FLAG_STORED = 0x20000000u;
constexpr int SHAPE_TYPE_LONGNAME = 0x70;
constexpr int SHAPE_TYPE_COMMENT = 0x6F;
constexpr int SHAPE_TYPE_EXTRA = 0x69;

// Bits per pixel by the low 7 bits of a type code (0 for unknown types).
extern const uint8_t shapetypetobpp[128];

inline int SHAPE_gettype(const SHAPE* s) { return static_cast<int>(s->typeNext.get() >> 24); }
// The signed 24-bit distance to the next block.
inline int32_t SHAPE_getnext(const SHAPE* s) {
  return static_cast<int32_t>(s->typeNext.get() << 8) >> 8;
}
inline int SHAPE_mipcount(const SHAPE* s) { return static_cast<int>((s->flags.get() >> 12) & 15u); }

// Holds the file against the loaded size: header, directory, every block chain
// (inside the file, no loops), pixel data, palettes and names. 1 when sound;
// 0 with a line on the print channel otherwise.
int SHAPE_check(const void* file, uint32_t loadedSize);

// The same checks for one block chain inside [base, base + size), for images
// embedded in other files (a font's page).
int SHAPE_checkchain(const void* base, uint32_t size, const SHAPE* block);

SHAPE* SHAPE_locate(void* file, const char* name);
SHAPE* SHAPE_locatez(void* file, const char* name);
// The 4-character directory name (not terminated), or four zero bytes.
char* SHAPE_name(const void* file, int index, char* buffer);
// The number of images, or 0 for a file whose header is unusable.
int SHAPE_count(const void* file);
// The first block of image index, or null.
SHAPE* SHAPE_image(void* file, int index);

// Walk the chain from block (its own type included).
const char* SHAPE_longname(const SHAPE* block);
SHAPE* SHAPE_clut(SHAPE* block);
// SHAPE_clut for a block of a file held at [base, base + size): a chain that
// steps outside gives null instead of a walk through whatever lies there.
SHAPE* SHAPE_clutinside(const void* base, uint32_t size, SHAPE* block);
SHAPE* SHAPE_findblock(SHAPE* block, int type);
int SHAPE_isclut(int type);
int SHAPE_depth(const SHAPE* block);
int SHAPE_type(int selector);
int SHAPE_cluttype(int entryBits);
int SHAPE_bpctobpp(int selector);
int GetNumberOfColours(int bpp);

// Pixel or palette data of a block.
void* INLINESHAPE_data(SHAPE* block);
const void* INLINESHAPE_data(const SHAPE* block);
// Mip level k of an image: its data (inside the pixel data, each level on a
// 32-byte boundary), width and height; null past the last level.
void* SHAPE_mipdata(SHAPE* block, int level, int* width, int* height);

int SHAPE_imagesize(int width, int height, int selector, int mips);
int SHAPE_createsize(int width, int height, int selector, int clutBits, int mips, int commentLength,
                     int extraLength);
SHAPE* SHAPE_createat(void* mem, int width, int height, int selector, int clutBits, int mips,
                      int commentLength, int extraLength);
SHAPE* SHAPE_create(int width, int height, int selector, int clutBits, int mips, int memFlags,
                    int commentLength, int extraLength);
void SHAPE_destroy(SHAPE* image);

using SHAPEALLOCFN = void* (*)(const char* name, int size, int flags);
using SHAPEALLOCALIGNFN = void* (*)(const char* name, int size, int alignment, int offset, int flags);
using SHAPEFREEFN = int (*)(void* block);
// Null restores the default (the memory classes).
void SHAPE_setmemcallbacks(SHAPEALLOCFN alloc, SHAPEALLOCALIGNFN allocAlign, SHAPEFREEFN free);
