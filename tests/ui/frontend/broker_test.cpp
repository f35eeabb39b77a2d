// The handler broker: registration, lookup order and removal, dispatch of
// commands and data requests, and the layer's own verbs.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qipmemory.h"
#include "ui/frontend/qipstate.h"

namespace {

using Qip::Broker;
using Qip::CmdComposer;
using Qip::CmdDecomposer;

// Messages in the order they were printed. They sit in a global because the print hook is a plain
// function with no object behind it, and SetUp empties the list so that no test matches an earlier
// test's message.
std::vector<std::string> gPrinted;
// Formats before storing, so the tests compare the finished text, indexes and quoted verbs
// included. Text beyond 511 characters is cut.
void Capture(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gPrinted.emplace_back(text);
}

// Records every call as "name:index".
struct Recorder : Qip::FSCommandHandler5, Qip::LoadVariablesHandler5 {
  explicit Recorder(std::string n) : name(std::move(n)) {}
  // The index is the one given at registration, so an entry shows which registration was reached
  // as well as which handler.
  void DoJobFS(int32_t index, const CmdDecomposer& d) override {
    calls.push_back(name + ":" + std::to_string(index));
    char x[16];
    // A negative result means the command carries no x: "Foo" is recorded as "r:3" and "Foo?x=1"
    // as "r:3?x=1".
    if (d.GetStringByName("x", x, sizeof x) >= 0) calls.back() += "?x=" + std::string(x);
  }
  void DoJobLV(int32_t index, const CmdDecomposer&, CmdComposer& reply) override {
    calls.push_back(name + ":" + std::to_string(index));
    // Puts the registration's index into the answer, so index 9 comes back to the requester as
    // "from=9".
    reply.SetIntByName("from", index);
  }
  std::string name;
  std::vector<std::string> calls;
};

// Gives each test its own empty broker and routes the layer's debug print, which is global, into
// gPrinted for the length of the test.
class BrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPrinted.clear();
    Qip::SetDebugPrint(Capture);
  }
  void TearDown() override { Qip::SetDebugPrint(nullptr); }
  // Matches a whole message, prefix and newline included, wherever it stands among the others.
  bool Printed(const std::string& text) const {
    for (const std::string& s : gPrinted)
      if (s == text) return true;
    return false;
  }
  Broker broker;
};

TEST_F(BrokerTest, FirstRegistrationWins) {
  Recorder a("a"), b("b");
  EXPECT_TRUE(broker.RegisterFSHandler("Foo", &a, 1));
  EXPECT_FALSE(broker.RegisterFSHandler("Foo", &b, 2));
  // The number at the end is the index of the refused registration, 2, not that of the handler
  // already in place, 1.
  EXPECT_TRUE(Printed("<< QIP >> WARNING! There is already an FS handler registered for \"Foo\" 2\n"));
  EXPECT_TRUE(broker.FSCommand("Foo"));
  EXPECT_EQ(a.calls, std::vector<std::string>{"a:1"});
  EXPECT_TRUE(b.calls.empty());
  // The registries are apart: the same verb may also answer data requests.
  EXPECT_TRUE(broker.RegisterLVHandler("Foo", &b, 3));
  // Here b holds the verb and a is refused, the other way round from the command registry, so
  // neither registry can be answering from the other's entry.
  EXPECT_FALSE(broker.RegisterLVHandler("Foo", &a, 4));
  EXPECT_TRUE(Printed("<< QIP >> WARNING! There is already an LV handler registered for \"Foo\" 4\n"));
}

