// A thousand saves of the library, and two hundred through the game's glue,
// each in a process ended at a random point of its flash calls or inside a
// write: the save file then is always the previous profile or the new one,
// whole.
#include <spawn.h>
#include <sys/wait.h>

#include <map>

#include "tests/platform/trc_fixture.h"

extern char** environ;

namespace trctest {
namespace {

std::vector<uint8_t> ProfileOf(unsigned seed) {
  std::vector<uint8_t> p(9960);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 31 + seed * 7 + seed / 256);
  return p;
}

int RunChild(const std::string& nand, const std::string& disc, unsigned seed, int kind, int skip, int bytes,
             bool glue = false) {
  std::vector<std::string> args = {BRISKO_TRC_SAVE_CHILD, nand, disc, std::to_string(seed),
                                   std::to_string(kind), std::to_string(skip), std::to_string(bytes)};
  if (glue) args.push_back("glue");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Saves, each in a process ended at a random point of its flash calls or
// inside a write (with the glue starting the library and saving through
// TRC::DoSave when `glue`): afterwards the save file is the previous profile
// or the new one, whole, and no other file is visible to the game. The saves
// of one run form a chain (each cut meets what the one before left); a chain
// is cut into pieces, each its own test from a whole save of the profile
// before its first, so that the pieces run side by side. The cut points are
// the ones the whole chain would draw.
struct SaveChain {
  unsigned first, last;
  bool glue;
};

void PrintTo(const SaveChain& c, std::ostream* os) {
  *os << (c.glue ? "glue " : "library ") << c.first << "-" << c.last;
}

class PowerCutTest : public TRCTest, public ::testing::WithParamInterface<SaveChain> {
 protected:
  void KillSaves(const SaveChain& chain);
};

void PowerCutTest::KillSaves(const SaveChain& chain) {
  const bool glue = chain.glue;
  const std::string nand = (root_ / "nand").string(), disc = (root_ / "disc").string();
  ASSERT_EQ(RunChild(nand, disc, chain.first - 1, 0, 1000, 0, glue), 0);
  std::vector<uint8_t> previous = ProfileOf(chain.first - 1);
  uint32_t state = glue ? 777u : 12345u;
  auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
  // Each save draws three numbers: where to cut, how far in, how many bytes.
  for (unsigned seed = 1; seed < chain.first; ++seed) {
    next();
    next();
    next();
  }
  std::map<std::string, int> kills;
  for (unsigned seed = chain.first; seed <= chain.last; ++seed) {
    const int kind = int(next() % 2);
    const int skip = kind == 0 ? int(next() % 16) : int(next() % 3);
    const int bytes = int(next() % 10000);
    const int end = RunChild(nand, disc, seed, kind, skip, bytes, glue);
    ASSERT_TRUE(end == 0 || end == 1000 + SIGKILL) << seed << " ended " << end;
    ++kills[end == 0 ? "finished" : (kind == 0 ? "at call " + std::to_string(skip) : "inside write " + std::to_string(skip))];
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Home())) names.push_back(e.path().filename().string());
    for (const std::string& n : names) ASSERT_TRUE(n == "000" || n == "banner.bin") << n;
    gTRCmsgdialogStack = DialogStack();
    results.clear();
    TRC_Load(0, TRC_LOAD_UNATTENDED);
    Run();
    ASSERT_EQ(results, std::vector<std::string>{"load 1 0"}) << seed;
    const std::vector<uint8_t> now(loaded.begin(), loaded.begin() + 9960);
    const bool isNew = now == ProfileOf(seed);
    ASSERT_TRUE(isNew || now == previous) << seed;
    if (end == 0) {
      ASSERT_TRUE(isNew) << seed;
    }
    previous = now;
  }
  for (const auto& [where, n] : kills) std::printf("%-18s %d\n", where.c_str(), n);
}

TEST_P(PowerCutTest, SavesEndedAtAnyPointLeaveThePreviousOrTheNewProfile) { KillSaves(GetParam()); }

std::string ChainName(const ::testing::TestParamInfo<SaveChain>& info) {
  return "Saves" + std::to_string(info.param.first) + "To" + std::to_string(info.param.last);
}

// A thousand saves of the library and two hundred through the game's glue.
INSTANTIATE_TEST_SUITE_P(Library, PowerCutTest,
                         ::testing::Values(SaveChain{1, 200, false}, SaveChain{201, 400, false},
                                           SaveChain{401, 600, false}, SaveChain{601, 800, false},
                                           SaveChain{801, 1000, false}),
                         ChainName);
INSTANTIATE_TEST_SUITE_P(Glue, PowerCutTest, ::testing::Values(SaveChain{1, 200, true}), ChainName);

}  // namespace
}  // namespace trctest
