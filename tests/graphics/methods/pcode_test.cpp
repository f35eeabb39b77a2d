// The primitive byte programs: hand-built draws byte for byte, variations
// and their undo, uploads cached per list position, and programs from files
// held against the method they drive.
#include <cstring>
#include <vector>

#include "graphics/runtime/pcode.h"
#include "graphics/runtime/rendermethod.h"
#include "graphics/runtime/state.h"
#include "sdk/gx/gx.h"
#include "tests/graphics/methods/render_fixture.h"

namespace gfxtest {

namespace {

// Everything written to the port between the two calls.
class Capture {
 public:
  // GXBeginDisplayList takes a 32-byte-aligned buffer whose size is a multiple of 32. From here
  // until End() every GX write lands in the buffer, so call End() before the object is destroyed.
  Capture() : buffer_(static_cast<uint8_t*>(MemMgr::Alloc(4096, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "capture"))) {
    std::memset(buffer_, 0xEE, 4096);
    GXBeginDisplayList(buffer_, 4096);
  }
  ~Capture() { MemMgr::Free(buffer_); }
  std::vector<uint8_t> End() {
    // The count is what the port really wrote, padding to 32 bytes included, so the 0xEE fill
    // beyond it is not returned.
    const uint32_t n = GXEndDisplayList();
    return std::vector<uint8_t>(buffer_, buffer_ + n);
  }

 private:
  uint8_t* buffer_;
};

// A render method of the test's own, with two upload positions.
const char* const kNames[] = {"A", "B", "C", nullptr};
// Bytes of one element, parallel to kNames. Prim gives each field two elements, so A holds 8
// bytes, B 16 and C 32.
const int kSizes[] = {4, 8, 16};
// One entry per upload position; after ProcessPCode it points at the copy of that position's data.
void* gDest[2];
uint32_t gSource[2];
void* gScratch[2];
void* gOutput[1];
// Opcode 0x04 raises the change flag named by its operand, here flag 3, and 0x00 ends the program.
const uint8_t kDefault[] = {0x04, 0x03, 0x00};
// Shared by all the tests here and written by ProcessPCode, so flags and cached sources can
// outlive one test.
VornGLInternal::PCodeData gData = {nullptr, nullptr, -1, 0, gDest, gSource, 2, gScratch, gOutput, kDefault, nullptr, 0, 0,
                                   0, 0, {}, 0, 1, 0, 2, 1};
int gRenders = 0;
void Count(VornGL::GeoPrim*) { ++gRenders; }
// Prim finds this method through the registry by its name, so the string here and the one there
// must agree.
VornGL::RenderMethod gTestMethod(Count, Count, Count, Count, kNames, kSizes, "PCodeTestMethod", &gData);

// A primitive of the test method in bank memory, its fields pointing at data.
struct Prim {
  uint8_t* memory;
  VornGL::GeoPrim* prim;
  uint8_t* data[3];
  uint8_t* program;
  explicit Prim(const std::vector<uint8_t>& code) {
    // The block holds the header at 0, the three data areas at 64, 192 and 320, and the program at
    // 512.
    memory = static_cast<uint8_t*>(MemMgr::Alloc(1024, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "prim"));
    std::memset(memory, 0, 1024);
    prim = reinterpret_cast<VornGL::GeoPrim*>(memory);
    prim->renderMethod = MEMHostToWord(VornGLInternal::RegisteredRenderMethod("PCodeTestMethod"));
    program = memory + 512;
    if (!code.empty()) std::memcpy(program, code.data(), code.size());
    // A program word of 0 makes ProcessPCode fall back on the method's default program.
    prim->program = code.empty() ? 0 : MEMHostToWord(program);
    for (int i = 0; i < 3; ++i) {
      data[i] = memory + 64 + 128 * i;
      prim->Fields()[i].count = 2;
      prim->Fields()[i].data = MEMHostToWord(data[i]);
    }
    // Display lists named by a program are checked against this range. It is global, so one Prim
    // should live at a time.
    VornGLInternal::gDrawImage = VornGLInternal::ImageRange{memory, 1024};
  }
  ~Prim() {
    // Cleared before the block goes, so that the global range never names freed memory.
    VornGLInternal::gDrawImage = VornGLInternal::ImageRange{};
    MemMgr::Free(memory);
  }
};

}  // namespace

class PCodeTest : public RenderTest {};

TEST_F(PCodeTest, DrawHandBuiltWritesIndexesAndPadding) {
  Capture c;
  VornGLInternal::DrawHandBuilt(5, GX_TRIANGLESTRIP, 2, 0x5200);
  const std::vector<uint8_t> bytes = c.End();
  // GXBegin's empty triangle command comes first.
  const std::vector<uint8_t> begin = {0x90, 0x00, 0x00};
  ASSERT_GE(bytes.size(), 35u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3), begin);
  // A draw command: triangle strip in vertex format 0, then the count 5 as a big-endian 16-bit
  // number.
  std::vector<uint8_t> want = {0x98, 0x00, 0x05};
  for (int i = 0; i < 5; ++i) want.insert(want.end(), {0, uint8_t(i), 0, uint8_t(i)});
  // The command takes 3 bytes and five vertices of two 16-bit indexes take 20; nine zeros, which
  // the processor skips, fill 23 up to 32.
  want.insert(want.end(), 9, 0);
  ASSERT_EQ(want.size(), 32u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 35), want);
}

