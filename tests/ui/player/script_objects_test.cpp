// The built-in classes made by new from clip scripts, as "VizoTrace:" lines:
// construction by class name, a Sound that finds its clip's movie exports, a
// Color whose target path is resolved from the clip, and Key refusing a zombie.
#include <string>
#include <vector>

#include "tests/ui/player/clip_fixture.h"
#include "ui/player/VizoKey.h"

namespace {

int gSoundHandle = 0;
std::vector<std::string>* gSounds = nullptr;
void* LoadSound(void*, int id, const char* name) {
  gSounds->push_back("load " + std::to_string(id) + " " + (name != nullptr ? name : "-"));
  return &gSoundHandle;
}
void StartSound(void* sound, void*) { gSounds->push_back(sound == &gSoundHandle ? "start beep" : "start ?"); }
void FreeSound(void*) {}

class ScriptObjectsTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    gSounds = &sounds;
    gVizoFuncs.pLoadSound = LoadSound;
    gVizoFuncs.pStartSound = StartSound;
    gVizoFuncs.pFreeSound = FreeSound;
  }
  void TearDown() override {
    ClipTest::TearDown();
    gSounds = nullptr;
  }
  static Log Traces(const Log& all) {
    Log t;
    for (const std::string& line : all) {
      if (line.rfind("place ", 0) != 0 && line.rfind("move ", 0) != 0 && line.rfind("remove ", 0) != 0) t.push_back(line);
    }
    return t;
  }
  std::vector<std::string> sounds;
};

// Each line's expected text follows from the class's own rules: Array(3) is
// three undefined slots, Array(1, 2, 3) its elements; a String object's
// length; an Error's message; TextFormat's font and size in argument order;
// a Color's setRGB puts the colour in the additions; Math works on numbers;
// typeof of a LoadVars (not a plain object) is the empty string; 1 January 2024
// was a Monday (day 1); an XML without a document implementation names "null".
TEST_F(ScriptObjectsTest, NewBuildsEachBuiltInClassFromAClipScript) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "s"
  action asm "push \"a\" 3 1 \"Array\"; NewObject; SetVariable; push \"a\"; GetVariable; push \"length\"; GetMember; Trace; push \"b\" 3 2 1 3 \"Array\"; NewObject; SetVariable; push 0; push \"b\"; GetVariable; push \"join\"; CallMethod; Trace; push \"ab\" 1 \"String\"; NewObject; push \"length\"; GetMember; Trace; push \"bad\" 1 \"Error\"; NewObject; push \"message\"; GetMember; Trace; push 12 \"Sans\" 2 \"TextFormat\"; NewObject; PushDuplicate; push \"font\"; GetMember; Trace; push \"size\"; GetMember; Trace; push \"c\" \"s\" 1 \"Color\"; NewObject; SetVariable; push 0xFF0000 1; push \"c\"; GetVariable; push \"setRGB\"; CallMethod; Pop; push 0; push \"c\"; GetVariable; push \"getRGB\"; CallMethod; Trace; push -3 1; push \"Math\"; GetVariable; push \"abs\"; CallMethod; Trace; push 0 \"LoadVars\"; NewObject; TypeOf; Trace; push 1 0 2024 3 \"Date\"; NewObject; push 0; StackSwap; push \"getDay\"; CallMethod; Trace; push \"<a/>\" 1 \"XML\"; NewObject; push \"nodeName\"; GetMember; Trace; push \"snd\" 0 \"Sound\"; NewObject; SetVariable; push \"beep\" 1; push \"snd\"; GetVariable; push \"attachSound\"; CallMethod; Pop; push 0; push \"snd\"; GetVariable; push \"start\"; CallMethod; Pop; Stop"
character 1 sprite
frame
character 2 sound
export "beep" 2
)"));
  EXPECT_EQ(Traces(Step()), (Log{"3", "1,2,3", "2", "bad", "Sans", "12", "16711680", "3", "", "1", "null"}));
  VizoCIH* s = Child("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetCXForm().add.GetUint32ARGB(), 0xFFFF0000u) << "the Color reached s by its path";
  EXPECT_EQ(sounds, (std::vector<std::string>{"load 2 beep", "start beep"}));
}

// A clip becoming a zombie cannot listen to keys; a live clip can.
TEST_F(ScriptObjectsTest, KeyRefusesAZombieListener) {
  ASSERT_TRUE(Show(R"(movie
frame
  place depth 1 char 1 flags 0x22 name "s"
  action asm "Stop"
character 1 sprite
frame
)"));
  Step();
  VizoCIH* s = Child("s");
  ASSERT_NE(s, nullptr);
  const VornStringC add("addListener");
  VizoValue* key = gpGlobalKeyObject;
  VizoValue* method = key->objectMemberLookup(key, &add);
  ASSERT_NE(method, nullptr);
  s->SetLoadState(VizoCIH::kLoadZombie);
  Call(key, method, {s});
  s->SetLoadState(VizoCIH::kLoadCleared);
  Call(key, method, {s});
  s->SetLoadState(VizoCIH::kLoadNormal);
  const VornStringC remove("removeListener");
  VizoValue* removed = Call(key, key->objectMemberLookup(key, &remove), {s});
  EXPECT_FALSE(removed->toBool()) << "neither zombie state was taken";
  Call(key, method, {s});
  removed = Call(key, key->objectMemberLookup(key, &remove), {s});
  EXPECT_TRUE(removed->toBool());
}

}  // namespace
