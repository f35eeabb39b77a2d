/*
 * Checks, searches and builds shape data: a file header with a directory of images, each image a
 * chain of blocks linked by byte distances. SHAPE_check walks every chain of a loaded file against
 * the file's bounds. It belongs before the lookups, because SHAPE_clut, SHAPE_findblock and
 * SHAPE_longname then follow the links with no bounds of their own. New images go through Layout,
 * which gives SHAPE_createsize and SHAPE_createat the same offsets. The allocation functions are
 * shared state that SHAPE_setmemcallbacks replaces.
 */
#include "foundation/system/creates.h"

#include <cstdio>
#include <cstring>

#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"

namespace {

// A chain longer than this is taken for a loop: a real image has at most an
// image, a palette, a long name, a comment and extra data.
constexpr int kMaxChainBlocks = 64;

int DefaultFree(void* p) { return MEM_free(p); }
SHAPEALLOCFN gAlloc = MEM_alloc;
SHAPEALLOCALIGNFN gAllocAlign = MEM_allocalign;
SHAPEFREEFN gFree = DefaultFree;

int NormalSelector(int selector) { return selector == 0 ? 32 : selector; }
// Rounds up to a multiple of 32: 33 becomes 64, and 64 stays.
uint32_t Align32(uint32_t v) { return (v + 31u) & ~31u; }

// Bytes of pixel data for `levels` mip levels after the first; 64-bit so that a
// damaged header cannot wrap the sum.
uint64_t LevelsBytes(int bits, uint32_t width, uint32_t height, int mips) {
  // 15-bit pixels are stored in 16 bits.
  if (bits == 15) bits = 16;
  uint64_t total = 0;
  for (int k = 0; k <= mips; ++k) {
    // Each level after the first starts on a 32-byte boundary. At 4 bits, 10 x 5 with one more
    // level: rows of 5 bytes make 25, rounded to 32, then 5 x 2 adds 2 rows of 3, for 38 in all.
    if (total != 0) total = (total + 31u) & ~uint64_t{31};
    // The k < 32 test keeps the shift within the width of the type, as mips may come straight from
    // a caller.
    const uint64_t w = (k < 32 && (width >> k) > 1) ? (width >> k) : 1;
    const uint64_t h = (k < 32 && (height >> k) > 1) ? (height >> k) : 1;
    total += ((static_cast<uint64_t>(bits) * w + 7) / 8) * h;
    if (w == 1 && h == 1) break;
  }
  return total;
}

// Bounds of a walk: the file the block lies in, or none for a block on its own
// (an image made in memory), where only the step limit applies.
struct Span {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  // The order matters: b >= base first, so that the difference cannot be negative, then a 64-bit
  // sum that cannot wrap. In a 100-byte file, 4 bytes at offset 96 fit and 5 do not.
  bool Holds(const void* p, uint64_t n) const {
    if (base == nullptr) return true;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= base && static_cast<uint64_t>(b - base) + n <= size;
  }
};

// Accepts a file only if its directory fits the size it states, and sets span to that size. How
// many bytes were really loaded is not known here; SHAPE_check compares the two.
const SHAPEFILE* FileHeader(const void* file, Span* span) {
  if (file == nullptr) return nullptr;
  const SHAPEFILE* f = static_cast<const SHAPEFILE*>(file);
  const uint32_t size = f->size.get();
  if (size < sizeof(SHAPEFILE)) return nullptr;
  // Dividing the room, rather than multiplying the count, keeps a huge count from overflowing. A
  // stated size of 48 leaves room for (48 - 16) / 8 = 4 entries.
  if (f->count.get() > (size - sizeof(SHAPEFILE)) / sizeof(SHAPEDIRENTRY)) return nullptr;
  span->base = static_cast<const uint8_t*>(file);
  span->size = size;
  return f;
}

const SHAPEDIRENTRY* Directory(const SHAPEFILE* f) {
  return reinterpret_cast<const SHAPEDIRENTRY*>(f + 1);
}

const SHAPE* EntryBlock(const SHAPEFILE* f, const Span& span, uint32_t index) {
  const uint32_t off = Directory(f)[index].offset.get();
  // An offset past the end is replaced by 0 so that no pointer outside the file is formed; the
  // next line then rejects the entry.
  const SHAPE* s = reinterpret_cast<const SHAPE*>(span.base + (off < span.size ? off : 0));
  if (off >= span.size || !span.Holds(s, 4)) return nullptr;
  return s;
}

// The first block of the chain (from block itself) whose type passes test;
// outside says whether the walk ended by stepping out of the span.
template <typename Test>
const SHAPE* Find(const SHAPE* block, const Span& span, Test test, bool* outside = nullptr) {
  const SHAPE* s = block;
  for (int step = 0; s != nullptr && step < kMaxChainBlocks; ++step) {
    // Four bytes hold the type and the distance to the next block, all that a walk reads.
    if (!span.Holds(s, 4)) break;
    if (test(SHAPE_gettype(s))) return s;
    const int32_t next = SHAPE_getnext(s);
    // A distance of 0 is the normal end of a chain, so outside stays untouched.
    if (next == 0) return nullptr;
    s = reinterpret_cast<const SHAPE*>(reinterpret_cast<const uint8_t*>(s) + next);
  }
  // Reached by leaving the span and also by running into the step limit.
  if (outside) *outside = true;
  return nullptr;
}

// The text starts 4 bytes into its block. Inside a file it counts only if its terminating zero is
// in the file too; without bounds it is taken as it stands.
const char* LongName(const SHAPE* block, const Span& span) {
  const SHAPE* s = Find(block, span, [](int t) { return t == SHAPE_TYPE_LONGNAME; });
  if (s == nullptr) return nullptr;
  const char* name = reinterpret_cast<const char*>(s) + 4;
  if (span.base != nullptr) {
    const uint32_t room = span.size - static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(name) - span.base);
    if (span.Holds(name, 0) == false || std::memchr(name, 0, room) == nullptr) return nullptr;
  }
  return name;
}

