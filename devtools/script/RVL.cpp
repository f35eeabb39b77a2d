// The console's platform side: the state of the language's core alone (no
// standard library is opened), its memory and the registry table of results.
#include <cstdlib>

#include "devtools/script/Console.h"
#include "devtools/script/Expose.h"

namespace Vorn::Exhibra {

namespace {

void* HostAlloc(void*, void* block, size_t, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

}  // namespace

LuaConsole* LuaConsole::Create(const char* chunkName, lua_Alloc alloc, void* allocData) {
  lua_State* L = lua_newstate(alloc != nullptr ? alloc : &HostAlloc, allocData);
  if (L == nullptr) return nullptr;
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, Result::sRegistryKey);
  auto* console = new LuaConsole(L, chunkName);
  LuaConsole* previous = sConsole;
  sConsole = console;
  Reflection::CreateExpose(L, chunkName);
  sConsole = previous;
  return console;
}

LuaConsole::~LuaConsole() {
  if (sConsole == this) sConsole = nullptr;
  lua_close(mState);
}

}  // namespace Vorn::Exhibra
