// Fused forms: frequent runs of opcodes in prepared byte code, found once when a
// stream is prepared and run as one step. The byte code is left as it is; the
// forms live in a host-side table per stream, dropped when the stream is put
// back. A form stands for exactly the opcodes it covers: it declines (and the
// plain opcodes run) whenever its values are not the ones it handles, so its
// results, conversions and instruction count are those of the opcodes.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/player/VizoActionInterpreter.h"

class VizoValue;
struct LocalContextT;
struct VizoFusedForm;

// Runs the form at cx.pc; false (nothing done) when it declines.
using VizoFusedRun = bool (*)(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);

// A call site's last callee, good while the binding epoch and everything else a
// plain name's look-up starts from (the target, the scope chain, the global
// objects) are as they were when it was found.
struct VizoCallCache {
  uint64_t epoch = 0;
  VizoValue* target = nullptr;
  const void* scope = nullptr;
  const void* global = nullptr;
  const void* extension = nullptr;
  VizoValue* function = nullptr;  // null: empty; held by the table it was found in
  // The callee's body when it is one push-and-return form, as looked up at the
  // fused-form epoch bodyEpoch (looked up again once the epoch moved).
  bool bodyKnown = false;
  uint32_t bodyEpoch = 0;
  const VizoFusedForm* body = nullptr;
};

// One step of a register program. Its operands and results are slots of the
// run's own array: the loads fill theirs from registers (as they stood when the
// program began) or constants, each compute step (arithmetic, a step, a member
// read the loop would make in line) writes its own, the stores then
// go to registers in the order the opcodes make them, and the last step ends the
// program: a fall-through, a jump, a compare taken by its branch, a Return of
// the one value left on the stack, or a SetMember of the three left (in a
// program that stores no register). A program's steps come in that order, the
// register loads before the constant loads.
struct VizoProgramStep {
  enum Kind : uint8_t {
    kLoadRegister, kLoadConstant,
    // compute steps, one per rule
    kAdd, kSubtract, kMultiply, kDivide, kModulo, kIncrement, kDecrement, kGetMember,
    kGetLength,  // a member read by the constant name "length"
    // the arithmetic with its second operand the step's constant
    kAddConstant, kSubtractConstant, kMultiplyConstant, kDivideConstant, kModuloConstant,
    kStore,
    // last steps; a compare by its rule for numbers (LessThan and LessThan2 share one)
    kFallThrough, kJump, kLessThanBranch, kGreaterBranch, kEqualsBranch, kEquals2Branch, kStrictEqualsBranch,
    kReturn, kSetMember
  };
  Kind kind = kFallThrough;
  uint8_t a = 0, b = 0;  // operand slots
  uint8_t c = 0;         // kSetMember: the value's slot (a: the object, b: the name)
  uint8_t to = 0;        // the slot written (loads and compute steps)
  bool ifTrue = false;   // compare steps: the branch is taken when the compare gives this
  bool aRegister = false;  // a compare step: its first operand is register reg
  int32_t reg = 0;       // the register loaded or stored
  // kLoadConstant; a compute or compare step: its second operand, when that is
  // a constant (held by the stream's list, or an immediate).
  VizoValue* constant = nullptr;
  const uint8_t* target = nullptr;  // kJump and compares: the branch target
};

