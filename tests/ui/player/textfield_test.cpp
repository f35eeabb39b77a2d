// Dynamic text fields as scripts see them: the text members and what each write
// tells the host, the layout request a recording host answers, variable binding,
// createTextField over the built-in text character, and the text formats.
#include <string>
#include <vector>

#include "tests/ui/player/clip_fixture.h"
#include "ui/player/TextFormat.h"
#include "ui/player/VizoCharacterHelper.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoTextField.h"
#include "ui/player/VizoTextFormat.h"

namespace {

using T = VizoCharacterTextInst;

// What the host saw of one layout request.
struct Request {
  std::string font;  // "<null>" without a font name
  std::string text;
  uint32_t pending, textColour;
  float left, right;
  int autoSize;
  void* previous;
};

struct TextHost {
  std::vector<Request> requests;
  std::vector<void*> freed;
  char handles[16] = {};
  int next = 0;
  // What the host answers.
  float width = 50, height = 14;
  uint32_t maxScroll = 3;
};
TextHost* gText = nullptr;

void* Allocate(VizoAllocateStringParameters* p) {
  gText->requests.push_back(Request{p->fontName != nullptr ? p->fontName : "<null>", p->text, p->pending,
                                    p->textColour, p->left, p->right, p->autoSize, p->previous});
  auto* q = p;
  q->textWidth = gText->width;
  q->textHeight = gText->height;
  q->maxScroll = gText->maxScroll;
  return &gText->handles[gText->next++ % 16];
}
void FreeString(void* s, int how) {
  EXPECT_EQ(how, 2);
  gText->freed.push_back(s);
}

// f and g share character 1, bound to the variable score; h has no variable.
constexpr const char* kFields = R"(movie
frame
  place depth 1 char 1 flags 0x22 name "f"
  place depth 2 char 1 flags 0x22 name "g"
  place depth 3 char 3 flags 0x26 name "h" matrix 1 0 0 1 200 10
  action asm "Stop"
character 1 text bounds 0 0 100 20 font 2 colour 0xFF112233 height 14 variable "score" text "7"
character 2 font name "Sans" glyphs
character 3 text bounds -1 -1 120 30 font -1 colour 0xFF000000 height 10 wordwrap 0x1000000 multiline 0x2
)";

class TextFieldTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    gText = &text;
    gVizoFuncs.pAllocateString = Allocate;
    gVizoFuncs.pFreeString = FreeString;
  }
  void TearDown() override {
    ClipTest::TearDown();
    gText = nullptr;
  }
  static std::string Get(VizoValue* on, const char* name) {
    const VornStringC n(name);
    VizoValue* v = on->objectMemberLookup(on, &n);
    if (v == nullptr) return "<none>";
    if (v->GetKind() == VizoValue::kUndefined) return "undefined";
    v->AddRef();
    VornStringC s;
    v->toString(s);
    v->Release();
    return s.c_str();
  }
  static int Set(VizoValue* on, const char* name, VizoValue* v) {
    const VornStringC n(name);
    v->AddRef();
    const int consumed = on->objectMemberSet(on, &n, v);
    v->Release();
    return consumed;
  }
  static VizoValue* S(const char* s) { return VizoString::Create(s); }
  static VizoValue* I(int i) { return VizoInteger::Create(i); }
  static T* Text(VizoCIH* c) { return c->GetInstance()->GetTextInst(); }
  std::string Variable(const char* name) {
    VizoValue* v = gVizoActionInterpreter.getVariable(level, nullptr, VornStringC(name));
    VornStringC s;
    v->toString(s);
    return s.c_str();
  }
  // Calls a clip method with the arguments (first ends on top).
  static VizoValue* Method(VizoCIH* c, const char* name, std::initializer_list<VizoValue*> args) {
    const VornStringC n(name);
    return Call(c, c->objectMemberLookup(c, &n), args);
  }
  TextHost text;
};

