// The script console over the language's core: exposed variables of every
// basic type read, written and combined from chunks, and the results kept
// while their Result lives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devtools/script/Console.h"
#include "devtools/script/Expose.h"

namespace {

using Vorn::Exhibra::LuaConsole;
using Vorn::Exhibra::Reflection;
using Vorn::Exhibra::Result;

// ExposeSet binds members of the fixture to names in Lua, so a chunk's effect can be checked from
// both sides: through the text that Value reads back and through the C++ member itself. Execute
// runs a chunk and returns a Result, whose PushTable gives a table with the returned values from
// key 0 up, or with the error message at key 0. Value and Message pop what they push, so the Lua
// stack shared by the helpers and the tests stays balanced between calls.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = LuaConsole::Create("console test");
    // A fatal failure here leaves SetUp before console_ is dereferenced, and GoogleTest then skips
    // the test body. TearDown still runs, where deleting a null pointer does nothing.
    ASSERT_NE(console_, nullptr);
    // Expose and Execute take no console argument, so this static is set before a test calls
    // either.
    Vorn::Exhibra::sConsole = console_;
    L_ = console_->State();
  }
  // The Results in the tests are local objects, so they are destroyed before the console is
  // deleted.
  void TearDown() override { delete console_; }

  // The set the tests expose: each basic type, one read-only, one buffer.
  void ExposeSet() {
    Reflection::Expose("flag", &flag_, sizeof flag_, &Reflection::BasicType::Boolean, "a switch", false);
    Reflection::Expose("count", &count_, sizeof count_, &Reflection::BasicType::NumberInt, "an int", false);
    Reflection::Expose("mask", &mask_, sizeof mask_, &Reflection::BasicType::NumberUnsigned, "an unsigned", false);
    Reflection::Expose("speed", &speed_, sizeof speed_, &Reflection::BasicType::NumberFloat, "a float", false);
    Reflection::Expose("exact", &exact_, sizeof exact_, &Reflection::BasicType::NumberDouble, "a double", false);
    Reflection::Expose("level", &level_, sizeof level_, &Reflection::BasicType::NumberByte, "a byte", true);
    // This passes the address of the text, not of title_, hence the cast and the size of 0. The
    // text is a literal, so nothing may write through the pointer.
    Reflection::Expose("title", const_cast<char*>(title_), 0, &Reflection::BasicType::ConstString, "a text", true);
    // The size of 8 includes the terminator, which leaves room for 7 characters.
    Reflection::Expose("name", name_, sizeof name_, &Reflection::BasicType::String, "a buffer", false);
  }

  // Runs a chunk that returns one value and gives that value as text
  // ("nil", "true", numbers as the language prints them).
  std::string Value(const char* chunk) {
    const Result r = Vorn::Exhibra::Execute(chunk);
    // An ASSERT cannot be used in a function that returns a value. After a failure the helper
    // therefore goes on, and the text it returns is the error message stored at key 0.
    EXPECT_EQ(r.ErrorStatus(), 0) << chunk << ": " << Message(r);
    r.PushTable();
    lua_rawgeti(L_, -1, 0);
    std::string text;
    switch (lua_type(L_, -1)) {
      case LUA_TNIL: text = "nil"; break;
      case LUA_TBOOLEAN: text = lua_toboolean(L_, -1) ? "true" : "false"; break;
      case LUA_TNUMBER: case LUA_TSTRING: text = lua_tostring(L_, -1); break;
      default: text = lua_typename(L_, lua_type(L_, -1)); break;
    }
    // Removes the value and the table below it. The pointer from lua_tostring is only good while
    // its value is alive, so the text is copied before this pop.
    lua_pop(L_, 2);
    return text;
  }
  std::string Message(const Result& r) {
    r.PushTable();
    // Indexing something that is not a table with lua_rawgeti is invalid, so this case pops the
    // single pushed value and gives an empty text.
    if (!lua_istable(L_, -1)) {
      lua_pop(L_, 1);
      return "";
    }
    lua_rawgeti(L_, -1, 0);
    std::string text = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "";
    lua_pop(L_, 2);
    return text;
  }

  LuaConsole* console_ = nullptr;
  lua_State* L_ = nullptr;
  bool flag_ = false;
  int count_ = 7;
  unsigned int mask_ = 5;
  float speed_ = 1.5f;
  double exact_ = 0.25;
  unsigned char level_ = 3;
  const char* title_ = "brisko";
  char name_[8] = "kid";
};

