// Material passes: defaults of a new groper, colours built from the two
// RGBA words, waveform slots, and the list editing shared by every array.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <cstring>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelgropers.h"
#include "effects/pyrelfx/pyreltext.h"
#include "pyreltest.h"

namespace {

// Each test gets its own allocator, shared by the gropers and by the small-block pages that hold
// text strings. A test must destroy what it creates before its body ends, because TearDown counts
// the blocks still live and fails on a leak even when the test's own checks passed.
class Gropers : public ::testing::Test {
 protected:
  // Texts' strings come from the library's small-block pages.
  void SetUp() override {
    GROPERS::mpAllocator = &alloc_;
    PyrelSmallAlloc::Init(&alloc_, 4096, 1024);
  }
  void TearDown() override {
    GROPERS::mpAllocator = nullptr;
    // The small-block pages themselves come from alloc_, so they go back before the live count is
    // read; counted earlier, they would look like leaks.
    PyrelSmallAlloc::DeInit();
    EXPECT_EQ(alloc_.live, 0) << "blocks left behind";
  }
  HeapAllocator alloc_;
};

TEST_F(Gropers, NewPassesHoldTheirDefaults) {
  cGroper* g = GROPERS::GroperCreate(2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->mPassCount, 2u);
  // The second pass is the one inspected, which shows that creation sets up the passes beyond the
  // first.
  const cGroperPass& p = g->mPasses[1];
  EXPECT_EQ(p.mDuration, 1.0f);
  EXPECT_EQ(p.mRGBA0.rgba, 0x80808080u);
  EXPECT_EQ(p.mSettings.mFlags, uint32_t(GM_FLAG_ZWRITE));
  EXPECT_EQ(p.mSettings.mBlendMode, 1);
  EXPECT_EQ(p.mSettings.mBindWidth, 256);
  EXPECT_EQ(p.mSettings.mTextureMode, 4);
  EXPECT_EQ(p.mSettings.mAlphaTestMode, 1);
  EXPECT_EQ(p.mSettings.mZTestMode, 2);
  g->mPasses[0].mTextureCount = 3;
  g->mPasses[1].mTextureCount = 2;
  EXPECT_EQ(g->GetTextureCount(), 5u);
  GROPERS::GroperDestroy(g);
  // One more allocation succeeds and the next one fails, so the groper itself is obtained but its
  // pass array is not. The null result goes with the live count in TearDown: the block already
  // taken for the groper has to be given back.
  alloc_.failAfter = alloc_.allocations + 1;
  EXPECT_EQ(GROPERS::GroperCreate(1), nullptr) << "no memory for the passes";
}

TEST_F(Gropers, BuildTakesBytesLowestFirst) {
  cGroperPass p;
  p.Init();
  p.mRGBA0 = cColour8(0x40302010u);
  p.mRGBA1 = cColour8(0x10FF2030u);
  p.Build();
  // The range is the second colour minus the first, byte by byte, and may be negative: red 0x30 -
  // 0x10 = 32, green 0, blue 0xFF - 0x30 = 207, alpha 0x10 - 0x40 = -48. It therefore has to stay
  // a signed float and cannot be packed back into a colour word.
  const float base[4] = {0x10, 0x20, 0x30, 0x40}, range[4] = {0x20, 0, 0xFF - 0x30, 0x10 - 0x40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.mBaseColour[i], base[i]) << i;
    EXPECT_EQ(p.mColourRange[i], range[i]) << i;
  }
}

TEST_F(Gropers, WaveFormSlotsAndTransforms) {
  cGroperPass p;
  p.Init();
  // Slots run from 0 to 3; an index of 4 is refused with null and does not write past the array.
  EXPECT_EQ(p.WaveFormAdd(4), nullptr) << "four slots only";
  ASSERT_NE(p.WaveFormAdd(3), nullptr);
  EXPECT_EQ(p.mWaveForms[3]->mFreq, 1.0f);
  ASSERT_NE(p.UVsAlloc(2), nullptr);
  EXPECT_EQ(p.mUVCount, 2);
  EXPECT_EQ(p.mUVs[1].mSpeedU, 1.0f);
  EXPECT_EQ(p.mUVs[1].mMatrix.At(3, 3), 1.0f);
  ASSERT_NE(p.mUVs[0].WaveFormAdd(), nullptr);
  // The pass is a plain local, so its waveforms and UV records are released only by this call. It
  // has to reach the slot waveform, the UV array and the waveform hanging from the first record.
  p.DeInit();
}