// An undefined variable takes the initial text once; a text store writes the
// variable on the clip above; a changed variable shows at the next read.
TEST_F(TextFieldTest, AFieldBoundToAVariableFollowsIt) {
  ASSERT_TRUE(Show(kFields));
  Step();
  VizoCIH* f = Child("f");
  VizoCIH* g = Child("g");
  ASSERT_TRUE(f != nullptr && g != nullptr);
  EXPECT_EQ(Variable("score"), "7") << "the initial text went into the variable";
  EXPECT_EQ(Get(g, "text"), "7");
  EXPECT_EQ(Get(f, "variable"), "score");
  EXPECT_EQ(Set(f, "text", S("10")), 1);
  EXPECT_EQ(Variable("score"), "10");
  gVizoActionInterpreter.setVariable(level, nullptr, VornStringC("score"), S("42"));
  EXPECT_EQ(Get(g, "text"), "42");
  EXPECT_EQ(Get(g, "length"), "2");
  // A "$" name is the text itself and is never looked up.
  EXPECT_EQ(Set(g, "variable", S("$KEY")), 1);
  EXPECT_EQ(Get(g, "text"), "$KEY");
  EXPECT_EQ(Variable("score"), "42");
  VizoCIH* h = Child("h");
  EXPECT_EQ(Get(h, "variable"), "undefined");
  EXPECT_EQ(Get(h, "type"), "dynamic");
  // Only the low 24 bits of the two words switch the field.
  EXPECT_EQ(Get(h, "wordWrap"), "false");
  EXPECT_EQ(Get(h, "multiline"), "true");
  EXPECT_EQ(Get(f, "multiline"), "false");
  EXPECT_EQ(Get(h, "maxChars"), "undefined");
  EXPECT_EQ(Get(h, "hscroll"), "<none>") << "left to the generic lookup";
}

// Each write and the pending bits it leaves (the field laid out first, bit 1).
TEST_F(TextFieldTest, WritesMarkWhatChanged) {
  ASSERT_TRUE(Show(kFields));
  Step();
  VizoCIH* h = Child("h");
  ASSERT_NE(h, nullptr);
  const struct {
    const char* member;
    VizoValue* (*value)();
    uint32_t bits;
    const char* reads;
  } cases[] = {
      {"autoSize", [] { return S("true"); }, 0x8 | 0x4, "left"},
      {"autoSize", [] { return S("CENTER"); }, 0x10 | 0x4, "center"},
      {"autoSize", [] { return S("bogus"); }, 0x10 | 0x4, "center"},
      {"autoSize", [] { return S("none"); }, 0x10 | 0x4, "none"},
      {"background", [] { return S("x"); }, 0x20, "true"},
      {"backgroundColor", [] { return I(0x7F123456); }, 0x40, "1193046"},
      {"border", [] { return I(1); }, 0x80, "true"},
      {"borderColor", [] { return I(-1); }, 0x100, "16777215"},
      {"textColor", [] { return I(0x01ABCDEF); }, 0x400, "11259375"},
      {"wordWrap", [] { return I(1); }, 0x1000 | 0x4, "true"},
  };
  for (const auto& c : cases) {
    Text(h)->mPending = T::kLaidOut;
    EXPECT_EQ(Set(h, c.member, c.value()), 1) << c.member;
    EXPECT_EQ(Text(h)->mPending, c.bits) << c.member << " " << c.reads;
    EXPECT_EQ(Get(h, c.member), c.reads) << c.member;
  }
  EXPECT_EQ(Text(h)->mTextColour, 0xFFABCDEFu) << "a text colour store is opaque";
  // Ignored members are consumed; read-only ones pass on as ordinary members.
  EXPECT_EQ(Set(h, "maxChars", I(5)), 1);
  EXPECT_EQ(Set(h, "textWidth", I(5)), 0);
}

TEST_F(TextFieldTest, ScrollStaysBetweenOneAndMaxScroll) {
  ASSERT_TRUE(Show(kFields));
  Step();
  VizoCIH* f = Child("f");
  const struct {
    int in;
    const char* out;
  } cases[] = {{0, "1"}, {-1, "3"}, {99, "3"}, {2, "2"}};
  for (const auto& c : cases) {
    Set(f, "scroll", I(c.in));
    EXPECT_EQ(Get(f, "scroll"), c.out) << c.in;
  }
  EXPECT_EQ(Get(f, "maxscroll"), "3");
  // The first write lays out; the two that changed the scroll ask for a layout again.
  EXPECT_EQ(text.requests.size(), 3u);
}