// Reports the reason and returns false, so that a check can fail with a single return; at is a
// byte position in the file.
bool Bad(const char* why, uint32_t at) {
  PRINT_string(PRINT_CH_ALERT, "SHAPE: bad shape file (%s at 0x%x)\n", why, at);
  return false;
}

// The pixel or palette data of a block lies inside the file.
bool CheckData(const SHAPE* s, const Span& span, bool palette) {
  const uint32_t at = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(s) - span.base);
  // The full header must fit before flags, width and height are read from it.
  if (!span.Holds(s, sizeof(SHAPE))) return Bad("block header", at);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(s) + sizeof(SHAPE);
  // With this flag, the 4 bytes after the header give the data's distance from the start of the
  // block.
  if (s->flags.get() & SHAPE_FLAG_DATAOFFSET) {
    if (!span.Holds(s, sizeof(SHAPE) + 4)) return Bad("data offset", at);
    const uint32_t off = ReadBE32(data);
    if (off > span.size) return Bad("data offset", at);
    data = reinterpret_cast<const uint8_t*>(s) + off;
  }
  const int bits = shapetypetobpp[SHAPE_gettype(s) & 0x7F];
  // A palette is measured as a single level; an image adds the mip levels its header states.
  const uint64_t need = LevelsBytes(bits, s->width.get(), s->height.get(), palette ? 0 : SHAPE_mipcount(s));
  if (!span.Holds(data, need)) return Bad(palette ? "palette entries" : "pixel data", at);
  return true;
}

bool CheckChain(const SHAPE* first, const Span& span) {
  const SHAPE* s = first;
  for (int step = 0;; ++step) {
    const uint32_t at = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(s) - span.base);
    // A chain whose links lead back to an earlier block never reaches a distance of 0; the step
    // limit ends it.
    if (step >= kMaxChainBlocks) return Bad("chain loops", at);
    if (!span.Holds(s, 4)) return Bad("block outside the file", at);
    const int type = SHAPE_gettype(s);
    // The first block is read as an image whatever its type, and any block of
    // a named type (the first included) is read as that type too.
    if (step == 0 || SHAPE_isclut(type)) {
      if (!CheckData(s, span, step != 0)) return false;
    }
    if (type == SHAPE_TYPE_LONGNAME) {
      if (LongName(s, span) == nullptr) return Bad("long name", at);
    } else if (type == SHAPE_TYPE_COMMENT) {
      // The length field must itself be inside the file before it is read. The 64-bit sum keeps a
      // length near 4 GB from wrapping to a small number.
      if (!span.Holds(s, 8) || !span.Holds(s, 8ull + ReadBE32(reinterpret_cast<const uint8_t*>(s) + 4)))
        return Bad("comment", at);
    } else if (type == SHAPE_TYPE_EXTRA) {
      if (!span.Holds(s, 16)) return Bad("extra data", at);
    }
    const int32_t next = SHAPE_getnext(s);
    if (next == 0) return true;
    const uint8_t* q = reinterpret_cast<const uint8_t*>(s) + next;
    if (!span.Holds(q, 4)) return Bad("chain leaves the file", at);
    s = reinterpret_cast<const SHAPE*>(q);
  }
}

}  // namespace

