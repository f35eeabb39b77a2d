/*
 * Checks how a script value resolves a name through findChild, and how members are stored and
 * url-encoded. Values are built by hand and linked by their __proto__, and the results are mostly
 * compared by pointer, so a lookup must return the very same value and not an equal one. No script
 * runs: what a running function would supply as context and call target is pushed on the
 * interpreter's stacks. Those stacks, the _global object, the extensions and the host callbacks
 * are shared player state, so each push is matched by a pop and the callback is cleared after use.
 */
#include <gtest/gtest.h>

#include <string>

#include "player_fixture.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

class FindChildTest : public PlayerTest {
 protected:
  static VizoValue* Find(VizoValue* on, const char* name, VizoValue* scope = nullptr) {
    const VornStringC n(name);
    return on->findChild(&n, scope);
  }
  // Writes the value's own table without going through objectMemberSet, so a member can be planted
  // whatever the store rules of that value are.
  static void Set(VizoValue* on, const char* name, VizoValue* v) {
    const VornStringC n(name);
    on->GetNativeHashVirtual()->Set(&n, v);
  }
};

// A small extension object for the tests.
class TestExtension : public VizoExtObject {
 public:
  TestExtension() : VizoExtObject(8) {}
  const char* GetName() const override { return "Veo"; }
  void Initialize() override { initialised = true; }
  bool initialised = false;
};

TEST_F(FindChildTest, KeywordsResolveToTheGlobalValuesFromAnyTarget) {
  VizoObject* o = VizoObject::Create();
  struct Case {
    const char* name;
    VizoValue* expected;
  } cases[] = {
      {"Math", gpGlobalMathObject}, {"Key", gpGlobalKeyObject},       {"Mouse", gpGlobalMouseObject},
      {"Stage", gpGlobalStageObject}, {"String", gpGlobalStringObject}, {"extern", gpExternValue},
      {"_global", gpGlobalGlobalObject}, {"_target", nullptr},          {"AlternateInput", nullptr},
      {"math", nullptr},  // an ordinary member name
  };
  // A null expectation means that the name finds nothing on either target. Keywords match by exact
  // case: "Math" gives the global object and "math" gives null.
  for (const Case& c : cases) {
    EXPECT_EQ(Find(o, c.name), c.expected) << c.name;
    EXPECT_EQ(Find(gpGlobalStringObject, c.name), c.expected) << c.name;
  }
}

TEST_F(FindChildTest, LevelsRootAndParent) {
  VizoCIH* level3 = VizoCIH::Create("_level3", nullptr);
  VizoSetAnimationAtLevel(3, level3);
  VizoCIH* child = VizoCIH::Create("child", level3);
  child->AddRef();
  // Levels are found by number from any clip, while _root climbs the clip's own parents: child
  // leads to level3. Nothing was set at level 12, so that name gives null.
  EXPECT_EQ(Find(child, "_level3"), level3);
  EXPECT_EQ(Find(child, "_level12"), nullptr);
  EXPECT_EQ(Find(child, "_root"), level3);
  EXPECT_EQ(Find(child, "_parent"), level3);
  EXPECT_EQ(Find(level3, "_parent"), nullptr);
  EXPECT_EQ(Find(VizoObject::Create(), "_parent"), nullptr);
  child->Release();
}

TEST_F(FindChildTest, MembersComeFromTheChainThenExtensionsThenGlobal) {
  VizoObject* base = VizoObject::Create();
  VizoObject* o = VizoObject::Create();
  o->GetHash().Set__Proto__(base);
  VizoInteger* inherited = VizoInteger::Create(1);
  Set(base, "inherited", inherited);
  // Stored as "inherited" on base and asked for in capitals on o: the member match ignores case,
  // unlike the keyword match, and follows the __proto__ link.
  EXPECT_EQ(Find(o, "INHERITED"), inherited);
  VizoInteger* global = VizoInteger::Create(2);
  Set(gpGlobalGlobalObject, "shared", global);
  EXPECT_EQ(Find(o, "shared"), global);
  EXPECT_EQ(Find(o, "shared", o), nullptr);  // scope is the value itself: not in _global
  TestExtension* ext = new TestExtension();
  VizoRegisterExtension(ext);
  EXPECT_TRUE(ext->initialised);
  EXPECT_EQ(Find(o, "Veo"), ext);
  Set(gpGlobalGlobalObject, "Veo", VizoInteger::Create(3));
  EXPECT_EQ(Find(o, "Veo"), ext);  // the extension shadows the _global member
  EXPECT_EQ(Find(gpUndefinedValue, "anything"), nullptr);
}

