#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script_fixture.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoHostHandles.h"
#include "ui/player/VizoSound.h"
#include "ui/player/VizoTextFormat.h"

namespace {

using brisko::tools::VizoFiles;
using brisko::tools::VizoMovieSource;

class TextFormatSoundTest : public ScriptTest {
 protected:
  static VizoTextFormat* New(std::initializer_list<VizoValue*> args) {
    return Construct(VizoTextFormat::Construct, args);
  }
};

TEST_F(TextFormatSoundTest, ANewTextFormatHasNothingSet) {
  VizoTextFormat* tf = New({});
  for (const char* m : {"align", "bold", "color", "font", "indent", "italic", "leftMargin", "rightMargin", "size",
                        "underline"}) {
    EXPECT_EQ(Get(tf, m), gpUndefinedValue) << m;
  }
  // These names give no member at all, while the ones above are known but undefined; a script can
  // tell the two apart.
  for (const char* m : {"blockIndent", "bullet", "leading", "tabStops", "target", "url"}) {
    EXPECT_EQ(Get(tf, m), nullptr) << m;
  }
  EXPECT_EQ(tf->GetFormat().mStyle, 2u);
}

TEST_F(TextFormatSoundTest, ConstructorArgumentsInOrder) {
  // The order is font, size, color, bold, italic, underline, then "u" and "t", which are not read
  // back, then align, left margin, right margin, indent, and a last value that is not read back
  // either.
  VizoTextFormat* tf = New({S("Sans"), I(12), I(0xFF0000), I(1), I(0), I(5), S("u"), S("t"), S("center"), I(4),
                            I(6), I(8), I(2)});
  EXPECT_EQ(Show(Get(tf, "font")), "Sans");
  EXPECT_EQ(Get(tf, "size")->toFloat(), 12.0f);
  EXPECT_EQ(Show(Get(tf, "color")), std::to_string(0xFF0000));
  EXPECT_EQ(Get(tf, "bold"), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Get(tf, "italic"), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Get(tf, "underline"), gpUndefinedValue);  // 5 is neither 0 nor 1
  EXPECT_EQ(Show(Get(tf, "align")), "center");
  EXPECT_EQ(Show(Get(tf, "leftMargin")), "4");
  EXPECT_EQ(Show(Get(tf, "rightMargin")), "6");
  EXPECT_EQ(Show(Get(tf, "indent")), "8");
  // The eight undefined arguments only bring "justify" to the ninth place. It is not an accepted
  // alignment, so align stays unset.
  EXPECT_EQ(Get(New({U(), U(), U(), U(), U(), U(), U(), U(), S("justify")}), "align"), gpUndefinedValue);
}

TEST_F(TextFormatSoundTest, MemberStoresByText) {
  VizoTextFormat* tf = New({});
  Put(tf, "bold", VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Get(tf, "bold"), VizoBoolean::spBooleanTrue);
  // Text that is neither true nor false is treated differently by the two members: bold keeps its
  // value, while italic, just below, goes from true to false.
  Put(tf, "bold", S("yes"));
  EXPECT_EQ(Get(tf, "bold"), VizoBoolean::spBooleanTrue);
  Put(tf, "italic", VizoBoolean::spBooleanTrue);
  Put(tf, "italic", S("yes"));
  EXPECT_EQ(Get(tf, "italic"), VizoBoolean::spBooleanFalse);
  Put(tf, "underline", S("false"));
  EXPECT_EQ(Get(tf, "underline"), VizoBoolean::spBooleanFalse);
  // All rows store into the same object, so their order matters: "middle" is not recognised and
  // keeps the "right" of the row before it. "true" reads back as left, and "none" and "false"
  // clear the setting.
  struct Case {
    const char* text;
    const char* reads;
  } aligns[] = {{"right", "right"}, {"middle", "right"}, {"true", "left"}, {"center", "center"}, {"none", "undefined"},
                {"left", "left"}, {"false", "undefined"}};
  for (const Case& c : aligns) {
    Put(tf, "align", S(c.text));
    EXPECT_EQ(Show(Get(tf, "align")), c.reads) << c.text;
  }
  // Just the low 24 bits are kept, so the leading 12 is dropped.
  Put(tf, "color", I(0x12345678));
  EXPECT_EQ(Get(tf, "color")->toInteger(), 0x345678);
  Put(tf, "size", S("9.5"));
  EXPECT_EQ(Get(tf, "size")->toFloat(), 9.5f);
  Put(tf, "font", I(7));
  EXPECT_EQ(Show(Get(tf, "font")), "7");
  // The fraction is cut off, not rounded: 3.9 becomes 3.
  Put(tf, "indent", F(3.9f));
  EXPECT_EQ(Show(Get(tf, "indent")), "3");
  // The object takes stores to unsupported names itself and drops them, so they do not go on to
  // the member table. An unknown name such as custom does end up readable.
  Put(tf, "url", S("x"));
  Put(tf, "leading", I(4));
  EXPECT_EQ(Get(tf, "url"), nullptr);
  EXPECT_EQ(tf->GetHash().GetFirstItem(), nullptr) << "unsupported members are stored nowhere";
  Put(tf, "custom", I(1));
  EXPECT_EQ(Show(Get(tf, "custom")), "1");
}

std::vector<std::string> gCalls;
// Hands out a fake handle that carries the character id, 0x5000 + id. StartSound subtracts the
// base again, so handle 0x5003 is logged as sound 3. The handle is never dereferenced.
void* LoadSound(void*, int id, const char* name) {
  gCalls.push_back("load " + std::to_string(id) + " " + (name != nullptr ? name : ""));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(0x5000 + id));
}
void FreeSound(void*) {}
void StartSound(void* sound, void* name) {
  gCalls.push_back("start " + std::to_string(reinterpret_cast<uintptr_t>(sound) - 0x5000) + " " +
                   static_cast<const char*>(name));
}