// Bits per pixel, or per palette entry, for each 7-bit type; 0 where a type has no pixel size. An
// entry of 15 is stored as 16 bits, which the size calculations allow for.
const uint8_t shapetypetobpp[128] = {
    /* 0x00 */  0,  4,  8, 15, 24, 32, 16,  0,  8,  8,  8,  8,  8,  8,  8,  8,
    /* 0x10 */  4,  8,  8, 16, 16, 15, 32,  0,  4,  8, 16,  0, 12,  0,  4,  0,
    /* 0x20 */ 15, 32, 24,  0, 24,  0,  0,  0,  0, 16, 32,  0, 32, 15, 32,  0,
    /* 0x30 */ 16, 16, 15, 32,  0,  0,  0,  0, 16, 15, 16, 32,  0,  0,  0,  0,
    /* 0x40 */  4,  8, 15, 24,  0,  4,  8,  8,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 0x50 */  0,  0,  0,  0,  0,  0,  0,  0, 16, 15, 16, 32,  4,  8,  0,  0,
    /* 0x60 */  4,  8,  8,  0,  8, 16, 24, 16, 16,  0, 32,  0, 12, 16,  0,  0,
    /* 0x70 */  0,  0,  0,  0,  0,  0,  0,  0, 16,  4,  4,  8,  0, 32, 15, 24,
};

int SHAPE_check(const void* file, uint32_t loadedSize) {
  if (file == nullptr || loadedSize < sizeof(SHAPEFILE)) return Bad("short header", 0);
  const uint32_t stated = static_cast<const SHAPEFILE*>(file)->size.get();
  // A stated size below the loaded size is accepted, and the checks then use the smaller, stated
  // one.
  if (stated > loadedSize) return Bad("stated size beyond the loaded size", 4);
  Span span;
  const SHAPEFILE* f = FileHeader(file, &span);
  if (f == nullptr) return Bad("header or directory", 0);
  for (uint32_t i = 0; i < f->count.get(); ++i) {
    const SHAPE* s = EntryBlock(f, span, i);
    if (s == nullptr) return Bad("directory entry", 16 + 8 * i);
    if (!CheckChain(s, span)) return 0;
  }
  return 1;
}

// The same chain check for a block in any stretch of memory, with no file header or directory
// needed.
int SHAPE_checkchain(const void* base, uint32_t size, const SHAPE* block) {
  Span span;
  span.base = static_cast<const uint8_t*>(base);
  span.size = size;
  if (base == nullptr || block == nullptr || !span.Holds(block, 4)) return Bad("block outside", 0);
  return CheckChain(block, span) ? 1 : 0;
}

int SHAPE_count(const void* file) {
  Span span;
  const SHAPEFILE* f = FileHeader(file, &span);
  return f == nullptr ? 0 : static_cast<int>(f->count.get());
}

SHAPE* SHAPE_image(void* file, int index) {
  Span span;
  const SHAPEFILE* f = FileHeader(file, &span);
  if (f == nullptr || index < 0 || static_cast<uint32_t>(index) >= f->count.get()) return nullptr;
  return const_cast<SHAPE*>(EntryBlock(f, span, static_cast<uint32_t>(index)));
}

SHAPE* SHAPE_locatez(void* file, const char* name) {
  Span span;
  const SHAPEFILE* f = FileHeader(file, &span);
  if (f == nullptr || name == nullptr) return nullptr;
  for (uint32_t i = 0; i < f->count.get(); ++i) {
    const SHAPE* s = EntryBlock(f, span, i);
    // An entry pointing outside the file is passed over, so the others can still be found.
    if (s == nullptr) continue;
    // An image with a long name answers only to that name.
    const char* longName = LongName(s, span);
    // Directory names are 4 bytes with no terminator when all four are used; the fifth byte
    // supplies it.
    char shortName[5] = {};
    std::memcpy(shortName, Directory(f)[i].name, 4);
    if (std::strcmp(longName != nullptr ? longName : shortName, name) == 0) return const_cast<SHAPE*>(s);
  }
  return nullptr;
}

