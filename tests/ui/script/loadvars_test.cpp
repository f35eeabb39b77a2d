/*
 * Drives the script object that loads and sends URL variables, the URL decoder behind it, and the
 * error and string objects. The host side is replaced by small functions that write each call into
 * gCalls and answer with gReply, so a test sets gReply, invokes a script method, and then compares
 * both the call log and the members the object ends up with. The fixture installs these functions
 * after the base set-up and takes them out before the base tear-down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script_fixture.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoError.h"
#include "ui/player/VizoLoadVars.h"
#include "ui/player/VizoStringObject.h"
#include "ui/player/VizoUrlVariables.h"

namespace {

std::vector<std::string> gCalls;
// Read at the moment of the call, so a test must set it before it invokes load or sendAndLoad.
// SetUp clears the log but leaves this text as the previous test set it.
const char* gReply = "";

VizoValue* LoadVariables(const char* url) {
  gCalls.push_back(std::string("load ") + url);
  return VizoString::Create(gReply);
}
VizoValue* LoadVariablesNoAddress() {
  gCalls.push_back("reply");
  return VizoString::Create(gReply);
}
// Joins the arguments with bars so that an empty one still shows: sendAndLoad without a window
// target logs "send rank||POST|score=12|1". The last field is 0 for a plain send and 1 when a
// reply is wanted.
void SendVariables(const char* url, const char* target, const char* method, const char* variables, int load) {
  gCalls.push_back(std::string("send ") + url + "|" + target + "|" + method + "|" + variables + "|" +
                   std::to_string(load));
}
// Gives 1234 just for a null name with kind 3, so the byte count check further down also proves
// which arguments were handed over.
int BytesTotal(const char* name, int kind) { return name == nullptr && kind == 3 ? 1234 : -1; }

class LoadVarsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    gCalls.clear();
    gVizoFuncs.pLoadVariables = LoadVariables;
    gVizoFuncs.pLoadVariablesNoAddress = LoadVariablesNoAddress;
    gVizoFuncs.pSendVariables = SendVariables;
    gVizoFuncs.pBytesTotal = BytesTotal;
  }
  void TearDown() override {
    // gVizoFuncs is global; a hook left in place would still write to gCalls from tests of other
    // fixtures.
    gVizoFuncs.pLoadVariables = nullptr;
    gVizoFuncs.pLoadVariablesNoAddress = nullptr;
    gVizoFuncs.pSendVariables = nullptr;
    gVizoFuncs.pBytesTotal = nullptr;
    ScriptTest::TearDown();
  }
};

TEST_F(LoadVarsTest, LoadReplacesTheVariablesWithTheReply) {
  VizoLoadVars* lv = VizoLoadVars::Construct(0);
  VizoObject* proto = VizoObject::Create();
  // A known prototype, so the test can tell that neither the clearing of old members nor a reply
  // naming __proto__ replaces it.
  lv->GetHash().Set__Proto__(proto);
  Put(lv, "old", S("gone"));
  EXPECT_EQ(Get(lv, "loaded"), VizoBoolean::spBooleanFalse);
  // Besides plain pairs the reply has a plus for a space, percent escapes, a name without "=" (d,
  // which reads as empty text), a pair without a name, and an attempt to store __proto__.
  gReply = "a=1&b=hello+world&c=%41%42&d&=x&__proto__=y";
  EXPECT_EQ(Invoke(lv, "load", {S("menu.scores")}), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(gCalls, std::vector<std::string>{"load menu.scores"});
  EXPECT_EQ(Get(lv, "loaded"), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Show(Get(lv, "a")), "1");
  // Values stay text even when they look like numbers.
  EXPECT_EQ(Get(lv, "a")->GetKind(), VizoValue::kString);
  EXPECT_EQ(Show(Get(lv, "b")), "hello world");
  EXPECT_EQ(Show(Get(lv, "c")), "AB");
  EXPECT_EQ(Show(Get(lv, "d")), "");
  EXPECT_EQ(Get(lv, "old"), nullptr);
  EXPECT_EQ(lv->GetHash().Get__Proto__(), proto);
  EXPECT_EQ(Show(Get(lv, "contentType")), "application/x-www-form-urlencoded");
  // Two arguments: false, and loaded goes back to false.
  EXPECT_EQ(Invoke(lv, "load", {S("x"), S("y")}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Get(lv, "loaded"), VizoBoolean::spBooleanFalse);
}

TEST_F(LoadVarsTest, SendAndSendAndLoadHandTheMembersToTheHost) {
  VizoLoadVars* lv = VizoLoadVars::Construct(0);
  Put(lv, "score", I(12));
  // Four arguments and no arguments are both refused before the host is called, which the empty
  // log confirms.
  EXPECT_EQ(Invoke(lv, "send", {S("a"), S("b"), S("c"), S("d")}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Invoke(lv, "send", {}), VizoBoolean::spBooleanFalse);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(Invoke(lv, "send", {S("save"), S("_self")}), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Show(Invoke(lv, "toString", {})), "score=12");
  VizoLoadVars* target = VizoLoadVars::Construct(0);
  gReply = "rank=3";
  EXPECT_EQ(Invoke(lv, "sendAndLoad", {S("rank"), target, S("POST")}), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"send save|_self||score=12|0", "send rank||POST|score=12|1", "reply"}));
  EXPECT_EQ(Show(Get(target, "rank")), "3");
  // The reply went to target, yet the sender has lost its own members and is the one marked as
  // loaded.
  EXPECT_EQ(Get(lv, "score"), nullptr);
  EXPECT_EQ(Get(lv, "loaded"), VizoBoolean::spBooleanTrue);
  // Without a target object the reply lands on the object itself.
  Invoke(lv, "sendAndLoad", {S("rank")});
  EXPECT_EQ(Show(Get(lv, "rank")), "3");
  VizoValue* total = Invoke(lv, "getBytesTotal", {});
  EXPECT_EQ(total->GetKind(), VizoValue::kFloat);
  EXPECT_EQ(total->toFloat(), 1234.0f);
  // On another kind of object the methods touch nothing.
  VizoObject* o = VizoObject::Create();
  Put(o, "keep", I(1));
  // The method is taken from lv but called with a plain object as its this value; it must answer
  // undefined and leave that object's members alone.
  EXPECT_EQ(Call(o, Get(lv, "load"), {S("x")}), gpUndefinedValue);
  EXPECT_EQ(Show(Get(o, "keep")), "1");
}

TEST_F(LoadVarsTest, UrlDecodingTable) {
  // A percent sign needs a hex digit after it. With a bad first digit the sign and that character
  // are dropped ("%zz1" gives "z1"); with a bad or absent second digit the first one counts alone
  // ("%4g" gives the byte 4). A percent sign at the very end stays, and a zero byte is left out.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a+b", "a b"},       {"%41", "A"},  {"%4", "\x04"}, {"%zz1", "z1"},
               {"%%41", "41"},       {"100%", "100%"}, {"%c3%a9", "\xC3\xA9"}, {"x%00y", "xy"},
               {"%4g", "\x04"}, {"", ""}};
  for (const Case& c : cases) {
    VornStringC out;
    VizoUrlDecode(c.in, std::strlen(c.in), out);
    EXPECT_STREQ(out.c_str(), c.out) << c.in;
  }
  VizoObject* o = VizoObject::Create();
  // 13 is the whole text. The count is 3 for a, b and c: the empty piece between the two
  // ampersands and the nameless "=3" are not counted.
  EXPECT_EQ(VizoLoadUrlVariables(o, "a=1&&b=2&=3&c", 13), 3);
  EXPECT_EQ(Show(Get(o, "b")), "2");
  EXPECT_EQ(VizoLoadUrlVariables(o, "x=1", 1), 1);  // only "x" is read
  EXPECT_EQ(Show(Get(o, "x")), "");
}

TEST_F(LoadVarsTest, ErrorsAndStringObjects) {
  VizoError* plain = Construct(VizoError::Construct, {});
  EXPECT_EQ(Show(Get(plain, "message")), "Error");
  EXPECT_EQ(Show(Get(plain, "name")), "Error");
  VizoError* e = Construct(VizoError::Construct, {I(42)});
  EXPECT_EQ(Show(Get(e, "message")), "42");
  EXPECT_EQ(Show(e), "42");
  Put(e, "message", F(7.0f));
  EXPECT_EQ(Show(e), "7");
  Put(e, "name", S("RangeError"));
  Put(e, "code", I(3));
  EXPECT_EQ(Show(Get(e, "name")), "RangeError");
  // The toString method lists the extra member alone, while the text form checked above is the
  // message; name and message do not appear in the list.
  EXPECT_EQ(Show(Invoke(e, "toString", {})), "code=3");
  // Two arguments count as none, so the message falls back to the default.
  EXPECT_EQ(Construct(VizoError::Construct, {S("a"), S("b")})->GetMessage(), VornStringC("Error"));

  VizoStringObject* s = Construct(VizoStringObject::Construct, {I(5)});
  // The number 5 is turned into text first, so the length is that of "5".
  EXPECT_EQ(Show(Get(s, "length")), "1");
  EXPECT_EQ(Show(s), "5");
  VizoStringObject* t = Construct(VizoStringObject::Construct, {S("abc")});
  EXPECT_EQ(Show(Invoke(t, "charAt", {I(1)})), "b");
  EXPECT_EQ(Show(Invoke(t, "toUpperCase", {})), "ABC");
  EXPECT_EQ(Show(Get(Construct(VizoStringObject::Construct, {}), "length")), "0");
  EXPECT_EQ(Get(t, "registerClass"), gpObjRegistrationFunc);
}

}  // namespace