TEST_F(BrokerTest, VerbsMatchExactly) {
  Recorder r("r");
  // "Get", "GetBattery" and "GetBatteryZ" begin alike, so a comparison that stopped at the end of
  // the shorter name would reach the wrong entry or accept "GetBatter".
  for (const char* verb : {"GetBattery", "Foo", "Get", "GetBatteryZ"}) broker.RegisterFSHandler(verb, &r, 3);
  struct Case {
    const char* command;
    bool reached;
  };
  // Only the text before the "?" is the verb: "Get?GetBattery" reaches "Get", "?Foo" has an empty
  // verb, and the trailing space in "Foo " counts as part of the name.
  const Case cases[] = {
      {"GetBattery", true},  {"getbattery", false}, {"GetBatteryX", false}, {"GetBatter", false},
      {"Foo?x=1", true},     {"Foo", true},         {"Fo", false},          {"Foo ", false},
      {"Get?GetBattery", true}, {"?Foo", false},
  };
  for (const Case& c : cases) {
    r.calls.clear();
    EXPECT_EQ(broker.FSCommand(c.command), c.reached) << c.command;
    EXPECT_EQ(r.calls.size(), c.reached ? 1u : 0u) << c.command;
  }
  EXPECT_TRUE(Printed("<< QIP >> WARNING! No FS handler found for \"getbattery\"\n"));
  EXPECT_TRUE(Printed("<< QIP >> FSCommand received: \"Foo?x=1\"\n"));
  r.calls.clear();
  broker.FSCommand("Foo?x=1");
  EXPECT_EQ(r.calls, std::vector<std::string>{"r:3?x=1"});
}

TEST_F(BrokerTest, RemovalKeepsEveryOtherVerbReachable) {
  // Registration orders that give the removed verb two children, with and
  // without a right child under its left child, and none or one child.
  struct Case {
    std::vector<const char*> order;
    const char* removed;
  };
  // In a tree ordered by name and filled in this order, the first case puts D and T under M, B and
  // F under D, and E and G under F. Taking M out then has to keep both of its subtrees attached.
  const Case cases[] = {
      {{"M", "D", "T", "B", "F", "R", "W", "E", "G"}, "M"},  // rightmost of the left subtree: G
      {{"M", "D", "T", "B"}, "M"},                           // left child without a right child
      {{"M", "D", "T", "B", "F", "E"}, "D"},
      {{"M", "D", "T"}, "T"},
      {{"M", "D"}, "M"},
      {{"M"}, "M"},
  };
  for (const Case& c : cases) {
    // A broker for each case, since the cases reuse the same verbs and a leftover "M" would make
    // the next registration fail.
    Broker b;
    Recorder r("r");
    // Each verb's index is its place in the order, so the check below also notices a verb that
    // survives but answers with another one's entry, as T must still give "r:2" in the first case.
    for (size_t i = 0; i < c.order.size(); ++i) b.RegisterFSHandler(c.order[i], &r, static_cast<int32_t>(i));
    EXPECT_TRUE(b.UnregisterFSHandler(c.removed));
    for (size_t i = 0; i < c.order.size(); ++i) {
      r.calls.clear();
      const bool removed = std::string(c.order[i]) == c.removed;
      EXPECT_EQ(b.FSCommand(c.order[i]), !removed) << c.order[i] << " after removing " << c.removed;
      if (!removed) {
        EXPECT_EQ(r.calls, std::vector<std::string>{"r:" + std::to_string(i)});
      }
    }
    // A second removal must fail and print the warning checked after the loop.
    EXPECT_FALSE(b.UnregisterFSHandler(c.removed));
  }
  EXPECT_TRUE(Printed("<< QIP >> WARNING! Could not remove FS handler because not found: \"M\"\n"));
}

TEST_F(BrokerTest, AHandlerMayUnregisterItsOwnVerb) {
  struct SelfRemover : Qip::FSCommandHandler5 {
    explicit SelfRemover(Broker* b) : broker(b) {}
    void DoJobFS(int32_t, const CmdDecomposer& d) override {
      // The entry goes away while FSCommand is still dispatching through it, so the broker must
      // not need that entry once the handler has been called.
      EXPECT_TRUE(broker->UnregisterFSHandler("Foo"));
      // The command is still readable: it lives in the caller's string.
      char x[8];
      // The result is the length of the text, 1 for "1".
      EXPECT_EQ(d.GetStringByName("x", x, sizeof x), 1);
      ++calls;
    }
    Broker* broker;
    int calls = 0;
  } self(&broker);
  broker.RegisterFSHandler("Foo", &self, 0);
  EXPECT_TRUE(broker.FSCommand("Foo?x=1"));
  EXPECT_EQ(self.calls, 1);
  EXPECT_FALSE(broker.FSCommand("Foo"));
}

