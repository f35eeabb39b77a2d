// Skinning matrices as the commands that load them, and bad records refused.
#include <cstring>
#include <vector>

#include "graphics/runtime/SkinGenerateMatrices.h"
#include "graphics/runtime/rendermethod.h"
#include "sdk/gx/gx.h"
#include "tests/graphics/methods/render_fixture.h"

namespace gfxtest {

namespace {
uint32_t Word(float w, unsigned bone) {
  uint32_t u;
  std::memcpy(&u, &w, 4);
  return (u & ~0xFFu) | bone;
}
// Assembles the four bytes most significant first, so the result does not depend on the host's
// byte order.
float AsFloat(const uint8_t* p) {
  const uint32_t u = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
}  // namespace

class SkinTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // One block serves both inputs: four bones of 16 floats fill the first 256 bytes, and the
    // records follow. Clearing it leaves weights a test does not set at zero.
    block_ = static_cast<float*>(MemMgr::Alloc(4096, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "skin"));
    std::memset(block_, 0, 4096);
    palette_ = block_;
    records_ = reinterpret_cast<uint32_t*>(block_ + 16 * 4);
    // Bone b translates x by b + 1 (column-vector form: the fourth column).
    for (int b = 0; b < 4; ++b) {
      float* m = palette_ + 16 * b;
      m[0] = m[5] = m[10] = m[15] = 1;
      m[3] = float(b + 1);
    }
    VornGLInternal::gDrawImage = VornGLInternal::ImageRange{};  // all native here
  }
  void TearDown() override {
    MemMgr::Free(block_);
    RenderTest::TearDown();
  }
  // Captures the generated commands in a display list and returns them as bytes. A refusal gives
  // an empty vector, which the last test relies on. The bytes are copied out before the buffer is
  // freed.
  std::vector<uint8_t> Run(int count, bool sphere) {
    uint8_t* buffer = static_cast<uint8_t*>(MemMgr::Alloc(4096, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "dl"));
    GXBeginDisplayList(buffer, 4096);
    const bool ok = sphere ? VornGLInternal::SkinGeneratePosNormalAndSphereMapMatrices(records_, count, palette_, view_)
                           : VornGLInternal::SkinGeneratePosMatrices(records_, count, palette_, view_);
    const uint32_t n = GXEndDisplayList();
    std::vector<uint8_t> out = ok ? std::vector<uint8_t>(buffer, buffer + n) : std::vector<uint8_t>();
    MemMgr::Free(buffer);
    return out;
  }
  float* block_ = nullptr;
  float* palette_ = nullptr;
  uint32_t* records_ = nullptr;
  MATRIX4 view_ = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

TEST_F(SkinTest, SecondWeightZeroUsesTheFirstBoneUnweighted) {
  records_[0] = Word(0.25f, 2);
  records_[1] = 0;  // exactly zero
  const std::vector<uint8_t> bytes = Run(1, false);
  ASSERT_GE(bytes.size(), 53u);
  // 0x10 starts a load, 0x000B is the word count less one (12 words, 48 bytes), and the last two
  // bytes are address 0. Header and matrix make the 53 bytes asked for above.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), (std::vector<uint8_t>{0x10, 0x00, 0x0B, 0x00, 0x00}));
  EXPECT_EQ(AsFloat(&bytes[5]), 1.0f);        // O[0][0]: unweighted
  EXPECT_EQ(AsFloat(&bytes[5 + 12]), 3.0f);   // O[0][3]: bone 2's translation
}

TEST_F(SkinTest, TwoBonesBlendAndTheThirdContributesNothing) {
  records_[0] = Word(0.5f, 0);
  records_[1] = Word(0.5f, 1);
  records_[2] = Word(0.0f, 3);
  const std::vector<uint8_t> bytes = Run(1, false);
  ASSERT_GE(bytes.size(), 53u);
  EXPECT_FLOAT_EQ(AsFloat(&bytes[5 + 12]), 0.5f * 1 + 0.5f * 2);
}

TEST_F(SkinTest, RecordThreeLoadsAddresses36And0x41BAnd156) {
  for (int r = 0; r < 4; ++r) {
    records_[4 * r] = Word(1.0f, 0);
    records_[4 * r + 1] = Word(0.0f, 0);
  }
  const std::vector<uint8_t> bytes = Run(4, true);
  // Three loads per record, each with a five-byte header: 12, 9 and 8 words of data, 134 bytes in
  // all. Record 3 therefore starts at byte 402.
  const size_t per = 5 + 48 + 5 + 36 + 5 + 32;
  ASSERT_EQ(bytes.size() >= 4 * per, true);
  const uint8_t* r3 = &bytes[3 * per];
  EXPECT_EQ(r3[4], 36);
  // 0x041B is 0x0400 plus 27, nine words for each of the three records before it.
  EXPECT_EQ(std::vector<uint8_t>(r3 + 53, r3 + 58), (std::vector<uint8_t>{0x10, 0x00, 0x08, 0x04, 0x1B}));
  EXPECT_EQ(std::vector<uint8_t>(r3 + 94, r3 + 99), (std::vector<uint8_t>{0x10, 0x00, 0x07, 0x00, 156}));
  EXPECT_EQ(AsFloat(r3 + 99 + 12), 0.5f);
  EXPECT_EQ(AsFloat(r3 + 99 + 28), 0.5f);
}

TEST_F(SkinTest, TooManyRecordsOrBonesOutsideMemoryLoadNothing) {
  EXPECT_TRUE(Run(11, false).empty());
  records_[0] = Word(1.0f, 0);
  records_[1] = Word(0.0f, 0);
  EXPECT_FALSE(Run(1, false).empty());
  // Only 32 bytes remain before the end of the memory, and one bone matrix takes 64.
  EXPECT_FALSE(VornGLInternal::SkinCheck(records_, 1, reinterpret_cast<uint8_t*>(MEMHostBank2()) + kMEM2Size - 32));
}

}  // namespace gfxtest
