// Random chunks and INI texts through the script console, over exposed
// variables of every basic type. Each input gets a console of its own; the
// harness bounds the chunks' work with an instruction-count hook and their
// memory with an allocator that refuses large blocks past a limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devtools/script/Console.h"
#include "devtools/script/Expose.h"

namespace {

using Vorn::Exhibra::LuaConsole;
using Vorn::Exhibra::Reflection;

constexpr size_t kLimit = 32u << 20;
constexpr size_t kLargeBlock = 64u << 10;
size_t gInUse = 0;

void* BoundedAlloc(void*, void* block, size_t old, size_t size) {
  if (size == 0) {
    std::free(block);
    gInUse -= old;
    return nullptr;
  }
  // Small blocks always come, so the console's own steps around a chunk
  // never fail; a chunk that grows past the limit gets a memory error.
  if (size > old && size - old > kLargeBlock && gInUse + (size - old) > kLimit) return nullptr;
  void* p = std::realloc(block, size);
  if (p != nullptr) gInUse = gInUse - old + size;
  return p;
}

int gTicks = 0;
void CountHook(lua_State* L, lua_Debug*) {
  if (--gTicks > 0) return;
  lua_pushstring(L, "too long");
  lua_error(L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  LuaConsole* console = LuaConsole::Create("fuzz", &BoundedAlloc, nullptr);
  if (console == nullptr) return 0;
  Vorn::Exhibra::sConsole = console;

  bool flag = true;
  int count = 7;
  unsigned int mask = 3;
  float speed = 1.5f;
  double exact = 0.25;
  unsigned char level = 9;
  char name[6] = "kid";
  Reflection::Expose("flag", &flag, sizeof flag, &Reflection::BasicType::Boolean, "flag", false);
  Reflection::Expose("count", &count, sizeof count, &Reflection::BasicType::NumberInt, "count", false);
  Reflection::Expose("mask", &mask, sizeof mask, &Reflection::BasicType::NumberUnsigned, "mask", false);
  Reflection::Expose("speed", &speed, sizeof speed, &Reflection::BasicType::NumberFloat, "speed", false);
  Reflection::Expose("exact", &exact, sizeof exact, &Reflection::BasicType::NumberDouble, "exact", false);
  Reflection::Expose("level", &level, sizeof level, &Reflection::BasicType::NumberByte, "level", true);
  Reflection::Expose("title", const_cast<char*>("title"), 0, &Reflection::BasicType::ConstString, "title", true);
  Reflection::Expose("name", name, sizeof name, &Reflection::BasicType::String, "name", false);

  // The first byte chooses: odd runs the rest as INI lines, even as one chunk.
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  gTicks = 200 * lines;
  lua_sethook(console->State(), &CountHook, LUA_MASKCOUNT, 1000);
  if (data[0] & 1) {
    Vorn::Exhibra::LoadFromINI(text.data());
  } else {
    const Vorn::Exhibra::Result result = console->Execute(text.data(), static_cast<unsigned int>(text.size()));
    (void)result.ErrorStatus();
  }
  delete console;
  return 0;
}
