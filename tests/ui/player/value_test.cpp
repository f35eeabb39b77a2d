/*
 * Checks the lifetime of script values and their conversion to integer, float, boolean and text. A
 * new object starts with no references and is listed for release; the end of the frame frees what
 * is still unreferenced, while some kinds skip the list and go as soon as their count returns to
 * zero. The lifetime tests watch this through the pool's live count, the release flag and the
 * saturating counters in the value header. The conversion tests run tables of inputs, whose
 * unreferenced values last because no frame ends in between.
 */
#include "ui/player/VizoValue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "player_fixture.h"
#include "ui/player/StringPool.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

class ValueTest : public PlayerTest {
 protected:
  static std::string Text(const VizoValue* v) {
    VornStringC s;
    v->toString(s);
    return s.c_str();
  }
  // Other values may be alive already, so tests compare this with an earlier reading and not with
  // a fixed number.
  static int32_t LiveValues() { return gpGCPoolManager->LiveCount(); }
};

// Both counters saturate: 4096 AddRef calls stop at 4095, and 64 root increments stop at 63. A
// value that reached 4095 can no longer be freed by counting, since the true number of holders is
// lost.
TEST_F(ValueTest, ReferenceCountsStickAt4095AndRootCountsAt63) {
  VizoObject* o = VizoObject::Create();
  for (int i = 0; i < 4096; ++i) o->AddRef();
  EXPECT_EQ(o->GetRefCount(), 4095);
  EXPECT_TRUE(o->IsSticky());
  for (int i = 0; i < 4095; ++i) o->Release();
  EXPECT_EQ(o->GetRefCount(), 4095);  // reset instead of freed
  for (int i = 0; i < 64; ++i) o->incGCRoot();
  EXPECT_EQ(o->GetGCRoot(), 63);
  o->setGCRoot(0);
  // The root count stops at 0 as well; wrapping round would make an unrooted value look rooted.
  o->decGCRoot();
  EXPECT_EQ(o->GetGCRoot(), 0);
  o->setRefCount(5000);
  EXPECT_EQ(o->GetRefCount(), 4095);
  // The header fields stay apart: kind 19, defined, the pool's mark kept.
  EXPECT_EQ(o->GetKind(), VizoValue::kObject);
  EXPECT_TRUE(o->IsDefined());
  EXPECT_TRUE(o->HeaderWord() & VizoValue::kPoolMark);
}

TEST_F(ValueTest, TheEndOfTheFrameFreesWhatNobodyHolds) {
  const int32_t before = LiveValues();
  VizoObject* dropped = VizoObject::Create();
  VizoObject* kept = VizoObject::Create();
  EXPECT_TRUE(dropped->IsReleaseAtEnd());
  kept->AddRef();
  EndFrame();
  // The value without a reference went; the held one stayed and lost its listing.
  EXPECT_EQ(LiveValues(), before + 1);
  EXPECT_FALSE(kept->IsReleaseAtEnd());
  kept->Release();  // count 0 again: listed for the next end of frame
  EXPECT_TRUE(kept->IsReleaseAtEnd());
  // Dropping to zero only lists the value again, so it can still be used until the frame ends.
  EXPECT_EQ(LiveValues(), before + 1);
  EndFrame();
  EXPECT_EQ(LiveValues(), before);
}

TEST_F(ValueTest, FunctionsPrototypesAndExtensionsAreNeverListedAtCreation) {
  VizoPrototype* p = VizoPrototype::Create();
  VizoNativeFunction* f = VizoNativeFunction::Create(_constructorObject);
  EXPECT_FALSE(p->IsReleaseAtEnd());
  EXPECT_FALSE(f->IsReleaseAtEnd());
  EXPECT_FALSE(f->GetAllowDelayedDeletion());
  // Read after both values exist, so each release back to zero must lower it by exactly one.
  const int32_t before = LiveValues();
  f->AddRef();
  f->Release();  // no delayed deletion: freed at once
  EXPECT_EQ(LiveValues(), before - 1);
  p->AddRef();
  p->Release();
  EXPECT_EQ(LiveValues(), before - 2);
}

TEST_F(ValueTest, AFullReleaseListNeverLosesAValue) {
  while (gpValuesToRelease->HasRoom()) VizoObject::Create();
  // With the list full, creation still succeeds but the value is not flagged, so the end of the
  // frame will not find it.
  VizoObject* unlisted = VizoObject::Create();
  EXPECT_FALSE(unlisted->IsReleaseAtEnd());
  const int32_t before = LiveValues();
  unlisted->AddRef();
  unlisted->Release();  // no room to defer: freed at once
  EXPECT_EQ(LiveValues(), before - 1);
  // Frees the values that filled the list, which nobody references.
  EndFrame();
}

