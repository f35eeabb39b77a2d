/*
 * Builds small shape files in memory with the shape writer, reads them back through the SHAPE_
 * calls, then damages them to see them refused. A file is a directory of images, and each image
 * heads a chain of blocks (palette, long name, comment) linked by offsets counted from the block
 * that holds them. The creation tests put their own allocate and free functions into the library
 * and take them out at the end. What those functions and the print capture record is kept in
 * variables shared by the tests.
 */
#include "foundation/system/creates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/printstr.h"
#include "tools/shape/shapewriter.h"

namespace {

using brisko::tools::ShapeImage;

// Loaded files are used in place; keep them 32-byte aligned like a real load.
struct Loaded {
  explicit Loaded(const std::vector<uint8_t>& bytes) : size(static_cast<uint32_t>(bytes.size())) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 33 bytes ask for 64; size
    // keeps the true count.
    data = static_cast<uint8_t*>(std::aligned_alloc(32, (bytes.size() + 31) / 32 * 32));
    std::memcpy(data, bytes.data(), bytes.size());
  }
  ~Loaded() { std::free(data); }
  uint32_t Off(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - data); }
  uint8_t* data;
  uint32_t size;
};

ShapeImage Paletted() {
  ShapeImage im;
  im.name = "batt";
  im.longName = "batteryIcon";
  im.type = 0x19;
  im.width = 64;
  im.height = 32;
  im.pixels.assign(64 * 32, 7);
  im.hasPalette = true;
  im.paletteType = 0x32;
  im.paletteColours = 256;
  im.paletteEntries.assign(512, 0xAB);
  return im;
}

ShapeImage Mipped() {
  ShapeImage im;
  im.name = "mips";
  im.type = 0x16;
  im.width = 8;
  im.height = 8;
  // Counts the smaller levels only, so 3 means four levels: 8 x 8, 4 x 4, 2 x 2 and 1 x 1.
  im.mips = 3;
  im.pixels.resize(brisko::tools::ShapePixelBytes(0x16, 8, 8, 3));
  // Marks the first byte of each level, 0xA0 to 0xA3, so a wrong level offset shows when it is
  // read back.
  for (int k = 0; k <= 3; ++k)
    im.pixels[brisko::tools::ShapeLevelOffset(0x16, 8, 8, k)] = static_cast<uint8_t>(0xA0 + k);
  return im;
}

std::vector<uint8_t> TwoImageFile() {
  ShapeImage plain;
  plain.name = "logo";
  plain.type = 0x14;
  plain.width = 4;
  plain.height = 4;
  plain.pixels.assign(32, 1);
  return brisko::tools::WriteShapeFile({Paletted(), Mipped(), plain});
}

