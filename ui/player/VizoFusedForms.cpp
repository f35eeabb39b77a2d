// Finding the fused forms of a prepared stream.
#include "ui/player/VizoFusedForms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sdk/mem/ptr32.h"
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoActionEncoding.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoPushList.h"
#include "ui/player/VizoString.h"

using namespace vizo_code;

namespace {

struct Instr {
  const uint8_t* at;
  uint8_t op;
  const uint8_t* operand;
  const uint8_t* next;
};

// A Push list as its entries (a null entry reads as undefined, never matched).
struct List {
  uint32_t count = 0;
  const uint8_t* words = nullptr;
  VizoValue* At(uint32_t i) const { return vizo_push::Decode(vizo_push::Load(words, i)); }
};
List ListOf(const Instr& in) {
  List l;
  if (in.op != kPush) return l;
  l.count = ReadBE32(in.operand);
  l.words = l.count != 0 ? MEMHostFromWord<const uint8_t>(ReadBE32(in.operand + 4)) : nullptr;
  return l;
}

bool RegisterOf(VizoValue* v, int32_t* reg) {
  if (v == nullptr || v->GetKind() != VizoValue::kRegister) return false;
  *reg = static_cast<VizoRegister*>(v)->GetIndex();
  return true;
}
bool IntegerConstant(VizoValue* v) {
  return v != nullptr && v->GetKind() == VizoValue::kInteger && v->IsDefined();
}
int32_t RegisterOperand(const Instr& in) { return static_cast<int32_t>(ReadBE32(in.operand)); }
const char* TextOperand(const Instr& in) { return MEMHostFromWord<const char>(ReadBE32(in.operand)); }

bool IsArith(uint8_t op) {
  return op == kAdd || op == kAdd2 || op == kSubtract || op == kMultiply || op == kDivide || op == kModulo;
}
bool IsStep(uint8_t op) { return op == kIncrement || op == kDecrement; }
bool IsCompare(uint8_t op) {
  return op == kLessThan || op == kLessThan2 || op == kGreater || op == kEquals || op == kEquals2 ||
         op == kStrictEquals;
}
bool IsLengthName(const VizoValue* v) {
  constexpr uint32_t kMask = VizoValue::kKindMask | VizoValue::kDefined;
  if (v == nullptr || VizoValue::IsImmediate(v) || (v->HeaderWord() & kMask) != (VizoValue::kString | VizoValue::kDefined))
    return false;
  const VornStringC& text = static_cast<const VizoString*>(v)->GetText();
  return text.GetLength() == 6 && std::memcmp(text.c_str(), "length", 6) == 0;
}
bool IsMemberRead(VizoProgramStep::Kind k) { return k == VizoProgramStep::kGetMember || k == VizoProgramStep::kGetLength; }
bool IsCompareStep(VizoProgramStep::Kind k) {
  return k >= VizoProgramStep::kLessThanBranch && k <= VizoProgramStep::kStrictEqualsBranch;
}
// A program's step for an arithmetic, step or compare opcode.
VizoProgramStep::Kind StepKind(uint8_t op) {
  using Step = VizoProgramStep;
  switch (op) {
    case kSubtract: return Step::kSubtract;
    case kMultiply: return Step::kMultiply;
    case kDivide: return Step::kDivide;
    case kModulo: return Step::kModulo;
    case kIncrement: return Step::kIncrement;
    case kDecrement: return Step::kDecrement;
    case kLessThan: case kLessThan2: return Step::kLessThanBranch;
    case kGreater: return Step::kGreaterBranch;
    case kEquals: return Step::kEqualsBranch;
    case kEquals2: return Step::kEquals2Branch;
    case kStrictEquals: return Step::kStrictEqualsBranch;
    default: return Step::kAdd;
  }
}
bool IsMethodCall(uint8_t op) {
  return op == kCallMethod || op == kCallMethodPop || op == kCallMethodSetVar || op == kDictCallMethodPop ||
         op == kDictCallMethodSetVar;
}

// A register or a number constant: the register's index, or kConstant and the
// constant (held by the stream's list).
bool OperandOf(VizoValue* v, int32_t* reg, VizoValue** constant) {
  if (RegisterOf(v, reg)) return true;
  if (v == nullptr || !v->IsDefined() || (v->GetKind() != VizoValue::kInteger && v->GetKind() != VizoValue::kFloat))
    return false;
  *reg = VizoFusedForm::kConstant;
  *constant = v;
  return true;
}

// push a b; arithmetic; StoreRegister rC; Pop, a and b registers or numbers
bool MatchArith(const Instr* in, size_t n, VizoFusedForm* f) {
  if (n < 4 || !IsArith(in[1].op) || in[2].op != kStoreRegister || in[3].op != kPop)
    return false;
  const List l = ListOf(in[0]);
  if (l.count != 2 || !OperandOf(l.At(0), &f->regA, &f->constant) || !OperandOf(l.At(1), &f->regB, &f->constantB))
    return false;
  f->run = vizo_fused::RegisterForm;
  const bool intRule = in[1].op != kDivide && in[1].op != kModulo;
  f->registers = intRule ? VizoFusedForm::kArithmetic : VizoFusedForm::kNumbers;
  f->count = 4;
  f->op = in[1].op;
  f->regC = RegisterOperand(in[2]);
  return true;
}

// push rA; Increment; StoreRegister rB; push rC or an integer; LessThan; BranchIfTrue
bool MatchStepCompare(const Instr* in, size_t n, VizoFusedForm* f) {
  if (n < 6 || !IsStep(in[1].op) || in[2].op != kStoreRegister || !IsCompare(in[4].op) ||
      (in[5].op != kBranchIfTrue && in[5].op != kBranchIfFalse))
    return false;
  const List a = ListOf(in[0]);
  const List b = ListOf(in[3]);
  if (a.count != 1 || b.count != 1 || !RegisterOf(a.At(0), &f->regA)) return false;
  f->regC = -1;
  if (!RegisterOf(b.At(0), &f->regC)) {
    if (!IntegerConstant(b.At(0))) return false;
    f->constant = b.At(0);
  }
  f->run = vizo_fused::RegisterForm;
  f->registers = VizoFusedForm::kCounterLoop;
  f->count = 6;
  f->op = in[1].op;
  f->regB = RegisterOperand(in[2]);
  f->compare = in[4].op;
  f->branch = in[5].op;
  f->target = in[5].next + static_cast<int32_t>(ReadBE32(in[5].operand));
  return true;
}

constexpr uint8_t kLongProgram = 12;


// The longest register program from in[0] (see VizoProgramStep) that computes
// something and no branch enters but at its start; its steps go on the end of
// *steps and the form takes its count and depth.
bool MatchProgram(const Instr* in, size_t n, const std::vector<const uint8_t*>& targets,
                  std::vector<VizoProgramStep>* steps, VizoFusedForm* f) {
  constexpr int kSlots = VizoFusedForm::kProgramSlots;
  constexpr size_t kMaxOps = 200;
  constexpr size_t kMaxDepth = 16;
  using Step = VizoProgramStep;
  std::vector<Step> loads, computes, stores;
  std::vector<uint8_t> stack;                      // the slot each stack entry holds
  // Constants that are not numbers: a member's name, or a value to store; the
  // opcodes that would work with one go to their handlers, so a program ends before.
  std::vector<uint8_t> named;
  auto isNamed = [&](uint8_t slot) { return std::find(named.begin(), named.end(), slot) != named.end(); };
  std::vector<std::pair<int32_t, uint8_t>> values;  // a register's slot as the program stands, the last entry first
  int slots = 0;
  size_t depth = 0;  // the most entries so far
  bool computed = false;
  struct Ending {
    size_t ops = 0, loads = 0, computes = 0, stores = 0, depth = 0;
    Step last;
  } best;
  auto newSlot = [&](Step s) {
    s.to = static_cast<uint8_t>(slots++);
    return s;
  };
  auto registerSlot = [&](int32_t r) {
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      if (it->first == r) return it->second;
    }
    Step s;
    s.kind = Step::kLoadRegister;
    s.reg = r;
    loads.push_back(newSlot(s));
    values.emplace_back(r, loads.back().to);
    return loads.back().to;
  };
  // A compute step takes its operands off the stack (a step one, the rest two)
  // and puts its result on.
  auto compute = [&](Step s) {
    if (s.kind != Step::kIncrement && s.kind != Step::kDecrement) {
      s.b = stack.back();
      stack.pop_back();
    }
    s.a = stack.back();
    stack.pop_back();
    computes.push_back(newSlot(s));
    stack.push_back(computes.back().to);
    computed = true;
  };
  auto endHere = [&](size_t ops, Step last) {
    if (!computed) return;
    best = {ops, loads.size(), computes.size(), stores.size(), depth, last};
  };
  for (size_t k = 0; k < n && k < kMaxOps; ++k) {
    const Instr& at = in[k];
    // Room for what one opcode may add: a whole Push list is checked below.
    if (slots >= kSlots - 2 || (k > 0 && std::binary_search(targets.begin(), targets.end(), at.at))) break;
    const uint8_t op = at.op;
    if (op == kPush) {
      const uint32_t count = ReadBE32(at.operand);
      if (count == 0 || count > kMaxDepth || static_cast<int>(count) + slots > kSlots) break;
      const uint8_t* words = MEMHostFromWord<const uint8_t>(ReadBE32(at.operand + 4));
      bool ok = true;
      for (uint32_t e = 0; e < count && ok; ++e) {
        const uint32_t w = vizo_push::Load(words, e);
        if ((w & vizo_push::kTagMask) == vizo_push::kRegister) {
          stack.push_back(registerSlot(static_cast<int32_t>(w >> 2)));
        } else if ((w & vizo_push::kTagMask) == vizo_push::kValue && MEMHostFromWord<VizoValue>(w) != nullptr) {
          Step s;
          s.kind = Step::kLoadConstant;
          s.constant = MEMHostFromWord<VizoValue>(w);
          loads.push_back(newSlot(s));
          stack.push_back(loads.back().to);
          VizoSlotNumber number;
          if (!VizoNumberOf(s.constant, &number)) named.push_back(loads.back().to);
        } else {
          ok = false;
        }
      }
      if (!ok) break;
    } else if (op == kPushDuplicate && !stack.empty()) {
      stack.push_back(stack.back());
    } else if (((IsArith(op) && stack.size() >= 2) || (IsStep(op) && !stack.empty())) && !isNamed(stack.back()) &&
               (IsStep(op) || !isNamed(stack[stack.size() - 2]))) {
      Step s;
      s.kind = StepKind(op);
      compute(s);
    } else if (op == kGetMember && stack.size() >= 2) {
      Step s;
      s.kind = Step::kGetMember;
      for (const Step& l : loads) {
        if (l.kind == Step::kLoadConstant && l.to == stack.back() && IsLengthName(l.constant)) s.kind = Step::kGetLength;
      }
      compute(s);
    } else if (op == kStoreRegister && !stack.empty() && ReadBE32(at.operand) <= 0xFFFF) {
      Step s;
      s.kind = Step::kStore;
      s.reg = RegisterOperand(at);
      s.a = stack.back();
      stores.push_back(s);
      values.emplace_back(s.reg, s.a);
    } else if (op == kPop && !stack.empty()) {
      stack.pop_back();
      if (stack.empty()) endHere(k + 1, Step{});
    } else if (op == kBranchAlways && stack.empty()) {
      Step s;
      s.kind = Step::kJump;
      s.target = at.next + static_cast<int32_t>(ReadBE32(at.operand));
      endHere(k + 1, s);
      break;
    } else if (op == kSetMember && stack.size() == 3 && stores.empty() && isNamed(stack[1])) {
      // The store comes after every value is worked out: a program that would
      // store registers first keeps to the opcodes.
      Step s;
      s.kind = Step::kSetMember;
      s.a = stack[0];
      s.b = stack[1];
      s.c = stack[2];
      stack.clear();
      endHere(k + 1, s);
      break;
    } else if (op == kReturn && stack.size() == 1) {
      Step s;
      s.kind = Step::kReturn;
      s.a = stack[0];
      endHere(k + 1, s);
      break;
    } else if (IsCompare(op) && stack.size() == 2 && !isNamed(stack[0]) && !isNamed(stack[1]) && k + 1 < n &&
               k + 1 < kMaxOps &&
               (in[k + 1].op == kBranchIfTrue || in[k + 1].op == kBranchIfFalse) &&
               !std::binary_search(targets.begin(), targets.end(), in[k + 1].at)) {
      Step s;
      s.kind = StepKind(op);
      s.a = stack[0];
      s.b = stack[1];
      s.ifTrue = in[k + 1].op == kBranchIfTrue;
      s.target = in[k + 1].next + static_cast<int32_t>(ReadBE32(in[k + 1].operand));
      computed = true;
      stack.clear();
      endHere(k + 2, s);
      break;
    } else {
      break;
    }
    if (stack.size() > kMaxDepth) break;
    depth = stack.size() > depth ? stack.size() : depth;
  }
  if (best.ops == 0) return false;
  loads.resize(best.loads);
  stores.resize(best.stores);
  // A constant only computed with is read as its immediate; one stored or
  // returned stays the list's own value, as the opcodes store and push it.
  const bool returns = best.last.kind == Step::kReturn;
  const bool storesMember = best.last.kind == Step::kSetMember;
  for (Step& l : loads) {
    VizoSlotNumber v;
    if (l.kind != Step::kLoadConstant ||
        std::any_of(stores.begin(), stores.end(), [&](const Step& st) { return st.a == l.to; }) ||
        (returns && best.last.a == l.to) ||
        (storesMember && (best.last.a == l.to || best.last.b == l.to || best.last.c == l.to)) ||
        !VizoNumberOf(l.constant, &v))
      continue;
    l.constant = v.isFloat ? VizoValue::MakeImmediateFloat(v.f) : VizoValue::MakeImmediate(v.i);
  }
  // A constant that is a compute's or a compare's second operand is read from
  // that step; its load goes when no other step reads its slot.
  computes.resize(best.computes);
  auto loadedConstant = [&](uint8_t slot) -> VizoValue* {
    for (const Step& l : loads) {
      if (l.kind == Step::kLoadConstant && l.to == slot) return l.constant;
    }
    return nullptr;
  };
  auto takesSecond = [](const Step& c) { return c.kind != Step::kIncrement && c.kind != Step::kDecrement; };
  const bool compares = IsCompareStep(best.last.kind);
  for (Step& c : computes) {
    if (takesSecond(c)) c.constant = loadedConstant(c.b);
  }
  if (compares) best.last.constant = loadedConstant(best.last.b);
  // The steps reading a slot.
  auto readers = [&](uint8_t slot) {
    const Step& e = best.last;
    int n = 0;
    for (const Step& c : computes) n += (c.a == slot) + (takesSecond(c) && c.constant == nullptr && c.b == slot);
    for (const Step& st : stores) n += st.a == slot;
    if (compares) n += (!e.aRegister && e.a == slot) + (e.constant == nullptr && e.b == slot);
    if (returns) n += e.a == slot;
    if (storesMember) n += (e.a == slot) + (e.b == slot) + (e.c == slot);
    return n;
  };
  loads.erase(std::remove_if(loads.begin(), loads.end(),
                             [&](const Step& l) { return l.kind == Step::kLoadConstant && readers(l.to) == 0; }),
              loads.end());
  unsigned storeLimit = 0, registerLimit = 0;
  for (const Step& st : stores) {
    storeLimit = std::max(storeLimit, static_cast<unsigned>(st.reg) + 1);
    f->storesLoaded = f->storesLoaded || std::none_of(computes.begin(), computes.end(), [&](const Step& c) {
                        return c.to == st.a && !IsMemberRead(c.kind);
                      });
  }
  for (const Step& l : loads) {
    if (l.kind == Step::kLoadRegister) registerLimit = std::max(registerLimit, static_cast<unsigned>(l.reg) + 1);
  }
  registerLimit = std::max(registerLimit, storeLimit);
  // A register that only the compare's first operand reads is read by the
  // compare (no store comes before it), without a load.
  auto takesRegister = [&](Step& c, const Step& l) {
    if (c.aRegister || c.a != l.to || readers(l.to) != 1) return false;
    c.aRegister = true;
    c.reg = l.reg;
    return true;
  };
  loads.erase(std::remove_if(loads.begin(), loads.end(),
                             [&](const Step& l) {
                               return l.kind == Step::kLoadRegister && compares && takesRegister(best.last, l);
                             }),
              loads.end());
  // Register loads first: each kind of load runs as a run of its own.
  std::stable_partition(loads.begin(), loads.end(), [](const Step& l) { return l.kind == Step::kLoadRegister; });
  f->registerLoads = static_cast<uint8_t>(
      std::count_if(loads.begin(), loads.end(), [](const Step& l) { return l.kind == Step::kLoadRegister; }));
  f->constantLoads = static_cast<uint8_t>(loads.size() - f->registerLoads);
  f->computes = static_cast<uint8_t>(best.computes);
  f->target = best.last.target;
  for (Step& c : computes) {
    if (c.constant != nullptr && c.kind >= Step::kAdd && c.kind <= Step::kModulo)
      c.kind = static_cast<Step::Kind>(c.kind - Step::kAdd + Step::kAddConstant);
  }
  steps->insert(steps->end(), loads.begin(), loads.end());
  steps->insert(steps->end(), computes.begin(), computes.begin() + static_cast<std::ptrdiff_t>(best.computes));
  steps->insert(steps->end(), stores.begin(), stores.end());
  steps->push_back(best.last);
  f->stores = static_cast<uint8_t>(stores.size());
  f->storeLimit = storeLimit;
  f->registerLimit = registerLimit;
  const bool members =
      storesMember || std::any_of(computes.begin(), computes.begin() + static_cast<std::ptrdiff_t>(best.computes),
                                  [](const Step& c) { return IsMemberRead(c.kind); });
  f->readsMembers = members;
  f->run = returns ? vizo_fused::ReturnProgram : members ? vizo_fused::MemberProgram : vizo_fused::RegisterForm;
  f->registers = returns || members ? VizoFusedForm::kNotRegisters : VizoFusedForm::kProgram;
  f->count = static_cast<uint8_t>(best.ops);
  f->depth = static_cast<uint8_t>(best.depth);
  return true;
}

