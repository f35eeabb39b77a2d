/*
 * Checks how property strings become two-word render states and which graphics commands follow
 * when a state is used. The parsing tests build a state through the runtime constructor and
 * compare its words bit by bit. The others record the commands sent while a state or vertex
 * description is set, since GeoPrimStateExtension remembers in static members what it sent last
 * and sends only what differs. Because those members outlive a test, the order of calls matters,
 * and RestoreStates is what makes everything go out again.
 */
#include "graphics/runtime/state.h"

#include <cstring>

#include "graphics/runtime/property.h"
#include "graphics_fixture.h"
#include "gx_capture.h"

namespace {

using gfxtest::Capture;
using gfxtest::GXCall;
using gfxtest::GXCapture;
using gfxtest::Reg;
using VornGL::GeoPrimState;
using VornGL::GeoPrimStateExtension;

struct ParseCase {
  const char* properties;
  uint32_t word0, word1;
  bool destroy;
  const char* why;
};

// Replaces the field of the given width at shift and keeps the other bits. WithField(0x2E050000,
// 19, 2, 2) clears bits 19 and 20, then sets bit 20, giving 0x2E150000. The value is not masked,
// so it must fit the field, and bits must be below 32.
uint32_t WithField(uint32_t w, int shift, int bits, uint32_t v) {
  const uint32_t mask = ((1u << bits) - 1) << shift;
  return (w & ~mask) | (v << shift);
}

class StateTest : public gfxtest::GraphicsGXTest {
 protected:
  void SetUp() override {
    GraphicsGXTest::SetUp();
    // With the flag off, the first Use in a test sends its state in full, whatever an earlier test
    // left in the cache.
    GeoPrimStateExtension::gStateInitialized = false;
  }
  // Returns the parsed state by value and frees the constructor's block at once, so callers have
  // nothing to release. If the string is refused, the failure is recorded and a default state
  // comes back.
  static GeoPrimStateExtension Make(const char* properties) {
    int size = 0;
    bool destroy = false;
    void* p = VornGLInternal::RuntimeAllocGeoPrimStateConstructor(properties, nullptr, size, destroy, "test");
    EXPECT_NE(p, nullptr) << properties;
    GeoPrimStateExtension s;
    if (p) {
      // The 8 bytes are the state's two 32-bit words.
      std::memcpy(&s, p, 8);
      VornGLInternal::RuntimeAllocGeoPrimStateDestructor(p, 8);
    }
    return s;
  }
};

TEST_F(StateTest, PropertyStringsParseIntoStates) {
  // The default words. Bits 26 to 28 of d0 hold 3, the GX_LEQUAL sent as the depth test, and the
  // top byte of d1 is the alpha reference, 0x10 or 16.
  constexpr uint32_t d0 = 0x2E050000, d1 = 0x10000000;
  uint32_t bias;
  const float half = 0.5f;
  // Takes the float's bits as a number: 0.5 is 0x3F000000. Shifted right by 8 it fills the low 24
  // bits under the alpha reference, so word 1 becomes 0x103F0000.
  std::memcpy(&bias, &half, 4);
  // For the custom blend, mode 6 goes into bits 12 to 14 and the four values are packed below it:
  // 0x400, 0x200, 0x50 and 3, giving 0x2E056653.
  const ParseCase cases[] = {
      {"", d0, d1, false, "the default state"},
      {"0", d0, d1, true, "id 0 alone asks for destruction"},
      {"43=0;50=1", WithField(WithField(d0, 19, 2, 2), 17, 1, 1), d1, false, "depth writes off, culling on"},
      {"44=1", WithField(d0, 21, 2, 1), d1, false, "cull counter-clockwise"},
      {"44=0", WithField(d0, 21, 2, 2), d1, false, "cull clockwise"},
      {"45=0", WithField(d0, 16, 1, 0), d1, false, "alpha writes off"},
      {"46=1,4,5,3", 0x2E056000 | (1 << 10) | (4 << 7) | (5 << 4) | 3, d1, false, "custom blend"},
      {"47=0.5", d0, (d1 & 0xFF000000) | (bias >> 8), false, "depth bias keeps the top 24 bits"},
      {"48=0x90;54=1;56=0x2", WithField(WithField(d0, 15, 1, 1), 12, 3, 2), d1, false, "hex values"},
      {"48=0XB8", WithField(d0, 29, 3, 6), d1, false, "0X prefix, upper case"},
      {"0x30=1", d0, d1, true, "identifiers are decimal: 0x30 reads as 0"},
      {"48=-2", WithField(d0, 29, 3, 6), d1, false, "negative primitive codes mean points"},
      {"53=7;57=0;59=2;58=200", WithField(WithField(WithField(d0, 26, 3, 7), 18, 1, 0), 23, 3, 2),
       (200u << 24), false, "depth, alpha test and reference"},
      {";;53=1;;", WithField(d0, 26, 3, 1), d1, false, "empty properties are skipped"},
      {"53=2;53=6", WithField(d0, 26, 3, 6), d1, false, "later properties override"},
      {"99=1;49=3;51=1;55=7", d0, d1, false, "unknown and no-effect ids"},
      {"54=2", d0, d1, false, "transparency 2 is refused"},
  };
  for (const ParseCase& c : cases) {
    // A value the creator would not plausibly write, so that any change to size shows.
    int size = -7;
    bool destroy = false;
    void* p = VornGLInternal::RuntimeAllocGeoPrimStateConstructor(c.properties, nullptr, size, destroy, "t");
    ASSERT_NE(p, nullptr) << c.why;
    const auto* s = static_cast<const GeoPrimState*>(p);
    EXPECT_EQ(s->mWord0, c.word0) << c.why << ": " << std::hex << s->mWord0;
    EXPECT_EQ(s->mWord1, c.word1) << c.why;
    // An empty string and id 0 give the same words and both return a block; this flag alone tells
    // them apart.
    EXPECT_EQ(destroy, c.destroy) << c.why;
    EXPECT_EQ(size, -7) << "the creator never sets the size";
    // The destructor gets the untouched -7 here and 8 in Make; the block must be freed whichever
    // size is passed.
    VornGLInternal::RuntimeAllocGeoPrimStateDestructor(p, size);
  }
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(StateTest, PropertiesMissingTheirValuesAreRefused) {
  // One property short of its values refuses the whole string. The entry starting with 0 would ask
  // for destruction on its own, but the empty 44 after it leaves destroy false. 46 needs four
  // values and gets three.
  for (const char* bad : {"43", "46=1,2,3", "53=", "47", "0;44=;50=1", "56"}) {
    int size = 0;
    bool destroy = false;
    EXPECT_EQ(VornGLInternal::RuntimeAllocGeoPrimStateConstructor(bad, nullptr, size, destroy, "t"), nullptr) << bad;
    EXPECT_FALSE(destroy) << bad;
  }
  // A refused string must also free the block it was being parsed into.
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(StateTest, ValuesReadAsTheFormatSays) {
  VornGLInternal::PropertyList list;
  // Values take a hex prefix in either case, unlike identifiers. Reading stops at the first
  // character that is no digit, so 12xy gives 12 and abc gives 0.
  ASSERT_TRUE(list.Parse("1=0x2E,46,0X1f,abc,12xy"));
  ASSERT_EQ(list.Count(), 1);
  const VornGLInternal::Property& p = list[0];
  ASSERT_EQ(p.mNumValues, 5);
  EXPECT_EQ(p.mpValues[0].GetDataAsInteger(), 46);
  EXPECT_EQ(p.mpValues[1].GetDataAsInteger(), 46);
  EXPECT_EQ(p.mpValues[2].GetDataAsInteger(), 31);
  EXPECT_EQ(p.mpValues[3].GetDataAsInteger(), 0);
  EXPECT_EQ(p.mpValues[4].GetDataAsInteger(), 12);
}

TEST_F(StateTest, TheCacheSendsOnlyDifferences) {
  GeoPrimStateExtension opaque;  // the default
  GeoPrimStateExtension blended = opaque;
  blended.SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  blended.SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  // The two differ only in the second value of property 46, so both have blend mode 6, and
  // comparing the mode alone would miss the change.
  GeoPrimStateExtension custom1 = Make("54=1;46=1,4,1,3"), custom2 = Make("54=1;46=1,1,1,3");
  GeoPrimStateExtension newRef = opaque;
  newRef.SetAlphaCompareValue(99);

  const auto first = Capture([&] { opaque.Use(); });
  EXPECT_EQ(GXCapture::Only(first, Reg::CullMode).size(), 1u);
  EXPECT_EQ(GXCapture::Only(first, Reg::ZMode), (std::vector<GXCall>{{Reg::ZMode, {1, GX_LEQUAL, 1}}}));
  EXPECT_EQ(GXCapture::Only(first, Reg::AlphaCompare),
            (std::vector<GXCall>{{Reg::AlphaCompare, {GX_GREATER, 16, GX_AOP_OR, GX_NEVER, 0}}}));
  EXPECT_EQ(GXCapture::Only(first, Reg::BlendMode),
            (std::vector<GXCall>{{Reg::BlendMode, {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY}}}));

  EXPECT_TRUE(Capture([&] { opaque.Use(); }).empty()) << "the same state again sends nothing";

  const auto toBlend = Capture([&] { blended.Use(); });
  // The whole recording is compared, which also proves that cull, depth and alpha commands stayed
  // out.
  EXPECT_EQ(toBlend, (std::vector<GXCall>{
                         {Reg::BlendMode, {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY}}}));
  const auto back = Capture([&] { opaque.Use(); });
  EXPECT_EQ(back, (std::vector<GXCall>{{Reg::BlendMode, {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY}}}));

  custom1.Use();
  // The four values of property 46 reach the blend command in order: 1, 1, 1, 3 are the type, the
  // source and destination factors and the logic operation.
  const auto custom = Capture([&] { custom2.Use(); });
  EXPECT_EQ(custom, (std::vector<GXCall>{{Reg::BlendMode, {1, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY}}}))
      << "mode 6 is sent again when its fields change";

  // Takes the cache back to the default blend, so that newRef differs from it in the alpha
  // reference only.
  opaque.Use();
  const auto ref = Capture([&] { newRef.Use(); });
  EXPECT_EQ(GXCapture::Only(ref, Reg::AlphaCompare),
            (std::vector<GXCall>{{Reg::AlphaCompare, {GX_GREATER, 99, GX_AOP_OR, GX_NEVER, 0}}}));
  EXPECT_TRUE(GXCapture::Only(ref, Reg::BlendMode).empty());

  // After a restore, everything goes out again.
  const auto restored = Capture([&] { GeoPrimStateExtension::RestoreStates(); });
  EXPECT_FALSE(GXCapture::Only(restored, Reg::AlphaCompare).empty());
  EXPECT_FALSE(GXCapture::Only(restored, Reg::BlendMode).empty());
  EXPECT_EQ(GXCapture::Only(restored, Reg::TevOrder).size(), 1u);
  EXPECT_EQ(GXCapture::Only(restored, Reg::TexCoordGen).size(), 8u);
  // The restore sent the values of newRef, the last state used, so using it again finds no
  // difference.
  EXPECT_TRUE(Capture([&] { newRef.Use(); }).empty());
}

TEST_F(StateTest, CullingFollowsTheContextUnlessOverridden) {
  // Turns culling on without naming a side, which leaves the choice to gCullClockwise.
  GeoPrimStateExtension culled = Make("50=1");
  GeoPrimStateExtension::gCullClockwise = true;
  auto calls = Capture([&] { culled.Use(); });
  EXPECT_EQ(GXCapture::Only(calls, Reg::CullMode), (std::vector<GXCall>{{Reg::CullMode, {GX_CULL_FRONT}}}));
  // Property 44 names the side itself, so the back is culled although the context still asks for
  // clockwise.
  GeoPrimStateExtension overridden = Make("50=1;44=1;43=0");
  calls = Capture([&] { overridden.Use(); });
  EXPECT_EQ(GXCapture::Only(calls, Reg::CullMode), (std::vector<GXCall>{{Reg::CullMode, {GX_CULL_BACK}}}));
  EXPECT_EQ(GXCapture::Only(calls, Reg::ZMode), (std::vector<GXCall>{{Reg::ZMode, {1, GX_LEQUAL, 0}}}));
  // The switch is static and would otherwise reach the next test.
  GeoPrimStateExtension::gCullClockwise = false;
}

TEST_F(StateTest, VertexDescriptionIsSentWhenItChanges) {
  // Puts the remembered description into a known state, empty but not marked as cleared, so the
  // first call must send the clear as well.
  GeoPrimStateExtension::gVertexFormat = 0;
  GeoPrimStateExtension::gVertexDataType = 0;
  GeoPrimStateExtension::gVertexDescCleared = false;
  // 0x1201 has bits 0, 9 and 12 set, giving a matrix index, a position and a colour. The matrix
  // index goes out as GX_DIRECT even though the type passed is GX_INDEX16.
  auto calls = Capture([] { GeoPrimStateExtension::SetCurrentVertex(0x1201, GX_INDEX16); });
  EXPECT_EQ(calls, (std::vector<GXCall>{{Reg::ClearVtxDesc, {}},
                                        {Reg::VtxDesc, {GX_VA_PNMTXIDX, GX_DIRECT}},
                                        {Reg::VtxDesc, {GX_VA_POS, GX_INDEX16}},
                                        {Reg::VtxDesc, {GX_VA_CLR0, GX_INDEX16}}}));
  EXPECT_TRUE(Capture([] { GeoPrimStateExtension::SetCurrentVertex(0x1201, GX_INDEX16); }).empty());
  // A type of all ones sends nothing but still records the mask, as the 0x200 read back below
  // shows.
  EXPECT_TRUE(Capture([] { GeoPrimStateExtension::SetCurrentVertex(0x200, 0xFFFFFFFFu); }).empty());
  unsigned mask, type;
  GeoPrimStateExtension::GetCurrentVertex(mask, type);
  EXPECT_EQ(mask, 0x200u);
}

// A description just emptied is not emptied again by the draw's own; one
// set since, or touched by others before a restore, is.
TEST_F(StateTest, AnEmptiedDescriptionIsNotEmptiedAgain) {
  const std::vector<GXCall> drawsOwn = {{Reg::VtxDesc, {GX_VA_PNMTXIDX, GX_DIRECT}},
                                        {Reg::VtxDesc, {GX_VA_POS, GX_INDEX16}},
                                        {Reg::VtxDesc, {GX_VA_CLR0, GX_INDEX16}}};
  auto withClear = drawsOwn;
  withClear.insert(withClear.begin(), GXCall{Reg::ClearVtxDesc, {}});
  auto calls = Capture([] {
    GeoPrimStateExtension::ClearVertexDesc();
    GeoPrimStateExtension::SetCurrentVertex(0x1201, GX_INDEX16);
  });
  EXPECT_EQ(calls, withClear) << "one clear: the program's";

  calls = Capture([] {
    GeoPrimStateExtension::ClearVertexDesc();
    GeoPrimStateExtension::SetVertexDesc(GX_VA_TEX0, GX_INDEX8);
    GeoPrimStateExtension::SetCurrentVertex(0x1201, GX_INDEX16);
  });
  // Six calls: the program's clear and its texture attribute, then a second clear and the draw's
  // three attributes. The comparison skips the first two.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(std::vector<GXCall>(calls.begin() + 2, calls.end()), withClear) << "the program set an attribute";

  calls = Capture([] {
    GeoPrimStateExtension::ClearVertexDesc();
    GeoPrimStateExtension::SetCurrentVertex(0x1201, GX_INDEX16);
    GeoPrimStateExtension::SetCurrentVertex(0, GX_INDEX16);
    GeoPrimStateExtension::SetCurrentVertex(0x1201, GX_INDEX16);
  });
  // The first clear is the program's and the second comes from the mask of 0. The last description
  // follows an emptied one and adds none; otherwise there would be three.
  EXPECT_EQ(GXCapture::Only(calls, Reg::ClearVtxDesc).size(), 2u) << "an empty mask sent is an emptied description";

  // Both calls stay outside the recording, so the clear found below can only come from
  // SetCurrentVertex.
  GeoPrimStateExtension::ClearVertexDesc();
  GeoPrimStateExtension::RestoreStates();  // as after another drawer
  calls = Capture([] { GeoPrimStateExtension::SetCurrentVertex(0x1201, GX_INDEX16); });
  EXPECT_EQ(calls, withClear) << "after a restore";
}

TEST_F(StateTest, PrimitiveTypes) {
  GeoPrimState s;
  VornGL::PrimitiveType t;
  // The return value does not tell whether the state changed: -2 returns false yet stores points,
  // while the unknown 0x55 below returns true and leaves quads in place.
  EXPECT_FALSE(s.SetPrimitiveType(static_cast<VornGL::PrimitiveType>(-2)));
  s.GetPrimitiveType(t);
  EXPECT_EQ(t, VornGL::PRIM_POINTS);
  EXPECT_TRUE(s.SetPrimitiveType(VornGL::PRIM_QUADS));
  s.GetPrimitiveType(t);
  EXPECT_EQ(t, VornGL::PRIM_QUADS);
  EXPECT_TRUE(s.SetPrimitiveType(static_cast<VornGL::PrimitiveType>(0x55)));
  s.GetPrimitiveType(t);
  EXPECT_EQ(t, VornGL::PRIM_QUADS) << "an unknown code changes nothing";
  EXPECT_FALSE(s.SetTransparencyMethod(static_cast<VornGL::TransparencyMethod>(2)));
}

}  // namespace
