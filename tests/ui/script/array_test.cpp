/*
 * Exercises the script array through its C++ storage calls, through member reads and writes by
 * text key, and through the native methods a script would call. Most cases build an array, call
 * one method and read the content back as joined text, which shows order, holes and count in one
 * string. Table-driven cases push their own arguments last one first, so that the first ends on
 * top of the stack. Sorting calls back into the interpreter while it runs, so those cases also
 * check the static state it uses and the array a callback changes. The last groups cover values
 * handed back by pop and shift, and the class factory table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "script_fixture.h"
#include "ui/player/VizoGC.h"
#include "ui/player/VizoScriptClasses.h"

namespace {

class ArrayTest : public ScriptTest {
 protected:
  // Each element is stored at the current count, so this relies on set extending the array by one
  // when the index equals the count.
  static VizoArray* Numbers(std::initializer_list<int> ns) {
    VizoArray* a = VizoArray::Create();
    for (int n : ns) a->set(a->GetCount(), I(n));
    return a;
  }
  // With no argument join separates by commas, and an undefined element contributes empty text, so
  // holes show up as adjacent commas.
  static std::string Join(VizoValue* a) { return Show(Invoke(a, "join", {})); }
};

// A lone number can be a length or an element. Integer 3 and float 3.0 make three holes, integer
// -3 becomes an element, float -3.0 gives an empty array, and 2.5 is stored as an element because
// it is not whole. Text, or more than one argument, is stored as elements.
TEST_F(ArrayTest, ConstructionByArguments) {
  struct Case {
    const char* what;
    std::vector<VizoValue*> args;
    int length;
    std::string joined;
  } cases[] = {
      {"(3)", {I(3)}, 3, ",,"},           {"(3.0)", {F(3.0f)}, 3, ",,"},   {"(-3)", {I(-3)}, 1, "-3"},
      {"(-3.0)", {F(-3.0f)}, 0, ""},      {"(0.0)", {F(0.0f)}, 0, ""},     {"(\"3\")", {S("3")}, 1, "3"},
      {"(2.5)", {F(2.5f)}, 1, "2.500000"}, {"()", {}, 0, ""},              {"(1, 2)", {I(1), I(2)}, 2, "1,2"},
  };
  for (const Case& c : cases) {
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) gVizoActionInterpreter.stackPush(*it);
    VizoArray* a = VizoArray::Construct(static_cast<int>(c.args.size()));
    // Construct leaves its arguments on the stack, so exactly as many are popped as were pushed.
    for (size_t i = 0; i < c.args.size(); ++i) gVizoActionInterpreter.stackPop();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Get(a, "length")->toInteger(), c.length) << c.what;
    EXPECT_EQ(Join(a), c.joined) << c.what;
  }
}

TEST_F(ArrayTest, StorageGrowsByPowersOfTwoFromEight) {
  VizoArray* a = VizoArray::Create();
  EXPECT_EQ(a->GetCapacity(), 0);
  // Writing index 7 of an empty array makes the count 8, the index plus one, and takes the
  // capacity from 0 to 8.
  Put(a, "7", S("x"));
  EXPECT_EQ(a->GetCount(), 8);
  EXPECT_EQ(a->GetCapacity(), 8);
  // The skipped slots hold the undefined value and not a null pointer; the call through get(i)
  // depends on that.
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(a->get(i)->IsDefined()) << i;
  // Index 8 needs nine slots, so the capacity doubles from 8 to 16; reserving 17 then doubles it
  // again to 32.
  Put(a, "8", S("y"));
  EXPECT_EQ(a->GetCapacity(), 16);
  EXPECT_TRUE(a->_reserve(17));
  EXPECT_EQ(a->GetCapacity(), 32);
  // A huge index asks for more than the storage may have: nothing changes.
  Put(a, "2000000000", S("z"));
  // For INT_MAX the needed count, index plus one, would not fit in an int, so set has to refuse
  // before any size is worked out from it.
  EXPECT_FALSE(a->set(INT_MAX, S("z")));
  EXPECT_FALSE(a->set(-1, S("z")));
  EXPECT_EQ(a->GetCount(), 9);
  EXPECT_EQ(a->GetCapacity(), 32);
  // Within the limit but more than the pool holds: refused, the array intact.
  EXPECT_FALSE(a->set(VizoArray::kMaxCapacity - 1, S("z")));
  EXPECT_EQ(a->GetCount(), 9);
  EXPECT_EQ(a->GetCapacity(), 32);
  // The last element is read back because a refused growth must leave the old storage in place,
  // not only the old count and capacity.
  EXPECT_EQ(Show(a->get(8)), "y");
}

// Reading and writing treat a text key differently: a write takes the leading digits, while a read
// wants the whole key to be a number. A key like "1x" therefore writes element 1 but cannot read
// it back.
TEST_F(ArrayTest, TextKeysReadAndWriteElements) {
  VizoArray* a = Numbers({10, 11, 12});
  Put(a, "length", I(0));  // goes to the member table, hidden by the native length
  EXPECT_EQ(Get(a, "length")->toInteger(), 3);
  EXPECT_EQ(Join(a), "10,11,12");
  Put(a, "1x", S("one"));  // atoi: element 1
  EXPECT_EQ(Show(a->get(1)), "one");
  EXPECT_EQ(Get(a, "1x"), nullptr);  // strtol with a tail: the member table
  EXPECT_EQ(Show(Get(a, " 2")), "12");
  EXPECT_EQ(Show(Get(a, "+0")), "10");
  // An index outside the array reads as the undefined value, whereas an unknown name such as "1x"
  // above gives a null pointer. Callers have to allow for both.
  EXPECT_EQ(Show(Get(a, "-1")), "undefined");
  EXPECT_EQ(Show(Get(a, "7")), "undefined");
  Put(a, "0", nullptr);  // an absent value stores undefined
  EXPECT_EQ(Join(a), ",one,12");
  Put(a, "name", S("n"));
  EXPECT_EQ(Show(Get(a, "name")), "n");
  // The named member lives beside the elements, so it does not add to the count.
  EXPECT_EQ(a->GetCount(), 3);
}

// Traced: 1,2,3 loses 3; pushing 7 and 8 gives 1,2,7,8 and returns 4; shift takes 1; unshift puts
// a,b in front of 2,7,8 in argument order and returns 5. Both adding methods answer with the new
// length.
TEST_F(ArrayTest, PushPopShiftUnshift) {
  VizoArray* a = Numbers({1, 2, 3});
  EXPECT_EQ(Show(Invoke(a, "pop", {})), "3");
  EXPECT_EQ(a->GetCount(), 2);
  EXPECT_EQ(Show(Invoke(a, "push", {I(7), I(8)})), "4");
  EXPECT_EQ(Show(Invoke(a, "shift", {})), "1");
  EXPECT_EQ(Show(Invoke(a, "unshift", {S("a"), S("b")})), "5");
  EXPECT_EQ(Join(a), "a,b,2,7,8");
  VizoArray* empty = VizoArray::Create();
  EXPECT_EQ(Show(Invoke(empty, "pop", {})), "undefined");
  EXPECT_EQ(Show(Invoke(empty, "shift", {})), "undefined");
  // A popped element the array alone held stays alive for the caller.
  VizoArray* inner = Numbers({5});
  VizoArray* outer = Array({inner});
  // The test holds outer across the end of the frame, which leaves inner with the array's element
  // as its holder.
  outer->AddRef();
  EndFrame();
  VizoValue* popped = Invoke(outer, "pop", {});
  EXPECT_EQ(popped, inner);
  EXPECT_EQ(Join(popped), "5");
  outer->Release();
}

// A negative start counts from the end and is clamped to the front, so -9 acts as 0; a start past
// the end removes nothing. The count is cut to what remains, so 99 from index 2 removes two. A
// missing or undefined start, and a negative or undefined count, return undefined and leave the
// array alone. Fractions truncate, so 1.9 means 1.
TEST_F(ArrayTest, SpliceTable) {
  struct Case {
    std::vector<VizoValue*> args;
    std::string result;
    std::string left;
  } cases[] = {
      {{I(1), I(2)}, "2,3", "1,4"},
      {{I(-1)}, "4", "1,2,3"},
      {{I(1), I(-1)}, "undefined", "1,2,3,4"},
      {{I(1), I(0), S("a"), S("b")}, "", "1,a,b,2,3,4"},
      {{}, "undefined", "1,2,3,4"},
      {{U()}, "undefined", "1,2,3,4"},
      {{I(1), U()}, "undefined", "1,2,3,4"},
      {{I(9)}, "", "1,2,3,4"},
      {{I(-9), I(1)}, "1", "2,3,4"},
      {{I(2), I(99)}, "3,4", "1,2"},
      {{I(3), I(1), S("x")}, "4", "1,2,3,x"},
      {{F(1.9f), I(1)}, "2", "1,3,4"},
  };
  for (const Case& c : cases) {
    // Every row needs a fresh array because splice changes the one it is called on.
    VizoArray* a = Numbers({1, 2, 3, 4});
    VizoValue* f = Get(a, "splice");
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) gVizoActionInterpreter.stackPush(*it);
    VizoValue* r = gVizoActionInterpreter.callFunction(a, f, static_cast<int>(c.args.size()));
    // The text is taken while the result is still on the stack. The single pop that follows is for
    // that result, whatever the number of arguments.
    const std::string result = Show(r);
    gVizoActionInterpreter.stackPop();
    EXPECT_EQ(result, c.result) << c.args.size() << " arguments, left " << c.left;
    EXPECT_EQ(Join(a), c.left);
  }
}

// A negative index has the length added: (1, -1) on three elements ends before index 2 and gives
// "2". Unlike splice, a start still negative after that is not clamped, so -5 gives undefined. A
// start equal to the length gives an empty array, one beyond it undefined, and an end before the
// start undefined. An end past the length is cut to it.
TEST_F(ArrayTest, SliceTable) {
  struct Case {
    std::vector<VizoValue*> args;
    std::string result;
  } cases[] = {
      {{I(5)}, "undefined"}, {{I(3)}, ""},           {{I(-1)}, "3"},         {{I(-5)}, "undefined"},
      {{}, "1,2,3"},         {{I(1), I(-1)}, "2"},   {{I(0), I(9)}, "1,2,3"}, {{I(2), I(1)}, "undefined"},
      {{I(0), I(-5)}, "undefined"},
  };
  // One array serves all the rows, since slice must not change it; the join after the loop
  // confirms that.
  VizoArray* a = Numbers({1, 2, 3});
  for (const Case& c : cases) {
    VizoValue* f = Get(a, "slice");
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) gVizoActionInterpreter.stackPush(*it);
    const std::string result = Show(gVizoActionInterpreter.callFunction(a, f, static_cast<int>(c.args.size())));
    gVizoActionInterpreter.stackPop();
    EXPECT_EQ(result, c.result) << c.args.size();
  }
  EXPECT_EQ(Join(a), "1,2,3");
}

TEST_F(ArrayTest, JoinTextFormConcatAndReverse) {
  VizoArray* ba = Array({S("b"), S("a")});
  EXPECT_EQ(Show(Invoke(ba, "toString", {S("-")})), "b-a");
  EXPECT_EQ(Show(Invoke(VizoArray::Create(), "join", {})), "");
  VizoArray* holes = Array({I(1), U(), I(3)});
  EXPECT_EQ(Join(holes), "1,,3");
  // An undefined separator joins with nothing between, so 1, a hole and 3 become "13".
  EXPECT_EQ(Show(Invoke(holes, "join", {U()})), "13");
  EXPECT_EQ(Show(holes), "1,,3");  // the value model's text form
  VizoArray* inner = Array({I(2), I(3)});
  // Concat opens an array argument one level only: 0, then 1 and inner, then 4 make four elements.
  // The nested array goes in as the same object, not a copy, which the pointer comparison at index
  // 2 checks.
  VizoValue* c = Invoke(Array({I(0)}), "concat", {Array({I(1), inner}), I(4)});
  ASSERT_EQ(c->GetKind(), VizoValue::kArray);
  EXPECT_EQ(static_cast<VizoArray*>(c)->GetCount(), 4);
  EXPECT_EQ(static_cast<VizoArray*>(c)->get(2), inner);
  // Odd and even lengths are both tried because the middle element of an odd array has no partner
  // to swap with.
  VizoArray* odd = Numbers({1, 2, 3});
  EXPECT_EQ(Invoke(odd, "reverse", {}), odd);
  EXPECT_EQ(Join(odd), "3,2,1");
  VizoArray* even = Numbers({1, 2, 3, 4});
  Invoke(even, "reverse", {});
  EXPECT_EQ(Join(even), "4,3,2,1");
}

// Compare functions as a script would write them, as native functions: the first
// argument is on top of the stack.
VizoValue* Descending(VizoValue*, int) {
  // Second minus first is positive when the second is larger, which sorts the larger one forward:
  // for 3 and 10 it is 7, so 10 goes first.
  return VizoInteger::Create(gVizoActionInterpreter.stackPeek(1)->toInteger() -
                             gVizoActionInterpreter.stackPeek(0)->toInteger());
}
int gLies = 0;
// The answer depends on the call number and not on the values. 7919 leaves 2 when divided by 3, so
// successive calls give 1, 0, -1 and then repeat, an order no sort can satisfy.
VizoValue* Liar(VizoValue*, int) { return VizoInteger::Create((++gLies * 7919) % 3 - 1); }
VizoArray* gVictim = nullptr;
// Removes one element from the array being sorted on each comparison, going through member lookup
// and callFunction as a script would. The pop balances the result that call leaves on the stack.
VizoValue* Vandal(VizoValue*, int) {
  const VornStringC name("pop");
  gVizoActionInterpreter.callFunction(gVictim, gVictim->objectMemberLookup(gVictim, &name), 0);
  gVizoActionInterpreter.stackPop();
  return VizoInteger::Create(1);
}

TEST_F(ArrayTest, SortAsTextWithCompareFunctionsAndFlags) {
  VizoArray* a = Numbers({10, 9, 1});
  EXPECT_EQ(Show(Invoke(a, "sort", {})), "undefined");
  // Without a compare function the elements are ordered as text, so "10" comes before "9".
  EXPECT_EQ(Join(a), "1,10,9");
  VizoNativeFunction* descending = VizoNativeFunction::Create(Descending);
  descending->AddRef();  // function values are freed at once when their count drops to 0
  VizoArray* b = Numbers({3, 10, 1, 7});
  Invoke(b, "sort", {descending});
  EXPECT_EQ(Join(b), "10,7,3,1");
  // Option flags are not read: a second argument changes nothing, and a number
  // in the place of the function answers "equal" for every pair.
  for (int flag : {1, 2, 4, 8, 16}) {
    VizoArray* c = Numbers({3, 10, 1, 7});
    Invoke(c, "sort", {descending, I(flag)});
    EXPECT_EQ(Join(c), "10,7,3,1") << flag;
    VizoArray* d = Numbers({3, 10, 1, 7});
    Invoke(d, "sort", {I(flag)});
    EXPECT_EQ(Join(d), "3,10,1,7") << flag;
  }
  // The compare function is kept in a static while sorting and must be null again afterwards, or a
  // later sort could reach a function that has been freed.
  EXPECT_EQ(VizoArray::gpfnScriptSortFunctionFunction, nullptr);
  descending->Release();
}

TEST_F(ArrayTest, AnInconsistentOrChangingCompareFunctionLosesNothing) {
  std::vector<int> values;
  VizoArray* a = VizoArray::Create();
  for (int i = 0; i < 200; ++i) {
    // Values repeat from i = 101 on, because 101 * 37 is a multiple of 101, so the input has
    // duplicates that could be lost or doubled unnoticed by a simpler check.
    values.push_back((i * 37) % 101);
    a->set(i, I(values.back()));
  }
  Invoke(a, "sort", {VizoNativeFunction::Create(Liar)});
  std::vector<int> after;
  for (int i = 0; i < a->GetCount(); ++i) after.push_back(a->get(i)->toInteger());
  std::sort(values.begin(), values.end());
  std::sort(after.begin(), after.end());
  // Both lists were sorted first, so this compares only which values are present and how often;
  // the order the sort left is not fixed.
  EXPECT_EQ(after, values);
  // A compare function that empties the array: the sort stays inside its snapshot.
  gVictim = Numbers({4, 3, 2, 1, 0});
  Invoke(gVictim, "sort", {VizoNativeFunction::Create(Vandal)});
  // The five elements are all popped during the comparisons, and the sort must not bring them back
  // by writing its snapshot into the emptied array.
  EXPECT_EQ(gVictim->GetCount(), 0);
  gVictim = nullptr;
}

TEST_F(ArrayTest, SortOnComparesAFieldAsText) {
  // A null field name makes an object without any member, for the case where the sort field is
  // missing.
  auto object = [](const char* field, VizoValue* v) {
    VizoObject* o = VizoObject::Create();
    if (field != nullptr) {
      const VornStringC n(field);
      o->GetHash().Set(&n, v);
    }
    return o;
  };
  VizoArray* a = Array({object("n", S("b")), object("n", S("c")), object("n", S("a"))});
  Invoke(a, "sortOn", {S("n")});
  EXPECT_EQ(Show(Get(a->get(0), "n")) + Show(Get(a->get(1), "n")) + Show(Get(a->get(2), "n")), "abc");
  // The field name is static state too, and is emptied once the sort is over.
  EXPECT_TRUE(VizoArray::strFieldName.IsEmpty());
  VizoValue* p = object("m", I(1));
  VizoValue* q = object(nullptr, nullptr);
  VizoArray* lacking = Array({p, q});
  Invoke(lacking, "sortOn", {S("n")});
  EXPECT_EQ(lacking->GetCount(), 2);
  // With one object lacking the field either order is accepted; what matters is that both objects
  // are still there.
  EXPECT_TRUE((lacking->get(0) == p && lacking->get(1) == q) || (lacking->get(0) == q && lacking->get(1) == p));
  VizoArray* rows = Array({Array({I(0), S("y")}), Array({I(1), S("x")})});
  // On rows that are arrays the field name "1" reads element 1, so the row holding "x" moves in
  // front of the one holding "y".
  Invoke(rows, "sortOn", {S("1")});
  EXPECT_EQ(Show(rows), "1,x,0,y");
  Invoke(rows, "sortOn", {});
  EXPECT_EQ(Show(rows), "1,x,0,y");
}

TEST_F(ArrayTest, MethodsOnAnotherKindDoNothing) {
  VizoObject* o = VizoObject::Create();
  for (VizoNativeEntry entry : {VizoArray::sMethod_push, VizoArray::sMethod_pop, VizoArray::sMethod_splice,
                                VizoArray::sMethod_sort, VizoArray::sMethod_join, VizoArray::sMethod_reverse}) {
    EXPECT_EQ(Call(o, VizoNativeFunction::Create(entry), {I(1)}), gpUndefinedValue);
  }
  // An empty member table shows that no method, push included, stored anything on the foreign
  // object.
  EXPECT_EQ(o->GetHash().GetFirstItem(), nullptr);
}

TEST_F(ArrayTest, ACycleThroughAnArrayIsCollected) {
  // Ending the frame first keeps values left from earlier out of the baseline count.
  EndFrame();
  const int before = gpGCPoolManager->LiveCount();
  VizoArray* a = VizoArray::Create();
  a->set(0, a);
  a->set(1, S("x"));
  EndFrame();
  // The array holds itself through element 0, so its reference count cannot fall to zero at the
  // end of the frame. Only the search for unreachable objects that follows can free it.
  EXPECT_EQ(gpGCPoolManager->LiveCount(), before + 1);
  VizoGC::CleanUnreachable();
  EXPECT_EQ(gpGCPoolManager->LiveCount(), before);
}

}  // namespace

namespace {

VizoValue* Nothing(VizoValue*, int) { return gpUndefinedValue; }

class ArrayHandBackTest : public ScriptTest {};

// A function value is freed on its last release; popped from the array that alone
// held it, it is still there when the method returns, for the caller to hold.
TEST_F(ArrayHandBackTest, APoppedOrShiftedFunctionOutlivesTheArraysReference) {
  VizoNativeFunction* f = VizoNativeFunction::Create(Nothing);
  VizoNativeFunction* g = VizoNativeFunction::Create(Nothing);
  VizoArray* a = Array({f, g});
  // The method is called directly, not through callFunction, so no stack slot holds the result and
  // the handing back itself is what gets tested.
  VizoValue* popped = VizoArray::sMethod_pop(a, 0);
  ASSERT_EQ(popped, g);
  EXPECT_EQ(g->GetKind(), VizoValue::kNativeFunction);
  // The count is already 0 while the object is still usable: a caller that wants to keep it must
  // add its own reference.
  EXPECT_EQ(g->GetRefCount(), 0);
  VizoValue* shifted = VizoArray::sMethod_shift(a, 0);
  ASSERT_EQ(shifted, f);
  f->AddRef();  // the caller's reference
  EXPECT_EQ(Call(a, f, {}), gpUndefinedValue);
  f->Release();
  EXPECT_EQ(a->GetCount(), 0);
}

}  // namespace

namespace {

class ScriptClassesTest : public ScriptTest {};

TEST_F(ScriptClassesTest, EachFactoryMakesItsKind) {
  // The order must follow kVizoScriptClassFactories. A class added there without an entry here
  // would be compared with 0, since the rest of the table is zero-filled.
  const int kinds[kVizoScriptClassCount] = {VizoValue::kArray, VizoValue::kLoadVars,  VizoValue::kError,
                                            VizoValue::kStringObject, VizoValue::kDate, VizoValue::kXml,
                                            VizoValue::kColor, VizoValue::kTextFormat, VizoValue::kSound};
  for (int i = 0; i < kVizoScriptClassCount; ++i) {
    gVizoActionInterpreter.stackPush(I(2));
    VizoValue* v = kVizoScriptClassFactories[i].make(nullptr, 1);
    EXPECT_EQ(gVizoActionInterpreter.GetStackCount(), 1) << "the arguments stay for the constructor";
    gVizoActionInterpreter.stackPop();
    ASSERT_NE(v, nullptr) << kVizoScriptClassFactories[i].name;
    EXPECT_EQ(v->GetKind(), kinds[i]) << kVizoScriptClassFactories[i].name;
  }
}

}  // namespace