TEST(Shape, PaletteLongNameAndMipsFoundByNameAndType) {
  Loaded f(TwoImageFile());
  ASSERT_EQ(SHAPE_check(f.data, f.size), 1);
  EXPECT_EQ(SHAPE_count(f.data), 3);

  // An image with a long name answers only to it.
  EXPECT_EQ(SHAPE_locatez(f.data, "batt"), nullptr);
  SHAPE* s = SHAPE_locatez(f.data, "batteryIcon");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SHAPE_gettype(s), 0x19);
  EXPECT_EQ(s->width.get(), 64);
  EXPECT_EQ(SHAPE_depth(s), 8);
  EXPECT_EQ(INLINESHAPE_data(s), reinterpret_cast<uint8_t*>(s) + 16);
  EXPECT_EQ(static_cast<uint8_t*>(INLINESHAPE_data(s))[2047], 7);
  SHAPE* pal = SHAPE_clut(s);
  ASSERT_NE(pal, nullptr);
  // Header and pixels end at 16 + 2048 = 0x810. The palette waits for the next multiple of 32,
  // 0x820, which puts its entries, 16 bytes further on, on a 32-byte boundary like the pixels.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pal) - reinterpret_cast<uint8_t*>(s), 0x820);
  EXPECT_EQ(SHAPE_getnext(pal), 0x210);  // to the long-name block
  EXPECT_EQ(pal->width.get(), 256);
  EXPECT_EQ(SHAPE_depth(pal), 15);
  EXPECT_EQ(SHAPE_clut(pal), pal);
  EXPECT_STREQ(SHAPE_longname(s), "batteryIcon");
  EXPECT_EQ(SHAPE_findblock(s, SHAPE_TYPE_LONGNAME), reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(pal) + 0x210));
  EXPECT_EQ(SHAPE_findblock(s, SHAPE_TYPE_COMMENT), nullptr);
  EXPECT_EQ((f.Off(INLINESHAPE_data(s))) % 32, 0u);  // pixel data stays 32-byte aligned

  SHAPE* m = SHAPE_locatez(f.data, "mips");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(SHAPE_mipcount(m), 3);
  EXPECT_EQ(SHAPE_clut(m), nullptr);
  EXPECT_EQ(SHAPE_longname(m), nullptr);
  // Levels start on multiples of 32 bytes: the 2 x 2 level takes 16 bytes from 320, so the last
  // one starts at 352 and not 336.
  const uint32_t expectOffsets[4] = {0, 256, 320, 352};
  for (int k = 0; k <= 3; ++k) {
    int w = 0, h = 0;
    uint8_t* d = static_cast<uint8_t*>(SHAPE_mipdata(m, k, &w, &h));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d - static_cast<uint8_t*>(INLINESHAPE_data(m)), expectOffsets[k]);
    EXPECT_EQ(w, 8 >> k);
    EXPECT_EQ(*d, 0xA0 + k);
  }
  EXPECT_EQ(SHAPE_mipdata(m, 4, nullptr, nullptr), nullptr);
  EXPECT_NE(SHAPE_locatez(f.data, "logo"), nullptr);
  EXPECT_EQ(SHAPE_locatez(f.data, "LOGO"), nullptr);  // case-sensitive
  EXPECT_EQ(SHAPE_locate(f.data, "logo"), SHAPE_image(f.data, 2));
}

TEST(Shape, DirectoryNames) {
  Loaded f(TwoImageFile());
  char buf[4] = {'x', 'x', 'x', 'x'};
  SHAPE_name(f.data, 0, buf);
  EXPECT_EQ(std::memcmp(buf, "batt", 4), 0);
  SHAPE_name(f.data, 3, buf);  // index equal to N
  EXPECT_EQ(std::memcmp(buf, "\0\0\0\0", 4), 0);
  // Filled again so the zeros seen next come from the call with -1 and not the one before.
  std::memcpy(buf, "xxxx", 4);
  SHAPE_name(f.data, -1, buf);
  EXPECT_EQ(std::memcmp(buf, "\0\0\0\0", 4), 0);
}

TEST(Shape, ImageSizes) {
  struct Case {
    // sel is a bit depth or a digit pattern such as 555; mips counts levels below the full one;
    // bytes is 0 where the request is refused.
    int w, h, sel, mips, bytes;
  };
  // The 4 x 1 case has its levels at 0, 32 and 64, and the last adds one byte, which makes 65.
  const Case cases[] = {
      {8, 8, 32, 3, 356},   // 256 + 64 + 16 + 4, the last level unpadded
      {4, 1, 8, 5, 65},     // stops after the 1 x 1 level: 4, 2, 1 bytes
      {64, 32, 8, 0, 2048},
      {64, 32, 0, 0, 8192}, // selector 0 means 32
      {3, 3, 4, 0, 6},      // rows round up to whole bytes
      {10, 10, 555, 0, 200},
      {0, 10, 8, 0, 0},
      {65537, 1, 8, 0, 0},
      {40000, 40000, 8, 0, 0},  // more than 10^9 pixels
      {8, 8, 7, 0, 0},          // no such selector
  };
  for (const Case& c : cases)
    EXPECT_EQ(SHAPE_imagesize(c.w, c.h, c.sel, c.mips), c.bytes) << c.w << "x" << c.h << " sel " << c.sel;
  EXPECT_EQ(SHAPE_type(4), 0x18);
  EXPECT_EQ(SHAPE_type(3555), 0x15);
  EXPECT_EQ(SHAPE_type(8888), 0x16);
  EXPECT_EQ(SHAPE_type(24), 0);
  EXPECT_EQ(SHAPE_cluttype(15), 0x32);
  EXPECT_EQ(SHAPE_cluttype(24), 0);
  EXPECT_EQ(SHAPE_bpctobpp(0), 32);
  EXPECT_EQ(SHAPE_bpctobpp(1555), 15);
  EXPECT_EQ(GetNumberOfColours(4), 16);
  EXPECT_EQ(GetNumberOfColours(16), 0);
  EXPECT_TRUE(SHAPE_isclut(0x3B));
  EXPECT_FALSE(SHAPE_isclut(0x19));
  EXPECT_EQ(shapetypetobpp[0x1E], 4);
  EXPECT_EQ(shapetypetobpp[0x7F], 24);
  EXPECT_EQ(shapetypetobpp[0x07], 0);
}

