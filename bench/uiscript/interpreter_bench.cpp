// Movie scripts against Lua 5.1 doing the same work in the same run. Each case
// is one script for each side; both results are checked against the value
// worked out by hand before anything is timed. A pair times the player's frame
// (its set-up and end of frame counted) and Lua's call of the same work, each
// repeated until it takes a few milliseconds; the table gives player time ÷ Lua
// time over the pairs (min / median / max) and the geometric mean of the
// medians, then each side's fastest frame. The goal is every case at most 2.0
// and the mean at most 1.3.
//
//   brisko_uiscript_bench [pairs] [case-name-filter]
//
// Pairs 0 runs each side's work 50 times once, untimed, for an instruction
// count of TimePlayer against TimeLua under a profiler.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
#include "ui/player/VornString.h"

namespace {

using Clock = std::chrono::steady_clock;

// Root clip that the player's scripts run on and that PlayerVariable reads from. It lasts for the
// whole run, so variables one case sets are still there for the next; that is why main resets
// "result" for each case.
VizoCIH* gRoot = nullptr;

// Has to run once before Prepare or PlayerFrame, which rely on the player's allocator and on
// gRoot. The memory manager and its pools come up first, then the player's own memory functions
// and allocator, and the root clip last.
void BringUp() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VizoSetupDefaultMemoryFuncs();
  VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000);
  VizoUpdateInitialize(nullptr);
  // Loop cases run up to 10000 passes inside a single runStream call, and their expected results
  // need all of those passes.
  gVizoActionInterpreter.SetInstructionBudget(0);
  gRoot = VizoCIH::Create("", nullptr);
  gRoot->SetInstanceKind(9);
  VizoSetAnimationAtLevel(0, gRoot);
}

// Turns script text into code that PlayerFrame can run any number of times. The result points into
// the image copy at codeOffset, not at the start of an allocation, so it can't be handed back to
// an allocator as it is. A script that fails to assemble or resolve ends the process.
const uint8_t* Prepare(const std::string& text) {
  brisko::tools::VizoScriptFiles files;
  std::string error;
  if (!brisko::tools::VizoAssembleScript(text, &files, &error)) {
    std::fprintf(stderr, "bench script: %s\n", error.c_str());
    std::exit(1);
  }
  // The assembled files are a local that is destroyed on return, while the code has to stay valid
  // for later frames, so image and constants are copied into memory from the player's allocator.
  auto* image = static_cast<uint8_t*>(gVizoFuncs.pAlloc(static_cast<unsigned>(files.image.size())));
  auto* constants = static_cast<uint8_t*>(gVizoFuncs.pAlloc(static_cast<unsigned>(files.constants.size())));
  std::memcpy(image, files.image.data(), files.image.size());
  std::memcpy(constants, files.constants.data(), files.constants.size());
  uint32_t counter = 0;
  // Resolving is given the addresses of the copies, so it comes after both memcpy calls, and the
  // two buffers must stay where they are from then on.
  if (!gVizoActionInterpreter.resolveStream(image + files.codeOffset, image, uint32_t(files.image.size()), constants,
                                            uint32_t(files.constants.size()), &counter)) {
    std::fprintf(stderr, "bench script refused\n");
    std::exit(1);
  }
  return image + files.codeOffset;
}

// One frame of the player running a prepared block on the root.
void PlayerFrame(const uint8_t* code) {
  // TimePlayer times this whole body, so anything added here counts as player time in every case.
  gVizoActionInterpreter.StartFrame();
  // The value returned here goes back to CleanupAfterExecution, so the two calls must stay paired
  // around runStream with no early return between them.
  const int saved = gVizoActionInterpreter.PrepareForExecution();
  gVizoActionInterpreter.runStream(code, gRoot, -1, gRoot);
  gVizoActionInterpreter.CleanupAfterExecution(saved);
  // Ending the frame inside the function charges each frame for its own end-of-frame work instead
  // of leaving it to build up over the n frames of a measurement.
  VizoUpdateEndOfFrame();
}

// Looks the name up on gRoot and gives its value as text for main's comparison. A null lookup
// leaves the text as it was constructed. The characters are copied into a std::string before the
// local VornStringC is destroyed.
std::string PlayerVariable(const char* name) {
  VizoValue* v = gVizoActionInterpreter.getVariable(gRoot, nullptr, VornStringC(name));
  VornStringC text;
  if (v != nullptr) v->toString(text);
  return text.c_str();
}