// The request carries the character's font name and colour and the box; the
// next layout names the handle it replaces, which is then freed.
TEST_F(TextFieldTest, TheHostLaysTheTextOutAndFreesWhatItReplaced) {
  ASSERT_TRUE(Show(kFields));
  Step();
  VizoCIH* f = Child("f");
  VizoCIH* h = Child("h");
  EXPECT_EQ(Get(f, "textWidth"), "50");
  ASSERT_EQ(text.requests.size(), 1u);
  const Request& r = text.requests[0];
  EXPECT_EQ(r.font, "Sans");
  EXPECT_EQ(r.text, "7");
  EXPECT_EQ(r.textColour, 0xFF112233u);
  EXPECT_EQ(r.left, 0.0f);
  EXPECT_EQ(r.right, 100.0f);
  EXPECT_EQ(r.autoSize, 3);
  EXPECT_EQ(r.previous, nullptr);
  EXPECT_EQ(r.pending & 0x7, 0x6u) << "a new field: created and metrics wanted, not laid out";
  void* first = Text(f)->GetZID();
  Set(f, "text", S("hello"));
  EXPECT_EQ(Get(f, "textHeight"), "14");
  ASSERT_EQ(text.requests.size(), 2u);
  EXPECT_EQ(text.requests[1].previous, first);
  EXPECT_EQ(text.freed, std::vector<void*>{first});
  // Auto-size right without word wrap: _x moves by the room the text leaves.
  Set(f, "autoSize", S("right"));
  EXPECT_EQ(Get(f, "_x"), "50");
  Set(f, "autoSize", S("center"));
  EXPECT_EQ(Get(f, "_x"), "25");
  EXPECT_EQ(Get(f, "_width"), "50") << "auto-sized: the text width";
  // A field without font has no font name; an empty auto-sized text shrinks to 4 by 4.
  EXPECT_EQ(Get(h, "textWidth"), "0") << "an empty field needs no layout";
  Set(h, "autoSize", S("left"));
  EXPECT_EQ(Get(h, "_height"), "0");
  EXPECT_EQ(Text(h)->mRight - Text(h)->mLeft, 4.0f);
  EXPECT_EQ(Text(h)->GetZID(), T::sEmptyAssetString);
  Set(h, "text", S("x"));
  Get(h, "textWidth");
  EXPECT_EQ(text.requests.back().font, "<null>");
  // After a language change every host text goes and is laid out again when read.
  const size_t before = text.freed.size();
  VizoDeallocateAllStrings();
  EXPECT_EQ(text.freed.size(), before + 2);
  EXPECT_EQ(Text(f)->GetZID(), nullptr);
  EXPECT_EQ(Text(f)->mPending & 0x7, 0x6u);
  Get(f, "textWidth");
  EXPECT_NE(Text(f)->GetZID(), nullptr);
}

TEST_F(TextFieldTest, SizesMultilineAndOrdinaryMembers) {
  ASSERT_TRUE(Show(kFields));
  Step();
  VizoCIH* f = Child("f");
  VizoCIH* g = Child("g");
  EXPECT_EQ(Get(f, "_width"), "100");
  EXPECT_EQ(Set(f, "_width", I(-5)), 1);
  EXPECT_EQ(Get(f, "_width"), "100") << "a negative width is ignored";
  EXPECT_EQ(Set(f, "_width", gpUndefinedValue), 0) << "undefined is an ordinary member";
  EXPECT_EQ(Set(f, "_width", I(60)), 1);
  EXPECT_EQ(Get(f, "_width"), "60");
  EXPECT_EQ(Get(g, "_width"), "100");
  EXPECT_EQ(Get(g, "multiline"), "false");
  EXPECT_EQ(Set(f, "multiline", I(1)), 0) << "stored, and passed on";
  EXPECT_EQ(Get(g, "multiline"), "true") << "the character is shared";
  EXPECT_EQ(Set(f, "mouseWheelEnabled", I(1)), 0);
  EXPECT_EQ(Get(f, "mouseWheelEnabled"), "true");
}