SHAPE* SHAPE_locate(void* file, const char* name) { return SHAPE_locatez(file, name); }

// Writes exactly 4 bytes and no terminator, so a caller wanting a string must add its own zero. A
// bad index or header gives four zeros.
char* SHAPE_name(const void* file, int index, char* buffer) {
  Span span;
  const SHAPEFILE* f = FileHeader(file, &span);
  if (f == nullptr || index < 0 || static_cast<uint32_t>(index) >= f->count.get())
    std::memset(buffer, 0, 4);
  else
    std::memcpy(buffer, Directory(f)[index].name, 4);
  return buffer;
}

const char* SHAPE_longname(const SHAPE* block) { return block ? LongName(block, Span{}) : nullptr; }

// The search starts at block itself, so a palette block passed in is returned as it is.
SHAPE* SHAPE_clut(SHAPE* block) {
  if (block == nullptr) return nullptr;
  return const_cast<SHAPE*>(Find(block, Span{}, [](int t) { return SHAPE_isclut(t) != 0; }));
}

// Null means either no palette or a chain that left the range; only the second is reported. A
// palette found before the bad link is still returned.
SHAPE* SHAPE_clutinside(const void* base, uint32_t size, SHAPE* block) {
  if (block == nullptr || base == nullptr) return nullptr;
  Span span;
  span.base = static_cast<const uint8_t*>(base);
  span.size = size;
  bool outside = false;
  const SHAPE* s = Find(block, span, [](int t) { return SHAPE_isclut(t) != 0; }, &outside);
  if (outside) Bad("block chain leaves the file", static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(block) - span.base));
  return const_cast<SHAPE*>(s);
}

SHAPE* SHAPE_findblock(SHAPE* block, int type) {
  if (block == nullptr) return nullptr;
  return const_cast<SHAPE*>(Find(block, Span{}, [type](int t) { return t == type; }));
}

int SHAPE_isclut(int type) {
  switch (type) {
    case 0x20: case 0x21: case 0x22: case 0x24: case 0x29: case 0x2A: case 0x2C: case 0x2D:
    case 0x2E: case 0x30: case 0x31: case 0x32: case 0x33: case 0x38: case 0x39: case 0x3A:
    case 0x3B:
      return 1;
    default:
      return 0;
  }
}

int SHAPE_depth(const SHAPE* block) { return shapetypetobpp[SHAPE_gettype(block) & 0x7F]; }

// Maps a pixel format selector to a block type; 0 stands for 32 bits. An unknown selector gives
// type 0, whose table entry makes SHAPE_bpctobpp return 0 as well.
int SHAPE_type(int selector) {
  switch (NormalSelector(selector)) {
    case 4: return 0x18;
    case 8: return 0x19;
    case 16: case 565: return 0x14;
    case 15: case 555: case 1555: case 3555: return 0x15;
    case 32: case 8888: return 0x16;
    default: return 0;
  }
}

// Takes 15 and 16 as different palette types, though both use 2 bytes an entry.
int SHAPE_cluttype(int entryBits) {
  switch (entryBits) {
    case 15: return 0x32;
    case 16: return 0x31;
    case 32: return 0x33;
    default: return 0;
  }
}

int SHAPE_bpctobpp(int selector) { return shapetypetobpp[SHAPE_type(selector)]; }

// Only 4-bit and 8-bit images index a palette; other depths get 0.
int GetNumberOfColours(int bpp) { return bpp == 4 ? 16 : bpp == 8 ? 256 : 0; }

// Pixels or entries follow the 16-byte header directly, unless the flag says that a distance from
// the block's start is stored there.
const void* INLINESHAPE_data(const SHAPE* block) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(block);
  if (block->flags.get() & SHAPE_FLAG_DATAOFFSET) return b + ReadBE32(b + 16);
  return b + 16;
}
void* INLINESHAPE_data(SHAPE* block) {
  return const_cast<void*>(INLINESHAPE_data(static_cast<const SHAPE*>(block)));
}

