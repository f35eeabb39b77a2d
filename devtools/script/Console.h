// The script console: runs a piece of text as a chunk and keeps its results in
// the registry table "ConsoleResults" for as long as the Result lives.
#pragma once

#include <cstddef>

#include <lua.hpp>

namespace Vorn {

struct TagValuePair {
  TagValuePair(unsigned int t, const char* v) : tag(t), value(v) {}
  unsigned int tag;
  const char* value;
  unsigned int extra = 0;
};

}  // namespace Vorn

namespace Vorn::Exhibra {

using Status = int;  // the language's load or call status; 0 on success

class Result {
 public:
  static const char* sRegistryKey;
  static unsigned int sUniqueKey;

  // Takes the results table at the stack index (0: none) into the registry
  // under a new key and pops it.
  Result(lua_State* L, Status status, unsigned int count, unsigned int index);
  ~Result();
  Result(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;

  void NewKey(unsigned int index);
  void RemoveKey();
  Status ErrorStatus() const { return mStatus; }
  unsigned int Count() const { return mCount; }
  unsigned int Key() const { return mKey; }
  // Pushes the results table (nil once the result has let it go); nothing
  // without a state.
  void PushTable() const;

 private:
  lua_State* mState;
  unsigned int mKey = 0;
  Status mStatus;
  unsigned int mCount;
};

class LuaConsole {
 public:
  static const TagValuePair LuaTag;

  // The console over a state of the language's core alone, from the
  // allocator given (the host's by default); null when no state could be made.
  static LuaConsole* Create(const char* chunkName, lua_Alloc alloc = nullptr, void* allocData = nullptr);
  ~LuaConsole();
  LuaConsole(const LuaConsole&) = delete;
  LuaConsole& operator=(const LuaConsole&) = delete;

  Result Execute(const char* text, unsigned int length);
  static const char* LuaReader(lua_State* L, void* data, size_t* size);
  lua_State* State() const { return mState; }

 private:
  LuaConsole(lua_State* L, const char* chunkName) : mState(L), mChunkName(chunkName) {}
  lua_State* mState;
  const char* mChunkName;
};

// The console in use; the developer program sets it.
extern LuaConsole* sConsole;

Result Execute(const char* text);
lua_State* LuaState();
// Runs every line of the text as its own chunk; errors stop nothing. The text
// is left as it was.
int LoadFromINI(char* text);

}  // namespace Vorn::Exhibra