// createTextField over the built-in character: five arguments make nothing;
// six make a field at (x, y) the size asked, in the level-0 movie's first font.
TEST_F(TextFieldTest, CreateTextFieldMakesAFieldReachableByName) {
  ASSERT_TRUE(Show(R"(movie
frame
  action asm "push 30 100 20 10 5 \"u\" 5; push \"_level0\"; GetVariable; push \"createTextField\"; CallMethod; TypeOf; Trace; push 30 100 20 10 5 \"u\" 6; push \"_level0\"; GetVariable; push \"createTextField\"; CallMethod; TypeOf; Trace; push \"u\"; GetVariable; push \"_x\"; GetMember; Trace; push \"u\"; GetVariable; push \"_y\"; GetMember; Trace; push \"u\"; GetVariable; push \"_width\"; GetMember; Trace; push \"u\"; GetVariable; push \"_height\"; GetMember; Trace; push \"u\"; GetVariable; push 0; push \"u\"; GetVariable; push \"getDepth\"; CallMethod; Trace; Pop; Stop"
character 4 font name "Mono" glyphs
)"));
  const Log traces = Step();
  EXPECT_EQ(traces, (Log{"undefined", "place u@16389", "undefined", "10", "20", "100", "30", "5"}));
  VizoCIH* u = Child("u");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(Text(u)->mPending & 0x6, 0x6u) << "created by script, metrics wanted";
  EXPECT_EQ(Get(u, "textWidth"), "0");
  EXPECT_TRUE(text.requests.empty());
  Set(u, "text", S("hi"));
  Get(u, "textWidth");
  ASSERT_EQ(text.requests.size(), 1u);
  EXPECT_EQ(text.requests[0].font, "Mono");
  EXPECT_EQ(text.requests[0].left, -2.0f);
  EXPECT_EQ(text.requests[0].right, 98.0f);
  EXPECT_FALSE(u->IsScriptControlled()) << "placed without the script-controlled flag";
}

TEST_F(TextFieldTest, ABuiltInFieldWithoutFontsHasNoFontName) {
  ASSERT_TRUE(Show("movie\nframe\n  action asm \"Stop\"\n"));
  Step();
  const vizo_image::Text* c = VizoCharacterHelper::GetVizoTextCharacter();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(static_cast<int32_t>(c->font), -1);
  EXPECT_EQ(static_cast<float>(c->bounds.left), -2.0f);
  EXPECT_EQ(static_cast<float>(c->height), 12.0f);
  EXPECT_EQ(VizoCharacterHelper::GetVizoTextCharacter(), c) << "made once";
}

// setTextFormat with size 0 sets 1 on the field and on the format passed;
// getTextFormat reports the styles as given; getNewTextFormat the whole colour word.
TEST_F(TextFieldTest, TextFormatsReadAndChangeTheField) {
  ASSERT_TRUE(Show(kFields));
  Step();
  VizoCIH* f = Child("f");
  auto* given = new VizoTextFormat(nullptr);
  given->AddRef();
  given->GetFormat().mSize = 0;
  given->GetFormat().mColour = 0x00FF00;
  given->GetFormat().mAlign = TextFormat::kCenter;
  Text(f)->mPending = T::kLaidOut;
  EXPECT_EQ(Method(f, "setTextFormat", {given}), gpUndefinedValue);
  EXPECT_EQ(given->GetFormat().mSize, 1.0f);
  EXPECT_EQ(Text(f)->mFontSize, 1.0f);
  EXPECT_EQ(Text(f)->mAlignment, TextFormat::kCenter);
  EXPECT_EQ(Text(f)->mPending, 0x10000u | 0x20000u | 0x400u | 0x4u);
  Get(f, "textWidth");
  EXPECT_EQ(text.requests.back().textColour, 0xFF00FF00u) << "the format's colour, opaque";
  given->Release();

  VizoValue* got = Method(f, "getTextFormat", {});
  ASSERT_EQ(got->GetKind(), VizoValue::kTextFormat);
  got->AddRef();
  EXPECT_EQ(Get(got, "bold"), "false");
  EXPECT_EQ(Get(got, "underline"), "false");
  EXPECT_EQ(Get(got, "size"), "1");
  EXPECT_EQ(Get(got, "font"), "Sans");
  EXPECT_EQ(Get(got, "align"), "center");
  EXPECT_EQ(Get(got, "color"), "65280");
  got->Release();

  VizoCIH* g = Child("g");
  VizoValue* fresh = Method(g, "getNewTextFormat", {});
  ASSERT_EQ(fresh->GetKind(), VizoValue::kTextFormat);
  EXPECT_EQ(static_cast<VizoTextFormat*>(fresh)->GetFormat().mColour, 0xFF112233u);
  EXPECT_EQ(static_cast<VizoTextFormat*>(fresh)->GetFormat().mSize, 14.0f);
  EXPECT_EQ(Method(g, "getNewTextFormat", {I(1)}), gpUndefinedValue) << "no arguments are taken";
  EXPECT_EQ(Method(g, "setTextFormat", {S("x")}), gpUndefinedValue);
  EXPECT_EQ(Text(g)->mFontSize, 14.0f) << "not a format: nothing changes";
}

}  // namespace