// Nothing empties this list, and one test expects exactly one entry, so that test has to run
// before any other that frees through TestFree.
std::vector<void*> gFreed;
uint32_t gFreedWord = 0;
struct AllocCall {
  std::string name;
  int size, alignment, offset, flags;
} gLastAlloc;
// Hands out a block on a 32-byte boundary whatever alignment and offset ask for; the tests compare
// the recorded request, not the address.
void* TestAllocAlign(const char* name, int size, int alignment, int offset, int flags) {
  gLastAlloc = {name, size, alignment, offset, flags};
  return std::aligned_alloc(32, static_cast<size_t>(size + 31) / 32 * 32);
}
int TestFree(void* p) {
  gFreed.push_back(p);
  // Read before the free, since this word shows the test what SHAPE_destroy did to the header.
  gFreedWord = ReadBE32(p);
  std::free(p);
  return 1;
}

TEST(Shape, CreateBuildsTheChainItsSizePromised) {
  SHAPE_setmemcallbacks(nullptr, TestAllocAlign, TestFree);
  // The padded image part is 0x820, as in the files. A 16-byte palette header follows, then 256
  // entries of two bytes for 15 or four for 32. A comment of 10 adds 18 and an extra of 4 adds 20.
  EXPECT_EQ(SHAPE_createsize(64, 32, 8, 15, 0, 0, 0), 0x820 + 16 + 512);
  EXPECT_EQ(SHAPE_createsize(64, 32, 8, 32, 0, 10, 4), 0x820 + 16 + 1024 + 18 + 20);
  SHAPE* s = SHAPE_create(16, 8, 4, 32, 0, 0x1234, 10, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(gLastAlloc.name, "SHP16x8x4");
  EXPECT_EQ(gLastAlloc.alignment, 0);
  EXPECT_EQ(gLastAlloc.offset, 16);
  EXPECT_EQ(gLastAlloc.flags, 0x1234);
  EXPECT_EQ(gLastAlloc.size, SHAPE_createsize(16, 8, 4, 32, 0, 10, 4));
  EXPECT_EQ(SHAPE_gettype(s), 0x18);
  SHAPE* pal = SHAPE_clut(s);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pal) - reinterpret_cast<uint8_t*>(s), 96);  // 16 + 64 -> 96
  EXPECT_EQ(SHAPE_gettype(pal), 0x33);
  EXPECT_EQ(pal->width.get(), 16);
  const uint8_t* e = static_cast<const uint8_t*>(INLINESHAPE_data(pal));
  EXPECT_EQ(e[4 * 5 + 0], 0xFF);  // grey ramp
  EXPECT_EQ(e[4 * 5 + 3], 5);
  SHAPE* comment = SHAPE_findblock(s, SHAPE_TYPE_COMMENT);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(ReadBE32(reinterpret_cast<uint8_t*>(comment) + 4), 10u);
  SHAPE* extra = SHAPE_findblock(s, SHAPE_TYPE_EXTRA);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(extra) - reinterpret_cast<uint8_t*>(comment), 18);
  EXPECT_EQ(ReadBE16(reinterpret_cast<uint8_t*>(extra) + 6), 16);
  EXPECT_EQ(SHAPE_getnext(extra), 0);

  // Destroy clears only the type byte before freeing.
  EXPECT_EQ(SHAPE_getnext(s), 96);
  SHAPE_destroy(s);
  ASSERT_EQ(gFreed.size(), 1u);
  EXPECT_EQ(gFreed[0], s);
  // The first word holds the type in its top byte and the next offset in the other three:
  // 0x18000060 before, 0x60 after.
  EXPECT_EQ(gFreedWord, 96u);  // type byte cleared, next offset kept
  SHAPE_setmemcallbacks(nullptr, nullptr, nullptr);
}