TEST_F(ValueTest, NumbersAreRecycledThroughTheirFreeLists) {
  VizoFloat* f = VizoFloat::Create(1.5f);
  VizoInteger* n = VizoInteger::Create(7);
  EndFrame();
  VizoFloat* g = VizoFloat::Create(2.5f);
  VizoInteger* m = VizoInteger::Create(-3);
  // The same addresses come back because the end of the frame returned both numbers to their free
  // lists. A recycled number must then look new: its own value, no references, listed for release.
  EXPECT_EQ(g, f);
  EXPECT_EQ(m, n);
  EXPECT_EQ(g->GetValue(), 2.5f);
  EXPECT_EQ(m->GetValue(), -3);
  EXPECT_TRUE(g->IsReleaseAtEnd());
  EXPECT_EQ(g->GetRefCount(), 0);
}

TEST_F(ValueTest, LookupAndRegisterTablesHaveOneSharedEntryPerIndex) {
  // Valid indices run from 0 to 127; anything outside gives null instead of an entry.
  EXPECT_EQ(VizoLookup::Create(128), nullptr);
  EXPECT_EQ(VizoLookup::Create(-1), nullptr);
  ASSERT_NE(VizoLookup::Create(127), nullptr);
  EXPECT_EQ(VizoLookup::Create(127)->GetIndex(), 127);
  VizoRegister* r = VizoRegister::Create(3);
  ASSERT_NE(r, nullptr);
  r->AddRef();
  r->Release();
  // One release more than was added: shared entries must survive unbalanced counting, so the count
  // stays at 4095.
  r->Release();
  EXPECT_EQ(r->GetRefCount(), 4095);
  EXPECT_EQ(Text(r), "[Register]");
  EXPECT_EQ(Text(VizoLookup::Create(0)), "[Lookup]");
}

TEST_F(ValueTest, BooleansAreTwoValuesThatCountingNeverFrees) {
  VizoBoolean* t = VizoBoolean::spBooleanTrue;
  for (int i = 0; i < 10; ++i) t->Release();
  t->AddRef();
  EXPECT_EQ(t->GetRefCount(), 4095);
  // Initializing again succeeds and keeps the existing objects, so pointers already held to them
  // remain valid.
  EXPECT_TRUE(VizoBoolean::Initialize());
  EXPECT_EQ(VizoBoolean::spBooleanTrue, t);
  VornStringC s;
  t->toString(s);
  // Compares addresses, not characters: the text shares the pooled constant's buffer.
  EXPECT_EQ(s.GetData(), StringPool::saConstant[StringPool::kTrue].GetData());
  VizoBoolean::spBooleanFalse->toString(s);
  EXPECT_EQ(s.GetData(), StringPool::saConstant[StringPool::kFalse].GetData());
}

