/*
 * Runs Lua text and keeps what it returns, or its error message, in a table in the Lua registry
 * for as long as a Result lives. LuaConsole::Execute gathers the values into a table on the stack,
 * and the Result constructor moves that table into the registry under a fresh key. The destructor
 * erases the entry, so the values can then be collected.
 */
#include "devtools/script/Console.h"

#include <cstring>

namespace Vorn::Exhibra {

const char* Result::sRegistryKey = "ConsoleResults";
unsigned int Result::sUniqueKey = 0;
const TagValuePair LuaConsole::LuaTag(1, "LUA");
LuaConsole* sConsole = nullptr;

namespace {

struct ReaderData {
  const char* text;
  size_t length;
};

}  // namespace

Result::Result(lua_State* L, Status status, unsigned int count, unsigned int index)
    : mState(L), mStatus(status), mCount(count) {
  NewKey(index);
}

Result::Result(Result&& other) noexcept
    : mState(other.mState), mKey(other.mKey), mStatus(other.mStatus), mCount(other.mCount) {
  // Key 0 means no entry, so the moved-from object's destructor leaves the results to the new
  // owner.
  other.mKey = 0;
}

Result::~Result() { RemoveKey(); }

void Result::NewKey(unsigned int index) {
  mKey = ++sUniqueKey;
  // Index 0 means there is no table on the stack to store.
  if (mState == nullptr || index == 0) return;
  lua_getfield(mState, LUA_REGISTRYINDEX, sRegistryKey);
  if (!lua_istable(mState, -1)) {
    lua_pop(mState, 1);
    // Without the registry table the results are dropped, but the stack is still restored. The
    // index must be absolute, since a relative one would shift with the pushes here.
    lua_remove(mState, static_cast<int>(index));
    return;
  }
  lua_pushvalue(mState, static_cast<int>(index));
  lua_rawseti(mState, -2, static_cast<int>(mKey));
  lua_pop(mState, 1);
  lua_remove(mState, static_cast<int>(index));
}

void Result::RemoveKey() {
  if (mState == nullptr || mKey == 0) return;
  lua_getfield(mState, LUA_REGISTRYINDEX, sRegistryKey);
  if (lua_istable(mState, -1)) {
    // Assigning nil removes the entry from the table.
    lua_pushnil(mState);
    lua_rawseti(mState, -2, static_cast<int>(mKey));
  }
  lua_pop(mState, 1);
  mKey = 0;
}

void Result::PushTable() const {
  if (mState == nullptr) return;
  lua_getfield(mState, LUA_REGISTRYINDEX, sRegistryKey);
  if (lua_istable(mState, -1) && mKey != 0) {
    lua_rawgeti(mState, -1, static_cast<int>(mKey));
  } else {
    lua_pushnil(mState);
  }
  // Drops the registry table from beneath, leaving one value for the caller: the results or nil.
  lua_remove(mState, -2);
}

const char* LuaConsole::LuaReader(lua_State*, void* data, size_t* size) {
  auto* reader = static_cast<ReaderData*>(data);
  *size = reader->length;
  // Lua calls the reader until it gets null or size 0, so the whole text goes out once and the
  // second call ends it.
  reader->length = 0;
  return *size > 0 ? reader->text : nullptr;
}

Result LuaConsole::Execute(const char* text, unsigned int length) {
  lua_State* L = mState;
  lua_newtable(L);
  const int p = lua_gettop(L);
  ReaderData reader{text, text != nullptr ? length : 0};
  Status status = lua_load(L, &LuaReader, &reader, mChunkName);
  if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
  const int count = lua_gettop(L) - p;
  // Each store pops the top, so the walk goes downwards, and keys start at 0. With the table at 5
  // and three results at 6 to 8, slot 8 gets key 2 and slot 6 key 0. An error leaves one message,
  // at key 0.
  for (int i = lua_gettop(L); i > p; --i) lua_rawseti(L, p, i - p - 1);
  return Result(L, status, static_cast<unsigned int>(count), static_cast<unsigned int>(p));
}

// Without a console nothing runs: a run-time error with no results.
Result Execute(const char* text) {
  if (sConsole == nullptr || text == nullptr) return Result(nullptr, LUA_ERRRUN, 0, 0);
  return sConsole->Execute(text, static_cast<unsigned int>(std::strlen(text)));
}

lua_State* LuaState() { return sConsole != nullptr ? sConsole->State() : nullptr; }

int LoadFromINI(char* text) {
  if (text == nullptr || sConsole == nullptr) return 0;
  char* line = text;
  for (;;) {
    char* end = std::strchr(line, '\n');
    const char kept = end != nullptr ? *end : '\0';
    // Each line is cut off in the caller's buffer, which must be writable, and run as its own
    // chunk. Locals and unfinished statements therefore don't carry over to the next line, and a
    // failing line doesn't stop the rest.
    if (end != nullptr) *end = '\0';
    {
      const Result result = Execute(line);
      (void)result.ErrorStatus();
    }
    if (end == nullptr) break;
    *end = kept;
    line = end + 1;
  }
  return 0;
}

}  // namespace Vorn::Exhibra
