// The registers a DefineFunction2 preloads, from register 1 on in the order
// this, arguments, super, _root, _parent, _global, each present only when its flag
// is set: every register is compared with what its name reads in the body.
#include <string>

#include "tests/ui/player/script_fixture.h"

class Function2PreloadTest : public ScriptTest {};

TEST_F(Function2PreloadTest, EachFlagTakesTheNextRegister) {
  const struct {
    int flags;  // this 1, _root 64, _global 256
    const char* names[3];
  } cases[] = {
      {1, {"this"}},
      {64, {"_root"}},
      {256, {"_global"}},
      {257, {"this", "_global"}},
      {320, {"_root", "_global"}},
      {321, {"this", "_root", "_global"}},
  };
  for (const auto& c : cases) {
    std::string body, expected;
    for (int r = 0; r < 3 && c.names[r] != nullptr; ++r) {
      body += "push r" + std::to_string(r + 1) + " \"" + c.names[r] + "\"\nGetVariable\nStrictEquals\nTrace\n";
      expected += "VizoTrace: true\n";
    }
    // The register after the last preload is left undefined.
    body += "push r4\nTypeOf\nTrace\n";
    expected += "VizoTrace: undefined\n";
    const std::string script = "function2 g 5 " + std::to_string(c.flags) + "\n" + body +
                               "end\npush 0 \"g\"\nCallFunction\nPop\n";
    EXPECT_EQ(Run(script), expected) << c.flags;
  }
}