TEST(Shape, CreateWithAnUnknownSelectorMakesABareHeader) {
  SHAPE_setmemcallbacks(nullptr, TestAllocAlign, TestFree);
  EXPECT_EQ(SHAPE_createsize(8, 8, 24, 0, 0, 0, 0), 16);
  SHAPE* s = SHAPE_create(8, 8, 24, 0, 0, 0, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SHAPE_gettype(s), 0);
  EXPECT_EQ(gLastAlloc.size, 16);
  SHAPE_destroy(s);
  SHAPE_setmemcallbacks(nullptr, nullptr, nullptr);
}

// Damage one file in several ways; each must be refused by the check and must
// not send the lookups outside the buffer.
std::string gPrinted;
void CapturePrint(PRINTCHANNEL, const char* text) { gPrinted += text; }
// Sends the library's printed text to gPrinted through slot 3 of the device list for as long as
// the object lives; the destructor empties the slot. It leaves gPrinted alone, so a test clears
// that just before the call whose message it wants.
struct PrintCapture {
  PrintCapture() {
    PRINT_init();
    PRINTdevicelist[3] = {"test", CapturePrint, 0};
    PRINT_setdevicestate(3, 1);
  }
  ~PrintCapture() { PRINTdevicelist[3] = {nullptr, nullptr, 0}; }
};

// The palette search of a block inside a file never walks out of the file.
TEST(Shape, PaletteSearchInsideAFileStaysThere) {
  PrintCapture capture;
  std::vector<uint8_t> bytes = TwoImageFile();
  const uint32_t img = ReadBE32(bytes.data() + 20);
  Loaded good(bytes);
  SHAPE* image = reinterpret_cast<SHAPE*>(good.data + img);
  EXPECT_EQ(SHAPE_clutinside(good.data, good.size, image), reinterpret_cast<SHAPE*>(good.data + img + 0x820));
  // The image's next offset now points past the end of the file.
  WriteBE32(&bytes[img], (ReadBE32(&bytes[img]) & 0xFF000000u) | 0x7FFFF0u);
  Loaded bad(bytes);
  gPrinted.clear();
  EXPECT_EQ(SHAPE_clutinside(bad.data, bad.size, reinterpret_cast<SHAPE*>(bad.data + img)), nullptr);
  EXPECT_NE(gPrinted.find("block chain leaves the file"), std::string::npos);
  EXPECT_EQ(SHAPE_clutinside(bad.data, bad.size, nullptr), nullptr);
}