// push rO "name" rO; PushStringGetMember "name"; Increment; SetMember
bool MatchMemberStep(const Instr* in, size_t n, VizoFusedForm* f) {
  if (n < 4 || in[1].op != kPushStringGetMember || !IsStep(in[2].op) || in[3].op != kSetMember) return false;
  const List l = ListOf(in[0]);
  int32_t again = -1;
  if (l.count != 3 || !RegisterOf(l.At(0), &f->regA) || !RegisterOf(l.At(2), &again) || again != f->regA)
    return false;
  VizoValue* name = l.At(1);
  const char* text = TextOperand(in[1]);
  if (name == nullptr || name->GetKind() != VizoValue::kString || text == nullptr || text[0] == 0 || text[0] == '$')
    return false;
  if (std::strcmp(static_cast<VizoString*>(name)->GetText().c_str(), text) != 0) return false;
  f->run = vizo_fused::MemberStep;
  f->count = 4;
  f->op = in[2].op;
  f->constant = name;
  f->text = text;
  return true;
}

// A variable's name read from the scope chain as it stands: no '$', no path.
bool PlainVariableName(const VizoValue* name) {
  if (name == nullptr || name->GetKind() != VizoValue::kString || !name->IsDefined()) return false;
  const char* text = static_cast<const VizoString*>(name)->GetText().c_str();
  return text[0] != 0 && text[0] != '$' && !VizoActionInterpreter::IsPath(text);
}