// Conversions of every kind, worked out from the number and text rules.
TEST_F(ValueTest, ToInteger) {
  // INT_MAX has no exact float32 form and rounds to 2^31, so the upper limit must catch that value
  // itself, not just larger ones. 0xFFFFFFFF is 4294967295, which saturates and does not wrap to
  // -1.
  struct Case {
    VizoValue* v;
    int expected;
    const char* why;
  } cases[] = {
      {VizoString::Create("0x1F"), 31, "hexadecimal with a lower-case x"},
      {VizoString::Create("0X1F"), 0, "upper-case X is decimal: no digits"},
      {VizoString::Create("12abc"), 12, "digits up to the first other byte"},
      {VizoString::Create("3.9"), 3, "a fraction is cut"},
      {VizoString::Create("  -7"), -7, "leading blanks and a sign"},
      {VizoString::Create("0x"), 0, "two bytes are not hexadecimal"},
      {VizoString::Create("0xFFFFFFFF"), INT_MAX, "a 32-bit long saturates"},
      {VizoString::Create("-99999999999"), INT_MIN, "out of range saturates"},
      {VizoFloat::Create(3e9f), INT_MAX, "above the range"},
      {VizoFloat::Create(-3e9f), INT_MIN, "below the range"},
      {VizoFloat::Create(2147483648.0f), INT_MAX, "exactly 2^31"},
      {VizoFloat::Create(NAN), INT_MIN, "not a number"},
      {VizoFloat::Create(-3.9f), -3, "truncation toward zero"},
      {VizoBoolean::spBooleanTrue, 1, "true"},
      {VizoInteger::Create(-5), -5, "an integer"},
      {gpUndefinedValue, 0, "undefined"},
      {VizoObject::Create(), 1, "any other value"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v->toInteger(), c.expected) << c.why;
}

TEST_F(ValueTest, ToFloat) {
  // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes to
  // the even one. Hexadecimal text gives 0 here, although toInteger reads it.
  struct Case {
    VizoValue* v;
    float expected;
    const char* why;
  } cases[] = {
      {VizoString::Create("1.5"), 1.5f, "a decimal"},
      {VizoString::Create(" 2e3"), 2000.0f, "an exponent after a blank"},
      {VizoString::Create("0x10"), 0.0f, "no hexadecimal form"},
      {VizoString::Create("inf"), 0.0f, "no infinity by name"},
      {VizoString::Create("abc"), 0.0f, "not a number"},
      {VizoString::Create("16777217"), 16777216.0f, "float32 rounds to even"},
      {VizoString::Create("0.1"), 0.1f, "the double narrowed"},
      {VizoInteger::Create(7), 7.0f, "an integer"},
      {VizoBoolean::spBooleanTrue, 1.0f, "true"},
      {gpUndefinedValue, 0.0f, "undefined"},
      {VizoObject::Create(), 1.0f, "any other value"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v->toFloat(), c.expected) << c.why;
}

// At version 6 text is true when its number is not zero, and from these cases 0x10 counts as
// hexadecimal; at version 7 any text but the empty one is true. The same string answers both ways,
// so the version is read at conversion, not at creation.
TEST_F(ValueTest, ToBoolDependsOnTheMovieVersionForText) {
  struct Case {
    const char* text;
    bool version6;
    bool version7;
  } cases[] = {
      {"0", false, true}, {"abc", false, true}, {"1", true, true},
      {"0x10", true, true}, {"0x0", false, true}, {"", false, false},
  };
  for (const Case& c : cases) {
    VizoString* s = VizoString::Create(c.text);
    VizoSetSwfVersion(6);
    EXPECT_EQ(s->toBool(), c.version6) << c.text;
    VizoSetSwfVersion(7);
    EXPECT_EQ(s->toBool(), c.version7) << c.text;
  }
  // NaN is true, as it compares unequal to 0.
  EXPECT_TRUE(VizoFloat::Create(NAN)->toBool());
  EXPECT_FALSE(VizoFloat::Create(0.0f)->toBool());
  EXPECT_FALSE(VizoInteger::Create(0)->toBool());
  EXPECT_FALSE(gpUndefinedValue->toBool());
  EXPECT_TRUE(VizoObject::Create()->toBool());
}

// A float with a whole value prints as an integer held to the int range, so 3e9 gives 2147483647;
// others print six decimals, so 1e-7 gives 0.000000 and not 0.
TEST_F(ValueTest, ToStringFollowsTheNumberAndKindRules) {
  struct Case {
    VizoValue* v;
    const char* expected;
  } cases[] = {
      {VizoFloat::Create(2.0f), "2"},
      {VizoFloat::Create(2.5f), "2.500000"},
      {VizoFloat::Create(-0.5f), "-0.500000"},
      {VizoFloat::Create(0.1f), "0.100000"},
      {VizoFloat::Create(1e-7f), "0.000000"},
      {VizoFloat::Create(3e9f), "2147483647"},
      {VizoFloat::Create(-3e9f), "-2147483648"},
      {VizoFloat::Create(16777217.0f), "16777216"},
      {VizoInteger::Create(INT_MIN), "-2147483648"},
      {VizoBoolean::spBooleanTrue, "true"},
      {gpUndefinedValue, ""},
      {gpExternValue, "[Extern]"},
      {VizoObject::Create(), "[object Object]"},
      {VizoPrototype::Create(), "[object (prototype)]"},
      {VizoObject::Create(VizoValue::kMovieClipObject), "[MovieClip]"},
      {gpUndefinedCIH, "[Type=0x25]"},
      {gpGlobalStringObject, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.v), c.expected);
  VizoNativeFunction* f = VizoNativeFunction::Create(_constructorObject);
  // The rest of the text varies from run to run, so only the start is compared.
  EXPECT_EQ(Text(f).rfind("[native function 0x", 0), 0u);
  // A native function is not listed at creation; this pair takes its count to zero and frees it.
  f->AddRef();
  f->Release();
}

TEST_F(ValueTest, ToStringIntoABufferIsBounded) {
  char buf[6];
  // The result is the full length, 8, though only five characters and the terminator fit; a result
  // of at least the buffer size means the text was cut.
  EXPECT_EQ(VizoString::Create("abcdefgh")->toString(buf, sizeof(buf)), 8u);
  EXPECT_STREQ(buf, "abcde");
  // This overload writes the word undefined, where the string overload gives empty text.
  gpUndefinedValue->toString(buf, sizeof(buf));
  EXPECT_STREQ(buf, "undef");
}

}  // namespace
