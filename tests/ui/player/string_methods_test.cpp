/*
 * Calls the String methods through the interpreter and compares their results as text. Method
 * finds the function on a string, pushes the arguments and calls it; Show renders the result and
 * keeps undefined apart from an empty string. Two tables cover index limits, negative positions,
 * optional arguments and UTF-8. The remaining tests check that method objects are shared, that a
 * method accepts a number as this, and how string records are reused after a frame ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_fixture.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

class StringMethodsTest : public PlayerTest {
 protected:
  // Calls a String method by name on a text with integer or text arguments.
  static VizoValue* Method(const char* text, const char* method, const std::vector<VizoValue*>& args) {
    VizoString* self = VizoString::Create(text);
    const VornStringC name(method);
    VizoValue* f = self->objectMemberLookup(self, &name);
    EXPECT_NE(f, nullptr) << method;
    // Pushed from last to first, so the first argument ends on top of the stack: for slice(3, 1)
    // the 1 goes down first, then the 3.
    for (auto it = args.rbegin(); it != args.rend(); ++it) gVizoActionInterpreter.stackPush(*it);
    VizoValue* r = gVizoActionInterpreter.callFunction(self, f, static_cast<int>(args.size()));
    // The call leaves its result on the stack as well as returning it. The extra reference keeps
    // the count above zero while the stack gives up its own. After Release the caller holds no
    // reference, so the result must be read before a frame ends.
    r->AddRef();
    gVizoActionInterpreter.stackPop();
    r->Release();
    return r;
  }
  static std::string Show(const VizoValue* v) {
    // Compared by identity before any conversion, so that charAt(4) on "abc", which is undefined,
    // cannot be mistaken for charAt(3), which is an empty string.
    if (v == gpUndefinedValue) return "undefined";
    VornStringC s;
    v->toString(s);
    return s.c_str();
  }
};

VizoValue* I(int n) { return VizoInteger::Create(n); }
VizoValue* S(const char* t) { return VizoString::Create(t); }

TEST_F(StringMethodsTest, MethodsOverAsciiAndUtf8) {
  // "é" is 2 bytes, "€" is 3: positions count characters.
  const char* e = "\xC3\xA9";
  // The literal is split because a hex escape takes every hex digit that follows: written as one,
  // the "a" would become part of the escape. The same holds for "bc" in the next line.
  const char* eAcuteA = "\xC3\xA9" "a";
  // Six bytes but four characters: "c" sits at byte 5, yet indexOf must answer 3.
  const char* word = "a\xE2\x82\xAC" "bc";  // a € b c
  // The cases set the similar methods against each other. On "abcde", slice(3, 1) is empty, while
  // substring(3, 1) swaps its ends and gives "bc"; slice(-2) counts from the end, 5 - 2 = 3, and
  // gives "de", while substring takes a negative start as 0. The second argument of substr is a
  // length, not an end.
  struct Case {
    const char* text;
    const char* method;
    std::vector<VizoValue*> args;
    std::string expected;
  } cases[] = {
      {"abc", "charAt", {I(3)}, ""},
      {"abc", "charAt", {I(4)}, "undefined"},
      {"abc", "charAt", {I(-1)}, "undefined"},
      {"abc", "charAt", {I(1)}, "b"},
      {word, "charAt", {I(1)}, "\xE2\x82\xAC"},
      {"abc", "charCodeAt", {I(0)}, "97"},
      {"abc", "charCodeAt", {I(3)}, "0"},
      {"abc", "charCodeAt", {I(9)}, "undefined"},
      {e, "charCodeAt", {I(0)}, "233"},
      {word, "charCodeAt", {I(1)}, "8364"},
      {"ab", "concat", {S("c"), I(1)}, "abc1"},
      {"", "fromCharCode", {I(104), I(105)}, "hi"},
      {"", "fromCharCode", {I(0x20AC), I(0xE9)}, "\xE2\x82\xAC\xC3\xA9"},
      {"", "fromCharCode", {}, ""},
      {"abcabc", "indexOf", {S("b"), I(5)}, "-1"},
      {"abcabc", "indexOf", {S("b"), I(5), I(0)}, "1"},  // a third argument: start unread
      {"abcabc", "indexOf", {S("b"), I(-3)}, "1"},
      {"abc", "indexOf", {}, "undefined"},
      {word, "indexOf", {S("c")}, "3"},
      {"abcabc", "lastIndexOf", {S("b")}, "4"},
      {"abcabc", "lastIndexOf", {S("b"), I(3)}, "1"},
      {"abcabc", "lastIndexOf", {S("x")}, "-1"},
      {word, "lastIndexOf", {S("\xE2\x82\xAC")}, "1"},
      {"abcde", "slice", {I(-2)}, "de"},
      {"abcde", "slice", {I(3), I(1)}, ""},
      {"abcde", "slice", {I(1), I(-1)}, "bcd"},
      {word, "slice", {I(1), I(3)}, "\xE2\x82\xAC" "b"},
      {"abcde", "substring", {I(3), I(1)}, "bc"},
      {"abcde", "substring", {I(-5), I(2)}, "ab"},
      {"abcde", "substring", {I(7)}, ""},
      {word, "substring", {I(1), I(2)}, "\xE2\x82\xAC"},
      {"abcde", "substr", {I(1), I(2)}, "bc"},
      {"abcde", "substr", {I(-2)}, "de"},
      {"abcde", "substr", {I(-7), I(3)}, "abcde"},
      {"abcde", "substr", {I(1), I(0)}, ""},
      {word, "substr", {I(1), I(2)}, "\xE2\x82\xAC" "b"},
      {"aBc\xC3\x89", "toLowerCase", {}, "abc\xC3\x89"},  // É is outside ASCII: unchanged
      {"aBc\xC3\xA9", "toUpperCase", {}, "ABC\xC3\xA9"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(Show(Method(c.text, c.method, c.args)), c.expected) << c.text << "." << c.method;
  }
  const VornStringC length("length");
  VizoString* two = VizoString::Create(eAcuteA);
  EXPECT_EQ(two->objectMemberLookup(two, &length)->toInteger(), 2);
}

TEST_F(StringMethodsTest, SplitMakesArrays) {
  // A trailing separator gives an empty last part, a limit cuts the list short (0 leaves it
  // empty), and an empty separator splits by character, so the two bytes of "é" stay together.
  struct Case {
    const char* text;
    std::vector<VizoValue*> args;
    std::vector<std::string> parts;
  } cases[] = {
      {"a,b,", {S(",")}, {"a", "b", ""}},
      {"a,b,c", {S(","), I(2)}, {"a", "b"}},
      {"abc", {S("")}, {"a", "b", "c"}},
      {"a\xC3\xA9", {S("")}, {"a", "\xC3\xA9"}},
      {"a::b", {S("::")}, {"a", "b"}},
      {"abc", {S(","), I(0)}, {}},
  };
  for (Case& c : cases) {
    VizoValue* r = Method(c.text, "split", c.args);
    ASSERT_EQ(r->GetKind(), VizoValue::kArray);
    const VizoArray* a = static_cast<VizoArray*>(r);
    // Fatal on a mismatch, since the loop below indexes parts by the array's count.
    ASSERT_EQ(a->GetCount(), static_cast<int>(c.parts.size())) << c.text;
    for (int i = 0; i < a->GetCount(); ++i) EXPECT_EQ(Show(a->GetAt(i)), c.parts[i]) << c.text;
  }
  // No separator: the one element is the string itself.
  VizoString* self = VizoString::Create("x,y");
  const VornStringC name("split");
  VizoValue* r = Call(self, self->objectMemberLookup(self, &name), {});
  ASSERT_EQ(r->GetKind(), VizoValue::kArray);
  EXPECT_EQ(static_cast<VizoArray*>(r)->GetAt(0), self);
}

TEST_F(StringMethodsTest, MethodObjectsAreSharedByEveryString) {
  const VornStringC name("indexOf");
  VizoString* a = VizoString::Create("a");
  VizoString* b = VizoString::Create("b");
  VizoValue* fa = a->objectMemberLookup(a, &name);
  EXPECT_EQ(fa, b->objectMemberLookup(b, &name));
  // Two strings have looked the method up, yet it has one root: a lookup adds none.
  EXPECT_EQ(fa->GetGCRoot(), 1);
  const VornStringC wrongCase("IndexOf");
  EXPECT_EQ(a->objectMemberLookup(a, &wrongCase), nullptr);
}

TEST_F(StringMethodsTest, MethodsOnAnotherKindUseItsTextForm) {
  VizoValue* n = VizoInteger::Create(1234);
  const VornStringC name("charAt");
  VizoString* s = VizoString::Create("");
  // The function is taken from a string and then called with the integer as this: 1234 reads as
  // "1234", whose character at 2 is "3".
  VizoValue* f = s->objectMemberLookup(s, &name);
  EXPECT_EQ(Show(Call(n, f, {I(2)})), "3");
}

TEST_F(StringMethodsTest, RecycledRecordsKeepOnlyShortBuffers) {
  VizoString* shortOne = VizoString::Create("0123456789");
  VizoString* longOne = VizoString::Create("0123456789012345678901234567890123456789");
  // Noted before the frame ends and later only compared, to prove that the 10-character buffer
  // stayed with its record. The 40-character one is given up, and its record comes back with the
  // shared empty data.
  const VornStringC::StringDataC* shortBlock = shortOne->GetText().GetData();
  EndFrame();  // the list is emptied last in, first out: the short record heads the free list
  VizoString* reusedShort = VizoString::Create("");
  VizoString* reusedLong = VizoString::Create("");
  EXPECT_EQ(reusedLong, longOne);
  EXPECT_EQ(reusedLong->GetText().GetData(), VornStringC::EmptyData());
  EXPECT_EQ(reusedShort, shortOne);
  EXPECT_EQ(reusedShort->GetText().GetData(), shortBlock);
  EXPECT_EQ(reusedShort->GetText().GetLength(), 0u);
}

}  // namespace
