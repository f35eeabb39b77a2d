// Array push past the array's first storage, and object literals: the count of
// values and their order on the stack, a name that is not a string, a name given
// twice, and a member removed before the object is let go.
#include "tests/ui/player/script_fixture.h"

class PushAndObjectLiteralTest : public ScriptTest {};

TEST_F(PushAndObjectLiteralTest, PushGrowsTheArrayAndGivesTheNewLength) {
  // Ten pushes of 0..9 one at a time (past the first eight slots), then two at
  // once: the first argument is nearest the count, so "a" goes before "b".
  const char* script =
      "push 0\nInitArray\nStoreRegister 3\nPop\npush 0\nStoreRegister 2\nPop\n"
      "fill:\npush r2 1 r3 \"push\"\nCallMethod\nTrace\n"
      "push r2\nIncrement\nStoreRegister 2\nPop\npush r2 10\nLessThan2\nBranchIfTrue fill\n"
      "push \"b\" \"a\" 2 r3 \"push\"\nCallMethod\nTrace\npush r3\nTrace\n"
      "push r3 \"length\"\nGetMember\nTrace";
  EXPECT_EQ(Run(script),
            "VizoTrace: 1\nVizoTrace: 2\nVizoTrace: 3\nVizoTrace: 4\nVizoTrace: 5\nVizoTrace: 6\n"
            "VizoTrace: 7\nVizoTrace: 8\nVizoTrace: 9\nVizoTrace: 10\n"
            "VizoTrace: 12\nVizoTrace: 0,1,2,3,4,5,6,7,8,9,a,b\nVizoTrace: 12\n");
}

TEST_F(PushAndObjectLiteralTest, LiteralNamesValuesAndRemoval) {
  // Three pairs; the pair nearest the count is set first: x = 2, then x = 1,
  // then the member named by the number 7. A missing member traces as empty text.
  const char* script =
      "push 7 \"seven\" \"x\" 1 \"x\" 2 3\nInitObject\nStoreRegister 1\nPop\n"
      "push r1 \"x\"\nGetMember\nTrace\npush r1 \"7\"\nGetMember\nTrace\n"
      "push r1 \"x\"\nDelete\nPop\npush r1 \"x\"\nGetMember\nTrace\n"
      "push r1 \"7\" \"again\"\nSetMember\npush r1 \"7\"\nGetMember\nTrace\n"
      "push 0\nStoreRegister 1\nPop\npush r1\nTrace";
  EXPECT_EQ(Run(script),
            "VizoTrace: 1\nVizoTrace: seven\nVizoTrace: \nVizoTrace: again\nVizoTrace: 0\n");
}