// push "stored" "read"; GetVariable; Increment; SetVariable, of plain names
bool MatchVariableStep(const Instr* in, size_t n, VizoFusedForm* f) {
  if (n < 4 || in[1].op != kGetVariable || !IsStep(in[2].op) || in[3].op != kSetVariable) return false;
  const List l = ListOf(in[0]);
  if (l.count != 2) return false;
  VizoValue* const names[2] = {l.At(0), l.At(1)};
  if (!PlainVariableName(names[0]) || !PlainVariableName(names[1])) return false;
  f->run = vizo_fused::VariableStep;
  f->count = 4;
  f->countsItself = true;
  f->op = in[2].op;
  f->constant = names[0];
  f->constantB = names[1];
  return true;
}

// push args.. n "name"; CallFunction, of a plain name, with the Pop after it when
// the result is dropped
bool MatchCall(const Instr* in, size_t n, VizoFusedForm* f) {
  if (n < 2 || in[1].op != kCallFunction) return false;
  const bool pops = n >= 3 && in[2].op == kPop;
  const List l = ListOf(in[0]);
  if (l.count < 2 || l.count > 255) return false;
  VizoValue* count = l.At(l.count - 2);
  VizoValue* name = l.At(l.count - 1);
  if (!IntegerConstant(count) || name == nullptr || name->GetKind() != VizoValue::kString || !name->IsDefined())
    return false;
  const char* text = static_cast<VizoString*>(name)->GetText().c_str();
  if (text[0] == 0 || text[0] == '$' || VizoActionInterpreter::IsPath(text)) return false;
  // A keyword or built-in member resolves apart from the member tables: never cached.
  const size_t length = std::strlen(text);
  f->plainName =
      ObjectIndex::in_word_set(text, length) == nullptr && SpriteMembersIndex::in_word_set(text, length) == nullptr;
  f->run = vizo_fused::Call;
  f->count = pops ? 3 : 2;
  f->countsItself = true;
  f->regA = static_cast<int32_t>(l.count - 2);
  f->regB = static_cast<const VizoInteger*>(count)->GetValue();
  f->constant = name;
  f->text = text;
  f->list = l.words;
  f->target = in[1].next;  // where a stopped call leaves the block
  return true;
}