TEST_F(PCodeTest, DefaultProgramRunsWhenThePrimitiveHasNone) {
  Prim p({});
  ASSERT_TRUE(VornGLInternal::ProcessPCode(p.prim, VornGLInternal::PCODE_SAME_METHOD));
  EXPECT_EQ(gData.defaultProgramUsed, 1);
  EXPECT_EQ(gData.changeFlags[3], 1);
  EXPECT_EQ(gData.changeFlags[0], 0);
}

TEST_F(PCodeTest, VariationMovesTheFieldAndTheUndoPutsItBack) {
  // Opcode 0x02 names field 1 and a big-endian step of 0x10 bytes. Variation 2 therefore moves the
  // field's data by 2 x 0x10 = 0x20.
  Prim p({0x02, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00});
  const uint32_t before = p.prim->Fields()[1].data.get();
  VornGLInternal::CurrentVariation = 2;
  ASSERT_TRUE(VornGLInternal::ProcessPCode(p.prim, VornGLInternal::PCODE_NEW_METHOD));
  EXPECT_EQ(p.prim->Fields()[1].data.get(), before + 0x20);
  VornGLInternal::UndoVariations(&gData);
  EXPECT_EQ(p.prim->Fields()[1].data.get(), before);
  // The variation is global; left at 2 it would carry over into later tests.
  VornGLInternal::CurrentVariation = 0;
}

TEST_F(PCodeTest, UploadsOncePerSourceWhileTheMethodStaysActive) {
  // Opcode 0x03 lists pairs of field and element size up to 0xFF: field 0 with 4 bytes, then field
  // 2 with 16.
  const std::vector<uint8_t> code = {0x03, 0x00, 0x04, 0x02, 0x10, 0xFF, 0x00, 0x00};
  Prim p(code);
  std::memcpy(p.data[0], "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  VornGL::VolatileBuffer* vb = VornGL::RenderContextExtension::GetCurrentVolatileBuffer();
  const unsigned used0 = vb->Used();
  ASSERT_TRUE(VornGLInternal::ProcessPCode(p.prim, VornGLInternal::PCODE_NEW_METHOD));
  const unsigned used1 = vb->Used();
  EXPECT_GE(used1 - used0, 64u);  // 8 bytes and 32 bytes, each in its own 32-byte place
  EXPECT_EQ(std::memcmp(gDest[0], "\x11\x22\x33\x44\x55\x66\x77\x88", 8), 0);
  ASSERT_TRUE(VornGLInternal::ProcessPCode(p.prim, VornGLInternal::PCODE_SAME_METHOD));
  EXPECT_EQ(vb->Used(), used1) << "same sources: nothing copied again";
  // The sources are unchanged, so only the change of method can cause this copy.
  ASSERT_TRUE(VornGLInternal::ProcessPCode(p.prim, VornGLInternal::PCODE_NEW_METHOD));
  EXPECT_GT(vb->Used(), used1) << "a method that takes over uploads again";
}

struct BadProgram {
  const char* why;
  std::vector<uint8_t> code;
};

TEST_F(PCodeTest, ProgramsThatBreakTheFormatAreRefused) {
  // Each program breaks one rule. The limits come from the test method: three fields, and two
  // upload positions against the three listed in the second case.
  const BadProgram cases[] = {
      {"field index beyond the method's fields", {0x02, 0x07, 0, 0, 0, 4, 0x00}},
      {"upload list longer than the cache", {0x03, 0, 4, 1, 4, 2, 4, 0xFF, 0, 0x00}},
      {"change flag outside the eight", {0x04, 29, 0x00}},
      {"unknown opcode", {0x0C, 0x00}},
      {"variations apart", {0x02, 0, 0, 0, 0, 4, 0x01, 0x02, 1, 0, 0, 0, 4, 0x00}},
      {"display list outside the file", {0x07, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 32, 0x00}},
      {"no end", {0x01, 0x01, 0x01}},
  };
  for (const BadProgram& c : cases) {
    Prim p(c.code);
    // A program cut off by the end of the file.
    const size_t available = c.code.size();
    // Prim zeroes its memory, so the byte after an unfinished program reads as the end opcode.
    // Passing the exact length makes the checker stop before it.
    EXPECT_NE(VornGLInternal::CheckPCode(p.program, available, gTestMethod, VornGLInternal::gDrawImage), nullptr)
        << c.why;
  }
  // The counterpart that must pass: a flag (2 bytes), a variation (6), opcode 0x0B with its
  // operand (2) and the end (1) make the 11 bytes passed below.
  Prim good({0x04, 0x01, 0x02, 0x01, 0, 0, 0, 8, 0x0B, 12, 0x00});
  EXPECT_EQ(VornGLInternal::CheckPCode(good.program, 11, gTestMethod, VornGLInternal::gDrawImage), nullptr);
}

TEST_F(PCodeTest, BuiltInProgramsStayInsideTheirArrays) {
  for (const VornGL::RenderMethod* m = VornGLInternal::gpRenderMethodList; m != nullptr; m = m->mpNext) {
    const uint8_t* program = m->mpPCodeData->defaultProgram;
    // Built-in programs belong to no file, hence the empty image range.
    EXPECT_EQ(VornGLInternal::CheckPCode(program, 64, *m, VornGLInternal::ImageRange{}), nullptr) << m->mName;
  }
  const VornGL::RenderMethod* water = VornGLInternal::RegisteredRenderMethod("BriskoWater2");
  ASSERT_NE(water, nullptr);
  // Flags 0, 1, 2 and 2 once more, then the end; the repeated flag is part of the expected bytes.
  const uint8_t want[] = {0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x04, 0x02, 0x00};
  EXPECT_EQ(std::memcmp(water->mpPCodeData->defaultProgram, want, sizeof want), 0);
}

}  // namespace gfxtest
