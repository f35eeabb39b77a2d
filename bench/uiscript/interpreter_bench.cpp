// Movie scripts against Lua 5.1 running the same loops in the same run: integer
// sums, member reads and writes, string concatenation and function calls. Each
// benchmark runs both sides once per iteration and reports the player's byte-code
// instructions a second and "ratio" = player time / Lua time (the goal is at
// most 2, half Lua's speed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "foundation/base/MemMgr.h"
#include "sdk/mem/mem.h"
#include "tools/vizo/actions.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoStartup.h"

namespace {

using Clock = std::chrono::steady_clock;

VizoCIH* gRoot = nullptr;

void BringUp() {
  if (gRoot != nullptr) return;
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VizoSetupDefaultMemoryFuncs();
  VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000);
  VizoUpdateInitialize(nullptr);
  gVizoActionInterpreter.SetInstructionBudget(0);
  gRoot = VizoCIH::Create("", nullptr);
  gRoot->SetInstanceKind(9);
  VizoSetAnimationAtLevel(0, gRoot);
}

const uint8_t* Prepare(const char* text) {
  brisko::tools::VizoScriptFiles files;
  std::string error;
  if (!brisko::tools::VizoAssembleScript(text, &files, &error)) {
    std::fprintf(stderr, "bench script: %s\n", error.c_str());
    std::abort();
  }
  auto* image = static_cast<uint8_t*>(gVizoFuncs.pAlloc(static_cast<unsigned>(files.image.size())));
  auto* constants = static_cast<uint8_t*>(gVizoFuncs.pAlloc(static_cast<unsigned>(files.constants.size())));
  std::memcpy(image, files.image.data(), files.image.size());
  std::memcpy(constants, files.constants.data(), files.constants.size());
  uint32_t counter = 0;
  if (!gVizoActionInterpreter.resolveStream(image + files.codeOffset, image, uint32_t(files.image.size()), constants,
                                            uint32_t(files.constants.size()), &counter))
    std::abort();
  return image + files.codeOffset;
}

void Compare(benchmark::State& state, const char* script, const char* lua) {
  BringUp();
  const uint8_t* code = Prepare(script);
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, lua) != 0) std::abort();
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  Clock::duration playerTime{}, luaTime{};
  uint64_t instructions = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    gVizoActionInterpreter.StartFrame();
    const int saved = gVizoActionInterpreter.PrepareForExecution();
    gVizoActionInterpreter.runStream(code, gRoot, -1, gRoot);
    gVizoActionInterpreter.CleanupAfterExecution(saved);
    instructions += gVizoActionInterpreter.GetInstructionsExecuted();
    VizoUpdateEndOfFrame();
    const auto t1 = Clock::now();
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(L, 0, 0, 0) != 0) std::abort();
    const auto t2 = Clock::now();
    playerTime += t1 - t0;
    luaTime += t2 - t1;
  }
  lua_close(L);
  const double p = std::chrono::duration<double>(playerTime).count();
  const double l = std::chrono::duration<double>(luaTime).count();
  state.counters["instr_per_s"] = p > 0 ? double(instructions) / p : 0.0;
  state.counters["ratio"] = l > 0 ? p / l : 0.0;
}

void BM_IntegerSum(benchmark::State& state) {
  Compare(state,
          "function2 sum 3 0\npush 0\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\nloop:\npush r1 r2\nAdd\n"
          "StoreRegister 1\nPop\npush r2\nIncrement\nStoreRegister 2\npush 10000\nLessThan\nBranchIfTrue loop\n"
          "push r1\nReturn\nend\npush 0 \"sum\"\nCallFunction\nPop",
          "local s, i = 0, 0\nwhile i < 10000 do s = s + i; i = i + 1 end");
}

void BM_MemberGetSet(benchmark::State& state) {
  Compare(state,
          "function2 members 3 0\npush \"x\" 0 1\nInitObject\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\n"
          "loop:\npush r1 \"x\" r1\nPushStringGetMember \"x\"\nIncrement\nSetMember\npush r2\nIncrement\n"
          "StoreRegister 2\npush 10000\nLessThan\nBranchIfTrue loop\nend\npush 0 \"members\"\nCallFunction\nPop",
          "local o, i = {x = 0}, 0\nwhile i < 10000 do o.x = o.x + 1; i = i + 1 end");
}

void BM_StringConcat(benchmark::State& state) {
  Compare(state,
          "function2 cat 3 0\npush \"\"\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\nloop:\npush r1 \"ab\"\n"
          "StringAdd\nStoreRegister 1\nPop\npush r2\nIncrement\nStoreRegister 2\npush 2000\nLessThan\n"
          "BranchIfTrue loop\nend\npush 0 \"cat\"\nCallFunction\nPop",
          "local s, i = '', 0\nwhile i < 2000 do s = s .. 'ab'; i = i + 1 end");
}

void BM_FunctionCalls(benchmark::State& state) {
  Compare(state,
          "function2 id 2 0 1:a\npush r1\nReturn\nend\nfunction2 calls 3 0\npush 0\nStoreRegister 2\nPop\nloop:\n"
          "push r2 1 \"id\"\nCallFunction\nPop\npush r2\nIncrement\nStoreRegister 2\npush 10000\nLessThan\n"
          "BranchIfTrue loop\nend\npush 0 \"calls\"\nCallFunction\nPop",
          "function id(a) return a end\nlocal i = 0\nwhile i < 10000 do id(i); i = i + 1 end");
}

}  // namespace

BENCHMARK(BM_IntegerSum);
BENCHMARK(BM_MemberGetSet);
BENCHMARK(BM_StringConcat);
BENCHMARK(BM_FunctionCalls);
