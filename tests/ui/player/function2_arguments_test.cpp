// Arguments of a DefineFunction2 call, bound in order: to their registers where
// the parameters name one, to the activation by name where not, undefined where
// missing, and dropped past the parameters. Each number argument is 10 times its
// position, so the expected traces are read off by hand.
#include <string>

#include "tests/ui/player/script_fixture.h"

class Function2ArgumentsTest : public ScriptTest {};

TEST_F(Function2ArgumentsTest, EachArgumentReachesItsParameter) {
  // a in register 1, b by name, c in register 3, each traced (undefined traces
  // as nothing).
  const std::string callee =
      "function2 h 5 0 1:a 0:b 3:c\npush r1\nTrace\npush \"b\"\nGetVariable\nTrace\npush r3\nTrace\nend\n";
  const struct {
    const char* push;  // the arguments, last first, then their count
    const char* traced;  // each parameter's trace; "-" for none
  } cases[] = {
      {"0", "- - -"},
      {"10 1", "10 - -"},
      {"20 10 2", "10 20 -"},
      {"30 20 10 3", "10 20 30"},
      {"40 30 20 10 4", "10 20 30"},
      {"30 \"x\" 10 3", "10 x 30"},
  };
  for (const auto& c : cases) {
    std::string expected;
    std::string rest = c.traced;
    for (size_t at = 0; at != std::string::npos;) {
      const size_t space = rest.find(' ', at);
      const std::string one = rest.substr(at, space == std::string::npos ? space : space - at);
      expected += "VizoTrace: " + (one == "-" ? std::string() : one) + "\n";
      at = space == std::string::npos ? space : space + 1;
    }
    EXPECT_EQ(Run(callee + "push " + c.push + " \"h\"\nCallFunction\nPop\n"), expected) << c.push;
  }
}
