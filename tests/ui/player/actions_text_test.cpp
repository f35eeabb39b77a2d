// The assembler's text form of byte code and its disassembler: every script
// assembled, written back as text and assembled again gives the same files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/vizo/actions.h"

using namespace brisko::tools;

namespace {

// Compares the two assembled results, not the two texts, so the disassembler is free to spell a
// script differently from its source. A failed ASSERT returns from this helper only; the caller's
// loop goes on to the next script. From the second assembly on, failures print the disassembled
// text as well.
void RoundTrip(const std::string& text, const std::string& what) {
  VizoScriptFiles first, second;
  std::string error, back;
  ASSERT_TRUE(VizoAssembleScript(text, &first, &error)) << what << ": " << error;
  ASSERT_TRUE(VizoDisassembleActions(first.image, first.codeOffset, first.constants, &back, &error))
      << what << ": " << error;
  ASSERT_TRUE(VizoAssembleScript(back, &second, &error)) << what << ": " << error << "\n" << back;
  EXPECT_EQ(first.image, second.image) << what << "\n" << back;
  EXPECT_EQ(first.constants, second.constants) << what << "\n" << back;
}

}  // namespace

TEST(ActionsTextTest, ScriptsSurviveDisassemblyAndReassembly) {
  // Among the edge cases are a label after the last instruction, functions without a name or a
  // body, a try that catches into a register, and one with only a finally. PushWord -300 does not
  // fit a signed byte and PushDWord 70000 does not fit 16 bits, so each width is really needed.
  // The try script is two adjacent literals that join into one entry.
  const char* const kScripts[] = {
      "push 1 -2 2.5 \"t\\\"q\" true false undefined r3 lookup1 1e10 0.0\nTrace",
      "dict \"a\" \"b\"\nPushStringDictByte 1\nPushStringDictWord 0\nStringDictByteGetVar 0\nDictCallMethodSetVar 1",
      "top:\npush 1\nBranchIfTrue top\nBranchIfFalse out\nBranchAlways top\nout:",
      "function f a b\npush \"a\"\nGetVariable\nReturn\nend\nfunction -\nend\nfunction2 g 4 0x21 1:x 0:y\npush r1\nend",
      "try e\npush 1\nThrow\ncatch\nPop\nfinally\nPushByte -3\nPushWord -300\nPushDWord 70000\nPushFloat 0.25\nend\n"
      "try r2\nend\ntry\nfinally\nend",
      "push \"o\"\nGetVariable\nwith\nPushStringGetVar \"k\"\nPushStringSetMember \"v\"\nend\nGetUrl \"a\" \"b\"\n"
      "SetTarget \"/x\"\nGotoLabel \"l\"\nGotoFrame 3\nGotoFrame2 1\nStoreRegister 2\nop 0x01",
  };
  for (const char* s : kScripts) RoundTrip(s, s);
  for (const char* name : {"arith", "calls", "classes", "compact"}) {
    std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/fuzz/vizocode/sources/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened reads as empty text, which would otherwise go on as an empty
    // script and hide the missing source.
    ASSERT_FALSE(text.str().empty()) << name;
    RoundTrip(text.str(), name);
  }
}

TEST(ActionsTextTest, AssemblerRefusals) {
  // Each text breaks one rule of the form. The reason is looked for inside the message, so the
  // words around it may change without touching this table.
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"BranchAlways nowhere", "unknown label"}, {"function f\npush 1", "not closed"},
      {"end", "without a block"},               {"catch", "outside a try"},
      {"push 1x", "not a value"},               {"Frobnicate", "unknown instruction"},
      {"PushString 3", "needs a text"},          {"Add 1", "no operand"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left by an earlier refusal cannot satisfy the search.
    VizoScriptFiles f;
    std::string error;
    EXPECT_FALSE(VizoAssembleScript(c.text, &f, &error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
  }
}