TEST_F(ConsoleTest, ExposedChildrenListsTheNamesInOrder) {
  int a = 1, b = 2;
  EXPECT_EQ(Value("return Exposed.ExposedChildren"), "");
  Reflection::Expose("a", &a, sizeof a, &Reflection::BasicType::NumberInt, "first", false);
  Reflection::Expose("b", &b, sizeof b, &Reflection::BasicType::NumberInt, "second", false);
  EXPECT_EQ(Value("return Exposed.ExposedChildren"), "a, b");
  EXPECT_EQ(Value("return Exposed.ExposedDescription"), "console test");
  // A top of 0 also shows that the calls to Value above popped all they pushed.
  EXPECT_EQ(lua_gettop(L_), 0) << "exposing leaves the stack as it was";
}

TEST_F(ConsoleTest, EachReadIsAFreshIteratorOverTheSameVariable) {
  ExposeSet();
  const Result r = Vorn::Exhibra::Execute("return Exposed.count, Exposed.count");
  ASSERT_EQ(r.ErrorStatus(), 0);
  ASSERT_EQ(r.Count(), 2u);
  r.PushTable();
  lua_rawgeti(L_, -1, 0);
  // The first value now lies on top, so the table has moved from -1 to -2.
  lua_rawgeti(L_, -2, 1);
  const Reflection::Instance* first = Reflection::Iterator::ToInstance(L_, -2);
  const Reflection::Instance* second = Reflection::Iterator::ToInstance(L_, -1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second) << "two objects";
  EXPECT_EQ(first->data, &count_);
  EXPECT_EQ(second->data, &count_);
  lua_pop(L_, 3);
  // Lua finds an object used as a table key by identity. x and y are two objects for one variable,
  // so the entry stored under x is not found under y.
  EXPECT_EQ(Value("local x, y = Exposed.count, Exposed.count; local t = {}; t[x] = 1; return t[y]"), "nil");
  EXPECT_EQ(Value("return Exposed.nothing"), "nil");
}

TEST_F(ConsoleTest, AnExposedIntCombinesAsANumber) {
  ExposeSet();
  const struct {
    const char* chunk;
    const char* want;
  } kCases[] = {
      {"return Exposed.count + 2", "9"},
      {"return 2 + Exposed.count", "9"},
      {"return Exposed.count - 10", "-3"},
      {"return 10 - Exposed.count", "3"},
      {"return Exposed.count * 3", "21"},
      {"return Exposed.count / 2", "3.5"},
      {"return -Exposed.count", "-7"},
      {"return Exposed.count.ExposedType", "Double"},
      {"return Exposed.count.anything", "7"},
      {"return Exposed.count.ExposedDescription", "an int"},
      {"return Exposed.count.ExposedReadOnly", "false"},
      {"return Exposed.level.ExposedReadOnly", "true"},
      {"return Exposed.count.ExposedChildren", ""},
      {"return Exposed.count < Exposed.count", "false"},   // the other instance counts as 0
      {"return Exposed.count == Exposed.count", "false"},
      {"return Exposed.count + Exposed.count", "7"},
      {"return Exposed.count + 'x'", "7"},                 // not a number: 0
      {"return Exposed.count ^ 2", "nil"},                 // power pushes nothing
      {"return Exposed.flag.ExposedType", "Boolean"},
      {"return Exposed.flag.x", "false"},
      {"return -Exposed.flag", "true"},
      {"return Exposed.title.ExposedType", "String"},
      {"return Exposed.title .. '!'", "brisko!"},
      {"return '>' .. Exposed.name", ">kid"},
      {"return Exposed.title .. Exposed.name", "brisko"},  // an instance has no text
      {"return Exposed.speed * 2", "3"},
      {"return Exposed.exact + Exposed.mask.x", "5.25"},
  };
  // The chunks only read, so the cases can share one set of variables in any order. A member name
  // without a meaning of its own yields the plain value, which lets two variables combine: 0.25 +
  // mask.x, with mask at 5, gives 5.25.
  for (const auto& c : kCases) EXPECT_EQ(Value(c.chunk), c.want) << c.chunk;
}

TEST_F(ConsoleTest, AssignmentsConvertByTheVariablesType) {
  ExposeSet();
  // An assignment chunk returns nothing of interest, so the text is dropped, but Value still
  // checks that the chunk ran without error. The fraction is cut towards zero: 3.9 gives 3 and
  // -3.9 gives -3.
  Value("Exposed.count = 3.9");
  EXPECT_EQ(count_, 3);
  Value("Exposed.count = -3.9");
  EXPECT_EQ(count_, -3);
  // The byte keeps the value modulo 256, so -1 becomes 255 and 258 becomes 2. The read-only
  // argument given for level is what ExposedReadOnly reports; the assignment is stored all the
  // same.
  Value("Exposed.level = -1");
  EXPECT_EQ(level_, 255);
  Value("Exposed.level = 258");
  EXPECT_EQ(level_, 2);
  Value("Exposed.mask = -1");
  EXPECT_EQ(mask_, 0xFFFFFFFFu);
  Value("Exposed.speed = 0.5");
  EXPECT_EQ(speed_, 0.5f);
  Value("Exposed.exact = 1/3");
  EXPECT_DOUBLE_EQ(exact_, 1.0 / 3.0);
  Value("Exposed.flag = 0");  // every number is true to the language
  EXPECT_TRUE(flag_);
  Value("Exposed.flag = nil");
  EXPECT_FALSE(flag_);
  Value("Exposed.name = 'a longer name'");
  EXPECT_STREQ(name_, "a longe") << "at most size - 1 characters, terminated";
  Value("Exposed.title = 'other'");
  EXPECT_STREQ(title_, "brisko");
  Value("Exposed.count.x = 12");  // a member assignment goes to the handler too
  EXPECT_EQ(count_, 12);
  // The language's number conversion of a non-number is 0; NaN stores 0.
  Value("Exposed.count = 0/0");
  // count_ held 12 before, so the 0 shows that a store took place.
  EXPECT_EQ(count_, 0);
}

