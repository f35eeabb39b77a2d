// A function's reads and stores of its clip's variables: past the scope chain
// they end at the clip's own table, where a member is stored in place and a new
// one is made; a local of the same name comes first.
#include <string>

#include "tests/ui/player/script_fixture.h"

namespace {

std::string CallF(int times) {
  std::string calls;
  for (int i = 0; i < times; ++i) calls += "push 0 \"f\"\nCallFunction\nPop\n";
  return calls;
}

}  // namespace

class ClipVariablesTest : public ScriptTest {};

TEST_F(ClipVariablesTest, AFunctionReadsAndStoresItsClipsVariables) {
  ExpectTraces({
      // v = 2, then v = v + 10 twice.
      {"stored in place", "push \"v\" 2\nSetVariable\nfunction2 f 2 0\npush \"v\" \"v\"\nGetVariable\npush 10\nAdd2\n"
                          "SetVariable\nend\n" + CallF(2) + "push \"v\"\nGetVariable\nTrace\n",
       "VizoTrace: 22\n"},
      // 0.5 + 0.25, a float over a float (a float traces with six places).
      {"a float", "push \"v\" 0.5\nSetVariable\nfunction2 f 2 0\npush \"v\" \"v\"\nGetVariable\npush 0.25\nAdd2\n"
                  "SetVariable\nend\n" + CallF(1) + "push \"v\"\nGetVariable\nTrace\n",
       "VizoTrace: 0.750000\n"},
      // w is made on the clip by the function's store, and read back by a second function.
      {"a new variable", "function2 f 2 0\npush \"w\" 5\nSetVariable\nend\nfunction2 g 2 0\npush \"w\"\n"
                         "GetVariable\nTrace\nend\n" + CallF(1) + "push 0 \"g\"\nCallFunction\nPop\n",
       "VizoTrace: 5\n"},
      // The local v = 1 takes the store (11); the clip's v stays 2.
      {"a local first", "push \"v\" 2\nSetVariable\nfunction2 f 2 0\npush \"v\" 1\nDefineLocal\npush \"v\" \"v\"\n"
                        "GetVariable\npush 10\nAdd2\nSetVariable\npush \"v\"\nGetVariable\nTrace\nend\n" + CallF(1) +
                            "push \"v\"\nGetVariable\nTrace\n",
       "VizoTrace: 11\nVizoTrace: 2\n"},
  });
}