TEST_F(BrokerTest, NullHandlerRemovesButAnswersFalse) {
  // A null handler is accepted at registration. The first command then finds nothing to call,
  // answers false and drops the entry, which is why the removal after it fails and the name is
  // free again.
  EXPECT_TRUE(broker.RegisterFSHandler("Foo", nullptr, 0));
  EXPECT_FALSE(broker.FSCommand("Foo"));
  EXPECT_FALSE(broker.UnregisterFSHandler("Foo"));
  EXPECT_TRUE(broker.RegisterFSHandler("Foo", nullptr, 1)) << "the node was removed";
}

TEST_F(BrokerTest, DataRequests) {
  Recorder r("r");
  broker.RegisterLVHandler("Ask", &r, 9);
  CmdComposer reply(16, 16);
  const char* text = broker.LoadVariables("Ask?q=1", reply);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "from=9");
  CmdComposer none(16, 16);
  // Null means that no handler took the request, which differs from a handler that answers with an
  // empty text.
  EXPECT_EQ(broker.LoadVariables("Other", none), nullptr);
  EXPECT_TRUE(Printed("<< QIP >> WARNING! No LV handler found for \"Other\"\n"));
  EXPECT_TRUE(Printed("<< QIP >> LoadVariables received: \"Ask?q=1\"\n"));
}

TEST_F(BrokerTest, LayerRefusesRegistrationBeforeStartUp) {
  Recorder r("r");
  // The free functions below work on the global layer, not on the fixture's broker, so this test
  // holds only while no other test leaves the layer started.
  ASSERT_FALSE(Qip::gLayer.initialised);
  EXPECT_FALSE(Qip::RegisterFSHandler("Foo", &r, 0));
  EXPECT_FALSE(Qip::RegisterLVHandler("Foo", &r, 0));
  EXPECT_FALSE(Qip::UnregisterFSHandler("Foo"));
  EXPECT_FALSE(Qip::UnregisterLVHandler("Foo"));
  EXPECT_TRUE(Printed("<< QIP >>RegisterFSHandler when qip is not initialized\n"));
  EXPECT_TRUE(Printed("<< QIP >>RegisterLVHandler when qip is not initialized\n"));
  EXPECT_TRUE(Printed("<< QIP >>UnregisterFSHandler when qip is not initialized\n"));
  EXPECT_TRUE(Printed("<< QIP >>UnregisterLVHandler when qip is not initialized\n"));
}

// The built-in verbs, registered on a broker of the test's own.
class BuiltInVerbsTest : public BrokerTest {
 protected:
  // The layer must be marked initialised and point at the broker before RegisterHandlers, because
  // registration through a layer that is not started is refused.
  void SetUp() override {
    BrokerTest::SetUp();
    Qip::gLayer = Qip::LayerState{};
    Qip::gLayer.initialised = true;
    Qip::gLayer.broker = &broker;
    Qip::QIPHandler::RegisterHandlers();
  }
  // The verbs are removed while the layer still counts as started. Resetting it afterwards also
  // drops its pointer to the broker, which is destroyed with the fixture.
  void TearDown() override {
    Qip::QIPHandler::UnRegisterHandlers();
    Qip::gLayer = Qip::LayerState{};
    BrokerTest::TearDown();
  }
  std::string Ask(const char* request) {
    CmdComposer reply(4096, 512);
    const char* text = broker.LoadVariables(request, reply);
    return text != nullptr ? text : "<none>";
  }
};