// Takes the value on top of the Lua stack as text and pops it, so it needs a LuaCall that asked
// for one result. Seventeen significant digits keep whole results exact: 49995000 prints as
// "49995000". A value that is neither number nor string, such as a table, gives "nil".
std::string LuaResult(lua_State* L) {
  // lua_isnumber also accepts a string that converts to a number, so such a string is printed as a
  // number. "6890/542/5995" does not convert and takes the string branch.
  std::string r = lua_isnumber(L, -1) != 0 ? [&] {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", lua_tonumber(L, -1));
    return std::string(b);
  }()
                                           : std::string(lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "nil");
  // Popped only after r holds its own copy, since Lua may collect a string once it has left the
  // stack.
  lua_pop(L, 1);
  return r;
}

// Compiles the text without running it. luaL_ref pops the compiled function and returns its
// integer key in the registry, which keeps it from being collected until the state is closed. A
// syntax error ends the process.
int LuaChunk(lua_State* L, const std::string& text) {
  if (luaL_loadstring(L, text.c_str()) != 0) {
    std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Pushes the chunk from the registry, where it stays for further calls, and runs it with no
// arguments. With results 0 the stack ends as it began, which the timing loop needs; with 1 the
// value is left for LuaResult to pop. A runtime error ends the process.
void LuaCall(lua_State* L, int chunk, int results) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
  if (lua_pcall(L, 0, results, 0) != 0) {
    std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
}

// A case: an optional set-up run once on each side, the timed work, and a
// check that leaves "result" (player) or returns it (Lua). For the loops the
// work itself sets the result; the screen case checks after 200 frames.
struct Case {
  // Printed in the table and matched against the command line filter as a substring.
  const char* name;
  // An empty set-up or check is skipped by main; the work is assembled for every case that is run.
  std::string playerSetup, playerWork, playerCheck;
  std::string luaSetup, luaWork, luaCheck;
  // Compared as exact text with both sides, so it must be written the way both of them print the
  // value.
  const char* expected;
  int checkFrames;  // frames of work before the check
};

// The call that runs a function f defined by the script and keeps its value.
const char* const kRunF = "push \"result\" 0 \"f\"\nCallFunction\nSetVariable\n";
// The counter loop's tail: r2 counts to n.
std::string Next(const char* label, int n) {
  // The test sits at the bottom, so the body runs at least once. StoreRegister leaves its value on
  // the stack, and LessThan2 uses that copy, which is why no Pop follows it here. With n = 10000
  // and r2 starting at 0, the body sees 0 to 9999.
  return "push r2\nIncrement\nStoreRegister 2\npush " + std::to_string(n) + "\nLessThan2\nBranchIfTrue " + label +
         "\n";
}
// Pop drops the copy that StoreRegister leaves on the stack. In the loops that use this, r1 is the
// running total and r2 the counter.
const char* const kZeroR1R2 = "push 0\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\n";

// Builds each case as two scripts with the same work. The first number after a function2 name is
// larger than the highest register its body uses, so a body that needs another register needs a
// larger number. The loop cases define their functions inside the timed work, so every frame
// defines them again.
std::vector<Case> Cases() {
  std::vector<Case> c;
  c.push_back({"integer sum", "",
               std::string("function2 f 3 0\n") + kZeroR1R2 + "loop:\npush r1 r2\nAdd2\nStoreRegister 1\nPop\n" +
                   Next("loop", 10000) + "push r1\nReturn\nend\n" + kRunF,
               "", "", "local s, i = 0, 0\nwhile i < 10000 do s = s + i; i = i + 1 end\nresult = s", "return result",
               // 0 + 1 + ... + 9999
               "49995000", 1});
  // r3 holds x = i % 64, and each pass adds x * 0.5 and takes away x / 4, a net x / 4. For i = 5
  // that is 2.5 - 1.25 = 1.25. In total, (156 * 2016 + 120) / 4 = 78654.
  c.push_back({"float arithmetic", "",
               std::string("function2 f 4 0\n") + kZeroR1R2 +
                   "loop:\npush r2 64\nModulo\nStoreRegister 3\nPop\n"
                   "push r1 r3 0.5\nMultiply\nAdd2\npush r3 4\nDivide\nSubtract\nStoreRegister 1\nPop\n" +
                   Next("loop", 10000) + "push r1\nReturn\nend\n" + kRunF,
               "", "", "local s, i = 0, 0\nwhile i < 10000 do local x = i % 64; s = s + x * 0.5 - x / 4; i = i + 1 end\n"
               "result = s",
               "return result",
               // x / 4 summed: 156 rounds of 0..63 (2016 each) and 0..15 (120), all
               // exact in single precision
               "78654", 1});
  // r1 holds the object here, so only r2 is zeroed. Object and name are pushed twice: the lower
  // pair waits for SetMember while the upper one feeds GetMember. Each pass does three reads and
  // two writes on both sides; after two passes x is 2 and y is 1 + 2 = 3.
  c.push_back({"member get and set", "",
               std::string("function2 f 4 0\npush \"x\" 0 \"y\" 0 2\nInitObject\nStoreRegister 1\nPop\n") +
                   "push 0\nStoreRegister 2\nPop\nloop:\n"
                   "push r1 \"x\" r1 \"x\"\nGetMember\npush 1\nAdd2\nSetMember\n"
                   "push r1 \"y\" r1 \"y\"\nGetMember\npush r1 \"x\"\nGetMember\nAdd2\nSetMember\n" +
                   Next("loop", 10000) + "push r1 \"y\"\nGetMember\nReturn\nend\n" + kRunF,
               "", "",
               "local o, i = {x = 0, y = 0}, 0\nwhile i < 10000 do o.x = o.x + 1; o.y = o.y + o.x; i = i + 1 end\n"
               "result = o.y",
               "return result",
               // y adds x = 1, 2, ..., 10000
               "50005000", 1});
  // The call takes its argument, the argument count and the name from the stack, leaving r1 below
  // the result for Add2. For i = 3 it adds 4.
  c.push_back({"one-line call, result used", "",
               std::string("function2 id 2 0 1:a\npush r1 1\nAdd2\nReturn\nend\nfunction2 f 3 0\n") + kZeroR1R2 +
                   "loop:\npush r1 r2 1 \"id\"\nCallFunction\nAdd2\nStoreRegister 1\nPop\n" + Next("loop", 10000) +
                   "push r1\nReturn\nend\n" + kRunF,
               "", "",
               "function id(a) return a + 1 end\nlocal s, i = 0, 0\n"
               "while i < 10000 do s = s + id(i); i = i + 1 end\nresult = s",
               "return result",
               // sum of i + 1
               "50005000", 1});
  // The player reuses r2 to r5 for the eight intermediate values that Lua keeps in separate
  // locals; the arithmetic is the same. For a = 2 the steps give 4, 7, 5, 10, 6, 7, 7, 6, and the
  // return value is 8.
  c.push_back({"ten-line call, result used", "",
               std::string("function2 g 6 0 1:a\n"
                           "push r1 2\nMultiply\nStoreRegister 2\nPop\n"   // b = 2a
                           "push r2 3\nAdd2\nStoreRegister 3\nPop\n"       // c = 2a + 3
                           "push r3 r1\nSubtract\nStoreRegister 4\nPop\n"  // d = a + 3
                           "push r4 2\nMultiply\nStoreRegister 5\nPop\n"   // e = 2a + 6
                           "push r5 r2\nSubtract\nStoreRegister 3\nPop\n"  // f = 6
                           "push r3 1\nAdd2\nStoreRegister 4\nPop\n"       // h = 7
                           "push r4 1\nMultiply\nStoreRegister 5\nPop\n"   // k = 7
                           "push r5 1\nSubtract\nStoreRegister 2\nPop\n"   // m = 6
                           "push r2 r1\nAdd2\nReturn\nend\n"               // m + a
                           "function2 f 3 0\n") +
                   kZeroR1R2 + "loop:\npush r1 r2 1 \"g\"\nCallFunction\nAdd2\nStoreRegister 1\nPop\n" +
                   Next("loop", 10000) + "push r1\nReturn\nend\n" + kRunF,
               "", "",
               "function g(a)\n local b = a * 2\n local c = b + 3\n local d = c - a\n local e = d * 2\n"
               " local f = e - b\n local h = f + 1\n local k = h * 1\n local m = k - 1\n return m + a\nend\n"
               "local s, i = 0, 0\nwhile i < 10000 do s = s + g(i); i = i + 1 end\nresult = s",
               "return result",
               // g(a) = 6 + a
               "50055000", 1});
  // Arguments are pushed last first: 3, 2, r2 and then the count 3, so a = i, b = 2 and c = 3. For
  // i = 4 the result is 4 + 2 * 3 = 10.
  c.push_back({"three-argument call", "",
               std::string("function2 h 4 0 1:a 2:b 3:c\npush r1 r2 r3\nMultiply\nAdd2\nReturn\nend\n"
                           "function2 f 3 0\n") +
                   kZeroR1R2 + "loop:\npush r1 3 2 r2 3 \"h\"\nCallFunction\nAdd2\nStoreRegister 1\nPop\n" +
                   Next("loop", 10000) + "push r1\nReturn\nend\n" + kRunF,
               "", "",
               "function h(a, b, c) return a + b * c end\nlocal s, i = 0, 0\n"
               "while i < 10000 do s = s + h(i, 2, 3); i = i + 1 end\nresult = s",
               "return result",
               // h(i, 2, 3) = i + 6
               "50055000", 1});
  // The unnamed function leaves itself on the stack, where InitObject takes it as the value of
  // "m". Inside it r1 is the object and r2 the argument. CallMethod takes the method name, the
  // object, the count and then the argument. The total is 49995000 + 10000 * 5.
  c.push_back({"method call through this", "",
               std::string("function2 f 4 0\npush \"x\" 5 \"m\"\nfunction2 - 3 1 2:a\npush r1 \"x\"\nGetMember\n"
                           "push r2\nAdd2\nReturn\nend\npush 2\nInitObject\nStoreRegister 3\nPop\n") +
                   kZeroR1R2 + "loop:\npush r1 r2 1 r3 \"m\"\nCallMethod\nAdd2\nStoreRegister 1\nPop\n" +
                   Next("loop", 10000) + "push r1\nReturn\nend\n" + kRunF,
               "", "",
               "local o = {x = 5}\nfunction o.m(self, a) return self.x + a end\nlocal s, i = 0, 0\n"
               "while i < 10000 do s = s + o:m(i); i = i + 1 end\nresult = s",
               "return result",
               // x + i
               "50045000", 1});
  // The filling loop leaves r2 at 2000, so both registers are zeroed again before summing. The
  // second loop writes out its own tail because its limit is the length, read anew on each pass,
  // where Next takes a fixed number. Lua's arrays start at 1, hence j + 1 there.
  c.push_back({"array fill, push, length and sum", "",
               std::string("function2 f 4 0\npush 0\nInitArray\nStoreRegister 3\nPop\npush 0\nStoreRegister 2\nPop\n"
                           "fill:\npush r2 1 r3 \"push\"\nCallMethod\nPop\n") +
                   Next("fill", 2000) + kZeroR1R2 +
                   "sum:\npush r1 r3 r2\nGetMember\nAdd2\nStoreRegister 1\nPop\npush r2\nIncrement\n"
                   "StoreRegister 2\npush r3 \"length\"\nGetMember\nLessThan2\nBranchIfTrue sum\n"
                   "push r1\nReturn\nend\n" +
                   kRunF,
               "", "",
               "local a, i = {}, 0\nwhile i < 2000 do a[#a + 1] = i; i = i + 1 end\n"
               "local s, j = 0, 0\nwhile j < #a do s = s + a[j + 1]; j = j + 1 end\nresult = s",
               "return result",
               // 0 + ... + 1999
               "1999000", 1});
  // The inner object is built first, on top of the name "a" that the outer one needs. Each pass
  // makes two objects, and storing the next outer one in r3 replaces the last. The total is 0 +
  // ... + 1999.
  c.push_back({"nested object creation", "",
               std::string("function2 f 4 0\n") + kZeroR1R2 +
                   "loop:\npush \"a\" \"b\" r2 1\nInitObject\npush 1\nInitObject\nStoreRegister 3\nPop\n"
                   "push r1 r3 \"a\"\nGetMember\npush \"b\"\nGetMember\nAdd2\nStoreRegister 1\nPop\n" +
                   Next("loop", 2000) + "push r1\nReturn\nend\n" + kRunF,
               "", "",
               "local s, i = 0, 0\nwhile i < 2000 do local o = {a = {b = i}}; s = s + o.a.b; i = i + 1 end\n"
               "result = s",
               "return result", "1999000", 1});
  // r1 holds the growing text instead of a total. Only its length is checked: 2000 additions of
  // two characters give 4000.
  c.push_back({"string building", "",
               std::string("function2 f 3 0\npush \"\"\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\n"
                           "loop:\npush r1 \"ab\"\nAdd2\nStoreRegister 1\nPop\n") +
                   Next("loop", 2000) + "push r1 \"length\"\nGetMember\nReturn\nend\n" + kRunF,
               "", "", "local s, i = '', 0\nwhile i < 2000 do s = s .. 'ab'; i = i + 1 end\nresult = #s",
               "return result", "4000", 1});
  // r1 adds up lengths, r3 counts texts containing a 7, and r4 sums leading digits. ToNumber is
  // needed because substr gives text, which Add2 would join instead of adding. For i = 1971 the
  // three grow by 4, 1 and 1. Joining them with slashes checks all three in one string.
  c.push_back(
      {"number to text, length, indexOf, substr", "",
       std::string("function2 f 6 0\n") + kZeroR1R2 +
           "push 0\nStoreRegister 3\nPop\npush 0\nStoreRegister 4\nPop\n"
           "loop:\npush r2\nToString\nStoreRegister 5\nPop\n"
           "push r1 r5 \"length\"\nGetMember\nAdd2\nStoreRegister 1\nPop\n"
           "push \"7\" 1 r5 \"indexOf\"\nCallMethod\npush 0\nLessThan2\nBranchIfTrue no7\n"
           "push r3\nIncrement\nStoreRegister 3\nPop\nno7:\n"
           "push r4 1 0 2 r5 \"substr\"\nCallMethod\nToNumber\nAdd2\nStoreRegister 4\nPop\n" +
           Next("loop", 2000) +
           "push r1 \"/\"\nAdd2\npush r3\nAdd2\npush \"/\"\nAdd2\npush r4\nAdd2\nReturn\nend\n" + kRunF,
       "", "",
       "local len, c, lead, i = 0, 0, 0, 0\nwhile i < 2000 do\n local t = tostring(i)\n len = len + #t\n"
       " if string.find(t, '7', 1, true) then c = c + 1 end\n lead = lead + tonumber(string.sub(t, 1, 1))\n"
       " i = i + 1\nend\nresult = len .. '/' .. c .. '/' .. lead",
       "return result",
       // digits of 0..1999: 10 + 180 + 2700 + 4000 = 6890; with a 7: 271 below
       // 1000 and 271 above; leading digits: 45 + 450 + 4500 + 1000 = 5995
       "6890/542/5995", 1});
  // Enumerate2 leaves the member names on the stack above an undefined that marks the end. Each
  // inner pass takes one name into r4, and the loop must run down to the marker, or names would
  // pile up on the stack. Adding the values makes the result independent of the order, which Lua's
  // pairs does not promise.
  c.push_back({"for-in over members", "",
               std::string("function2 f 5 0\n"
                           "push \"a\" 1 \"b\" 2 \"c\" 3 \"d\" 4 \"e\" 5 \"f\" 6 \"g\" 7 \"h\" 8 \"i\" 9 \"j\" 10 10\n"
                           "InitObject\nStoreRegister 3\nPop\n") +
                   kZeroR1R2 +
                   "outer:\npush r3\nEnumerate2\ninner:\nStoreRegister 4\npush undefined\nEquals2\n"
                   "BranchIfTrue next\npush r1 r3 r4\nGetMember\nAdd2\nStoreRegister 1\nPop\nBranchAlways inner\n"
                   "next:\n" +
                   Next("outer", 500) + "push r1\nReturn\nend\n" + kRunF,
               "", "",
               "local o = {a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8, i = 9, j = 10}\n"
               "local s, i = 0, 0\nwhile i < 500 do for k in pairs(o) do s = s + o[k] end; i = i + 1 end\n"
               "result = s",
               "return result",
               // 55 a pass
               "27500", 1});
  // n is a named local, not a register, because the inner function reaches it by name. The
  // undefined method name makes CallMethod call r1 itself. As r1 holds the function, the total
  // moves to r3. Each frame makes a new n starting at 0, so the result is the same however many
  // frames have run.
  c.push_back({"closure over a local", "",
               "function2 f 4 0\npush \"n\" 0\nDefineLocal\nfunction -\npush \"n\" \"n\"\nGetVariable\nIncrement\n"
               "SetVariable\npush \"n\"\nGetVariable\nReturn\nend\nStoreRegister 1\nPop\n"
               "push 0\nStoreRegister 2\nPop\npush 0\nStoreRegister 3\nPop\n"
               "loop:\npush r3 0 r1 undefined\nCallMethod\nAdd2\nStoreRegister 3\nPop\n" +
                   Next("loop", 10000) + "push r3\nReturn\nend\n" + kRunF,
               "", "",
               "local n = 0\nlocal c = function() n = n + 1; return n end\nlocal s, i = 0, 0\n"
               "while i < 10000 do s = s + c(); i = i + 1 end\nresult = s",
               "return result",
               // 1 + ... + 10000
               "50005000", 1});
  {
    // StoreRegister leaves r3's value on the stack, and the comparison with 0 uses it. That is why
    // the loop below starts at 1 and pushes r3 itself.
    std::string chain = "loop:\npush r2 8\nModulo\nStoreRegister 3\npush 0\nStrictEquals\nBranchIfTrue c0\n";
    std::string arms, lua = "local s, i = 0, 0\nwhile i < 10000 do\n local k = i % 8\n";
    for (int k = 1; k < 8; ++k) chain += "push r3 " + std::to_string(k) + "\nStrictEquals\nBranchIfTrue c" +
                                         std::to_string(k) + "\n";
    chain += "BranchAlways done\n";
    // Arm k adds k + 1 and must jump to done, or it would run on into the next arm. The same pass
    // writes the matching if or elseif branch for Lua.
    for (int k = 0; k < 8; ++k) {
      arms += "c" + std::to_string(k) + ":\npush r1 " + std::to_string(k + 1) +
              "\nAdd2\nStoreRegister 1\nPop\nBranchAlways done\n";
      lua += std::string(k == 0 ? " if" : " elseif") + " k == " + std::to_string(k) + " then s = s + " +
             std::to_string(k + 1) + "\n";
    }
    lua += " end\n i = i + 1\nend\nresult = s";
    // 10000 passes hold 1250 full rounds of 0 to 7, each adding 36, which gives 45000.
    c.push_back({"chain of comparisons", "",
                 std::string("function2 f 4 0\n") + kZeroR1R2 + chain + arms + "done:\n" + Next("loop", 10000) +
                     "push r1\nReturn\nend\n" + kRunF,
                 "", "", lua, "return result",
                 // 1 + ... + 8 for every 8 values of i
                 "45000", 1});
  }
  // Unlike the loops, this case keeps its state in root variables and moves on with every frame,
  // so the expected text holds only after exactly 200 frames. Then focus is 200 % 8 = 0, and score
  // is 200 * 10 = 2000, padded to six digits. Timed frames carry on from that state.
  c.push_back(
      {"menu focus and HUD counter, one frame",
       // items: eight objects; focus, score and hud on the root.
       "function2 init 3 0\npush 0\nInitArray\nStoreRegister 1\nPop\npush 0\nStoreRegister 2\nPop\n"
       "mk:\npush \"_alpha\" 0 \"_x\" 0 \"selected\" false 3\nInitObject\npush 1 r1 \"push\"\nCallMethod\nPop\n" +
           Next("mk", 8) +
           "push \"items\" r1\nSetVariable\npush \"focus\" 0\nSetVariable\npush \"score\" 0\nSetVariable\n"
           "push \"hud\" \"\"\nSetVariable\nend\n"
           "function2 pad 3 0 1:s\npush r1\nToString\nStoreRegister 2\nPop\n"
           "grow:\npush r2 \"length\"\nGetMember\npush 6\nLessThan2\nBranchIfFalse done\n"
           "push \"0\" r2\nAdd2\nStoreRegister 2\nPop\nBranchAlways grow\ndone:\npush r2\nReturn\nend\n"
           "function2 update 6 0\npush \"items\"\nGetVariable\nStoreRegister 1\nPop\n"
           "push \"focus\" \"focus\"\nGetVariable\npush 1\nAdd2\npush 8\nModulo\nStoreRegister 3\nSetVariable\n"
           "push 0\nStoreRegister 2\nPop\n"
           "each:\npush r1 r2\nGetMember\nStoreRegister 4\nPop\n"
           "push r4 \"selected\" r2 r3\nStrictEquals\nSetMember\n"
           "push r4 \"selected\"\nGetMember\nBranchIfFalse dim\npush r4 \"_alpha\" 100\nSetMember\n"
           "BranchAlways placed\ndim:\npush r4 \"_alpha\" 50\nSetMember\nplaced:\n"
           "push r4 \"_x\" 10 r2 20\nMultiply\nAdd2\nSetMember\n" +
           Next("each", 8) +
           "push \"score\" \"score\"\nGetVariable\npush 10\nAdd2\nSetVariable\n"
           "push \"hud\" \"Score: \" \"score\"\nGetVariable\npush 1 \"pad\"\nCallFunction\nAdd2\nSetVariable\nend\n"
           "push 0 \"init\"\nCallFunction\nPop\n",
       "push 0 \"update\"\nCallFunction\nPop\n",
       "function2 sum 4 0\npush \"items\"\nGetVariable\nStoreRegister 1\nPop\n"
           "push 0\nStoreRegister 2\nPop\npush 0\nStoreRegister 3\nPop\n"
           "add:\npush r3 r1 r2\nGetMember\npush \"_alpha\"\nGetMember\nAdd2\nStoreRegister 3\nPop\n" +
           Next("add", 8) +
           "push r3\nReturn\nend\npush \"result\" \"hud\"\nGetVariable\npush \"/\"\nAdd2\npush 0 \"sum\"\n"
           "CallFunction\nAdd2\nSetVariable\n",
       "items = {}\nfor j = 0, 7 do items[#items + 1] = {_alpha = 0, _x = 0, selected = false} end\n"
       "focus, score, hud = 0, 0, ''\n"
       "function pad(s)\n local t = tostring(s)\n while #t < 6 do t = '0' .. t end\n return t\nend\n"
       "function update()\n local it = items\n focus = (focus + 1) % 8\n local f = focus\n"
       " for j = 0, 7 do\n  local item = it[j + 1]\n  item.selected = j == f\n"
       "  if item.selected then item._alpha = 100 else item._alpha = 50 end\n  item._x = 10 + j * 20\n end\n"
       " score = score + 10\n hud = 'Score: ' .. pad(score)\nend",
       "update()",
       "local a = 0\nfor j = 1, 8 do a = a + items[j]._alpha end\nreturn hud .. '/' .. a",
       // after 200 frames the focus is back on item 0: 100 + 7 × 50
       "Score: 002000/450", 200});
  return c;
}

// Borrows everything it points to. luaWork is a registry key that means something only in L, so
// neither may be used after lua_close.
struct Sides {
  const uint8_t* player;
  lua_State* L;
  int luaWork;
};

// Returns seconds for n frames, reading the clock only before and after the loop. Staying out of
// line keeps the player's work under a symbol of its own for the profiler run with pairs 0.
[[gnu::noinline]] double TimePlayer(const Sides& s, int n) {
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) PlayerFrame(s.player);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Asks for no results, so the Lua stack does not grow over the n calls. Collection steps that
// Lua's own allocations trigger fall inside the measured time.
[[gnu::noinline]] double TimeLua(const Sides& s, int n) {
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) LuaCall(s.L, s.luaWork, 0);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

// Takes each case through set-up, check, choice of a repeat count and timing, in that order, so
// nothing with a wrong result is timed.
int main(int argc, char** argv) {
  // A negative count becomes 0, and so does text that is not a number, since atoi gives 0 for it;
  // both select the untimed run.
  const int pairs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 15;
  const char* filter = argc > 2 ? argv[2] : nullptr;
  BringUp();
  std::printf("%-42s %8s %8s %8s %9s %9s\n", "case (player time / Lua time)", "min", "median", "max", "player us",
              "Lua us");
  double logSum = 0;
  int counted = 0;
  bool allChecked = true;
  for (const Case& c : Cases()) {
    // The filter "call", for instance, keeps the one-line, ten-line, three-argument and method
    // call cases.
    if (filter != nullptr && std::strstr(c.name, filter) == nullptr) continue;
    // A new state for each case keeps Lua globals from carrying over.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (!c.luaSetup.empty()) LuaCall(L, LuaChunk(L, c.luaSetup), 0);
    // The player's root is shared by all cases, so an old "result" could pass for a new one: the
    // ten-line and three-argument calls both expect 50055000.
    PlayerFrame(Prepare("push \"result\" undefined\nSetVariable\n"));
    Sides s{Prepare(c.playerWork), L, LuaChunk(L, c.luaWork)};
    // Runs once and before the first work frame, because the menu's update reads the items, focus
    // and score that its set-up creates.
    if (!c.playerSetup.empty()) PlayerFrame(Prepare(c.playerSetup));
    for (int i = 0; i < c.checkFrames; ++i) PlayerFrame(s.player);
    for (int i = 0; i < c.checkFrames; ++i) LuaCall(L, s.luaWork, 0);
    if (!c.playerCheck.empty()) PlayerFrame(Prepare(c.playerCheck));
    const std::string player = PlayerVariable("result");
    LuaCall(L, LuaChunk(L, c.luaCheck), 1);
    const std::string lua = LuaResult(L);
    // A mismatch on either side drops the case from timing and from the mean but lets the
    // remaining cases run; the exit status reports it at the end.
    if (player != c.expected || lua != c.expected) {
      std::printf("%-42s wrong result: player %s, Lua %s, expected %s\n", c.name, player.c_str(), lua.c_str(),
                  c.expected);
      allChecked = false;
      lua_close(L);
      continue;
    }
    if (pairs == 0) {
      TimePlayer(s, 50);
      TimeLua(s, 50);
      std::printf("%-42s counted\n", c.name);
      lua_close(L);
      continue;
    }
    // Repeat each side until it runs a few milliseconds, so a pair is not noise.
    int n = 1;
    while (TimePlayer(s, n) < 0.004 && n < (1 << 20)) n *= 2;
    // The repeat count n is set from the player's time alone and then used for both sides. A frame
    // of 0.1 ms takes 3.2 ms at n = 32, which is too short, and 6.4 ms at 64, where the doubling
    // stops.
    std::vector<double> ratios, playerTimes, luaTimes;
    for (int p = 0; p < pairs; ++p) {
      // The two sides run back to back, so a slow spell of the machine tends to affect both halves
      // of a ratio.
      const double tp = TimePlayer(s, n);
      const double tl = TimeLua(s, n);
      ratios.push_back(tl > 0 ? tp / tl : 0);
      playerTimes.push_back(tp / n);
      luaTimes.push_back(tl / n);
    }
    lua_close(L);
    // Sorted separately, so the fastest player frame and the fastest Lua frame may come from
    // different pairs, and their quotient need not equal any printed ratio.
    std::sort(ratios.begin(), ratios.end());
    std::sort(playerTimes.begin(), playerTimes.end());
    std::sort(luaTimes.begin(), luaTimes.end());
    // At least one pair has run here, since 0 was dealt with above. With 15 pairs this is the
    // eighth value; with an even count it is the upper of the two middle ones, such as the third
    // of four.
    const double median = ratios[ratios.size() / 2];
    // The fastest frame of each side, in microseconds: what a loaded machine disturbs least.
    std::printf("%-42s %8.2f %8.2f %8.2f %9.1f %9.1f\n", c.name, ratios.front(), median, ratios.back(),
                playerTimes.front() * 1e6, luaTimes.front() * 1e6);
    // Adding logarithms and taking exp of their average gives the geometric mean: medians of 1 and
    // 4 give 2, and 2 and 0.5 cancel out to 1.
    logSum += std::log(median);
    ++counted;
  }
  // Nothing is counted when the filter matches no case, when every check fails or when pairs is 0;
  // the test avoids dividing by zero.
  if (counted > 0) std::printf("%-42s %17.2f\n", "geometric mean of the medians", std::exp(logSum / counted));
  // Only wrong results make the exit status 1. Ratios above the goal do not change it.
  return allChecked ? 0 : 1;
}