struct VizoFusedForm {
  // The forms that only read and store registers, which the interpreter's loop
  // runs in line.
  // kArithmetic: an opcode with an integer rule (Add, Subtract, Multiply);
  // kNumbers: Divide and Modulo. Either takes registers and number constants.
  // kProgram: a longer straight run of pushes of registers and constants,
  // arithmetic, steps, member reads, register stores and pops, which ends where
  // the stack is back at its height, after a Pop, a BranchAlways or a compare
  // and the branch that takes it. One that ends at a Return with its value on
  // the stack runs as a form of its own (kNotRegisters), as Return ends the
  // block, and so does one that reads members.
  enum Registers : uint8_t { kNotRegisters, kArithmetic, kNumbers, kCounterLoop, kProgram };
  static constexpr int kProgramSlots = 48;
  VizoFusedRun run = nullptr;
  Registers registers = kNotRegisters;
  uint8_t count = 0;   // opcodes covered, each counted toward the budget
  bool countsItself = false;  // the runner counts its opcodes as they run
  uint8_t op = 0;      // the arithmetic, step or compare opcode it stands for
  uint8_t compare = 0;  // the compare opcode (compare forms)
  uint8_t branch = 0;   // the branch opcode (compare forms)
  uint8_t lastOp = 0;  // the last opcode covered
  uint32_t span = 0;   // bytes covered
  // An operand register of kConstant reads the form's constant (A) or constantB.
  static constexpr int32_t kConstant = -1;
  int32_t regA = 0, regB = 0, regC = 0;
  VizoValue* constant = nullptr;  // a list entry (held by the stream's list)
  VizoValue* constantB = nullptr;
  const char* text = nullptr;     // a member name (the stream's own text)
  bool plainName = false;  // call forms: no keyword or built-in member
  const uint8_t* at = nullptr;    // the form's first opcode
  const uint8_t* next = nullptr;  // the opcode after the form
  const uint8_t* target = nullptr;  // the branch target (programs: of the last step)
  // Register forms: the register form the block goes on with from next and from
  // target, when there is one there or behind a BranchAlways there (taken
  // first); null otherwise.
  struct Link {
    const VizoFusedForm* form = nullptr;
    bool viaJump = false;
  };
  Link onNext, onTarget;
  // Register forms the loop runs through RunRegisterForms: a program, or a form
  // followed by a BranchAlways or by another register form.
  bool runs = false;
  // A form after which the block goes on at next (a variable or member step, a
  // call): the form that starts there, unless that is a register form.
  const VizoFusedForm* then = nullptr;
  const uint8_t* list = nullptr;    // a Push list's entry words (call forms)
  mutable VizoCallCache call;       // call forms
  // Register programs: the first step; the most values its opcodes hold on the
  // stack; the stores before the last step, and whether one takes a value
  // loaded or read (which may be counted); past the highest register stored, and past
  // the highest loaded or stored.
  const VizoProgramStep* program = nullptr;
  uint8_t depth = 0;
  uint8_t registerLoads = 0, constantLoads = 0, computes = 0;
  uint8_t stores = 0;
  bool storesLoaded = false;
  bool readsMembers = false;
  unsigned storeLimit = 0;
  unsigned registerLimit = 0;
};

class VizoFusedTable {
 public:
  // Walks a prepared stream from its start to its End.
  explicit VizoFusedTable(const uint8_t* stream);

  const uint8_t* Begin() const { return mBegin; }
  // Past the stream's End.
  const uint8_t* Limit() const { return mLimit; }
  bool Covers(const uint8_t* pc) const { return pc >= mBegin && pc < mLimit; }
  bool HasForms() const { return !mForms.empty(); }
  // Per byte of the stream: the form starting there plus one, or 0. Every form
  // starts at a Push.
  const uint16_t* Index() const { return mIndex.data(); }
  const VizoFusedForm& Form(uint16_t entry) const { return mForms[entry - 1u]; }
  // Whether a block run from start (length -1: until End) may reach a method
  // call, the one user of its super value; unknown blocks may.
  // The last block asked about is answered again without a search: a function
  // called over and over asks about its body each time.
  bool BlockCallsMethod(const uint8_t* start, int length) const {
    if (!mCallsMethod) return false;
    if (start != mAskedStart || length != mAskedLength) {
      mAskedStart = start;
      mAskedLength = length;
      mAskedAnswer = BlockMayCallMethod(start, length);
    }
    return mAskedAnswer;
  }

 private:
  bool BlockMayCallMethod(const uint8_t* start, int length) const;
  const uint8_t* mBegin;
  const uint8_t* mLimit = nullptr;
  std::vector<uint16_t> mIndex;
  std::vector<VizoFusedForm> mForms;
  std::vector<VizoProgramStep> mSteps;  // the register programs' steps
  struct Block {
    const uint8_t* start;
    const uint8_t* end;
    bool callsMethod;
  };
  std::vector<Block> mBlocks;  // function bodies and try blocks, by start
  bool mCallsMethod = false;   // anywhere in the stream
  mutable const uint8_t* mAskedStart = nullptr;
  mutable int mAskedLength = 0;
  mutable bool mAskedAnswer = true;
};

inline const VizoFusedTable* VizoActionInterpreter::FindFused(const uint8_t* pc) {
  const VizoFusedTable* const t = mpLastFused;
  return t != nullptr && t->Covers(pc) ? t : FindFusedTable(pc);
}

// The runners the table points its forms at (VizoActionFusedOps.cpp).
namespace vizo_fused {
// Any form the loop runs in line as a register form, run alone.
bool RegisterForm(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
bool ReturnProgram(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
bool MemberProgram(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
bool MemberStep(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
bool VariableStep(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
bool VariableReturn(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
bool Call(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
bool MethodCall(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
bool PushReturn(VizoActionInterpreter& vm, LocalContextT& cx, const VizoFusedForm& form);
}  // namespace vizo_fused
