// Damaged draws: indexes past their arrays' registered sizes, display lists that
// run past their end, and coordinates too large for triangle set-up. The memory
// just past what was registered is poisoned, so under the sanitizers any read
// of it fails the test.
#include <cmath>
#include <vector>

#include "gx_test_support.h"

namespace {

using namespace gxtest;

class Bounds : public GxTest {};

// Red, black and the blue background, as RGB.
constexpr uint32_t kRed = 0xFF0000u, kBlack = 0, kBlue = 0x0000FFu;

uint32_t Rgb(int x, int y) { return Pixel(x, y) & 0xFFFFFFu; }

// Which half of the 8 x 8 square at the origin a triangle filled.
enum class Filled { kLowerRight, kUpperLeft, kLowerRightBlack, kNothing, kOther };

Filled Seen() {
  const uint32_t ul = Rgb(1, 1), lr = Rgb(6, 6);
  if (ul == kRed && lr == kBlue) return Filled::kUpperLeft;
  if (ul == kBlue && lr == kRed) return Filled::kLowerRight;
  if (ul == kBlue && lr == kBlack) return Filled::kLowerRightBlack;
  if (ul == kBlue && lr == kBlue) return Filled::kNothing;
  return Filled::kOther;
}

void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// Bytes [from, to) of a block given back to the sanitizer at the end of the test.
struct Poisoned {
  uint8_t* p;
  uint32_t size;
  Poisoned(uint8_t* block, uint32_t from, uint32_t to) : p(block + from), size(to - from) {
    MEMHostPoison(p, size);
  }
  ~Poisoned() { MEMHostUnpoison(p, size); }
};

struct ArrayDamage {
  const char* name;
  uint32_t posSize;    // registered bytes of the position array (4 entries take 24)
  GXAttrType posType;  // index width of the positions
  uint16_t third;      // index of the triangle's third position
  uint32_t colorSize;  // registered bytes of the colour array (2 entries take 8)
  uint8_t color;       // colour index of every vertex
  Filled expect;
};

TEST_F(Bounds, IndexesPastTheRegisteredSizeReadZeros) {
  // Positions (s16, whole pixels): (8,0) (0,8) (8,8) (8,8). The triangle is
  // entries 0, 1 and `third`: with entry 2 or 3 it fills the lower-right half of
  // the square; a third vertex read as zeros sits at (0,0) and fills the
  // upper-left half instead. Colours: red, red; the vertices share one.
  const ArrayDamage cases[] = {
      {"last entry, inside the registered size", 24, GX_INDEX8, 3, 8, 1, Filled::kLowerRight},
      {"one entry past the registered size", 24, GX_INDEX8, 4, 8, 1, Filled::kUpperLeft},
      {"an entry straddling the registered end", 23, GX_INDEX8, 3, 8, 1, Filled::kUpperLeft},
      {"largest 16-bit index", 24, GX_INDEX16, 0xFFFF, 8, 1, Filled::kUpperLeft},
      {"an array registered empty", 0, GX_INDEX8, 2, 8, 1, Filled::kNothing},
      {"colour index past its array", 24, GX_INDEX8, 2, 8, 2, Filled::kLowerRightBlack},
      {"colour array shorter than one colour", 24, GX_INDEX8, 2, 3, 0, Filled::kLowerRightBlack},
  };
  auto* pos = static_cast<uint8_t*>(BankAlloc(64));
  auto* col = static_cast<uint8_t*>(BankAlloc(64));
  const int16_t xy[4][2] = {{8, 0}, {0, 8}, {8, 8}, {8, 8}};
  for (const ArrayDamage& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(pos, 0, 64);
    std::memset(col, 0, 64);
    for (int i = 0; i < 4; ++i) {
      PutBE16(pos + i * 6, uint16_t(xy[i][0]));
      PutBE16(pos + i * 6 + 2, uint16_t(xy[i][1]));
    }
    for (int i = 0; i < 2; ++i) col[i * 4] = col[i * 4 + 3] = 255;
    ClearEfb(0xFF0000FFu);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, c.posType);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXHostSetArray(GX_VA_POS, pos, 6, c.posSize);
    GXHostSetArray(GX_VA_CLR0, col, 4, c.colorSize);
    {
      const Poisoned pp(pos, c.posSize, 64), pc(col, c.colorSize, 64);
      GXBegin(GX_TRIANGLES, GX_VTXFMT1, 3);
      const uint16_t index[3] = {0, 1, c.third};
      for (int v = 0; v < 3; ++v) {
        if (c.posType == GX_INDEX16) GXPosition1x16(index[v]);
        else GXPosition1x8(uint8_t(index[v]));
        GXColor1x8(c.color);
      }
      GXEnd();
      Finish();
    }
    EXPECT_EQ(int(Seen()), int(c.expect));
  }
}