TEST(Shape, DamagedFilesAreRefused) {
  PrintCapture capture;
  const std::vector<uint8_t> good = TwoImageFile();
  Loaded ref(good);
  const uint32_t img0 = ReadBE32(good.data() + 20);
  const uint32_t pal0 = img0 + 0x820;
  struct Case {
    const char* why;
    // A plain function pointer, so the lambdas cannot capture; the block offsets they need come in
    // as img and pal.
    void (*damage)(std::vector<uint8_t>&, uint32_t img, uint32_t pal);
    uint32_t loadedLess;  // bytes cut off the loaded size
  };
  const Case cases[] = {
      {"stated size beyond the load", [](std::vector<uint8_t>&, uint32_t, uint32_t) {}, 1},
      {"image count too big", [](std::vector<uint8_t>& b, uint32_t, uint32_t) { WriteBE32(&b[8], 0x10000000u); }, 0},
      {"directory offset outside", [](std::vector<uint8_t>& b, uint32_t, uint32_t) { WriteBE32(&b[20], 0x7FFFFFF0u); }, 0},
      {"chain loops back", [](std::vector<uint8_t>& b, uint32_t img, uint32_t pal) {
         // Next offsets are signed 24-bit numbers. img - pal is -0x820, stored as 0xFFF7E0, which
         // leads from the palette back to its image.
         WriteBE32(&b[pal], (ReadBE32(&b[pal]) & 0xFF000000u) | ((img - pal) & 0xFFFFFFu)); }, 0},
      {"chain loops between two blocks", [](std::vector<uint8_t>& b, uint32_t, uint32_t pal) {
         WriteBE32(&b[pal + 0x210], 0x70000000u | (static_cast<uint32_t>(-0x210) & 0xFFFFFFu)); }, 0},
      {"chain leaves the file", [](std::vector<uint8_t>& b, uint32_t, uint32_t pal) {
         WriteBE32(&b[pal], (ReadBE32(&b[pal]) & 0xFF000000u) | 0x7FFFF0u); }, 0},
      {"chain steps before the file", [](std::vector<uint8_t>& b, uint32_t img, uint32_t) {
         // 0x800000 is the lowest 24-bit value, a step of 8388608 bytes backwards.
         WriteBE32(&b[img], (ReadBE32(&b[img]) & 0xFF000000u) | 0x800000u); }, 0},
      {"pixel data cut short", [](std::vector<uint8_t>& b, uint32_t img, uint32_t) { WriteBE16(&b[img + 4], 4000); }, 0},
      {"data offset outside", [](std::vector<uint8_t>& b, uint32_t img, uint32_t) {
         WriteBE32(&b[img + 12], ReadBE32(&b[img + 12]) | 0x10000000u); WriteBE32(&b[img + 16], 0xFFFFFF00u); }, 0},
      {"palette cut short", [](std::vector<uint8_t>& b, uint32_t, uint32_t pal) { WriteBE16(&b[pal + 4], 60000); }, 0},
      // A first block of a named type is read as that type as well.
      {"first block an unterminated long name", [](std::vector<uint8_t>& b, uint32_t img, uint32_t) {
         WriteBE32(&b[8], 1);  // the first image alone, its name running to the end
         // The long-name type with a next offset of 0 makes a chain of one block, so the check has
         // to judge the name itself, not a link.
         WriteBE32(&b[img], 0x70000000u);
         for (size_t i = img + 4; i < b.size(); ++i) b[i] = 'a'; }, 0},
      {"first block a comment longer than the file", [](std::vector<uint8_t>& b, uint32_t img, uint32_t) {
         WriteBE32(&b[img], 0x6F000000u);
         WriteBE32(&b[img + 4], 0x00FFFFFFu); }, 0},
  };
  for (const Case& c : cases) {
    // Starts from the whole file each time, so one case's damage does not carry into the next.
    std::vector<uint8_t> bad = good;
    c.damage(bad, img0, pal0);
    Loaded f(bad);
    gPrinted.clear();
    EXPECT_EQ(SHAPE_check(f.data, f.size - c.loadedLess), 0) << c.why;
    EXPECT_NE(gPrinted.find("SHAPE: bad shape file"), std::string::npos) << c.why;
    SHAPE_locatez(f.data, "logo");  // bounded by the stated size; must not crash
    SHAPE_locatez(f.data, "nothing");
  }
  // A long name without its terminator before the end of the file.
  std::vector<uint8_t> tail = brisko::tools::WriteShapeFile({Paletted()});
  while (tail.back() == 0) tail.pop_back();
  // The file now ends on the last letter of the name. Its stated size must match the load again,
  // or the check would refuse it for the size alone. That field is stored low byte first, unlike
  // the big-endian offsets and block words.
  WriteBE32(&tail[4], 0);
  for (int k = 0; k < 4; ++k) tail[4 + k] = static_cast<uint8_t>(tail.size() >> (8 * k));
  Loaded f(tail);
  EXPECT_EQ(SHAPE_check(f.data, f.size), 0);
  EXPECT_EQ(SHAPE_locatez(f.data, "batteryIcon"), nullptr);
  EXPECT_EQ(SHAPE_clut(nullptr), nullptr);
  EXPECT_EQ(SHAPE_check(nullptr, 100), 0);
  // ref holds the undamaged file, so the refusal comes from the 15-byte size alone.
  EXPECT_EQ(SHAPE_check(ref.data, 15), 0);
}

}  // namespace
