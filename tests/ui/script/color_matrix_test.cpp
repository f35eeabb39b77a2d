/*
 * Checks how colour values are clamped and packed, how a script Color object reads and writes the
 * transform of its target clip, and how the matrix and clip stack code computes. Colour words hold
 * alpha in the top byte, then red, green and blue; a transform is one such word to multiply by and
 * one to add. The Color cases look at both the script's view and the clip's stored words, so a
 * conversion error on either side shows. Clips that must outlive a call are held with AddRef and
 * released at the end of the case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "script_fixture.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoColor.h"
#include "ui/player/VizoMath.h"

namespace {

class ColorMatrixTest : public ScriptTest {
 protected:
  // A clip handle with a placed movie-clip instance, held by the test.
  static VizoCIH* Clip(const char* name, int instanceKind = 5) {
    // The new clip comes back without a reference added here; a case that keeps using it calls
    // AddRef itself.
    VizoCIH* c = VizoCIH::Create(name, nullptr);
    c->SetInstanceKind(instanceKind);
    return c;
  }
  static VizoScriptColour* Colour(VizoValue* target) { return Construct(VizoScriptColour::Construct, {target}); }
  static int M(VizoValue* o, const char* name) { return Get(o, name)->toInteger(); }
};

TEST_F(ColorMatrixTest, ChannelsAreClampedAndConverted) {
  VizoColorHelper h;
  EXPECT_EQ(h.GetUint32ARGB(), 0u);
  // Channel 1 is red. 300 is clamped to 255, -4 further down to 0, and 12.9 loses its fraction.
  h.SetValue(1, 300);
  EXPECT_EQ(h.GetUint32ARGB(), 0x00FF0000u);
  h.SetValue(1, -4);
  EXPECT_EQ(h.GetUint32ARGB(), 0u);
  h.SetValue(1, 12.9f);
  EXPECT_EQ(h.GetValue(1), 12);
  // With a single argument SetValue replaces the whole packed word instead of one channel.
  h.SetValue(0xFF008000u);
  EXPECT_EQ(h.GetValuef(0), 1.0f);
  EXPECT_EQ(h.GetValuef(3), 0.0f);
  float f[4];
  h.CopyToFloatArray4(f);
  EXPECT_FLOAT_EQ(f[2], 128.0f / 255.0f);
  const float in[4] = {2.0f, 0.5f, 0.0f, -1.0f};
  h.CopyFromFloatArray(in);
  // Alpha 2.0 is clamped to FF and blue -1.0 to 00 before packing.
  EXPECT_EQ(h.GetUint32ARGB(), 0xFF7F0000u);  // 255 x 0.5 = 127.5 truncates to 127

  const VizoFloatArrayCXForm fa = {{2.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.2f, 1.0f, 0.1f}};
  VizoCXForm cx(&fa);
  // The first four floats are the multipliers in alpha, red, green, blue order and the last four
  // the addends, so 2.0, 1.0, 0.5, 0.0 become FF, FF, 7F, 00.
  EXPECT_EQ(cx.multiply.GetUint32ARGB(), 0xFFFF7F00u);
  EXPECT_EQ(cx.add.GetUint32ARGB(), 0x0033FF19u);  // 51, 255, 25.5 -> 25
  VizoCXForm copy(&cx);
  EXPECT_EQ(copy.add.GetUint32ARGB(), 0x0033FF19u);
  // Copying from null leaves the transform as it was, whereas constructing from null further down
  // gives zeros in both words, which is not the neutral transform.
  copy.VizoCXFormCopy(nullptr);
  copy.VizoFloatArrayCXFormCopy(nullptr);
  copy.VizoUint32CXFormCopy(nullptr);
  EXPECT_EQ(copy.multiply.GetUint32ARGB(), 0xFFFF7F00u);
  const VizoUint32CXForm words = {0x11223344u, 0x55667788u};
  copy.VizoUint32CXFormCopy(&words);
  EXPECT_EQ(copy.multiply.GetUint32ARGB(), 0x11223344u);
  EXPECT_EQ(copy.add.GetUint32ARGB(), 0x55667788u);
  const VizoCXForm none(static_cast<const VizoCXForm*>(nullptr));
  EXPECT_EQ(none.multiply.GetUint32ARGB() | none.add.GetUint32ARGB(), 0u);
}

TEST_F(ColorMatrixTest, SetRGBGetTransformAndSetTransformRoundTrip) {
  VizoCIH* clip = Clip("clip");
  clip->AddRef();
  // Half alpha is set beforehand so that the case can tell whether setRGB disturbs it.
  clip->GetWritableCXForm().multiply.SetValue(0x80FFFFFFu);
  VizoScriptColour* c = Colour(clip);
  ASSERT_EQ(c->GetTarget(), clip);
  EXPECT_EQ(Invoke(c, "setRGB", {I(0x123456)}), gpUndefinedValue);
  EXPECT_EQ(Show(Invoke(c, "getRGB", {})), "1193046");
  // setRGB puts the clip under script control; setTransform, as the second clip shows, does not.
  EXPECT_TRUE(clip->IsScriptControlled());
  VizoValue* t = Invoke(c, "getTransform", {});
  ASSERT_EQ(t->GetKind(), VizoValue::kObject);
  EXPECT_EQ(M(t, "rb"), 0x12);
  EXPECT_EQ(M(t, "gb"), 0x34);
  EXPECT_EQ(M(t, "bb"), 0x56);
  EXPECT_EQ(M(t, "ab"), 255);
  // Channels read back as 0 to 255, so a zero sum proves that all three are zero. setRGB drops the
  // clip's own colour and supplies the new one through the addends alone.
  EXPECT_EQ(M(t, "ra") + M(t, "ga") + M(t, "ba"), 0);
  EXPECT_EQ(M(t, "aa"), 0x80);  // setRGB keeps the alpha multiplier
  // Passing any argument makes getTransform answer undefined, not an object.
  EXPECT_EQ(Invoke(c, "getTransform", {I(1)}), gpUndefinedValue);

  // The transform read from one clip, set on another, gives the same words.
  VizoCIH* other = Clip("other");
  other->AddRef();
  VizoScriptColour* d = Colour(other);
  Invoke(d, "setTransform", {t});
  EXPECT_EQ(other->GetCXForm().multiply.GetUint32ARGB(), clip->GetCXForm().multiply.GetUint32ARGB());
  EXPECT_EQ(other->GetCXForm().add.GetUint32ARGB(), clip->GetCXForm().add.GetUint32ARGB());
  EXPECT_FALSE(other->IsScriptControlled());

  // Only the members present change, clamped to a byte; the name is matched ignoring case.
  VizoObject* only = VizoObject::Create();
  Put(only, "ra", I(128));
  Invoke(d, "SETTRANSFORM", {only});
  // Red becomes 128, which is 0x80; the alpha 0x80 and the zero green and blue are left from the
  // transform set before.
  EXPECT_EQ(other->GetCXForm().multiply.GetUint32ARGB(), 0x80800000u);
  EXPECT_EQ(other->GetCXForm().add.GetUint32ARGB(), 0xFF123456u);
  Put(only, "ra", I(300));
  Put(only, "ab", I(-4));
  Invoke(d, "setTransform", {only});
  EXPECT_EQ(other->GetCXForm().multiply.GetValue(VizoColorHelper::kRed), 255);
  EXPECT_EQ(other->GetCXForm().add.GetValue(VizoColorHelper::kAlpha), 0);
  Invoke(d, "setTransform", {I(5)});  // not a plain object
  Invoke(d, "setTransform", {});
  EXPECT_EQ(other->GetCXForm().multiply.GetValue(VizoColorHelper::kRed), 255);
  clip->Release();
  other->Release();
}

TEST_F(ColorMatrixTest, AColorWithoutAUsableTargetDoesNothing) {
  VizoCIH* root = Clip("root");
  root->AddRef();
  // Text targets resolve from the root at level 0, so one has to be registered before paths such
  // as "/" can find anything. It is unregistered at the end, ahead of the release, so the level
  // does not keep a pointer to a released clip.
  VizoSetAnimationAtLevel(0, root);
  struct Case {
    const char* what;
    VizoValue* target;
    bool kept;
  } cases[] = {
      {"text field", Clip("t", 2), true}, {"other sprite kind", Clip("s", 16), true},
      {"no instance", Clip("n", 0), false}, {"button", Clip("b", 4), false},
      {"a number", I(3), false},           {"a path to nothing", S("_root.nothing"), false},
      {"the empty clip", reinterpret_cast<VizoValue*>(gpUndefinedCIH), false},
  };
  for (const Case& c : cases) {
    VizoScriptColour* colour = Colour(c.target);
    EXPECT_EQ(colour->GetTarget() != nullptr, c.kept) << c.what;
    // The do-nothing checks apply only to colours without a target; one that kept its target would
    // answer with real values.
    if (c.kept) continue;
    EXPECT_EQ(Invoke(colour, "getRGB", {}), gpUndefinedValue) << c.what;
    EXPECT_EQ(Invoke(colour, "getTransform", {}), gpUndefinedValue) << c.what;
    Invoke(colour, "setRGB", {I(0xFF)});
  }
  EXPECT_EQ(Colour(S("/"))->GetTarget(), root);  // a path from level 0's root
  VizoScriptColour* none = Construct(VizoScriptColour::Construct, {});
  EXPECT_EQ(none->GetTarget(), nullptr);
  // A Color method on another object kind acts as a Color without a target.
  EXPECT_EQ(Call(VizoObject::Create(), Get(none, "getRGB"), {}), gpUndefinedValue);
  EXPECT_EQ(Get(none, "brightness"), nullptr);
  VizoSetAnimationAtLevel(0, nullptr);
  root->Release();
}

TEST_F(ColorMatrixTest, TheClipStackStartsAtAUnitEntryAndStaysInsideItsBlock) {
  ASSERT_TRUE(VizoMath::ClipStackInit(128));
  EXPECT_EQ(VizoMath::m_nStackCount, 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(VizoMath::m_pStackBase) % 16, 0u);
  const VizoMath::StackEntry& e = VizoMath::m_pStackBase[0];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(e.matrix.m[r][c], r == c ? 1.0f : 0.0f);
  }
  EXPECT_EQ(e.cxform.multiply.GetUint32ARGB(), 0xFFFFFFFFu);
  EXPECT_EQ(e.cxform.add.GetUint32ARGB(), 0u);
  // The x translation serves as a marker: Push copies the top entry and so keeps the 5, while
  // PushUnit starts again from the unit matrix and shows 0.
  VizoMath::ClipStackTop()->matrix.m[3][0] = 5.0f;
  EXPECT_TRUE(VizoMath::ClipStackPush());
  EXPECT_EQ(VizoMath::ClipStackTop()->matrix.m[3][0], 5.0f);
  EXPECT_TRUE(VizoMath::ClipStackPushUnit());
  EXPECT_EQ(VizoMath::ClipStackTop()->matrix.m[3][0], 0.0f);
  int pushes = 2;
  while (VizoMath::ClipStackPushUnit()) ++pushes;
  // The block has 128 entries and the base takes one, which leaves room for 127 pushes, counting
  // the two made before the loop.
  EXPECT_EQ(pushes, 127);
  EXPECT_EQ(VizoMath::m_nStackCount, 127);
  EXPECT_FALSE(VizoMath::ClipStackPush());
  while (VizoMath::ClipStackPop()) --pushes;
  EXPECT_EQ(pushes, 0);
  // Pop refuses to remove the base entry, so the marker written at the start is still there.
  EXPECT_EQ(VizoMath::m_pStackBase[0].matrix.m[3][0], 5.0f);
  VizoMath::ClipStackShutdown();
  EXPECT_EQ(VizoMath::m_pStackBase, nullptr);
}

TEST_F(ColorMatrixTest, MatricesConvertAndConcatenateChildFirst) {
  VizoMath::Mat44_t t, id, out;
  // The six values go to fixed cells: the first two to row 0, the next two to row 1 and the
  // translation to row 3.
  VizoMath::MatConvert(t, VizoMatrix{1, 0, 0, 1, 5, 7});
  VizoMath::MatConvert(id, VizoMatrix{1, 0, 0, 1, 0, 0});
  for (auto& row : out.m) {
    for (float& v : row) v = 9.0f;
  }
  // The cells were filled with 9 beforehand, so the result shows that the 2D product writes only
  // six of them. A caller needing a full matrix must have set the others itself.
  VizoMath::MatMul2d(out, t, id);
  const float expected[4][4] = {{1, 0, 9, 9}, {0, 1, 9, 9}, {9, 9, 9, 9}, {5, 7, 9, 9}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out.m[r][c], expected[r][c]) << r << c;
  }
  // Child: scale 2 then move (10, 0). Parent: turn a quarter (a 0, b 1, c -1, d 0)
  // and move (100, 50). By hand: a = 2*0 + 0*-1 = 0, b = 2*1 = 2, c = 2*-1 = -2,
  // d = 0, tx = 10*0 + 0*-1 + 100 = 100, ty = 10*1 + 0*0 + 50 = 60; the point
  // (1, 0) goes to (12, 0) in the parent and (100, 62) on the stage.
  VizoMath::Mat44_t child, parent;
  VizoMath::MatConvert(child, VizoMatrix{2, 0, 0, 2, 10, 0});
  VizoMath::MatConvert(parent, VizoMatrix{0, 1, -1, 0, 100, 50});
  EXPECT_EQ(parent.m[1][0], -1.0f);
  EXPECT_EQ(parent.m[2][2], 1.0f);
  EXPECT_EQ(parent.m[3][3], 1.0f);
  // The child's terms are all read before they are overwritten, or the in-place result would
  // differ from the hand calculation.
  VizoMath::MatMul2d(child, child, parent);  // out may be A
  EXPECT_EQ(child.m[0][0], 0.0f);
  EXPECT_EQ(child.m[0][1], 2.0f);
  EXPECT_EQ(child.m[1][0], -2.0f);
  EXPECT_EQ(child.m[1][1], 0.0f);
  EXPECT_EQ(child.m[3][0], 100.0f);
  EXPECT_EQ(child.m[3][1], 60.0f);
  const float x = 1.0f * child.m[0][0] + 0.0f * child.m[1][0] + child.m[3][0];
  const float y = 1.0f * child.m[0][1] + 0.0f * child.m[1][1] + child.m[3][1];
  EXPECT_EQ(x, 100.0f);
  EXPECT_EQ(y, 62.0f);
}

}  // namespace
