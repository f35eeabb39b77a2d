// A method whose body is one returning program is entered without the general
// call when its entry only preloads this and binds each argument to a register;
// every other entry takes the general call. Both give what the plain opcodes give.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

// o with x = 5 and a method m of the given registers, flags, parameters and body.
std::string EntryObject(const char* head, const char* body) {
  return std::string("push \"o\" \"x\" 5 \"m\"\nfunction2 - ") + head + "\n" + body +
         "end\npush 2\nInitObject\nSetVariable\n";
}

// o.m(args...), the arguments pushed last one first, its result traced.
std::string EntryCall(const char* args, int count) {
  return std::string("push ") + args + " " + std::to_string(count) +
         " \"o\"\nGetVariable\npush \"m\"\nCallMethod\nTrace\n";
}

const char* const kEntryThisXPlusA = "push r1 \"x\"\nGetMember\npush r2\nAdd2\nReturn\n";
// o.m("a" + "b"): the argument a text only the stack holds.
const char* const kEntryCallWithText = "push \"a\" \"b\"\nAdd2\npush 1 \"o\"\nGetVariable\npush \"m\"\nCallMethod\nTrace\n";

}  // namespace

class MethodEntryTest : public ScriptTest {};

TEST_F(MethodEntryTest, EveryEntryGivesWhatThePlainCallGives) {
  ExpectTraces({
      // nothing preloaded: a in r1, a + 1
      {"no preload", EntryObject("2 0 1:a", "push r1 1\nAdd2\nReturn\n") + EntryCall("7", 1), "VizoTrace: 8\n"},
      // this preloaded into r1, then a bound to r1 over it: a
      {"a parameter over this", EntryObject("2 1 1:a", "push r1\nReturn\n") + EntryCall("7", 1), "VizoTrace: 7\n"},
      // an argument past the parameters is dropped: 5 + 7
      {"an argument too many", EntryObject("3 1 2:a", kEntryThisXPlusA) + EntryCall("9 7", 2), "VizoTrace: 12\n"},
      // this and _global preloaded (flags 1 | 256): this in r1, _global in r2, a in r3
      {"a preload beyond this", EntryObject("4 257 3:a", "push r1 \"x\"\nGetMember\npush r3\nAdd2\nReturn\n") +
                                    EntryCall("7", 1),
       "VizoTrace: 12\n"},
      // an argument only the stack holds, left unread: this.x
      {"a fresh argument", EntryObject("3 1 2:a", "push r1 \"x\"\nGetMember\nReturn\n") + kEntryCallWithText,
       "VizoTrace: 5\n"},
      // the text read as an argument: Add2 joins "5" and "ab", which the program
      // leaves to the opcodes
      {"a fresh argument read", EntryObject("3 1 2:a", kEntryThisXPlusA) + kEntryCallWithText, "VizoTrace: 5ab\n"},
  });
}

// 5 opcodes make o (push, DefineFunction2, push, InitObject, SetVariable), 4
// call m (push, GetVariable, push, CallMethod), 3 run its body, then Trace and
// the block's End: 14. The body's result is traced at opcode 13.
TEST_F(MethodEntryTest, TheBudgetStopsWithoutPreloadWhereThePlainOpcodesStop) {
  ExpectBudgetStops(EntryObject("2 0 1:a", "push r1 1\nAdd2\nReturn\n") + EntryCall("7", 1), 2, 14, {{"8", 13}});
}