TEST_F(Bounds, IndexedMatrixLoadPastItsArrayLoadsNothing) {
  // One position matrix: a move by 100 pixels to the right.
  auto* mtx = static_cast<uint8_t*>(BankAlloc(96));
  const float m[12] = {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 12; ++i) {
    uint32_t u;
    std::memcpy(&u, &m[i], 4);
    for (int b = 0; b < 4; ++b) mtx[i * 4 + b] = uint8_t(u >> (24 - 8 * b));
  }
  GXHostSetArray(GX_POS_MTX_ARRAY, mtx, 48, 48);
  const Poisoned guard(mtx, 48, 96);
  GXLoadPosMtxIndx(1, GX_PNMTX0);  // past the one matrix: the identity stays
  Rect(0, 0, 8, 8, 0, 0xFF0000FFu);
  Finish();
  EXPECT_EQ(Rgb(4, 4), kRed);
  GXLoadPosMtxIndx(0, GX_PNMTX0);
  ClearEfb();
  Rect(0, 0, 8, 8, 0, 0xFF0000FFu);
  Finish();
  EXPECT_EQ(Rgb(4, 4), kBlack);
  EXPECT_EQ(Rgb(104, 4), kRed);
}

TEST_F(Bounds, DrawRunningPastItsDisplayListStopsAtTheEnd) {
  // A draw of 100 direct vertices (16 bytes each) in a 32-byte list: one whole
  // vertex fits, so nothing is drawn and nothing past the list is read.
  auto* list = static_cast<uint8_t*>(BankAlloc(96));
  list[0] = uint8_t(uint32_t(GX_TRIANGLES) | GX_VTXFMT0);
  PutBE16(list + 1, 100);
  const Poisoned guard(list, 32, 96);
  GXCallDisplayList(list, 32);
  Finish();
  EXPECT_EQ(Rgb(0, 0), kBlack);
}

TEST_F(Bounds, ADisplayListCannotCallAnother) {
  // A list a file brings could name any memory for a list inside it: only the
  // command stream calls lists. The inner list alone draws the red square.
  auto* inner = static_cast<uint8_t*>(BankAlloc(256));
  GXBeginDisplayList(inner, 256);
  Rect(0, 0, 8, 8, 0, 0xFF0000FFu);
  const uint32_t innerSize = GXEndDisplayList();
  ASSERT_GT(innerSize, 0u);
  auto* outer = static_cast<uint8_t*>(BankAlloc(32));
  GXBeginDisplayList(outer, 32);
  GXCallDisplayList(inner, innerSize);
  ASSERT_EQ(GXEndDisplayList(), 32u);
  const uint32_t before = Rgb(4, 4);
  GXCallDisplayList(outer, 32);
  Finish();
  EXPECT_EQ(Rgb(4, 4), before);
  GXCallDisplayList(inner, innerSize);
  Finish();
  EXPECT_EQ(Rgb(4, 4), kRed);
}

TEST_F(Bounds, CoordinatesTooLargeForSetUpDrawNothing) {
  // The triangle (0,0) (0,8) (8,0) in pixels lies inside the guard band, so
  // the viewport alone takes its screen position as far as it likes: its
  // third vertex lands at 8/640 of the viewport's width.
  struct Case {
    const char* name;
    float width, height;
    bool drawn;
  } cases[] = {
      {"the usual viewport", 640, 480, true},
      {"third vertex a million pixels away", 8e7f, 480, true},
      {"third vertex at 1.6e7 pixels, just inside 2^24", 1.28e9f, 480, true},
      {"third vertex at 1.7e7 pixels, past 2^24", 1.36e9f, 480, false},
      {"1e30 wide", 1e30f, 480, false},
      {"1e30 high", 640, 1e30f, false},
      {"3e38 wide, upside down", 640, -3e38f, false},
      {"infinitely wide", INFINITY, 480, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEfb();
    GXSetViewport(0, 0, c.width, c.height, 0, 1);
    Draw(GX_TRIANGLES, {{0, 0, 0, 0xFF0000FFu}, {0, 8, 0, 0xFF0000FFu}, {8, 0, 0, 0xFF0000FFu}});
    Finish();
    EXPECT_EQ(Rgb(1, 1) == kRed, c.drawn);
  }
}

}  // namespace
