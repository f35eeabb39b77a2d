// An array's elements and length and a string's length, read by the dispatch
// loop without the member look-up, against the general rules. Expected values
// are worked out by hand: r1 holds [1, 2, 3] (InitArray takes the entry under
// the count first).
#include <string>

#include "tests/ui/player/script_fixture.h"
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoArray.h"

namespace {

const char* const kArray = "push 3 2 1 3\nInitArray\nStoreRegister 1\nPop\n";

}  // namespace

class CountedMembersTest : public ScriptTest {};

TEST_F(CountedMembersTest, ElementsAndLengthsReadAsTheGeneralRuleReadsThem) {
  struct Case {
    const char* name;
    const char* read;
    const char* traced;
  } const cases[] = {
      {"element by a constant", "push r1 1\nGetMember\n", "2"},
      // 1 + 1 is made in the slot, not as a record.
      {"element by a sum", "push r1 1 1\nAdd2\nGetMember\n", "3"},
      {"element by text", "push r1 \"1\"\nGetMember\n", "2"},
      {"below the first", "push r1 -1\nGetMember\nTypeOf\n", "undefined"},
      {"past the last", "push r1 3\nGetMember\nTypeOf\n", "undefined"},
      {"length", "push r1 \"length\"\nGetMember\n", "3"},
      {"length names are case-exact", "push r1 \"Length\"\nGetMember\nTypeOf\n", "undefined"},
      {"length after a push", "push 4 1 r1 \"push\"\nCallMethod\nPop\npush r1 \"length\"\nGetMember\n", "4"},
      // Storing at 5 makes 3 and 4 holes and the length 6.
      {"a hole", "push r1 5 9\nSetMember\npush r1 4\nGetMember\nTypeOf\n", "undefined"},
      {"length over a hole", "push r1 5 9\nSetMember\npush r1 \"length\"\nGetMember\n", "6"},
      // Five characters in six bytes.
      {"string length counts characters", "push \"h\xc3\xa9llo\" \"length\"\nGetMember\n", "5"},
      {"empty string", "push \"\" \"length\"\nGetMember\n", "0"},
      {"a string's element by number", "push \"abc\" 1\nGetMember\nTypeOf\n", "undefined"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(kArray) + c.read + "Trace"), std::string("VizoTrace: ") + c.traced + "\n") << c.name;
  }
}

// Where the general read would make a number record and none is free, the
// short way declines, so that the read meets the pool as it would.
TEST_F(CountedMembersTest, DeclinesWhereTheGeneralReadWouldMakeANumberAndNoneIsFree) {
  VizoArray* a = VizoArray::Create();
  ASSERT_NE(a, nullptr);
  a->AddRef();
  VizoValue* const seven = VizoInteger::Create(7);
  a->set(0, seven);
  VizoString* length = VizoString::Create("length");
  ASSERT_NE(length, nullptr);
  length->AddRef();
  VizoValue* const first = VizoValue::MakeImmediate(0);

  VizoInteger::ClearPool();
  EXPECT_EQ(vizo_code::CountedMember(a, first), nullptr);
  EXPECT_EQ(vizo_code::CountedMember(a, length), nullptr);
  // An index record needs no new one.
  VizoValue* const record = VizoInteger::Create(0);
  record->AddRef();
  EXPECT_EQ(vizo_code::CountedMember(a, record), seven);

  record->Release();
  gpValuesToRelease->ReleaseValues();
  ASSERT_NE(VizoInteger::spFirstFree, nullptr);
  EXPECT_EQ(vizo_code::CountedMember(a, first), seven);
  EXPECT_EQ(vizo_code::CountedMember(a, length), VizoValue::MakeImmediate(1));
  length->Release();
  a->Release();
}