TEST_F(Gropers, ListEditing) {
  cGroperPass p;
  p.Init();
  for (int i = 0; i < 3; ++i) {
    cGroperUV* uv = p.UVAdd();
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv, &p.mUVs[i]) << "the new record is last";
    uv->mType = uint32_t(i + 1);
  }
  // Writes the order of the records as a string of their type digits, so each edit below can be
  // checked with one comparison.
  auto types = [&] {
    std::string s;
    for (unsigned i = 0; i < p.mUVCount; ++i) s += char('0' + p.mUVs[i].mType);
    return s;
  };
  EXPECT_EQ(types(), "123");
  // Records are passed by address and moves exchange neighbours. Addresses are taken afresh from
  // mUVs before each edit, since an edit changes which record sits at an index and may replace the
  // array.
  p.UVMoveUp(&p.mUVs[0]);
  p.UVMoveDown(&p.mUVs[2]);
  EXPECT_EQ(types(), "123") << "the first does not move up, the last not down";
  // Moving the record at index 2 up swaps it with index 1, so 123 becomes 132; moving index 0 down
  // then gives 312.
  p.UVMoveUp(&p.mUVs[2]);
  EXPECT_EQ(types(), "132");
  p.UVMoveDown(&p.mUVs[0]);
  EXPECT_EQ(types(), "312");
  // The record about to be removed owns a waveform, so the removal has to free that too or the
  // live count in TearDown is off.
  p.mUVs[1].WaveFormAdd();
  p.UVRemove(&p.mUVs[1]);
  EXPECT_EQ(types(), "32");
  cGroperUV stranger;
  stranger.Init();
  p.UVRemove(&stranger);
  EXPECT_EQ(types(), "32") << "a record of no array is left alone";
  // With the limit set to the present count, the next allocation fails. Adding needs memory, and
  // so does removing one of two records, so a removal can fail as well; both must leave the list
  // as it was.
  alloc_.failAfter = alloc_.allocations;
  EXPECT_EQ(p.UVAdd(), nullptr);
  p.UVRemove(&p.mUVs[0]);
  EXPECT_EQ(types(), "32") << "out of memory: unchanged";
  alloc_.failAfter = -1;
  // After the last record goes, the count is 0 and the pointer is null, so the pass owns nothing
  // and needs no DeInit.
  p.UVRemove(&p.mUVs[0]);
  p.UVRemove(&p.mUVs[0]);
  EXPECT_EQ(p.mUVCount, 0);
  EXPECT_EQ(p.mUVs, nullptr);

  cGroper* g = GROPERS::GroperCreate(1);
  ASSERT_NE(g, nullptr);
  // The duration of 5 marks this pass, as a new one starts at 1; the mark shows where the pass
  // ends up after the move and after the removal.
  g->mPasses[0].mDuration = 5;
  ASSERT_NE(g->PassAdd(), nullptr);
  EXPECT_EQ(g->mPassCount, 2u);
  EXPECT_EQ(g->mPasses[1].mDuration, 1.0f);
  g->PassMoveDown(&g->mPasses[0]);
  EXPECT_EQ(g->mPasses[1].mDuration, 5.0f);
  g->PassRemove(&g->mPasses[0]);
  EXPECT_EQ(g->mPassCount, 1u);
  EXPECT_EQ(g->mPasses[0].mDuration, 5.0f);
  GROPERS::GroperDestroy(g);
}

}  // namespace

