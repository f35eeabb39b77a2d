// Golden "VizoTrace:" transcripts of assembled scripts. Every expected line is
// worked out from the opcode rules by hand: numbers are int32 or float32, a
// float with a fraction prints with six decimals, undefined prints empty.
#include <string>

#include "tests/ui/player/script_fixture.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoPlayer.h"

namespace {

// One table row. The expected texts leave out the "VizoTrace: " prefix and the line end, which
// Traces adds, so a traced text that itself contains '|' cannot be written in a row.
struct Case {
  const char* name;
  const char* script;
  const char* expected;  // the traced texts, one per line
};

// Builds the transcript that Run should return: "6|12" becomes "VizoTrace: 6\nVizoTrace: 12\n". An
// empty string means that nothing was traced at all and gives an empty transcript, not one line
// with an empty text.
std::string Traces(const char* lines) {
  std::string out;
  std::string s(lines);
  size_t at = 0;
  // The test is <= and not < so that a trailing '|' still yields its last, empty line: for "a|"
  // the second pass starts at 2, which equals the size. The second condition keeps an empty string
  // from producing a line.
  while (at <= s.size() && !s.empty()) {
    const size_t nl = s.find('|', at);
    out += "VizoTrace: " + s.substr(at, nl == std::string::npos ? std::string::npos : nl - at) + "\n";
    // Leaving here is required: npos + 1 wraps round to 0, and the loop would start again from the
    // first text without end.
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return out;
}


}  // namespace

// Scripts run one after another in a test share the root clip, so a variable set by one Run can be
// read by the next. Rows and runs therefore depend on their order, and a new row must not reuse a
// name whose old value would change a later result.
class InterpreterTest : public ScriptTest {
 public:
  // Runs the rows in order and reports a mismatch under the row's name. It uses EXPECT and not
  // ASSERT, so one failing row does not hide the results of those after it. N is deduced from the
  // array, so a row can be added without keeping a count.
  template <size_t N> void Table(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(Run(c.script), Traces(c.expected)) << c.name;
  }
};

// Operators and conversions in a version 6 movie ('|' separates trace lines).
TEST_F(InterpreterTest, OperatorsAndConversions) {
  // The value pushed last is the right operand: 10 4 Subtract is 6. Equals takes 1.0 and 1.0005 as
  // equal, while Equals2 does so only when one side is an integer. SubString counts from 1 and
  // raises index 0 to 1, and a count of -1 means the rest of the text. A shift count is not
  // reduced to five bits: 1 shifted left by 33 is 0, where a masked count would give 2. BitRShift
  // keeps the sign, so -8 by 1 is -4. BitURShift leaves both operands on the stack, hence the two
  // traces 2 and 1.
  static const Case kCases[] = {
      {"add ints", "push 2 3\nAdd\nTrace", "5"},
      {"add float", "push 2 0.5\nAdd\nTrace", "2.500000"},
      {"add wraps", "push 2147483647 1\nAdd\nTrace", "-2147483648"},
      {"subtract multiply", "push 10 4\nSubtract\nTrace\npush 3 4\nMultiply\nTrace", "6|12"},
      {"divide", "push 7 2\nDivide\nTrace", "3.500000"},
      {"divide by zero", "push 7 0\nDivide\nTypeOf\nTrace", "undefined"},
      {"modulo by zero", "push 7 0\nModulo\nTypeOf\nTrace", "undefined"},
      {"modulo sign of second", "push -7 3\nModulo\nTrace", "-1"},
      {"increment decrement", "push 5\nIncrement\nTrace\npush 1.5\nDecrement\nTrace", "6|0.500000"},
      {"undefined converts in v6", "push undefined 1\nAdd\nTrace", "1"},
      {"equals within tolerance", "push 1.0 1.0005\nEquals\nTrace", "true"},
      {"equals2 floats exact", "push 1.0 1.0005\nEquals2\nTrace", "false"},
      {"equals2 int and float", "push 1 1.0005\nEquals2\nTrace", "true"},
      {"strict int and float", "push 1 1.0005\nStrictEquals\nTrace", "true"},
      {"strict strings ignore case", "push \"ABC\" \"abc\"\nStrictEquals\nTrace", "true"},
      {"equals2 strings exact", "push \"ABC\" \"abc\"\nEquals2\nTrace", "false"},
      {"equals2 text and number", "push \"5\" 5\nEquals2\nTrace", "true"},
      {"equals2 bool and int", "push true 1\nEquals2\nTrace", "true"},
      {"equals2 text true", "push \"true\" true\nEquals2\nTrace", "false"},
      {"lessthan2 not a number", "push \"abc\" 1\nLessThan2\nTypeOf\nTrace", "undefined"},
      {"greater strings", "push \"b\" \"a\"\nGreater\nTrace", "true"},
      {"lessthan", "push 3 5\nLessThan\nTrace\npush 5 3\nLessThan\nTrace", "true|false"},
      {"logic", "push 1 0\nAnd\nTrace\npush 1 0\nOr\nTrace\npush 0\nNot\nTrace", "false|true|true"},
      {"substring clamps index", "push \"hello\" 0 2\nSubString\nTrace", "he"},
      {"substring rest", "push \"hello\" 2 -1\nSubString\nTrace", "ello"},
      {"string ops", "push \"ab\" \"ab\"\nStringEquals\nTrace\npush \"ab\" \"cd\"\nStringAdd\nTrace\n"
                     "push \"hello\"\nStringLength\nTrace", "true|abcd|5"},
      {"bits", "push 12 10\nBitAnd\nTrace\npush 12 10\nBitOr\nTrace\npush 12 10\nBitXor\nTrace\n"
               "push 1 33\nBitLShift\nTrace\npush -8 1\nBitRShift\nTrace", "8|14|6|0|-4"},
      {"urshift is disabled", "push 1 2\nBitURShift\nTrace\nTrace", "2|1"},
      {"add2", "push \"a\" 1\nAdd2\nTrace\npush 1 2\nAdd2\nTrace\npush 1 0.5\nAdd2\nTrace", "a1|3|1.500000"},
      {"conversions", "push 65\nAsciiToChar\nTrace\npush \"12.5\"\nToNumber\nTrace\npush \"x\"\nToNumber\nTypeOf\nTrace\n"
                      "push 3.7\nToInteger\nTrace\npush 5\nToString\nTypeOf\nTrace", "A|12.500000|undefined|3|string"},
      {"typeof", "push true\nTypeOf\nTrace\npush 1.5\nTypeOf\nTrace\nPushThisVariable\nTypeOf\nTrace",
       "boolean|number|movieclip"},
      // Float results held on the stack without a value record behave as floats.
      {"float result compares exactly", "push 0.5 0.25\nAdd\npush 0.75\nEquals2\nTrace", "true"},
      {"float result of zero divides to undefined", "push 1 0.5 0.5\nSubtract\nDivide\nTypeOf\nTrace", "undefined"},
      {"float result as a condition",
       "push 0.5 0.5\nSubtract\nBranchIfTrue skip\npush \"zero\"\nTrace\nskip:\npush 0.25 0.5\nMultiply\nNot\nTrace",
       "zero|false"},
      {"float result stored and read back", "push \"v\" 7 2\nDivide\nSetVariable\npush \"v\"\nGetVariable\nTrace",
       "3.500000"},
      {"float result stepped and typed", "push 1 0.5\nAdd\nIncrement\nTrace\npush 3 2\nModulo\nTypeOf\nTrace",
       "2.500000|number"},
  };
  Table(kCases);
}

// The same addition as the "undefined converts in v6" row, which gives 1 there because undefined
// counts as 0. From version 7 on the undefined operand makes the whole sum undefined. TypeOf is
// needed to see this, as undefined itself traces as an empty text.
TEST_F(InterpreterTest, Version7UndefinedRule) {
  VizoSetSwfVersion(7);
  EXPECT_EQ(Run("push undefined 1\nAdd\nTypeOf\nTrace"), Traces("undefined"));
  EXPECT_EQ(Run("push undefined undefined\nEquals2\nTrace"), Traces("true"));
}

TEST_F(InterpreterTest, VariablesPathsAndWith) {
  VizoCIH* a = VizoCIH::Create("a", root);
  a->SetInstanceKind(5);
  const VornStringC name("a");
  // The paths in the table look the clip up by name from the root, so it has to be in the root's
  // members before the first row runs.
  root->GetHash().Set(&name, a);
  // A name starting with '$' that has no value reads as its own text. In "q:w" no clip q exists
  // and the read falls back to w in the current clip, giving 8. Inside a with, both reads and
  // writes reach the object: k reads 1, is set to 2 there, and GetMember then finds 2. In the
  // branch row the root's k is 9, yet both traces after the jump give the object's 1, while the
  // trace jumped over does not appear.
  static const Case kCases[] = {
      {"set and get", "push \"x\" 5\nSetVariable\npush \"x\"\nGetVariable\nTrace", "5"},
      {"dollar name", "push \"$name\"\nGetVariable\nTrace", "$name"},
      {"dot and slash paths", "push \"a.v\" 3\nSetVariable\npush \"/a:v\"\nGetVariable\nTrace", "3"},
      {"trailing dot", "push \"a.b.\"\nGetVariable\nTypeOf\nTrace", "undefined"},
      {"missing clip before colon", "push \"w\" 8\nSetVariable\npush \"q:w\"\nGetVariable\nTrace", "8"},
      {"with reads and writes the object",
       "push \"o\" \"k\" 1 1\nInitObject\nSetVariable\npush \"o\"\nGetVariable\nwith\npush \"k\"\nGetVariable\n"
       "Trace\npush \"k\" 2\nSetVariable\nend\npush \"o\"\nGetVariable\npush \"k\"\nGetMember\nTrace",
       "1|2"},
      // The with's end is never reached: its object stays in scope to the block's end.
      {"a branch past a with's end",
       "push \"k\" 9\nSetVariable\npush \"o\" \"k\" 1 1\nInitObject\nSetVariable\npush \"o\"\nGetVariable\nwith\n"
       "BranchAlways past\nend\npush \"k\"\nGetVariable\nTrace\npast:\npush \"k\"\nGetVariable\nTrace\n"
       "push \"k\"\nGetVariable\nTrace",
       "1|1"},
      {"with of undefined is skipped", "push undefined\nwith\npush \"no\"\nTrace\nend\npush \"yes\"\nTrace", "yes"},
      {"tell target", "SetTarget \"a\"\npush \"t\" 4\nSetVariable\nSetTarget \"\"\npush \"a.t\"\nGetVariable\nTrace",
       "4"},
      {"delete", "push \"d\" 1\nSetVariable\npush \"d\"\nDelete2\nTrace\npush \"d\"\nGetVariable\nTypeOf\nTrace",
       "1|undefined"},
      {"target path", "push \"a\"\nTargetPath\nTrace", "_level0.a"},
  };
  Table(kCases);
}

TEST_F(InterpreterTest, CallsApplyAndConstructors) {
  // A call takes its arguments last one first, then their count, then the name: in push 10 4 2
  // "sub" the parameter a is 4 and b is 10, so the result is -6. Arguments beyond the parameters
  // are dropped from the far end. A body that ends without Return gives the lowest value it left
  // on the stack, so 1 2 gives 1. With "call" the first argument becomes this and the rest move
  // up, while "apply" takes this and then an array whose entries become the arguments.
  static const Case kCases[] = {
      {"argument order", "function sub a b\npush \"a\"\nGetVariable\npush \"b\"\nGetVariable\nSubtract\nReturn\nend\n"
                         "push 10 4 2 \"sub\"\nCallFunction\nTrace", "-6"},
      {"extra arguments dropped", "function one a\npush \"a\"\nGetVariable\nReturn\nend\npush 3 2 1 3 \"one\"\n"
                                  "CallFunction\nTrace", "1"},
      {"lowest value is the result", "function f\npush 1 2\nend\npush 0 \"f\"\nCallFunction\nTrace", "1"},
      {"empty body gives undefined", "function f\nend\npush 0 \"f\"\nCallFunction\nTypeOf\nTrace", "undefined"},
      {"registers", "function2 g 3 0 1:x\npush r1\nTrace\nend\npush 9 1 \"g\"\nCallFunction\nPop", "9"},
      {"call", "function f a\npush \"this\"\nGetVariable\npush \"k\"\nGetMember\nTrace\npush \"a\"\nGetVariable\n"
               "Trace\nend\npush \"o\" \"k\" 7 1\nInitObject\nSetVariable\npush 1 \"o\"\nGetVariable\npush 2 \"f\"\n"
               "GetVariable\npush \"call\"\nCallMethod\nPop", "7|1"},
      {"apply", "function f a b\npush \"a\"\nGetVariable\nTrace\npush \"b\"\nGetVariable\nTrace\nend\n"
                "push 2 1 2\nInitArray\npush \"o\"\nGetVariable\npush 2 \"f\"\nGetVariable\npush \"apply\"\nCallMethod\nPop",
       "1|2"},
      {"constructor", "function Pt x\npush \"this\"\nGetVariable\npush \"x\" \"x\"\nGetVariable\nSetMember\nend\n"
                      "push \"p\" 5 1 \"Pt\"\nNewObject\nSetVariable\npush \"p\"\nGetVariable\npush \"x\"\nGetMember\nTrace",
       "5"},
      {"method", "function m\npush \"this\"\nGetVariable\npush \"k\"\nGetMember\nReturn\nend\n"
                 "push \"o\" \"k\" 3 1\nInitObject\nSetVariable\npush \"o\"\nGetVariable\npush \"m\" \"m\"\nGetVariable\n"
                 "SetMember\npush 0 \"o\"\nGetVariable\npush \"m\"\nCallMethod\nTrace", "3"},
      {"not a function", "push 0 \"nothing\"\nCallFunction\nTypeOf\nTrace", "undefined"},
  };
  Table(kCases);
}

TEST_F(InterpreterTest, ClassesExceptionsAndEnumeration) {
  // Calling super with an undefined method name runs the parent constructor on the same object, so
  // obj ends up with both fromA and fromB. A Throw inside finally takes the place of the one under
  // way: the outer catch sees "two" and not "one". Enumerate leaves an undefined below the names
  // as an end mark. The loop duplicates the top value to test for it, traces it if it is a name,
  // and at done pops the mark that is left.
  static const Case kCases[] = {
      // Member names ignore case: the object must not be called "b" beside "B".
      {"extends and instanceof",
       "function A\nend\nfunction B\nend\npush \"B\"\nGetVariable\npush \"A\"\nGetVariable\nExtends\n"
       "push \"obj\" 0 \"B\"\nNewObject\nSetVariable\npush \"obj\"\nGetVariable\npush \"A\"\nGetVariable\nInstanceOf\nTrace\n"
       "push \"obj\"\nGetVariable\npush \"B\"\nGetVariable\nInstanceOf\nTrace", "true|true"},
      {"try catch finally", "try e\npush \"boom\"\nThrow\npush \"skipped\"\nTrace\ncatch\npush \"e\"\nGetVariable\n"
                            "Trace\nfinally\npush \"fin\"\nTrace\nend", "boom|fin"},
      {"throw across functions", "function thrower\npush \"deep\"\nThrow\npush \"not\"\nTrace\nend\ntry e\n"
                                 "push 0 \"thrower\"\nCallFunction\npush \"after\"\nTrace\ncatch\npush \"e\"\n"
                                 "GetVariable\nTrace\nend", "deep"},
      {"finally replaces the exception", "try e\ntry\npush \"one\"\nThrow\nfinally\npush \"two\"\nThrow\nend\n"
                                         "catch\npush \"e\"\nGetVariable\nTrace\nend", "two"},
      {"super constructor", "function A\npush \"this\"\nGetVariable\npush \"fromA\" 1\nSetMember\nend\n"
                            "function B\npush 0 \"super\"\nGetVariable\npush undefined\nCallMethod\nPop\n"
                            "push \"this\"\nGetVariable\npush \"fromB\" 2\nSetMember\nend\n"
                            "push \"B\"\nGetVariable\npush \"A\"\nGetVariable\nExtends\npush \"obj\" 0 \"B\"\n"
                            "NewObject\nSetVariable\npush \"obj\"\nGetVariable\npush \"fromA\"\nGetMember\nTrace\n"
                            "push \"obj\"\nGetVariable\npush \"fromB\"\nGetMember\nTrace", "1|2"},
      {"uncaught ends the run", "push \"up\"\nThrow\npush \"never\"\nTrace", ""},
      {"enumeration: prototype names pop first",
       "function C\nend\npush \"C\"\nGetVariable\npush \"prototype\"\nGetMember\npush \"p\" 1\nSetMember\n"
       "push \"c\" 0 \"C\"\nNewObject\nSetVariable\npush \"c\"\nGetVariable\npush \"own\" 2\nSetMember\n"
       "push \"c\"\nEnumerate\nloop:\nPushDuplicate\npush undefined\nEquals2\nBranchIfTrue done\nTrace\n"
       "BranchAlways loop\ndone:\nPop", "p|own"},
  };
  Table(kCases);
  // An uncaught throw is run once more outside the table because the table's last row throws
  // nothing, and the check below must follow directly on an uncaught one.
  EXPECT_EQ(Run("push \"up\"\nThrow"), "");
  // The interpreter is one global object used by all these tests, so an exception still stored
  // here would outlive the script that threw it.
  EXPECT_EQ(gVizoActionInterpreter.mpException, nullptr) << "an uncaught exception is dropped after the run";
}

TEST_F(InterpreterTest, CompactOpcodes) {
  // The byte and word pushes extend the sign: 0x80 is -128 and 0xFFFE is -2. Dictionary operands
  // are positions in the last dict list: with "a" "$x", StringDictByteGetVar 0 reads the variable
  // a, while PushStringDictByte 0 pushes the text "a". The forms ending in Pop drop the call's
  // result and those ending in SetVar store it in the name pushed before the arguments. In the
  // dictionary calls row the four calls each trace "df", and the fifth text is the type of member
  // m.
  static const Case kCases[] = {
      {"this", "PushThis\nGetVariable\nPushThisVariable\nStrictEquals\nTrace", "true"},
      {"dictionary", "dict \"a\" \"$x\"\npush \"a\" 1\nSetVariable\nStringDictByteGetVar 0\nTrace\n"
                     "StringDictByteGetVar 1\nTrace\nPushStringDictByte 0\nTrace\nPushStringDictWord 1\nTrace",
       "1|$x|a|$x"},
      {"inline numbers", "PushWord 0xFFFE\nTrace\nPushByte 0x80\nTrace\nPushDWord -5\nTrace\nPushFloat 1.5\nTrace",
       "-2|-128|-5|1.500000"},
      {"zero set", "push \"n\"\nPushZeroSetVar\npush \"n\"\nGetVariable\nTrace", "0"},
      {"constants", "Push0\nTrace\nPush1\nTrace\nPushTrue\nTrace\nPushFalse\nTrace\nPushNULL\nTypeOf\nTrace\n"
                    "PushUndefined\nTypeOf\nTrace\nPushGlobal\nTrace", "0|1|true|false|undefined|undefined|_global"},
      {"global object", "PushGlobalVariable\npush \"gv\" 3\nSetMember\npush \"_global.gv\"\nGetVariable\nTrace", "3"},
      {"string forms", "PushString \"s\"\nTrace\npush \"y\"\nPushStringSetVar \"val\"\nPushStringGetVar \"y\"\nTrace\n"
                       "push \"o\" 0\nInitObject\nSetVariable\npush \"o\"\nGetVariable\npush \"m\"\n"
                       "PushStringSetMember \"mv\"\npush \"o\"\nGetVariable\nPushStringGetMember \"m\"\nTrace",
       "s|val|mv"},
      {"fused calls", "function f\npush \"called\"\nTrace\npush 4\nReturn\nend\npush 0 \"f\"\nCallFuncAndPop\n"
                      "push \"r\" 0 \"f\"\nCallFuncSetVar\npush \"r\"\nGetVariable\nTrace", "called|called|4"},
      {"fused methods", "function m\npush \"this\"\nGetVariable\npush \"k\"\nGetMember\nReturn\nend\n"
                        "push \"o\" \"k\" 6 1\nInitObject\nSetVariable\npush \"o\"\nGetVariable\npush \"m\" \"m\"\n"
                        "GetVariable\nSetMember\npush 0 \"o\"\nGetVariable\npush \"m\"\nCallMethodPop\n"
                        "push \"r\" 0 \"o\"\nGetVariable\npush \"m\"\nCallMethodSetVar\npush \"r\"\nGetVariable\nTrace",
       "6"},
      {"dictionary calls", "dict \"f\" \"m\"\nfunction f\npush \"df\"\nTrace\nend\npush 0\nDictCallFuncPop 0\n"
                           "push \"r\" 0\nDictCallFuncSetVar 0\npush \"o\" 0\nInitObject\nSetVariable\n"
                           "push \"o\"\nGetVariable\npush \"m\" \"f\"\nGetVariable\nSetMember\npush 0 \"o\"\nGetVariable\n"
                           "DictCallMethodPop 1\npush \"r2\" 0 \"o\"\nGetVariable\nDictCallMethodSetVar 1\n"
                           "push \"o\"\nGetVariable\nStringDictByteGetMember 1\nTypeOf\nTrace", "df|df|df|df|function"},
      {"branch if false", "push 0\nBranchIfFalse skip\npush \"no\"\nTrace\nskip:\npush \"yes\"\nTrace", "yes"},
  };
  Table(kCases);
}

// Integers made by the compact pushes and the integer operators live in stack
// slots and registers without a value record; each case crosses them with
// something that needs a real value (a member, a parameter, a float, a text).
TEST_F(InterpreterTest, IntegersHeldInSlotsBehaveAsValues) {
  // In the register loop r1 gathers r2 while r2 runs from 0 to 4, which makes 10. StoreRegister
  // leaves its value on the stack, so the same value is then compared with 5, and the loop ends
  // when r2 reaches 5. Integer results keep the low 32 bits: 65536 times 65536 is 2^32 and gives
  // 0, and one below -2147483648 is 2147483647. In the member row 7 is stepped to 8 before it is
  // stored and to 9 after it is read back.
  static const Case kCases[] = {
      {"register loop", "function2 s 3 0\nPush0\nStoreRegister 1\nPop\nPush0\nStoreRegister 2\nPop\nloop:\n"
                        "push r1 r2\nAdd\nStoreRegister 1\nPop\npush r2\nIncrement\nStoreRegister 2\npush 5\n"
                        "LessThan\nBranchIfTrue loop\npush r1\nTrace\nend\npush 0 \"s\"\nCallFunction\nPop", "10"},
      {"wrap around", "PushDWord 2147483647\nIncrement\nTrace\nPushDWord -2147483648\nDecrement\nTrace\n"
                      "PushDWord -2147483648\nPush1\nSubtract\nTrace\nPushDWord 65536\nPushDWord 65536\nMultiply\nTrace",
       "-2147483648|2147483647|2147483647|0"},
      {"meets a float", "Push1\nPushFloat 0.5\nAdd\nTrace\nPushByte 3\nPushFloat 2.5\nLessThan\nTrace", "1.500000|false"},
      {"meets a text", "Push1\npush \"a\"\nAdd2\nTrace\nPushByte 7\npush \"7\"\nEquals2\nTrace", "1a|true"},
      {"type and text", "PushByte 3\nTypeOf\nTrace\nPushByte 12\nToString\nStringLength\nTrace", "number|2"},
      {"comparisons", "Push1\npush 1\nStrictEquals\nTrace\nPushByte 2\nPushByte 3\nEquals\nTrace\nPush0\nPush0\n"
                      "Equals2\nTrace\nPushByte 3\nPushByte 2\nGreater\nTrace\nPushByte 3\nPushByte 2\nLessThan2\nTrace",
       "true|false|true|true|false"},
      {"stack shuffles", "PushByte 4\nPushDuplicate\nMultiply\nTrace\nPushByte 1\nPushByte 2\nStackSwap\nSubtract\nTrace",
       "16|1"},
      {"branches", "Push0\nBranchIfTrue a\npush \"ran\"\nTrace\na:\nPushByte 2\nBranchIfTrue b\npush \"no\"\nTrace\n"
                   "b:\npush \"yes\"\nTrace", "ran|yes"},
      {"member store and read", "push \"o\" 0\nInitObject\nSetVariable\npush \"o\"\nGetVariable\npush \"n\"\n"
                                "PushByte 7\nIncrement\nSetMember\npush \"o\"\nGetVariable\nPushStringGetMember \"n\"\n"
                                "Increment\nTrace", "9"},
      {"register parameter", "function2 id 2 0 1:a\npush r1\nReturn\nend\nPushByte 41\nIncrement\npush 1 \"id\"\n"
                             "CallFunction\nIncrement\nTrace", "43"},
      {"named parameter", "function f a\npush \"a\"\nGetVariable\nReturn\nend\nPushByte 5\npush 1 \"f\"\n"
                          "CallFunction\nTrace", "5"},
      {"variable", "push \"v\"\nPushWord 300\nDecrement\nSetVariable\npush \"v\"\nGetVariable\nTrace", "299"},
  };
  Table(kCases);
}

namespace {
// The callbacks below are plain functions without a context argument, so they leave what they
// receive in these globals for the test to read.
std::string gCommand;
std::vector<std::string> gClipCalls;
void Command(const char* c, const char* a) { gCommand = std::string(c) + "|" + a; }
// Records the clip by its text, so that the test can tell which clip an opcode acted on and not
// just that one was called.
void SetPlaying(VizoValue* clip, bool play) {
  VornStringC n;
  clip->toString(n);
  gClipCalls.push_back(std::string(play ? "play " : "stop ") + n.c_str());
}
void LoadMovie(const char* movie, const char* target) { gClipCalls.push_back(std::string("load ") + movie + " " + target); }
}  // namespace

TEST_F(InterpreterTest, HostCommandsTellTargetAndLoads) {
  gVizoFuncs.pCommand = Command;
  // The clip code's own entries come back afterwards for the tests that follow.
  const VizoClipOps clipOps = gVizoClipOps;
  gVizoClipOps.setPlaying = SetPlaying;
  gVizoClipOps.load = LoadMovie;
  VizoCIH* a = VizoCIH::Create("a", root);
  const VornStringC name("a");
  root->GetHash().Set(&name, a);
  // The script runs on a sibling of a, not on the root. "_parent.a" then has to go up to the root
  // and down again, and the two clips can be told apart in the recorded calls.
  VizoCIH* runner = VizoCIH::Create("runner", root);
  const VornStringC rn("runner");
  root->GetHash().Set(&rn, runner);
  // The list is global and keeps what earlier use left in it, while the comparison below is for
  // the whole list.
  gClipCalls.clear();
  const uint8_t* code = Load("GetUrl \"FSCommand:quit\" \"1\"\nSetTarget \"_parent.a\"\nStop\nPlay\nSetTarget \"\"\n"
                             "push \"menu.SWF\" \"_parent.a\"\nGetUrl2");
  ASSERT_NE(code, nullptr);
  gVizoActionInterpreter.runStream(code, runner, -1, root);
  // The part of the address after "FSCommand:" is the command's name, and the second text is
  // passed on as its argument.
  EXPECT_EQ(gCommand, "quit|1");
  // Stop acts on runner, the clip whose code is running, although the target is already a, while
  // Play follows the target. The load gets the movie's name without its extension, which is
  // recognised in upper case too, and the target as a full path from its level.
  EXPECT_EQ(gClipCalls, (std::vector<std::string>{"stop runner", "play a", "load menu _level0.a"}));
  gVizoClipOps = clipOps;
  // The function table is global, so the recording command must not stay installed for later
  // tests.
  gVizoFuncs.pCommand = nullptr;
}

TEST_F(InterpreterTest, BudgetStopsAnEndlessLoopAndReportsOnce) {
  // A small budget keeps the test short, as the script has no other way to end.
  gVizoActionInterpreter.SetInstructionBudget(1000);
  const std::string out = Run("loop:\nBranchAlways loop");
  // This has to be checked before the next line: if the message were missing, find and rfind would
  // both give npos and compare equal.
  EXPECT_NE(out.find("instruction budget"), std::string::npos) << out;
  // The first and the last place of the message are the same only when it was printed once.
  EXPECT_EQ(out.find("instruction budget"), out.rfind("instruction budget"));
  // The budget belongs to the global interpreter, and a limit of 1000 would cut off longer scripts
  // in other tests.
  gVizoActionInterpreter.SetInstructionBudget(VizoActionInterpreter::kDefaultBudget);
}

// A Push whose list does not fit the value stack (384 entries) pushes what fits
// and stops the scripts, reported once; the block lets go of all of it. Eight
// entries a pass fill the stack in 48 passes and the 49th Push finds no room:
// 48 x 2 + 1 opcodes. Five a pass leave room for four after 76 passes, which
// the 77th Push takes before it stops: 76 x 2 + 1.
TEST_F(InterpreterTest, APushThatOverflowsTheStackStopsTheScripts) {
  // Hides the table's Case inside this test. The executed count pins the exact opcode at which the
  // scripts stop, the overflowing Push itself being counted.
  struct Case {
    const char* push;
    uint32_t executed;
  };
  for (const Case& c : {Case{"push 1 2 3 4 5 6 7 8", 97}, Case{"push 1 2 3 4 5", 153}}) {
    // The text "after" stands behind an endless loop, so it could be traced only if the overflow
    // left the loop and went on with the code that follows.
    const std::string out = Run(std::string("loop:\n") + c.push + "\nBranchAlways loop\npush \"after\"\nTrace");
    EXPECT_EQ(gVizoActionInterpreter.GetInstructionsExecuted(), c.executed) << c.push;
    EXPECT_NE(out.find("value stack full"), std::string::npos) << out;
    EXPECT_EQ(out.find("value stack full"), out.rfind("value stack full")) << out;
    EXPECT_EQ(out.find("after"), std::string::npos) << out;
  }
}

TEST_F(InterpreterTest, RefusalsAndRuntimeFaults) {
  // Refused at load: a branch out of the code, an index past the constants.
  EXPECT_EQ(Load("BranchAlways far\nEnd\nPushByte 1\nfar:\nTrace"), nullptr);
  // Drops the message printed for the refused branch above. Otherwise the search for "refused"
  // below could find that one and pass without the second refusal.
  gScriptPrinted.clear();
  std::string error;
  brisko::tools::VizoScriptFiles files;
  // Assembling and preparing are done step by step here, because the constants have to be cut
  // short between the two.
  ASSERT_TRUE(brisko::tools::VizoAssembleScript("push 1\nTrace", &files, &error));
  files.constants.resize(0x20);  // the constant entry is gone
  uint8_t* image = Bank(files.image);
  uint8_t* constants = Bank(files.constants);
  EXPECT_FALSE(gVizoActionInterpreter.resolveStream(image + files.codeOffset, image, uint32_t(files.image.size()),
                                                    constants, 0x20, nullptr));
  EXPECT_NE(gScriptPrinted.find("refused"), std::string::npos);
  // The copies made with Bank in this test are given back by the test itself, also after a
  // refusal: resolveStream does not take them over.
  gVizoFuncs.pFree(image);
  gVizoFuncs.pFree(constants);
  // Refused at run time, reported once: an unassigned opcode.
  const std::string out = Run("op 0x01\npush \"after\"\nTrace");
  EXPECT_NE(out.find("unassigned opcode"), std::string::npos) << out;
  EXPECT_EQ(out.find("after"), std::string::npos);
  // Deep recursion ends cleanly.
  const std::string deep = Run("function r\npush 0 \"r\"\nCallFunction\nend\npush 0 \"r\"\nCallFunction\nPop\n");
  // The function calls itself without a condition, so the run returns only because a limit stops
  // it. The message shows that it was the limit on nesting and not the instruction budget.
  EXPECT_NE(deep.find("nested too deeply"), std::string::npos) << deep;
}

// Preparing byte code changes the image in place. The script gathers opcodes that carry lists,
// nested blocks and texts, so that each kind of change has to be undone.
TEST_F(InterpreterTest, UnresolveRestoresTheImageByteForByte) {
  const uint8_t* code = Load("dict \"a\" \"b\"\nfunction f p q\npush \"p\" 1.5 r1 lookup0\nTrace\nend\n"
                             "function2 g 2 1 1:x 0:y\nend\npush \"o\"\nGetVariable\nwith\nPushString \"s\"\nTrace\n"
                             "end\ntry e\nGetUrl \"u\" \"t\"\ncatch\nend\npush 0 \"f\"\nCallFunction\nPop");
  ASSERT_NE(code, nullptr);
  Run("push 0\nPop");  // the first loaded script is left in place; run something else
  const Loaded l = loaded.front();
  // Shows that preparing really changed the image. Without this the comparison after
  // unresolveStream would also hold if neither call did anything.
  EXPECT_NE(std::vector<uint8_t>(l.image, l.image + l.imageSize), l.original);
  uint32_t counter = 0;
  gVizoActionInterpreter.unresolveStream(l.image + l.codeOffset, l.image, &counter);
  // The two dict entries, the four of the push inside f, one for push "o" and two for push 0 "f"
  // make 9. Parameters of functions and the text of PushString do not count.
  EXPECT_EQ(counter, 9u);  // the lists' entries, in walking order
  EXPECT_EQ(std::vector<uint8_t>(l.image, l.image + l.imageSize), l.original);
  // Prepared again, it runs as before.
  EXPECT_TRUE(gVizoActionInterpreter.resolveStream(l.image + l.codeOffset, l.image, l.imageSize, l.constants,
                                                   l.constantsSize, &counter));
}

TEST_F(InterpreterTest, IntervalTimers) {
  // The clip's member table names them for scripts; here the root holds them.
  const VornStringC set("setInterval"), clear("clearInterval");
  root->GetHash().Set(&set, gpCBsetInterval);
  root->GetHash().Set(&clear, gpCBclearInterval);
  // The function is the first argument and the time the second, so 100 is pushed before it. The
  // traced 0 is the new timer's number, which the clearInterval script below passes back.
  EXPECT_EQ(Run("function f\nend\npush 100 \"f\"\nGetVariable\npush 2 \"setInterval\"\nCallFunction\nTrace"),
            Traces("0"));
  EXPECT_EQ(gVizoActionInterpreter.GetActiveIntervalTimers(), 1);
  EXPECT_EQ(gVizoActionInterpreter.GetIntervalTimers()[0].interval, 100.0f);
  EXPECT_EQ(Run("push 0 1 \"clearInterval\"\nCallFunction\nPop"), "");
  EXPECT_EQ(gVizoActionInterpreter.GetActiveIntervalTimers(), 0);
  // With an undefined function and no time the traced text is 0 as well, the same as for the first
  // timer, so the text alone does not tell a script whether it got a timer.
  EXPECT_EQ(Run("push undefined 1 \"setInterval\"\nCallFunction\nTrace"), Traces("0"));
}

// A movie whose frame action is written in the assembler's form: the image
// fix-up prepares the byte code, the frame's actions run, and unresolve gives
// back the written image byte for byte.
TEST_F(InterpreterTest, MovieFrameActionsArePreparedWithTheImage) {
  brisko::tools::VizoMovieSource movie;
  std::string error;
  ASSERT_TRUE(brisko::tools::VizoParseText(
      "movie version 6\nframe\n  action asm \"dict \\\"hi\\\"; push \\\"n\\\" 2.5; SetVariable; "
      "StringDictByteGetVar 0; push \\\"n\\\"; GetVariable; Add2; Trace\"\n",
      &movie, &error))
      << error;
  const brisko::tools::VizoFiles files = brisko::tools::VizoWrite(movie);
  // Resolve works on this copy in the player's memory, which leaves files.image untouched for the
  // comparison at the end.
  uint8_t* image = Bank(files.image);
  uint8_t* constants = Bank(files.constants);
  using namespace vizo_image;
  Root* r = VizoCharacterAnimation::Resolve(image, uint32_t(files.image.size()), constants,
                                            uint32_t(files.constants.size()), nullptr);
  ASSERT_NE(r, nullptr);
  // The offsets are followed only after Resolve has succeeded. A frame's controls are a list of
  // them; entry 0 leads to this frame's one action, and that in turn to its byte code.
  const Frame* frames = At<Frame>(r->timeline.frames);
  const auto* action = At<FrameAction>(At<be_u32>(frames[0].controls)[0]);
  gScriptPrinted.clear();
  // The undefined read is added to the 2.5 stored in n. Undefined counts as 0 in this addition, so
  // the trace is 2.500000 and not an undefined text.
  gVizoActionInterpreter.runStream(At<uint8_t>(action->code), root, -1, root);
  // "hi" names no variable: the host is told and the read is undefined.
  EXPECT_EQ(gScriptPrinted, "VizoTrace: 2.500000\n");
  // Has to come after the run, since the interpreter needs the prepared form, and before the
  // comparison, which expects the written form.
  VizoCharacterAnimation::Unresolve(r, image, false);
  EXPECT_EQ(std::vector<uint8_t>(image, image + files.image.size()), files.image);
  gVizoFuncs.pFree(image);
  gVizoFuncs.pFree(constants);
}

TEST_F(InterpreterTest, HostCallsAScriptFunctionByName) {
  ASSERT_NE(Load("function join a b\npush \"a\"\nGetVariable\npush \"b\"\nGetVariable\nStringAdd\nReturn\nend"),
            nullptr);
  // Loading only prepares the code. It must run once on the root for the function statement to
  // define join, or the call by name below would find nothing.
  gVizoActionInterpreter.runStream(loaded.back().image + loaded.back().codeOffset, root, -1, root);
  // The host gives its arguments in reading order, unlike a script's pushes: args[0] becomes a and
  // args[1] becomes b.
  const char* args[] = {"left", "right"};
  char out[32];
  VizoCallFunction("join", out, sizeof out, nullptr, 2, args);
  EXPECT_STREQ(out, "leftright");
  // A call from the host has no running script around it to clear up, so the arguments and the
  // result must all have left the stack by now.
  EXPECT_EQ(gVizoActionInterpreter.GetStackCount(), 0);
  // Five bytes hold four characters and the terminating zero, so "leftright" is cut to "left" and
  // still ends properly.
  char small[5];
  VizoCallFunction("join", small, sizeof small, nullptr, 2, args);
  EXPECT_STREQ(small, "left");
}

TEST_F(InterpreterTest, FrameLoopSpendsWholeFramesAndCarriesTheRest) {
  // The time carried in is added first: 20 + 20 ms at 33 ms a frame gives one frame and carries 7,
  // and 100 ms gives three frames and carries 1. A frame time of 0 runs no frame and also clears
  // the 5 ms carried in, instead of dividing by zero or looping.
  struct Case {
    uint32_t ms, perFrame, carriedIn;
    int frames;
    uint32_t carriedOut;
  } cases[] = {
      {0, 33, 0, 0, 0}, {33, 33, 0, 1, 0}, {100, 33, 0, 3, 1}, {20, 33, 20, 1, 7}, {1000, 0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t carried = c.carriedIn;
    // The clock is global and keeps running from row to row, so the difference is compared and not
    // its value.
    const uint32_t tick = gnCurTick;
    EXPECT_EQ(VizoFrameLoop(c.ms, c.perFrame, &carried, nullptr, nullptr), c.frames) << c.ms << "/" << c.perFrame;
    EXPECT_EQ(carried, c.carriedOut);
    EXPECT_EQ(gnCurTick - tick, c.perFrame * uint32_t(c.frames));
  }
  // A frame that unloads the root ends the update without a remainder.
  uint32_t carried = 0;
  // Returning false says that the root is gone. The loop ends after that first frame of 10 ms, and
  // the other 90 ms are dropped, because a later movie must not be charged for them.
  EXPECT_EQ(VizoFrameLoop(100, 10, &carried, [](void*) { return false; }, nullptr), 1);
  EXPECT_EQ(carried, 0u);
}

// A function kept by a script outlives the byte code it came from: once the
// code is put back and freed, calling it gives undefined.
TEST_F(InterpreterTest, AFunctionWhoseCodeWasPutBackGivesUndefined) {
  // Storing the function in _global keeps it referenced after its script has ended. The call with
  // 5 shows that it works while its code is still there.
  EXPECT_EQ(Run("function keep a\npush \"a\"\nGetVariable\nReturn\nend\nPushGlobalVariable\npush \"kept\" \"keep\"\n"
                "GetVariable\nSetMember\npush 5 1 \"_global.kept\"\nCallFunction\nTrace"),
            Traces("5"));
  // Copies the record before it is taken off the list. The fixture then holds no entry for the
  // memory that is freed below.
  Loaded l = loaded.back();
  loaded.pop_back();
  uint32_t counter = 0;
  // Must run while the code is still readable, as it walks the byte code. It is also the step
  // after which a function from this code gives undefined.
  gVizoActionInterpreter.unresolveStream(l.image + l.codeOffset, l.image, &counter);
  // Overwrites the code before freeing it, so that a call still reading the old place would meet
  // wrong bytes and not a leftover copy that happens to work.
  std::memset(l.image, 0xEE, l.imageSize);
  gVizoFuncs.pFree(l.image);
  gVizoFuncs.pFree(l.constants);
  EXPECT_EQ(Run("push 5 1 \"_global.kept\"\nCallFunction\nTypeOf\nTrace"), Traces("undefined"));
}

// An object passed to a function2 keeps its count however its parameter takes
// it: read from its register, the register overwritten, a name instead of a
// register, a parameter past those declared, the caller keeping a second copy.
TEST_F(InterpreterTest, AnObjectArgumentKeepsItsCountThroughEveryKindOfParameter) {
  // The object stays in the root's variable o for all the rows below, which fetch it from there
  // and pass it on.
  ASSERT_EQ(Run("push \"o\" \"n\" 7 1\nInitObject\nSetVariable"), Traces(""));
  VizoValue* o = gVizoActionInterpreter.getVariable(root, nullptr, VornStringC("o"));
  ASSERT_TRUE(o != nullptr && o->IsDefined());
  // Taken while no script is running. Each row must bring the count back to this value: a higher
  // one means a reference was kept, a lower one that it was released twice.
  const int count = o->GetRefCount();
  // In a function2 parameter "1:a" the value goes to register 1, while "0:a" keeps it as a
  // variable named a. In the row past the parameters the arguments are 5 and then the object, so
  // the object has no parameter to go to and must still be released.
  static const Case kCases[] = {
      {"register read", "function2 f 2 0 1:a\npush r1 \"n\"\nGetMember\nTrace\nend\n"
                        "push \"o\"\nGetVariable\npush 1 \"f\"\nCallFunction\nPop", "7"},
      {"register overwritten", "function2 f 2 0 1:a\npush 3\nStoreRegister 1\nPop\npush r1\nTrace\nend\n"
                               "push \"o\"\nGetVariable\npush 1 \"f\"\nCallFunction\nPop", "3"},
      {"named parameter", "function2 f 2 0 0:a\npush \"a\"\nGetVariable\npush \"n\"\nGetMember\nTrace\nend\n"
                          "push \"o\"\nGetVariable\npush 1 \"f\"\nCallFunction\nPop", "7"},
      {"past the parameters", "function2 f 2 0 1:a\npush r1\nTrace\nend\n"
                              "push \"o\"\nGetVariable\npush 5 2 \"f\"\nCallFunction\nPop", "5"},
      {"the caller keeps a copy", "function2 f 2 0 1:a\npush r1 \"n\"\nGetMember\nTrace\nend\n"
                                  "push \"o\"\nGetVariable\nPushDuplicate\npush 1 \"f\"\nCallFunction\nPop\n"
                                  "push \"n\"\nGetMember\nTrace", "7|7"},
  };
  // Does not use Table because the count has to be checked after each row; at the end, a reference
  // lost in one row and one kept in another would cancel out.
  for (const Case& c : kCases) {
    EXPECT_EQ(Run(c.script), Traces(c.expected)) << c.name;
    EXPECT_EQ(o->GetRefCount(), count) << c.name;
  }
}