TEST_F(BuiltInVerbsTest, RenderControlSetsTheLoadWait) {
  // Two different values show which one each verb takes: stopping loads the maximum, 1000, and
  // starting loads the shorter end wait, 2, and asks for rendering to resume.
  Qip::gLayer.loadWaitEndUpdates = 2;
  Qip::gLayer.loadWaitMaxUpdates = 1000;
  EXPECT_TRUE(broker.FSCommand("StopVIZORender"));
  EXPECT_EQ(Qip::gLayer.remainingLoadWaitUpdates, 1000);
  EXPECT_FALSE(Qip::gLayer.resumeRender);
  EXPECT_TRUE(broker.FSCommand("StartVIZORender"));
  EXPECT_EQ(Qip::gLayer.remainingLoadWaitUpdates, 2);
  EXPECT_TRUE(Qip::gLayer.resumeRender);
}

TEST_F(BuiltInVerbsTest, RenderCallback) {
  struct Case {
    const char* why;
    std::string command;  // empty: none sent
    std::string reply;
  };
  const std::string longName(200, 'n');
  // The cases run in order on the same layer and build on each other: the third shows the scope
  // cleared only because the second stored "_root.menu".
  const Case cases[] = {
      {"before any set", "", "strVizoRenderCallbackName=&strVizoRenderCallbackScope="},
      {"name and scope", "SetVIZORenderCallback?strVizoRenderCallbackName=onBack&strVizoRenderCallbackScope=_root.menu",
       "strVizoRenderCallbackName=onBack&strVizoRenderCallbackScope=_root.menu"},
      {"a name alone clears the scope", "SetVIZORenderCallback?strVizoRenderCallbackName=onBack",
       "strVizoRenderCallbackName=onBack&strVizoRenderCallbackScope="},
      {"200 characters kept as 127", "SetVIZORenderCallback?strVizoRenderCallbackName=" + longName,
       "strVizoRenderCallbackName=" + longName.substr(0, 127) + "&strVizoRenderCallbackScope="},
      {"stored texts are escaped in the reply", "SetVIZORenderCallback?strVizoRenderCallbackName=a%26b",
       "strVizoRenderCallbackName=a%26b&strVizoRenderCallbackScope="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (!c.command.empty()) {
      EXPECT_TRUE(broker.FSCommand(c.command.c_str()));
    }
    EXPECT_EQ(Ask("GetVIZORenderCallback"), c.reply);
  }
  // Removing the verbs also clears the stored callback name, which the last case left filled. They
  // are registered again so that TearDown has them to remove.
  Qip::QIPHandler::UnRegisterHandlers();
  EXPECT_EQ(Qip::gLayer.renderCallbackName[0], '\0');
  Qip::QIPHandler::RegisterHandlers();
}

TEST_F(BuiltInVerbsTest, LocalizedStringAndBattery) {
  // Stands in for the game's text table: one known id, and null for every other.
  Qip::gLayer.localizedString = [](const char* id) -> const char16_t* {
    return std::string(id) == "T_TITLE" ? u"Caf\u00e9 & co" : nullptr;
  };
  // The single UTF-16 unit for the accented letter becomes two UTF-8 bytes, and "&" becomes "%26"
  // because a bare one would separate two values. The spaces stay as they are.
  EXPECT_EQ(Ask("GetLocalizedString?StringID=T_TITLE"), "LocString=Caf\xc3\xa9 %26 co");
  // An id without a text still gets an answer, with an empty value.
  EXPECT_EQ(Ask("GetLocalizedString?StringID=T_NONE"), "LocString=");
  EXPECT_EQ(Ask("GetBattery"), "");
  EXPECT_EQ(Ask("getbattery"), "<none>");
}

TEST_F(BuiltInVerbsTest, EveryVerbGoesAtShutDown) {
  Qip::QIPHandler::UnRegisterHandlers();
  // Commands report a missing handler by returning false, data requests by a null text, so the two
  // kinds are checked in separate loops.
  for (const char* verb : {"StartVIZORender", "StopVIZORender", "SetVIZORenderCallback"})
    EXPECT_FALSE(broker.FSCommand(verb)) << verb;
  for (const char* verb : {"GetBattery", "GetLocalizedString", "GetVIZORenderCallback"})
    EXPECT_EQ(Ask(verb), "<none>") << verb;
  Qip::QIPHandler::RegisterHandlers();
}

}  // namespace