// push values.. n object name; CallMethod, with the Pop after it when the result
// is dropped
bool MatchMethodCall(const Instr* in, size_t n, VizoFusedForm* f) {
  if (n < 2 || in[1].op != kCallMethod) return false;
  const bool pops = n >= 3 && in[2].op == kPop;
  const List l = ListOf(in[0]);
  if (l.count < 3 || l.count > 255) return false;
  VizoValue* count = l.At(l.count - 3);
  if (!IntegerConstant(count)) return false;
  f->run = vizo_fused::MethodCall;
  f->count = pops ? 3 : 2;
  f->countsItself = true;
  f->regA = static_cast<int32_t>(l.count - 3);
  f->regB = static_cast<const VizoInteger*>(count)->GetValue();
  f->list = l.words;
  f->target = in[1].next;  // where a stopped call leaves the block
  return true;
}

// push "name"; GetVariable; Return, of a plain name
bool MatchVariableReturn(const Instr* in, size_t n, VizoFusedForm* f) {
  if (n < 3 || in[1].op != kGetVariable || in[2].op != kReturn) return false;
  const List l = ListOf(in[0]);
  if (l.count != 1 || !PlainVariableName(l.At(0))) return false;
  f->run = vizo_fused::VariableReturn;
  f->count = 3;
  f->constant = l.At(0);
  return true;
}

