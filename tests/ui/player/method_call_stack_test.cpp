// CallMethod with an object only the stack holds: the object and the count
// leave the stack still counted and live until the call is over (the
// sanitized build checks the counts).
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// An object {x: 5, m: f} made on the stack and called at once, never stored.
std::string CallOnFreshObject(const std::string& body, const std::string& after) {
  return "push 7 1\npush \"x\" 5 \"m\"\nfunction2 - 3 1 2:a\n" + body + "end\npush 2\nInitObject\npush \"m\"\n" +
         "CallMethod\n" + after;
}

}  // namespace

class MethodCallStackTest : public ScriptTest {};

TEST_F(MethodCallStackTest, AnObjectOnlyTheStackHoldsLivesThroughItsCall) {
  ExpectTraces({
      // this.x + a = 5 + 7
      {"reads this", CallOnFreshObject("push r1 \"x\"\nGetMember\npush r2\nAdd2\nReturn\n", "Trace\n"),
       "VizoTrace: 12\n"},
      // The method returns this: the object outlives the call through the result.
      {"returns this", CallOnFreshObject("push r1\nReturn\n", "push \"x\"\nGetMember\nTrace\n"), "VizoTrace: 5\n"},
      // It stores a into this.x and the caller reads it back from the result.
      {"writes this",
       CallOnFreshObject("push r1 \"x\" r2\nSetMember\npush r1\nReturn\n", "push \"x\"\nGetMember\nTrace\n"),
       "VizoTrace: 7\n"},
  });
}
