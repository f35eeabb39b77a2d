/*
 * Runs script function objects by hand, with records that carry no byte code, and looks at what a
 * call leaves in the shared static state: the register block, its current frame base and the
 * current activation record. Each simulated call is SetupBeforeExecution, then any arguments, then
 * CleanupAfterExecution with the same state object, which puts the caller's frame back. Objects
 * dropped along the way are settled by EndFrame, so checks on what outlives a call come after it.
 */
#include "ui/player/VizoScriptFunction.h"

#include <gtest/gtest.h>

#include "player_fixture.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"

namespace {

class FunctionTest : public PlayerTest {
 protected:
  // The root is put at level 0, where a function made for the child clip finds it as its root
  // movie. The clip gets a reference of its own, given back before the base fixture shuts down.
  void SetUp() override {
    PlayerTest::SetUp();
    root = VizoCIH::Create("root", nullptr);
    VizoSetAnimationAtLevel(0, root);
    clip = VizoCIH::Create("clip", root);
    clip->AddRef();
  }
  void TearDown() override {
    clip->Release();
    PlayerTest::TearDown();
  }
  // The parameter array is stored by pointer, so it must outlive the record. Fields not set here
  // stay zero.
  VizoDefineFunction2Record Record2(uint16_t flags, const VizoFunction2Parameter* params, uint32_t count) {
    VizoDefineFunction2Record r = {};
    r.name = "f";
    r.flags = flags;
    r.parameters = params;
    r.parameterCount = count;
    return r;
  }
  VizoCIH* root = nullptr;
  VizoCIH* clip = nullptr;
};

// Preloads start at register 1. Super has no value here but still uses up its register: this is 1,
// super 2 and _global 3, not 2.
TEST_F(FunctionTest, Function2PreloadsRegistersInFlagOrder) {
  const VizoDefineFunction2Record rec = Record2(VizoScriptFunctionBase::kPreloadThis |
                                                    VizoScriptFunctionBase::kPreloadSuper |
                                                    VizoScriptFunctionBase::kPreloadGlobal,
                                                nullptr, 0);
  VizoScriptFunction2* f = VizoScriptFunction2::Create(nullptr, &rec, clip);
  ASSERT_NE(f, nullptr);
  f->AddRef();
  EXPECT_EQ(f->GetRoot(), root);
  EXPECT_EQ(root->GetZombieCount(), 1);  // the function holds its root movie
  gVizoActionInterpreter.PushContext(clip);
  _VizoScriptFunctionState state;
  f->SetupBeforeExecution(&state, clip);
  EXPECT_EQ(VizoScriptFunctionBase::GetRegisterValue(1), clip);  // this
  EXPECT_EQ(VizoScriptFunctionBase::GetRegisterValue(2), gpUndefinedValue);  // super: no prototype chain
  EXPECT_EQ(VizoScriptFunctionBase::GetRegisterValue(3), gpGlobalGlobalObject);
  f->CleanupAfterExecution(&state);
  gVizoActionInterpreter.PopContext();
  EXPECT_EQ(VizoScriptFunctionBase::snRegBlockCurrentFrameBase, 0);
  f->Release();
  EndFrame();
  EXPECT_EQ(root->GetZombieCount(), 0);
}

// Parameter a names register 2 and goes there; b has register 0, which means no register, so it is
// bound by name in the activation record.
TEST_F(FunctionTest, RegistersOfACallAreReleasedAndTheCallersKept) {
  const int saved = VizoScriptFunctionBase::PushStaticData();
  VizoInteger* mine = VizoInteger::Create(5);
  ASSERT_TRUE(VizoScriptFunctionBase::SetRegisterValue(0, mine));
  const VizoFunction2Parameter params[] = {{2, "a"}, {0, "b"}};
  const VizoDefineFunction2Record rec = Record2(0, params, 2);
  VizoScriptFunction2* f = VizoScriptFunction2::Create(nullptr, &rec, clip);
  _VizoScriptFunctionState state;
  f->SetupBeforeExecution(&state, clip);
  VizoInteger* arg = VizoInteger::Create(9);
  f->SetArgument(arg, 0);
  f->SetArgument(VizoInteger::Create(10), 1);
  EXPECT_EQ(VizoScriptFunctionBase::GetRegisterValue(2), arg);
  ASSERT_NE(VizoScriptFunctionBase::spFrameStack, nullptr);  // parameter b lives in the record
  f->CleanupAfterExecution(&state);
  // No EndFrame has run yet, so the argument can still be read at zero references.
  EXPECT_EQ(arg->GetRefCount(), 0);
  EXPECT_EQ(VizoScriptFunctionBase::GetRegisterValue(0), mine);  // the caller's frame again
  VizoScriptFunctionBase::PopStaticData(saved);
  EXPECT_EQ(VizoScriptFunctionBase::GetRegisterValue(0), gpUndefinedValue);
}

TEST_F(FunctionTest, RegisterNumbersAreChecked) {
  EXPECT_FALSE(VizoScriptFunctionBase::SetRegisterValue(-1, gpUndefinedValue));
  EXPECT_FALSE(VizoScriptFunctionBase::SetRegisterValue(128, gpUndefinedValue));
  EXPECT_EQ(VizoScriptFunctionBase::GetRegisterValue(500), gpUndefinedValue);
  // Frames nested past the block's end get no slots.
  int saved[200];
  // Each frame uses one register, so 200 of them ask for more than the 128 slots there are.
  for (int i = 0; i < 200; ++i) {
    saved[i] = VizoScriptFunctionBase::PushStaticData();
    VizoScriptFunctionBase::SetRegisterValue(0, VizoInteger::Create(i));
  }
  EXPECT_LE(VizoScriptFunctionBase::snRegBlockCurrentFrameBase, 128);
  // Frames are popped in reverse order, each with the base its own push returned; that brings the
  // base back to 0.
  for (int i = 199; i >= 0; --i) VizoScriptFunctionBase::PopStaticData(saved[i]);
  EXPECT_EQ(VizoScriptFunctionBase::snRegBlockCurrentFrameBase, 0);
}

// A function without parameters or locals gets no activation record. One that binds a parameter by
// name does, and a closure made during the call takes that record as its scope.
TEST_F(FunctionTest, ActivationRecordsAreMadeOnlyWhenNeededAndKeptByClosures) {
  const char* names[] = {"x"};
  VizoDefineFunctionRecord none = {"g", 0, nullptr, 0, {0, nullptr}, nullptr};
  VizoScriptFunction1* g = VizoScriptFunction1::Create(nullptr, &none, clip);
  _VizoScriptFunctionState state;
  g->SetupBeforeExecution(&state, clip);
  EXPECT_EQ(VizoScriptFunctionBase::spFrameStack, nullptr);
  g->CleanupAfterExecution(&state);

  VizoDefineFunctionRecord one = {"h", 1, names, 0, {0, nullptr}, nullptr};
  VizoScriptFunction1* h = VizoScriptFunction1::Create(nullptr, &one, clip);
  h->AddRef();
  h->SetupBeforeExecution(&state, clip);
  h->SetArgument(VizoInteger::Create(42), 0);
  VizoFrameStack* record = VizoScriptFunctionBase::spFrameStack;
  ASSERT_NE(record, nullptr);
  // Locals that grow the table to 16 slots.
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
    const VornStringC name(n);
    record->GetHash().Set(&name, VizoInteger::Create(1));
  }
  // Created while h's record is current and held by a reference, so the record and x = 42 must
  // survive both h's cleanup and EndFrame.
  VizoScriptFunction1* nested = VizoScriptFunction1::Create(h, &none, clip);
  nested->AddRef();
  EXPECT_EQ(nested->GetScope(), record);
  h->CleanupAfterExecution(&state);
  // x and the ten locals make 11 entries, held in 16 slots. The function remembers that size for
  // its next call.
  EXPECT_EQ(h->GetLocalTableSize(), 16);
  EndFrame();
  const VornStringC x("x");
  ASSERT_NE(nested->GetScope()->GetHash().Lookup(&x), nullptr);  // the closure kept it
  EXPECT_EQ(nested->GetScope()->GetHash().Lookup(&x)->toInteger(), 42);
  h->SetupBeforeExecution(&state, clip);
  // No argument is bound in this call, so the record is asked for directly; its table starts at 16
  // slots instead of growing again.
  h->CreateFrameStack();
  EXPECT_EQ(VizoScriptFunctionBase::spFrameStack->GetHash().GetSlotCount(), 16);
  h->CleanupAfterExecution(&state);
  nested->Release();
  h->Release();
}

// The copy differs in its owning clip but points at the very same prototype object, so a change to
// that object shows through both functions. A byte code block cannot be duplicated and gives null.
TEST_F(FunctionTest, DuplicateSharesTheLinksAndBindsAnotherClip) {
  VizoDefineFunctionRecord none = {"g", 0, nullptr, 0, {0, nullptr}, nullptr};
  VizoScriptFunction1* g = VizoScriptFunction1::Create(nullptr, &none, clip);
  VizoCIH* other = VizoCIH::Create("other", root);
  other->AddRef();
  VizoScriptFunctionBase* copy = g->Duplicate(other);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetOwningClip(), other);
  EXPECT_EQ(copy->GetHash().GetPrototype(), g->GetHash().GetPrototype());
  EXPECT_EQ(g->GetHash().GetPrototype()->GetNativeHashVirtual()->Get__Proto__(), gpObjectPrototype);
  EXPECT_EQ(VizoScriptFunctionByteCodeBlock::Create(nullptr, 0, {0, nullptr}, "b", clip, nullptr)->Duplicate(other),
            nullptr);
  other->Release();
}

}  // namespace