// Finds a level by adding up the sizes of those before it. The rounding must stay the same as in
// LevelsBytes, or the pointers drift from the layout that was allocated. A 4-bit 10 x 5 image has
// level 1 at offset 32, 5 x 2 pixels. width and height may be null.
void* SHAPE_mipdata(SHAPE* block, int level, int* width, int* height) {
  if (block == nullptr || level < 0 || level > SHAPE_mipcount(block)) return nullptr;
  int bits = SHAPE_depth(block);
  if (bits == 15) bits = 16;
  const uint32_t w0 = block->width.get(), h0 = block->height.get();
  uint64_t offset = 0;
  for (int k = 0;; ++k) {
    if (offset != 0) offset = (offset + 31u) & ~uint64_t{31};
    const uint32_t w = (w0 >> k) > 1 ? (w0 >> k) : 1;
    const uint32_t h = (h0 >> k) > 1 ? (h0 >> k) : 1;
    if (k == level) {
      if (width) *width = static_cast<int>(w);
      if (height) *height = static_cast<int>(h);
      return static_cast<uint8_t*>(INLINESHAPE_data(block)) + offset;
    }
    if (w == 1 && h == 1) return nullptr;  // the levels stop after 1 x 1
    offset += ((static_cast<uint64_t>(bits) * w + 7) / 8) * h;
  }
}

int SHAPE_imagesize(int width, int height, int selector, int mips) {
  if (width < 1 || width > 65536 || height < 1 || height > 65536) return 0;
  if (static_cast<int64_t>(width) * height > 1000000000) return 0;
  if (SHAPE_type(selector) == 0) return 0;
  const uint64_t total = LevelsBytes(SHAPE_bpctobpp(selector), static_cast<uint32_t>(width),
                                     static_cast<uint32_t>(height), mips < 0 ? 0 : mips);
  // The bound leaves a little room below the largest int, and 0 is returned for anything beyond
  // it.
  return total > 0x7FFFFF00u ? 0 : static_cast<int>(total);
}

namespace {

// Offsets of one image chain as SHAPE_createsize and SHAPE_createat lay it out,
// shared so that the builder never writes past what the size promised.
struct ChainLayout {
  uint32_t pixels = 0;   // pixel bytes
  uint32_t palette = 0;  // palette block offset, 0 for none
  int colours = 0;
  int entryBits = 0;
  uint32_t comment = 0, extra = 0;  // block offsets, 0 for none
  uint32_t total = 0;
};

// Places the pixels after a 16-byte header, then palette, comment and extra data, each only if
// asked for. A 64 x 32 image at 8 bits with 32-bit entries and a 10-byte comment: pixels end at 16
// + 2048 = 2064, the palette starts at 2080 and takes 16 + 1024, the comment starts at 3120, and
// the total is 3138.
ChainLayout Layout(int width, int height, int selector, int clutBits, int mips, int commentLength,
                   int extraLength) {
  ChainLayout l;
  selector = NormalSelector(selector);
  l.pixels = static_cast<uint32_t>(SHAPE_imagesize(width, height, selector, mips));
  uint64_t pos = 16ull + l.pixels;
  const int depth = SHAPE_bpctobpp(selector);
  // Deeper images hold their colours directly, so clutBits is ignored for them.
  if (depth <= 8 && clutBits != 0) {
    l.entryBits = clutBits == 15 ? 16 : clutBits;
    l.colours = GetNumberOfColours(depth);
    pos = Align32(static_cast<uint32_t>(pos));
    l.palette = static_cast<uint32_t>(pos);
    pos += 16ull + static_cast<uint64_t>(l.colours) * static_cast<uint32_t>(l.entryBits > 0 ? l.entryBits : 0) / 8;
  }
  if (commentLength > 0) {
    l.comment = static_cast<uint32_t>(pos);
    pos += static_cast<uint64_t>(commentLength) + 8;
  }
  if (extraLength > 0) {
    l.extra = static_cast<uint32_t>(pos);
    pos += static_cast<uint64_t>(extraLength) + 16;
  }
  // A total too large for an int becomes 0, which makes SHAPE_createat and SHAPE_create return
  // null.
  l.total = pos > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(pos);
  return l;
}

// Stores the distance in the low 24 bits and keeps the type in the top byte, so from must have its
// type written before it is linked.
void Link(uint8_t* from, uint8_t* to) {
  const uint32_t word = ReadBE32(from);
  const uint32_t dist = static_cast<uint32_t>(to - from) & 0x00FFFFFFu;
  WriteBE32(from, (word & 0xFF000000u) | dist);
}

}  // namespace

int SHAPE_createsize(int width, int height, int selector, int clutBits, int mips, int commentLength,
                     int extraLength) {
  return static_cast<int>(Layout(width, height, selector, clutBits, mips, commentLength, extraLength).total);
}

