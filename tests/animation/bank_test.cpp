// Banks linked as asset files: name lookup, preparation of in-bank objects and
// the checks that drop maps which do not hold together.
#include "anim_fixture.h"

#include <functional>

#include "animation/DeltaQ.h"

namespace animtest {
namespace {

using BankTest = AnimTest;

// One float channel with output index 0 and two frames, 1 then 2. Evaluating it at frame 1 gives
// 2, which is how the tests tell that a good map still works.
uint32_t GoodMap(tw::Blob& b) { return tw::WriteRawLinear(b, {0}, {{1}, {2}}); }

// A search that compares too loosely would fail here: run is a prefix of run2, ru is a prefix of
// both and absent, and zed differs from Zed in case alone. In byte order Zed sorts ahead of the
// lower-case names.
TEST_F(BankTest, NamesAreFoundByBinarySearch) {
  tw::Blob b;
  const uint32_t m = GoodMap(b);
  AnimBank* bank = LinkBank(b, tw::WriteBank(b, {{"walk", m}, {"run", m}, {"run2", m}, {"idle", m}, {"Zed", m}}));
  FnDefaultAnimBank fb;
  fb.Init(bank);
  EXPECT_EQ(fb.GetNumAnims(), 5);
  for (const char* name : {"Zed", "idle", "run", "run2", "walk"}) {
    const int i = fb.GetAnimIndex(name);
    ASSERT_GE(i, 0) << name;
    EXPECT_STREQ(fb.GetAnimName(i), name);
    EXPECT_EQ(fb.GetAnim(name), fb.GetAnim(i));
  }
  EXPECT_EQ(fb.GetAnimIndex("ru"), -1);
  EXPECT_EQ(fb.GetAnimIndex("zed"), -1);
  EXPECT_EQ(fb.GetAnim("nothing"), nullptr);

  tw::Blob e;
  AnimBank* empty = LinkBank(e, tw::WriteBank(e, {}));
  for (const char* name : {"", "walk"}) EXPECT_EQ(empty->GetAnimIndex(name), -1);
}

// Each case returns the offset of a map that does not hold together. The loop puts it in a bank
// beside a good map, links the bank, and expects the name to stay, its map to be null and the
// neighbour to evaluate.
TEST_F(BankTest, BadMapsAreDroppedAndTheRestWork) {
  struct Case {
    const char* why;
    std::function<uint32_t(tw::Blob&)> bad;
  } cases[] = {
      {"points outside the file", [](tw::Blob&) { return 1u << 20; }},
      {"a blender kind has no map", [](tw::Blob& b) {
         b.Align(4);
         const uint32_t at = b.U16(AnimTypeId::kPoseBlender);
         b.U16(0);
         return at;
       }},
      {"an unknown kind", [](tw::Blob& b) {
         b.Align(4);
         const uint32_t at = b.U16(77);
         b.U16(0);
         return at;
       }},
      {"a bin shift beyond any map", [](tw::Blob& b) {
         tw::DeltaQSpec s;
         s.bones = {0};
         s.frames = {{{0, 0, 0, 1}}, {{0, 0, 0, 1}}};
         const uint32_t at = tw::WriteDeltaQ(b, s);
         b.SetU8(at + 16, 40);
         return at;
       }},
      {"no stored frames", [](tw::Blob& b) {
         tw::DeltaQSpec s;
         s.bones = {0};
         s.frames = {{{0, 0, 0, 1}}};
         const uint32_t at = tw::WriteDeltaQ(b, s);
         b.SetU16(at + 4, 0);
         return at;
       }},
      {"a fast map past 63 bones", [](tw::Blob& b) {
         tw::DeltaQSpec s;
         // Bones 0 to 63 make 64 tracks, one over the limit.
         for (int i = 0; i < 64; ++i) s.bones.push_back(static_cast<uint8_t>(i));
         s.frames = {std::vector<tw::Quat>(64, {0, 0, 0, 1})};
         return tw::WriteDeltaQFast(b, s);
       }},
      {"a float index past 256 bones", [](tw::Blob& b) {
         tw::DeltaFSpec s;
         // A pose has 12 floats a bone, so 256 bones end at index 3071. Three floats from 3070
         // reach 3072, the first float of bone 256, although the start itself is in range.
         s.channels = {3070};
         s.frames = {{1, 2, 3}};
         return tw::WriteDeltaF(b, s);
       }},
      {"a three-float map past 85 channels", [](tw::Blob& b) {
         tw::DeltaFSpec s;
         s.frames = {{}};
         for (int i = 0; i < 86; ++i) {
           // The highest index is 12 * 85 + 8 = 1028, well inside a pose, so the refusal rests on
           // the count: 86 channels of three floats are 258 values, where 85 give 255.
           s.channels.push_back(static_cast<uint16_t>(12 * i + 8));
           s.frames[0].insert(s.frames[0].end(), {0, 0, 0});
         }
         return tw::WriteDeltaF(b, s);
       }},
      {"an event handler past the handler array", [](tw::Blob& b) { return tw::WriteRawEvents(b, {{70, 1}}); }},
      {"an event type outside its table", [](tw::Blob& b) {
         const uint32_t at = tw::WriteTivsEvents(b, {{0, 1, {0}, {4}}}, {{0, 1.0f, {3}}});
         b.SetU16(at + 20, 60000);
         return at;
       }},
      {"a parameter wider than 32 bits", [](tw::Blob& b) { return tw::WriteTivsEvents(b, {{0, 1, {0}, {40}}}, {{0, 1.0f, {3}}}); }},
      {"a state field past the state record", [](tw::Blob& b) { return tw::WriteState(b, 4, {{5, 3, 254}}, {{0, {1}}}); }},
      {"a raw pose code that does not exist", [](tw::Blob& b) { return tw::WriteRawPose(b, {{0, 7}}, {{0, 0, 0, 1, 0, 0, 0}}); }},
      {"a pose frame table past the data", [](tw::Blob& b) {
         const uint32_t at = tw::WriteRawPose(b, {{0}}, {{0, 0, 0, 1}});
         // The map stores one frame of one quaternion; a count of 5000 makes the table run past
         // the file's data.
         b.SetU32(at + 12, 5000);
         return at;
       }},
      {"a compound that lists itself", [](tw::Blob& b) {
         b.Align(4);
         // After Align the compound starts at the current size, so its offset is known before it
         // is written and can stand in its own child list. Following that list without a check
         // would never end.
         const uint32_t self = b.Size();
         return tw::WriteCompound(b, 1, -1, {self});
       }},
      {"a translation channel with other keys", [](tw::Blob& b) {
         tw::StatelessF3Spec t;
         t.outIdx = {8};
         // Two keys here against three in the rotation channel below, which refers to this one by
         // its offset; the pair cannot be stepped through together.
         t.keys = {{{0, 0, 0}}, {{1, 1, 1}}};
         const int64_t trans = tw::WriteStatelessF3(b, t);
         tw::StatelessQSpec q;
         q.bones = {0};
         q.keys = {{{0, 0, 0, 1}}, {{0, 0, 0, 1}}, {{0, 0, 0, 1}}};
         q.translation = trans;
         return tw::WriteStatelessQ(b, q);
       }},
      {"a stateless channel without keys", [](tw::Blob& b) {
         tw::StatelessQSpec q;
         q.bones = {};
         return tw::WriteStatelessQ(b, q);
       }},
      {"a pose animation without keys", [](tw::Blob& b) { return tw::WritePoseAnim(b, 0, {}, {}); }},
  };
  for (const Case& c : cases) {
    tw::Blob b;
    const uint32_t good = GoodMap(b);
    const uint32_t bad = c.bad(b);
    AnimBank* bank = LinkBank(b, tw::WriteBank(b, {{"bad", bad}, {"good", good}}));
    ASSERT_EQ(bank->GetNumAnims(), 2) << c.why;
    EXPECT_EQ(bank->GetAnim(bank->GetAnimIndex("bad")), nullptr) << c.why;
    FnAnim* a = Pool()->NewFnAnimAux(bank->GetAnim(bank->GetAnimIndex("good")));
    ASSERT_NE(a, nullptr) << c.why;
    float out[1] = {};
    a->Eval(0, 1, out);
    EXPECT_EQ(out[0], 2.0f) << c.why;
    EXPECT_EQ(Pool()->NewFnAnimAux(nullptr), nullptr);
  }
}

TEST_F(BankTest, NameTablesOutsideTheFileEmptyTheBank) {
  tw::Blob b;
  const uint32_t m = GoodMap(b);
  const uint32_t at = tw::WriteBank(b, {{"a", m}});
  // The name count alone is damaged. The bank ends up with no animations at all, rather than with
  // the one name that is really there.
  b.SetU32(at + 4, 1000);  // a thousand names the file does not have
  AnimBank* bank = LinkBank(b, at);
  EXPECT_EQ(bank->GetNumAnims(), 0);
  EXPECT_EQ(bank->GetAnimIndex("a"), -1);
}

TEST_F(BankTest, ARefusedSkeletonOverABankLeavesTheBankAsChecked) {
  // A skeleton whose header lies over the bank's: its bone count is the
  // bank's name-table word, too large for any skeleton.
  tw::Blob b;
  const uint32_t m = GoodMap(b);
  const uint32_t at = tw::WriteBank(b, {{"idle", m}, {"walk", m}});
  GoodMap(b);  // the skeleton's header ends in file data, clear of the linker's tables
  // The skeleton's header starts 12 bytes into the bank's, so preparing one object can touch the
  // words of the other. The checks after the refusal show that the bank's names and count were not
  // altered.
  VornGL::DynamicLoader* l = Link(tw::WriteAssetFile(b, {{"bank", "AnimationBank", at}, {"skel", "Skeleton", at + 12}}));
  void* p = nullptr;
  ASSERT_TRUE(l->GetAddr("AnimationBank", "bank", p));
  auto* bank = static_cast<AnimBank*>(p);
  void* skeleton = nullptr;
  // Either outcome counts as refused: the lookup fails, or it succeeds with a null object.
  EXPECT_FALSE(l->GetAddr("Skeleton", "skel", skeleton) && skeleton != nullptr) << "a refused skeleton is not handed out";
  ASSERT_EQ(bank->GetNumAnims(), 2);
  EXPECT_STREQ(bank->GetAnimName(1), "walk");
  EXPECT_EQ(bank->GetAnimIndex("walk"), 1);
}

TEST_F(BankTest, ABankNeverPreparedHasNoAnimations) {
  // Placed but never linked: its name and map words were never fixed up, so
  // nothing of it may be read.
  tw::Blob b;
  const uint32_t m = GoodMap(b);
  const uint32_t at = tw::WriteBank(b, {{"a", m}, {"b", m}});
  uint8_t* base = BankMemory(b.Size());
  // A plain copy, unlike Place, leaves the references unresolved, so the words are still as the
  // writer left them.
  std::memcpy(base, b.Bytes().data(), b.Size());
  const auto* bank = reinterpret_cast<const AnimBank*>(base + at);
  EXPECT_EQ(bank->GetNumAnims(), 0);
  EXPECT_EQ(bank->GetAnimIndex("a"), -1);
  EXPECT_EQ(bank->GetAnim(0), nullptr);
  EXPECT_EQ(bank->GetAnimName(0), nullptr);
}

// Follows one persistent object: names a and b share a map and must yield the same object, the
// compound c uses it as a sub-channel, and it goes away with the bank.
TEST_F(BankTest, InBankObjectsAreMadeOncePerMapAndEndWithTheBank) {
  tw::Blob b;
  tw::StatelessQSpec q;
  q.bones = {0};
  q.keys = {{{0, 0, 0, 1}}, {{0, 0, 0, 1}}};
  const uint32_t map = tw::WriteStatelessQ(b, q);
  const uint32_t inner = tw::WriteCompound(b, 2, -1, {map});
  const int before = LiveGraphicsBlocks();
  VornGL::DynamicLoader* l = Link(tw::WriteAssetFile(b, {{"bank", "AnimationBank", tw::WriteBank(b, {{"a", map}, {"b", map}, {"c", inner}})}}));
  void* p = nullptr;
  ASSERT_TRUE(l->GetAddr("AnimationBank", "bank", p));
  auto* bank = static_cast<AnimBank*>(p);
  FnAnim* first = Pool()->NewFnAnimAux(bank->GetAnim(bank->GetAnimIndex("a")));
  EXPECT_EQ(Pool()->NewFnAnimAux(bank->GetAnim(bank->GetAnimIndex("b"))), first);
  ASSERT_NE(first, nullptr);
  auto pose = Pose(1);
  EXPECT_TRUE(first->EvalSQT(0.5f, pose.data(), nullptr));
  // The compound's sub-channel is the same persistent object, and ending the
  // compound leaves it alone.
  FnAnim* c = Pool()->NewFnAnimAux(bank->GetAnim(bank->GetAnimIndex("c")));
  EXPECT_TRUE(c->EvalSQT(1, pose.data(), nullptr));
  Pool()->DeleteFnAnimAux(c);
  EXPECT_TRUE(first->EvalSQT(1, pose.data(), nullptr));
  const int linked = LiveGraphicsBlocks();
  EXPECT_GT(linked, before);
  l->Release();
  // loaders_ lets go of the pointer because the loader is deleted here; TearDown would otherwise
  // delete it a second time.
  loaders_.clear();
  delete l;
  EXPECT_EQ(LiveGraphicsBlocks(), before) << "the bank's objects and the loader's tables are all given back";
}

}  // namespace
}  // namespace animtest
