/*
 * Exercises script objects through the native functions and methods the player uses: class
 * registration, the super constructor, the interface and movie clip checks along the prototype
 * chain, and the constructors built at start-up. Tests build small chains by setting __proto__ in
 * the objects' tables, then ask questions that have to walk them. The globals they read, such as
 * gpGlobalGlobalObject and gpObjectPrototype, must already be in place when a test starts.
 */
#include "ui/player/VizoObject.h"

#include <gtest/gtest.h>

#include "player_fixture.h"
#include "ui/player/StringPool.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoString.h"

namespace {

class ObjectTest : public PlayerTest {
 protected:
  // Asks the member table directly instead of going through objectMemberLookup, so names which
  // that method answers itself play no part. The result is null for a name the table lacks, and
  // the object passed in must have a table.
  static VizoValue* Member(VizoValue* on, const char* name) {
    const VornStringC n(name);
    return on->GetNativeHashVirtual()->Lookup(&n);
  }
};

TEST_F(ObjectTest, RegisterClassStoresAndRemovesLinkageNames) {
  VizoObject* ctor = VizoObject::Create();
  // Three arguments are refused, and so is an object in the place of the name; only a text
  // followed by a constructor is accepted.
  EXPECT_EQ(Call(nullptr, gpObjRegistrationFunc, {VizoString::Create("Ball"), ctor, ctor}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Call(nullptr, gpObjRegistrationFunc, {VizoObject::Create(), ctor}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Call(nullptr, gpObjRegistrationFunc, {VizoString::Create("Ball"), ctor}), VizoBoolean::spBooleanTrue);
  // The class is registered as "Ball" and looked up as "ball", since linkage names compare without
  // case.
  const VornStringC ball("ball");
  ASSERT_NE(gpObjRegistrationHash, nullptr);
  EXPECT_EQ(gpObjRegistrationHash->Lookup(&ball), ctor);
  // Undefined in the constructor's place removes the name, and the call still answers true.
  EXPECT_EQ(Call(nullptr, gpObjRegistrationFunc, {VizoString::Create("Ball"), gpUndefinedValue}),
            VizoBoolean::spBooleanTrue);
  EXPECT_EQ(gpObjRegistrationHash->Lookup(&ball), nullptr);
  // Any object answers registerClass with the one registration function.
  const VornStringC name("registerClass");
  EXPECT_EQ(ctor->objectMemberLookup(ctor, &name), gpObjRegistrationFunc);
}

TEST_F(ObjectTest, TheSuperConstructorAnswersOnlyWhenSet) {
  VizoPrototype* p = VizoPrototype::Create();
  // The test holds its own references to p and first, so that it can read their counts and release
  // them itself at the end.
  p->AddRef();
  const VornStringC name("__constructor__");
  EXPECT_EQ(p->objectMemberLookup(p, &name), nullptr);  // the caller goes on to the table
  VizoObject* first = VizoObject::Create();
  VizoObject* second = VizoObject::Create();
  first->AddRef();
  EXPECT_EQ(p->objectMemberSet(p, &name, first), 1);
  // One reference is the test's and the other belongs to p, which gives it up when second takes
  // its place.
  EXPECT_EQ(first->GetRefCount(), 2);
  p->objectMemberSet(p, &name, second);
  EXPECT_EQ(first->GetRefCount(), 1);  // the first was released
  EXPECT_EQ(p->objectMemberLookup(p, &name), second);
  first->Release();
  p->Release();
}

// An interface counts when it is on the __proto__ chain or among the counted entries of the list.
// The third prototype is in neither place, so a check that said yes to everything would fail here.
TEST_F(ObjectTest, InterfacesAreFoundOnTheChainAndInTheList) {
  VizoObject* o = VizoObject::Create();
  VizoPrototype* chain = VizoPrototype::Create();
  VizoPrototype* listed = VizoPrototype::Create();
  VizoPrototype* other = VizoPrototype::Create();
  o->GetHash().Set__Proto__(chain);
  VizoArray* list = VizoArray::Create();
  list->set(0, listed);
  o->SetImplementedObjects(list, 0);
  EXPECT_TRUE(o->DoesImplementObject(chain));
  EXPECT_FALSE(o->DoesImplementObject(listed));  // a count of 0 ignores the list
  o->SetImplementedObjects(list, 1);
  EXPECT_TRUE(o->DoesImplementObject(listed));
  EXPECT_FALSE(o->DoesImplementObject(other));
  int count = 0;
  EXPECT_EQ(o->GetImplementedObjects(&count), list);
  EXPECT_EQ(count, 1);
}

// Here a leads to b and b back to a, so a walk that only stops at a null __proto__ would never
// return. Each of the three walks below has to give up and report nothing found.
TEST_F(ObjectTest, AnInheritanceCycleEndsTheWalk) {
  VizoObject* a = VizoObject::Create();
  VizoObject* b = VizoObject::Create();
  a->GetHash().Set__Proto__(b);
  b->GetHash().Set__Proto__(a);
  VizoPrototype* missing = VizoPrototype::Create();
  EXPECT_FALSE(a->DoesImplementObject(missing));
  EXPECT_FALSE(a->isMCInParentChain());
  const VornStringC name("nowhere");
  EXPECT_EQ(a->findChild(&name), nullptr);
  // The cycle is broken for the collector to free.
  a->GetHash().Unset__Proto__();
  missing->AddRef();
  missing->Release();
}

// The check includes the object it starts from: the clip prototype itself answers true, and so
// does an object one step below it. An object whose chain leads to the plain object prototype does
// not.
TEST_F(ObjectTest, MovieClipInheritanceIsFoundThroughTheChain) {
  EXPECT_TRUE(gpGlobalMovieclipPrototype->isMCInParentChain());
  VizoObject* plain = VizoObject::Create();
  plain->GetHash().Set__Proto__(gpObjectPrototype);
  EXPECT_FALSE(plain->isMCInParentChain());
  VizoObject* clipLike = VizoObject::Create();
  clipLike->GetHash().Set__Proto__(gpGlobalMovieclipPrototype);
  EXPECT_TRUE(clipLike->isMCInParentChain());
}

TEST_F(ObjectTest, StartUpBuildsTheConstructorsAndTheirPrototypes) {
  VizoValue* object = Member(gpGlobalGlobalObject, "Object");
  VizoValue* array = Member(gpGlobalGlobalObject, "Array");
  VizoValue* clip = Member(gpGlobalGlobalObject, "MovieClip");
  ASSERT_NE(object, nullptr);
  ASSERT_NE(array, nullptr);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(object->GetNativeHashVirtual()->GetPrototype(), gpObjectPrototype);
  EXPECT_EQ(clip->GetNativeHashVirtual()->GetPrototype(), gpGlobalMovieclipPrototype);
  // The Array constructor inherits from the object prototype, while the Object constructor has no
  // __proto__ at all, so a chain through it ends there.
  EXPECT_EQ(array->GetNativeHashVirtual()->Get__Proto__(), gpObjectPrototype);
  EXPECT_EQ(object->GetNativeHashVirtual()->Get__Proto__(), nullptr);
  // The name is streamed into each check because the loop would otherwise not show which
  // constructor failed.
  for (const char* name : {"Sound", "Color", "Date", "TextFormat", "XML", "LoadVars", "Error", "String"}) {
    VizoValue* c = Member(gpGlobalGlobalObject, name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_TRUE(c->GetNativeHashVirtual()->GetPrototype()->isPrototype()) << name;
  }
  // A constructor called as a plain function gives undefined.
  EXPECT_EQ(Call(nullptr, array, {}), gpUndefinedValue);
}

}  // namespace