namespace {

std::string ReadTestDisc(const char* name) {
  std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Gropers, TheTestDiscsPassesRead) {
  const std::string text = ReadTestDisc("glass_passes.lef");
  ASSERT_FALSE(text.empty());
  // The loader takes the position by reference, starting from the beginning of the text here and
  // moving it on as it reads.
  unsigned pos = 0;
  cGroper* g = GROPERS::GroperTextLoad(text.data(), unsigned(text.size()), pos);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GROPERS::mpGropers, g) << "attached";
  EXPECT_EQ(g->mNameHash, ELFHASH::BuildHash("glass"));
  ASSERT_EQ(g->mPassCount, 2u) << "the disabled pass is dropped";
  const cGroperPass& a = g->mPasses[0];
  EXPECT_EQ(a.mTextureCount, 2);
  ASSERT_NE(a.mTextureNames[0], nullptr);
  EXPECT_STRCASEEQ(a.mTextureNames[0], "glass");
  EXPECT_EQ(a.mBaseTextureFlags, 0x2u);
  EXPECT_EQ(a.mFlags, uint32_t(GP_FLAG_LOOPING));
  EXPECT_EQ(a.mDuration, 4.0f);
  EXPECT_EQ(a.mLoopTime, 2.0f);
  EXPECT_EQ(a.mCullType, 1);
  EXPECT_EQ(a.mRGBGrope, 2);
  EXPECT_EQ(a.mAlphaGrope, 1);
  EXPECT_EQ(a.mSettings.mBlendMode, 6);
  EXPECT_EQ(a.mSettings.mZTestMode, 4);
  EXPECT_EQ(a.mSettings.mAlphaTestMode, 6);
  EXPECT_EQ(a.mSettings.mTextureMode, 5);
  EXPECT_EQ(a.mSettings.mFlags, uint32_t(GM_FLAG_WRAPU)) << "ZWRITE cleared, WRAPU set";
  EXPECT_EQ(a.mSettings.mLayer, -2);
  // Built on closing the pass: (16, 32, 48, 64) and (32, 64, 96, 128).
  EXPECT_EQ(a.mBaseColour[0], 16.0f);
  EXPECT_EQ(a.mColourRange[3], 64.0f);
  ASSERT_NE(a.mWaveForms[3], nullptr);
  EXPECT_EQ(a.mWaveForms[3]->mFreq, 0.5f);
  EXPECT_EQ(a.mWaveForms[0], nullptr);
  ASSERT_EQ(a.mUVCount, 2);
  EXPECT_EQ(a.mUVs[0].mType, 3u);
  EXPECT_EQ(a.mUVs[0].mSpeedU, 0.25f);
  ASSERT_NE(a.mUVs[0].mWaveForm, nullptr);
  EXPECT_EQ(a.mUVs[0].mWaveForm->mAmp, 2.0f);
  EXPECT_EQ(a.mUVs[1].mType, 1u);
  EXPECT_EQ(a.mUVs[1].mBaseV, 0.5f);
  const cGroperPass& b = g->mPasses[1];
  EXPECT_STRCASEEQ(b.mTextureNames[0], "sheen");
  EXPECT_EQ(b.mSettings.mSurface, 1u);
  for (const cParticleWaveForm* w : b.mWaveForms) EXPECT_EQ(w, nullptr) << "an unknown waveform name is skipped";
  // Two textures in the first pass and one in the second; the disabled pass adds none.
  EXPECT_EQ(g->GetTextureCount(), 3u);
  GROPERS::GroperDestroy(g);
  // Destroying the groper also takes it off the global list that loading attached it to.
  EXPECT_EQ(GROPERS::mpGropers, nullptr);
}

TEST_F(Gropers, TextsWithoutAGroperOrCutShort) {
  const std::string text = ReadTestDisc("glass_passes.lef");
  unsigned pos = 0;
  // The length of 24 ends the text right after "A = 1", before the newline and the closing brace,
  // so the loader meets both a foreign section and an early end.
  EXPECT_EQ(GROPERS::GroperTextLoad("<OTHER name=\"x\">\n{\nA = 1\n}\n", 24, pos), nullptr);
  // The cuts fall in the first character, near the start, in the middle and just before the end.
  // Whether a groper comes back is left open; what counts is that the position stays within the
  // given length and that nothing stays allocated.
  for (size_t cut : {size_t(1), size_t(30), text.size() / 2, text.size() - 3}) {
    pos = 0;
    cGroper* g = GROPERS::GroperTextLoad(text.data(), unsigned(cut), pos);
    EXPECT_LE(pos, cut);
    GROPERS::GroperDestroy(g);
  }
}

}  // namespace