TEST_F(ConsoleTest, AssigningANameNeverExposedCreatesNothing) {
  ExposeSet();
  // Value expects status 0, so this also checks that assigning an unknown name raises no error.
  Value("Exposed.ghost = 5");
  EXPECT_EQ(Value("return Exposed.ghost"), "nil");
  EXPECT_EQ(Value("return Exposed.ExposedChildren"), "flag, count, mask, speed, exact, level, title, name");
  Value("Exposed.ExposedChildren = 'x'");
  EXPECT_EQ(Value("return Exposed.ExposedChildren"), "flag, count, mask, speed, exact, level, title, name");
}

TEST_F(ConsoleTest, ResultsLiveInTheRegistryAsLongAsTheirResult) {
  // Declared outside the block so that the registry can be searched for the key after the Result
  // is gone.
  unsigned int key = 0;
  {
    const Result r = Vorn::Exhibra::Execute("return 1, 2, 3");
    EXPECT_EQ(r.ErrorStatus(), 0);
    EXPECT_EQ(r.Count(), 3u);
    key = r.Key();
    r.PushTable();
    ASSERT_TRUE(lua_istable(L_, -1));
    for (int k = 0; k < 3; ++k) {
      lua_rawgeti(L_, -1, k);
      EXPECT_EQ(lua_tonumber(L_, -1), k + 1) << "key " << k;
      lua_pop(L_, 1);
    }
    // Three values occupy keys 0 to 2, so key 3 is the first free one.
    lua_rawgeti(L_, -1, 3);
    EXPECT_TRUE(lua_isnil(L_, -1));
    lua_pop(L_, 2);
    EXPECT_EQ(lua_gettop(L_), 0);
  }
  // The table "ConsoleResults" in the registry holds the results tables by Result key. The block
  // above has ended, so r's destructor has already run.
  lua_getfield(L_, LUA_REGISTRYINDEX, "ConsoleResults");
  lua_rawgeti(L_, -1, static_cast<int>(key));
  EXPECT_TRUE(lua_isnil(L_, -1)) << "the results go with their Result";
  lua_pop(L_, 2);
}

TEST_F(ConsoleTest, ASyntaxErrorGivesItsMessageUnderKeyZero) {
  const Result r = Vorn::Exhibra::Execute("return +");
  EXPECT_NE(r.ErrorStatus(), 0);
  EXPECT_EQ(r.Count(), 1u);
  // The message names the chunk, and the console's own name serves as that chunk name.
  EXPECT_NE(Message(r).find("console test"), std::string::npos) << Message(r);
  const Result runtime = Vorn::Exhibra::Execute("local t = nil; return t.x");
  EXPECT_NE(runtime.ErrorStatus(), 0);
  EXPECT_EQ(runtime.Count(), 1u);
  // The chunk compiles; it fails when run, because print is nil and cannot be called.
  const Result none = Vorn::Exhibra::Execute("print('no standard library')");
  EXPECT_NE(none.ErrorStatus(), 0) << "only the core is opened";
}

TEST_F(ConsoleTest, LoadFromIniRunsEveryLineEvenAfterAFailure) {
  ExposeSet();
  char text[] = "Exposed.count = Exposed.count + 1\nthis is not a chunk\nExposed.count = Exposed.count + 1";
  const std::string before = text;
  // The status is 0 although the middle line fails. count_ goes from 7 to 8 on the first line and
  // to 9 on the third.
  EXPECT_EQ(Vorn::Exhibra::LoadFromINI(text), 0);
  EXPECT_EQ(count_, 9);
  EXPECT_EQ(before, text) << "the text is left as it was";
  const unsigned int next = Result::sUniqueKey;
  char one[] = "Exposed.count = 1";
  Vorn::Exhibra::LoadFromINI(one);
  // The key counter moves on by one per executed chunk, so its growth counts the chunks run.
  EXPECT_EQ(Result::sUniqueKey, next + 1) << "one line, one chunk";
}

}  // namespace