TEST_F(TextFormatSoundTest, SoundsPlayTheFirstMatchingExport) {
  VizoMovieSource m;
  std::string error;
  // The exports are chosen for the name search: "picture" is a shape and "PICTURE", after it, is a
  // sound. A search that ignores case meets the shape first and must stop there rather than go on
  // to the sound.
  ASSERT_TRUE(brisko::tools::VizoParseText("movie\n"
                                           "character 1 sound\n"
                                           "character 2 shape bounds 0 0 1 1\n"
                                           "character 3 sound\n"
                                           "export \"Click\" 1\n"
                                           "export \"picture\" 2\n"
                                           "export \"PICTURE\" 3\n"
                                           "export \"Cheer\" 3\n",
                                           &m, &error))
      << error;
  const VizoFiles f = brisko::tools::VizoWrite(m);
  // The movie is copied into memory from the host's allocator, and the same host gives it back
  // through pFree at the end.
  auto* image = static_cast<uint8_t*>(gVizoFuncs.pAlloc(static_cast<unsigned>(f.image.size())));
  auto* constants = static_cast<uint8_t*>(gVizoFuncs.pAlloc(static_cast<unsigned>(f.constants.size())));
  std::memcpy(image, f.image.data(), f.image.size());
  std::memcpy(constants, f.constants.data(), f.constants.size());
  // The hooks must be in place before Resolve, because the sound handles are obtained while the
  // movie is being resolved.
  gVizoFuncs.pLoadSound = LoadSound;
  gVizoFuncs.pFreeSound = FreeSound;
  gVizoFuncs.pStartSound = StartSound;
  vizo_image::Root* root = VizoCharacterAnimation::Resolve(image, static_cast<uint32_t>(f.image.size()), constants,
                                                           static_cast<uint32_t>(f.constants.size()), nullptr);
  ASSERT_NE(root, nullptr);
  // Drops the load entries made during resolving, so the list compared below holds starts alone.
  gCalls.clear();

  VizoSound* s = VizoSound::Construct(root);
  Invoke(s, "start", {});  // nothing attached yet
  EXPECT_TRUE(gCalls.empty());
  // The case differs from the export, and the log shows the export's own spelling, "Click".
  Invoke(s, "attachSound", {S("CLICK")});
  Invoke(s, "start", {I(3)});
  Invoke(s, "attachSound", {S("picture")});  // a shape: the click stays
  Invoke(s, "start", {});
  Invoke(s, "attachSound", {S("nothing")});
  // stop leaves no entry in the log and keeps the sound attached, as the following start proves.
  Invoke(s, "stop", {});
  Invoke(s, "start", {});
  Invoke(s, "attachSound", {S("cheer")});
  Invoke(s, "start", {});
  EXPECT_EQ(gCalls, (std::vector<std::string>{"start 1 Click", "start 1 Click", "start 1 Click", "start 3 Cheer"}));
  EXPECT_EQ(Get(s, "setVolume"), nullptr);
  // In a script that runs in no movie nothing can be attached; another kind of this does nothing.
  VizoSound* lone = VizoSound::Construct(nullptr);
  Invoke(lone, "attachSound", {S("Click")});
  EXPECT_EQ(lone->GetSoundData(), 0u);
  EXPECT_EQ(Call(VizoObject::Create(), Get(s, "start"), {}), gpUndefinedValue);
  EXPECT_EQ(gCalls.size(), 4u);

  // Unresolve comes first, while the free hook is still set and the image is still allocated.
  VizoCharacterAnimation::Unresolve(root, image, false);
  gVizoFuncs.pLoadSound = nullptr;
  gVizoFuncs.pFreeSound = nullptr;
  gVizoFuncs.pStartSound = nullptr;
  gVizoFuncs.pFree(image);
  gVizoFuncs.pFree(constants);
}

}  // namespace