namespace {

// Records what the module asks of its renderer: a texture handle is the index
// of its name in `textures`, a material word is 100 + that index.
struct RecordingRenderer : cGroperRenderer {
  std::vector<std::string> textures;
  std::vector<std::string> materials;  // "set:texture"
  void* TextureRegister(const char* name, const cGroperMaterialSettings&) override {
    textures.push_back(name);
    // The handle is the number of names after the push, so the first texture is 1 and null stays
    // free to mean no texture; MaterialCreate subtracts 1 to find the name again.
    return reinterpret_cast<void*>(uintptr_t(textures.size()));
  }
  void MaterialCreate(void* texture, const cGroperMaterialSettings&, const char* set, int, uint32_t, uint32_t,
                      uint32_t& out, float) override {
    const uintptr_t t = reinterpret_cast<uintptr_t>(texture);
    materials.push_back(std::string(set) + ":" + (t ? textures[t - 1] : "none"));
    // Different textures give different words, which lets the test tell the materials of one state
    // apart; no texture gives 100.
    out = uint32_t(100 + t);
  }
};

TEST_F(Gropers, AttachingGivesBindGroupStatesTheirGroperAndMaterials) {
  RecordingRenderer renderer;
  GROPERS::mpRenderer = &renderer;
  cGroperBindGroup* group = GROPERS::BindGroupCreate();
  ASSERT_NE(group, nullptr);
  // Eight bytes hold the seven letters of the name and its terminator. They come from the
  // small-block pages, and the group owns them from here on: the test never frees them itself.
  group->mBaseTexture = static_cast<char*>(PyrelSmallAlloc::Alloc(8));
  std::memcpy(group->mBaseTexture, "kidskin", 8);
  cGroperBinding* binding = group->BindAdd();
  ASSERT_NE(binding, nullptr);
  // The states only name their gropers, and the material set is added before any groper exists.
  // Loading the text then attaches the groper, links the state of the same name and makes its
  // materials.
  ASSERT_TRUE(binding->StateAdd()->SetGroperName("glass"));
  ASSERT_TRUE(binding->StateAdd()->SetGroperName("water"));
  ASSERT_NE(group->MaterialSetAdd("main", 1, 2, 3, 0.5f), nullptr);

  const std::string text = ReadTestDisc("glass_passes.lef");
  unsigned pos = 0;
  cGroper* g = GROPERS::GroperTextLoad(text.data(), unsigned(text.size()), pos);
  ASSERT_NE(g, nullptr);
  // Pass 0 holds "GLASS" and a base slot, pass 1 "SHEEN" (texts keep their case): the base slot gets
  // no texture of its own but the bind group's.
  EXPECT_EQ(g->mPasses[0].mTextures[1], nullptr);
  EXPECT_EQ(binding->mStates[0].mGroper, g);
  EXPECT_EQ(binding->mStates[1].mGroper, nullptr) << "another name";
  // Pass 0 gives two materials, its own texture and the group's base texture, and pass 1 gives
  // one. The state named water has no groper yet and adds nothing.
  const std::vector<std::string> made = {"main:GLASS", "main:kidskin", "main:SHEEN"};
  EXPECT_EQ(renderer.materials, made);
  const cGroperMaterialSet* set = group->mMaterialSets;
  ASSERT_EQ(set->mBindingCount, 1u);
  ASSERT_EQ(set->mMaterialCounts[0], 3u);
  EXPECT_NE(set->mMaterials[0][0], set->mMaterials[0][1]);

  // Bindings carry their material lists when one before them goes.
  group->BindAdd();
  // The new, empty binding moves down to index 0, and its null material list and zero states must
  // move with it; leftovers of the removed binding would show here.
  group->BindRemove(&group->mBindings[0]);
  EXPECT_EQ(group->mBindingCount, 1u);
  EXPECT_EQ(set->mMaterials[0], nullptr);
  EXPECT_EQ(group->mBindings[0].mStateCount, 0u);

  GROPERS::GroperDestroy(g);
  GROPERS::BindGroupDestroy(group);
  EXPECT_EQ(GROPERS::mpBindGroups, nullptr);
  // The renderer is a local of this test, so the global pointer must not outlive it.
  GROPERS::mpRenderer = nullptr;
  // Without a renderer nothing is made.
  cGroper* bare = GROPERS::GroperCreate(1);
  // One texture is claimed so that there would be a material to make; the null result then comes
  // from the absent renderer and not from an empty pass.
  bare->mPasses[0].mTextureCount = 1;
  EXPECT_EQ(GROPERS::GroperMaterialsLoad(bare, "main", 0, 0, 0, 0), nullptr);
  GROPERS::GroperDestroy(bare);
}

}  // namespace