// push value; Return
bool MatchPushReturn(const Instr* in, size_t n, VizoFusedForm* f) {
  if (n < 2 || in[1].op != kReturn) return false;
  const List l = ListOf(in[0]);
  if (l.count != 1) return false;
  f->run = vizo_fused::PushReturn;
  f->count = 2;
  f->list = l.words;
  return true;
}

}  // namespace

VizoFusedTable::VizoFusedTable(const uint8_t* stream) : mBegin(stream) {
  std::vector<Instr> code;
  std::vector<const uint8_t*> targets;
  std::vector<std::pair<const uint8_t*, const uint8_t*>> jumps;  // from, to
  const uint8_t* pc = stream;
  for (;;) {
    const uint8_t op = *pc;
    const OperandLayout& l = LayoutOf(op);
    const uint8_t* operand = l.aligned ? AlignUp(pc + 1) : pc + 1;
    const uint8_t* next = operand + l.bytes;
    code.push_back({pc, op, operand, next});
    if (op == kEnd) break;
    switch (op) {
      case kBranchAlways: case kBranchIfTrue: case kBranchIfFalse:
        targets.push_back(next + static_cast<int32_t>(ReadBE32(operand)));
        jumps.emplace_back(pc, targets.back());
        break;
      case kWith:
        targets.push_back(MEMHostFromWord<const uint8_t>(ReadBE32(operand)));
        jumps.emplace_back(pc, targets.back());
        break;
      case kDefineFunction: case kDefineFunction2:
        targets.push_back(next + ReadBE32(operand + (op == kDefineFunction ? 12 : 16)));
        mBlocks.push_back({next, targets.back(), false});
        break;
      case kTry: {
        const uint32_t a = ReadBE32(operand), b = ReadBE32(operand + 4), c = ReadBE32(operand + 8);
        targets.push_back(next + a);
        targets.push_back(next + a + b);
        targets.push_back(next + a + b + c);
        mBlocks.push_back({next, next + a, false});
        mBlocks.push_back({next + a, next + a + b, false});
        mBlocks.push_back({next + a + b, next + a + b + c, false});
        for (int k = 0; k < 3; ++k) jumps.emplace_back(pc, targets[targets.size() - 1 - k]);
        break;
      }
      default: break;
    }
    mCallsMethod = mCallsMethod || IsMethodCall(op);
    pc = next;
  }
  mLimit = pc + 1;
  // A block calls a method when one lies in its range or its code jumps out of it.
  for (Block& b : mBlocks) {
    for (const Instr& in : code) {
      if (in.at >= b.start && in.at < b.end && IsMethodCall(in.op)) b.callsMethod = true;
    }
    for (const auto& [from, to] : jumps) {
      if (from >= b.start && from < b.end && (to < b.start || to > b.end)) b.callsMethod = true;
    }
  }
  std::sort(mBlocks.begin(), mBlocks.end(), [](const Block& x, const Block& y) {
    return x.start != y.start ? x.start < y.start : x.end < y.end;
  });
  std::sort(targets.begin(), targets.end());
  // A form may be entered only at its first opcode.
  auto entered = [&](size_t first, size_t count) {
    for (size_t k = first + 1; k < first + count; ++k) {
      if (std::binary_search(targets.begin(), targets.end(), code[k].at)) return true;
    }
    return false;
  };
  std::vector<size_t> programs;  // per form, its program's first step (the steps' end: none)
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i].op != kPush || mForms.size() >= 0xFFFE) continue;
    VizoFusedForm f;
    const Instr* in = &code[i];
    const size_t n = code.size() - i;
    const size_t first = mSteps.size();
    // A long program runs faster than the small register forms it spans; a
    // short one does not.
    VizoFusedForm program;
    const bool long_program = MatchProgram(in, n, targets, &mSteps, &program) && program.count >= kLongProgram;
    if (long_program) {
      f = program;
    } else {
      mSteps.resize(first);
      if (!MatchArith(in, n, &f) && !MatchStepCompare(in, n, &f) && !MatchProgram(in, n, targets, &mSteps, &f) &&
          !MatchMemberStep(in, n, &f) && !MatchVariableStep(in, n, &f) && !MatchCall(in, n, &f) &&
          !MatchMethodCall(in, n, &f) && !MatchVariableReturn(in, n, &f) && !MatchPushReturn(in, n, &f))
        continue;
    }
    if (entered(i, f.count)) {
      mSteps.resize(first);
      continue;
    }
    f.at = code[i].at;
    f.next = code[i + f.count - 1].next;
    f.span = static_cast<uint32_t>(f.next - code[i].at);
    f.lastOp = code[i + f.count - 1].op;
    if (mIndex.empty()) mIndex.assign(static_cast<size_t>(mLimit - mBegin), 0);
    mForms.push_back(f);
    const bool isProgram = f.registers == VizoFusedForm::kProgram || f.run == vizo_fused::ReturnProgram ||
                           f.run == vizo_fused::MemberProgram;
    programs.push_back(isProgram ? first : SIZE_MAX);
    mIndex[static_cast<size_t>(code[i].at - mBegin)] = static_cast<uint16_t>(mForms.size());
    i += f.count - 1;
  }
  for (size_t k = 0; k < mForms.size(); ++k) {
    if (programs[k] != SIZE_MAX) mForms[k].program = mSteps.data() + programs[k];
  }
  // The form starting at pc (0: none), and the register form there or behind a
  // BranchAlways there.
  auto entryAt = [&](const uint8_t* pc) -> uint16_t {
    return pc != nullptr && pc >= mBegin && pc < mLimit ? mIndex[static_cast<size_t>(pc - mBegin)] : 0;
  };
  auto linkAt = [&](const uint8_t* pc) {
    VizoFusedForm::Link l;
    uint16_t e = entryAt(pc);
    if (e == 0 && pc != nullptr && pc >= mBegin && pc < mLimit && *pc == kBranchAlways) {
      const uint8_t* const o = AlignUp(pc + 1);
      e = entryAt(o + 4 + static_cast<int32_t>(ReadBE32(o)));
      l.viaJump = true;
    }
    if (e == 0 || Form(e).registers == VizoFusedForm::kNotRegisters) return VizoFusedForm::Link{};
    l.form = &Form(e);
    return l;
  };
  for (VizoFusedForm& f : mForms) {
    if (f.registers == VizoFusedForm::kNotRegisters) {
      const bool goesOn = f.run == vizo_fused::VariableStep || f.run == vizo_fused::MemberStep ||
                          f.run == vizo_fused::Call || f.run == vizo_fused::MethodCall;
      const uint16_t e = goesOn ? entryAt(f.next) : 0;
      if (e != 0 && Form(e).registers == VizoFusedForm::kNotRegisters) f.then = &Form(e);
      continue;
    }
    f.onNext = linkAt(f.next);
    f.onTarget = linkAt(f.target);
    f.runs = f.registers == VizoFusedForm::kProgram || f.onNext.form != nullptr ||
             (f.next >= mBegin && f.next < mLimit && *f.next == kBranchAlways);
  }
}

bool VizoFusedTable::BlockMayCallMethod(const uint8_t* start, int length) const {
  if (length < 0) return true;
  const uint8_t* end = start + length;
  auto it = std::lower_bound(mBlocks.begin(), mBlocks.end(), start,
                             [](const Block& b, const uint8_t* s) { return b.start < s; });
  for (; it != mBlocks.end() && it->start == start; ++it) {
    if (it->end == end) return it->callsMethod;
  }
  return true;
}