TEST_F(FindChildTest, ThisFollowsTheContextAndCallTargetStacks) {
  VizoObject* proto = VizoObject::Create();
  VizoObject* self = VizoObject::Create();
  VizoObject* other = VizoObject::Create();
  self->GetHash().Set__Proto__(proto);
  gVizoActionInterpreter.PushContext(self);
  EXPECT_EQ(Find(self, "this"), self);
  // other has no link to the context, yet it still gets the context's object.
  EXPECT_EQ(Find(other, "this"), self);
  gVizoActionInterpreter.PopContext();
  // A method found on the prototype runs with the call target as this.
  gVizoActionInterpreter.PushContext(proto);
  // With both stacks filled, the call target wins: other gets self and not proto, the context.
  gVizoActionInterpreter.PushCallTarget(self);
  EXPECT_EQ(Find(other, "this"), self);
  gVizoActionInterpreter.PopCallTarget();
  EXPECT_EQ(Find(self, "this"), self);  // proto lies on self's chain
  gVizoActionInterpreter.PopContext();
}

TEST_F(FindChildTest, SuperIsTheNextPrototypeUp) {
  VizoPrototype* parent = VizoPrototype::Create();
  VizoPrototype* proto = VizoPrototype::Create();
  proto->GetHash().Set__Proto__(parent);
  VizoObject* o = VizoObject::Create();
  o->GetHash().Set__Proto__(proto);
  gVizoActionInterpreter.PushContext(o);
  EXPECT_EQ(Find(o, "super"), parent);  // no super constructor: the prototype's own link
  gVizoActionInterpreter.PopContext();
  gVizoActionInterpreter.PushContext(proto);
  EXPECT_EQ(Find(o, "super"), parent);  // a prototype as context: its link
  gVizoActionInterpreter.PopContext();
  // Without a prototype to climb from, super is the undefined value and not null, which is what a
  // missing member gives.
  VizoObject* bare = VizoObject::Create();
  gVizoActionInterpreter.PushContext(bare);
  EXPECT_EQ(Find(bare, "super"), gpUndefinedValue);
  gVizoActionInterpreter.PopContext();
}

TEST_F(FindChildTest, UrlEncodingWritesMembersInTableOrder) {
  VizoObject* o = VizoObject::Create();
  VornStringC out;
  o->urlEncode(out);
  EXPECT_STREQ(out.c_str(), "");
  Set(o, "a", VizoInteger::Create(1));
  Set(o, "b", VizoString::Create("x"));
  Set(o, "prototype", VizoObject::Create());
  // The "prototype" member is left out of the text.
  o->urlEncode(out);
  // Slot order: "a" and "b" have home slots 4 and 5 of 8.
  EXPECT_STREQ(out.c_str(), "a=1&b=x");
  Set(o, "width", VizoInteger::Create(5));
  Set(o, "_width", VizoInteger::Create(6));
  Set(o, "_type", VizoInteger::Create(7));
  Set(o, "_fn", VizoNativeFunction::Create(_constructorObject));
  // The buffer still holds "a=1&b=x" and is replaced, not appended to. Names without a leading
  // underscore are dropped, and so are _type and the function _fn, which leaves _width.
  o->urlEncodeCustomRender(out);
  EXPECT_STREQ(out.c_str(), "_width=6");
}

TEST_F(FindChildTest, GlobalAndExternStores) {
  // Static because a lambda that captures nothing, as a plain function pointer needs, can still
  // reach it.
  static std::string assigned;
  gVizoFuncs.pSetExternVariable = [](const char* name, const char* value) {
    assigned = std::string(name) + "=" + value;
  };
  const VornStringC foo("foo");
  // A store on the extern value goes to the host as text, so the integer 3 arrives as "3".
  EXPECT_EQ(gpExternValue->objectMemberSet(gpExternValue, &foo, VizoInteger::Create(3)), 1);
  EXPECT_EQ(assigned, "foo=3");
  gVizoFuncs.pSetExternVariable = nullptr;
  TestExtension* ext = new TestExtension();
  VizoRegisterExtension(ext);
  const VornStringC veo("Veo"), score("score");
  // The store reports 1, yet the lookup after it still gives the extension of that name.
  EXPECT_EQ(gpGlobalGlobalObject->objectMemberSet(gpGlobalGlobalObject, &veo, VizoInteger::Create(1)), 1);
  EXPECT_EQ(gpGlobalGlobalObject->objectMemberLookup(gpGlobalGlobalObject, &veo), ext);
  VizoInteger* first = VizoInteger::Create(1);
  ext->objectMemberSet(ext, &score, first);
  ext->objectMemberSet(ext, &score, VizoInteger::Create(2));
  EXPECT_EQ(ext->objectMemberLookup(ext, &score), first);  // the first store stays
  EXPECT_EQ(ext->GetAllocationSize(), sizeof(TestExtension));
}

}  // namespace