// mem must hold at least what SHAPE_createsize returns for the same arguments. Only headers,
// palette, comment and extra data are set; the pixels keep whatever the memory held.
SHAPE* SHAPE_createat(void* mem, int width, int height, int selector, int clutBits, int mips,
                      int commentLength, int extraLength) {
  const ChainLayout l = Layout(width, height, selector, clutBits, mips, commentLength, extraLength);
  if (mem == nullptr || l.total == 0) return nullptr;
  uint8_t* base = static_cast<uint8_t*>(mem);
  SHAPE* s = static_cast<SHAPE*>(mem);
  std::memset(base, 0, 16);
  // The type goes in the top byte; the distance of 0 below it ends the chain until Link replaces
  // it.
  s->typeNext = static_cast<uint32_t>(SHAPE_type(selector)) << 24;
  s->width = static_cast<uint16_t>(width);
  s->height = static_cast<uint16_t>(height);
  // The count of extra levels is kept in bits 12 to 15.
  s->flags = static_cast<uint32_t>(mips & 15) << 12;
  // The last block written so far. Parts left out are skipped, so a comment is linked straight to
  // the image when there is no palette.
  uint8_t* prev = base;
  if (l.palette != 0) {
    uint8_t* p = base + l.palette;
    std::memset(p, 0, 16);
    SHAPE* pal = reinterpret_cast<SHAPE*>(p);
    pal->typeNext = static_cast<uint32_t>(SHAPE_cluttype(clutBits)) << 24;
    pal->width = static_cast<uint16_t>(l.colours);
    pal->height = 1;
    uint8_t* e = p + 16;
    if (l.entryBits == 32) {
      for (int i = 0; i < l.colours; ++i) {
        e[4 * i] = 0xFF;  // an opaque grey ramp
        e[4 * i + 1] = e[4 * i + 2] = e[4 * i + 3] = static_cast<uint8_t>(i);
      }
    } else if (l.entryBits > 0) {
      // Other entry sizes start with every bit set instead of a ramp.
      std::memset(e, 0xFF, static_cast<size_t>(l.colours) * static_cast<uint32_t>(l.entryBits) / 8);
    }
    Link(prev, p);
    prev = p;
  }
  if (l.comment != 0) {
    uint8_t* c = base + l.comment;
    std::memset(c, 0, static_cast<size_t>(commentLength) + 8);
    WriteBE32(c, static_cast<uint32_t>(SHAPE_TYPE_COMMENT) << 24);
    WriteBE32(c + 4, static_cast<uint32_t>(commentLength));
    Link(prev, c);
    prev = c;
  }
  if (l.extra != 0) {
    uint8_t* x = base + l.extra;
    std::memset(x, 0, static_cast<size_t>(extraLength) + 16);
    WriteBE32(x, static_cast<uint32_t>(SHAPE_TYPE_EXTRA) << 24);
    WriteBE16(x + 6, 16);
    Link(prev, x);
  }
  return s;
}

SHAPE* SHAPE_create(int width, int height, int selector, int clutBits, int mips, int memFlags,
                    int commentLength, int extraLength) {
  const int size = SHAPE_createsize(width, height, selector, clutBits, mips, commentLength, extraLength);
  if (size == 0) return nullptr;
  char name[48];
  std::snprintf(name, sizeof name, "SHP%dx%dx%d", width, height, selector);
  // Offset 16 puts the pixel data, behind the header, on the alignment boundary.
  void* mem = gAllocAlign(name, size, 0, 16, memFlags);
  if (mem == nullptr) return nullptr;
  return SHAPE_createat(mem, width, height, selector, clutBits, mips, commentLength, extraLength);
}

// The image goes to the free function installed at this moment, so it must match the allocator the
// image came from.
void SHAPE_destroy(SHAPE* image) {
  if (image == nullptr) return;
  uint8_t* b = reinterpret_cast<uint8_t*>(image);
  b[0] = 0;  // the type byte only; the next offset stays
  gFree(image);
}

// A null argument puts the default back for that function. Change them while no image is
// outstanding, or SHAPE_destroy hands a block to a function that did not allocate it.
void SHAPE_setmemcallbacks(SHAPEALLOCFN alloc, SHAPEALLOCALIGNFN allocAlign, SHAPEFREEFN free) {
  gAlloc = alloc ? alloc : MEM_alloc;
  gAllocAlign = allocAlign ? allocAlign : MEM_allocalign;
  gFree = free ? free : DefaultFree;
}
