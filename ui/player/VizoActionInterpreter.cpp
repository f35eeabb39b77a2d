// The interpreter's state, its stacks, the load-time preparation of byte code
// and the interval timers; the dispatch loop is in VizoActionRun.cpp.
#include "ui/player/VizoActionInterpreter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionCode.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoFusedForms.h"
#include "ui/player/VizoFusedOps.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoPushList.h"
#include "ui/player/VizoString.h"

// Turns loaded byte code into a form that can run in place, and keeps the state that running
// scripts share. StreamCheck walks a stream without changing it and lists the words to rewrite.
// checkStream reports those words, while resolveStream replaces offsets and constant numbers by
// host words, makes the function records and builds the fused table. unresolveStream walks the
// prepared code again, gives up the constants and puts offsets back, so the two must alternate on
// a stream. The value stack, current dictionary, exception and timers belong to one global
// interpreter, which initialize sets up and shutdown empties.
VizoActionInterpreter gVizoActionInterpreter;
uint32_t gnCurTick = 0;

using namespace vizo_code;

// Host-side function records, one per DefineFunction operand block of prepared
// byte code, made when the stream is prepared and dropped when it is put back.
struct VizoActionInterpreter::FunctionRecords {
  // Only one of f1 and f2 is filled, according to the opcode. Their array pointers lead into names
  // and params of the same object. The object is held by unique_ptr, so its address stays the same
  // when the map grows or the record is retired.
  struct One {
    VizoDefineFunctionRecord f1 = {};
    VizoDefineFunction2Record f2 = {};
    std::vector<const char*> names;
    std::vector<VizoFunction2Parameter> params;
  };
  std::unordered_map<const uint8_t*, std::unique_ptr<One>> byOperand;
  // Records of byte code that was put back: function values made from them may
  // still be held by scripts, so the records stay, emptied, until shut-down.
  std::vector<std::unique_ptr<One>> retired;

  // The records are overwritten before the vectors are cleared, so a function value that still
  // points here finds no parameters and a null code pointer instead of addresses in an image that
  // has been put back.
  void Retire(const uint8_t* operand) {
    auto it = byOperand.find(operand);
    if (it == byOperand.end()) return;
    One& r = *it->second;
    r.f1 = {"", 0, nullptr, 0, {0, nullptr}, nullptr};
    r.f2 = {"", 0, 0, 0, nullptr, 0, {0, nullptr}, nullptr, 0, 0};
    r.names.clear();
    r.params.clear();
    retired.push_back(std::move(it->second));
    byOperand.erase(it);
  }
  // Dictionaries put back while a call was in flight: the pool a caller saved
  // is not restored if it is one of them.
  std::vector<const uint8_t*> forgotten;
};

// Names of operand texts by the text's address. Each use compares the text, so an
// image freed and another loaded at the same address only misses.
struct VizoActionInterpreter::NameCache {
  static constexpr int kSize = 64;
  struct Entry {
    const char* text = nullptr;
    VornStringC name;
  };
  Entry entries[kSize];
};

// The fused-form tables by the start of their stream.
struct VizoActionInterpreter::FusedTables {
  // The map is ordered because look-ups come with an address anywhere inside a stream, not just
  // with its start.
  std::map<const uint8_t*, std::unique_ptr<VizoFusedTable>> byStream;
  // Tables dropped while blocks run: a running block may still read one's index
  // before it sees the epoch moved. They go once no block runs.
  std::vector<std::unique_ptr<VizoFusedTable>> retired;

  // The table found is kept in *last for the next look-up.
  const VizoFusedTable* Find(const uint8_t* pc, const VizoFusedTable** last) {
    if (*last != nullptr && (*last)->Covers(pc)) return *last;
    // With streams starting at 0x100 and 0x200 and pc at 0x180, upper_bound gives 0x200 and the
    // step back gives 0x100, the only candidate. Covers then tells whether pc lies before its end.
    // This works only while no two tables overlap, which resolveStream sees to.
    auto it = byStream.upper_bound(pc);
    if (it == byStream.begin()) return nullptr;
    --it;
    if (!it->second->Covers(pc)) return nullptr;
    *last = it->second.get();
    return *last;
  }
};

VizoActionInterpreter::VizoActionInterpreter() = default;
VizoActionInterpreter::~VizoActionInterpreter() {
  // shutdown sets these pointers to null after deleting them, so destruction after a shutdown
  // deletes nothing twice.
  ForgetClassLookups();
  delete mpRecords;
  delete mpNames;
  delete mpFused;
}

// Every table over bytes of [from, to) goes: the stream was put back, or its
// memory holds another stream now.
void VizoActionInterpreter::DropFusedTables(const uint8_t* from, const uint8_t* to) {
  // The epoch moves even when no table exists or none matches, so anyone comparing epochs may look
  // up again needlessly but cannot miss a drop.
  ++mFusedEpoch;
  if (mpFused == nullptr) return;
  // The remembered table may be among those freed below, and Find would read it before searching
  // the map.
  mpLastFused = nullptr;
  for (auto it = mpFused->byStream.begin(); it != mpFused->byStream.end();) {
    // Both ranges are half open: a table over [100, 200) is hit by [199, 300) but not by [200,
    // 300).
    if (it->second->Begin() < to && it->second->Limit() > from) {
      // With no block running, the erase below destroys the table at once. Otherwise ownership
      // moves to retired first and the erase removes an empty pointer.
      if (mDepth > 0) {
        mpFused->retired.push_back(std::move(it->second));
        mAnyRetired = true;
      }
      it = mpFused->byStream.erase(it);
    } else {
      ++it;
    }
  }
}

void VizoActionInterpreter::FreeRetiredTables() {
  mAnyRetired = false;
  if (mpFused != nullptr) mpFused->retired.clear();
}

// Gives the count of the fused form that starts exactly at pc, or 0 when no table covers pc or no
// form starts there. The index has one entry for each byte of the stream, and entry 0 means no
// form.
int VizoActionInterpreter::FusedFormAt(const uint8_t* pc) const {
  if (mpFused == nullptr) return 0;
  const VizoFusedTable* t = mpFused->Find(pc, &mpLastFused);
  if (t == nullptr || !t->HasForms()) return 0;
  const uint16_t e = t->Index()[pc - t->Begin()];
  return e != 0 ? t->Form(e).count : 0;
}

// Returns the name by value, so a caller's copy outlives the slot being refilled for another text.
// The text must not be null, because an unused slot holds a null address and would go on to
// strcmp.
VornStringC VizoActionInterpreter::OperandName(const char* text) {
  if (mpNames == nullptr) return VornStringC(text);
  const uintptr_t a = reinterpret_cast<uintptr_t>(text);
  // Each address has a single slot, and a clash simply replaces the name there. Address 0x1000
  // gives 0x400 ^ 0x10 = 0x410, which modulo 64 is slot 16.
  NameCache::Entry& e = mpNames->entries[((a >> 2) ^ (a >> 8)) % NameCache::kSize];
  if (e.text == text && std::strcmp(e.name.c_str(), text) == 0) return e.name;
  e.text = text;
  e.name = VornStringC(text);
  e.name.UpdateHashValue();
  return e.name;
}

namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void Print(const char* text) {
  // The text goes through "%s" so that a percent sign in it is not taken as a format.
  if (gVizoFuncs.pPrint != nullptr) gVizoFuncs.pPrint("%s", text);
}

}  // namespace

bool VizoActionInterpreter::initialize(const VizoInitParmsT& parameters) {
  // Limits out of range are pulled in, not refused: a value stack capacity of 0 becomes 8, and a
  // pointer stack capacity of 0 becomes 4.
  mCapacity = Clamp(parameters.limits[VizoInitParmsT::kValueStackCapacity], 8, kMaxValueStack);
  const int pointers = Clamp(parameters.limits[VizoInitParmsT::kPointerStackCapacity], 4, VizoPointerStack::kMax);
  mClassContext.capacity = mSpare.capacity = mThis.capacity = pointers;
  mTimerCount = Clamp(parameters.limits[VizoInitParmsT::kIntervalTimers], 0, kMaxIntervalTimers);
  // The counts are set without releasing anything, so values left from earlier use must have gone
  // through Reset or shutdown before this.
  mCount = mStackBase = 0;
  SetException(nullptr);
  mPool = {0, nullptr};
  mbShuttingDown = false;
  StartFrame();
  // Existing records and names are kept on a repeated call. The fused tables are not made here but
  // by the first resolveStream.
  if (mpRecords == nullptr) mpRecords = new FunctionRecords();
  if (mpNames == nullptr) mpNames = new NameCache();
  return VizoScriptFunctionBase::InitializeStaticData(parameters.limits[VizoInitParmsT::kRegisterBlockSize]);
}

void VizoActionInterpreter::shutdown() {
  // The stack and the exception are released first, while the static data that is shut down at the
  // end still exists.
  Reset();
  // Every slot is visited, free ones too, so the pointers are tested instead of inUse. Nothing is
  // counted down one by one, as mActiveTimers is set to zero afterwards.
  for (int i = 0; i < mTimerCount; ++i) {
    VizoIntervalTimer& t = mTimers[i];
    if (t.function != nullptr) t.function->Release();
    if (t.object != nullptr) t.object->Release();
    t.function = t.object = nullptr;
    t.CleanParams();
    t.inUse = 0;
  }
  mActiveTimers = 0;
  if (VizoValue* d = gVizoDrag.clip) {
    // The global is cleared before the reference is dropped, so nothing that Release sets off can
    // find the clip there.
    gVizoDrag.clip = nullptr;
    d->Release();
  }
  delete mpRecords;
  mpRecords = nullptr;
  delete mpNames;
  mpNames = nullptr;
  ForgetClassLookups();
  delete mpFused;
  mpFused = nullptr;
  mpLastFused = nullptr;
  ++mFusedEpoch;
  VizoScriptFunctionBase::ShutdownStaticData();
}

void VizoActionInterpreter::ClearState() {
  // Only the counts go to zero; no entry of the three pointer stacks is released here.
  mThis.count = mClassContext.count = mSpare.count = 0;
  mpRunningFunction = nullptr;
  mPool = {0, nullptr};
  mbShuttingDown = false;
}

void VizoActionInterpreter::Reset() {
  while (mCount > 0) stackPop();
  mStackBase = 0;
  // The exception is detached before its Release, so the interpreter never points at a value that
  // is being destroyed.
  if (VizoValue* e = mpException) {
    SetException(nullptr);
    e->Release();
  }
  mDepth = 0;
  ClearState();
}

// The abort is set on every call, but the message is printed once until StartFrame, or
// CleanupAfterExecution with budget left, clears the flag. One broken script therefore cannot
// flood the output.
void VizoActionInterpreter::Fault(const char* what) {
  SetAbort(true);
  if (mFaultReported) return;
  mFaultReported = true;
  char line[160];
  std::snprintf(line, sizeof line, "VizoActionInterpreter: %s; scripts stopped\n", what);
  Print(line);
}

bool VizoActionInterpreter::CountInstruction() {
  // A budget of 0 means no limit. With a budget of 1000, the 1000th instruction still passes and
  // the 1001st is refused.
  if (++mExecuted <= mBudget || mBudget == 0) return true;
  if (!mBudgetOut) {
    mBudgetOut = true;
    Fault("instruction budget of the frame used up");
  }
  // Set again on each later call, so scripts stay stopped for the rest of the frame even if the
  // abort was lifted in between.
  SetAbort(true);
  return false;
}

// Refills the instruction budget. It also lifts an abort caused by an exhausted budget, which
// CleanupAfterExecution leaves in place.
void VizoActionInterpreter::StartFrame() {
  mExecuted = 0;
  mBudgetOut = false;
  SetAbort(false);
  mFaultReported = false;
}

int VizoActionInterpreter::PrepareForExecution() { return VizoScriptFunctionBase::PushStaticData(); }

// Pairs with PrepareForExecution: the static data pushed there is popped here. An exception still
// held at this point was handled by no script and is dropped.
void VizoActionInterpreter::CleanupAfterExecution(int state) {
  if (VizoValue* e = mpException) {
    SetException(nullptr);
    VornStringC text;
    e->toString(text);
    e->Release();
  }
  VizoScriptFunctionBase::PopStaticData(state);
  // After an ordinary fault the next execution may run again in the same frame. After the budget
  // has run out it may not, otherwise each further script would start with the limit already
  // passed.
  if (!mBudgetOut) {
    SetAbort(false);
    mFaultReported = false;
  }
}

// --- stacks ---

VizoValue* VizoActionInterpreter::UndefinedValue() { return gpUndefinedValue; }

// A null value is pushed as undefined, so the stack holds no null from here. count says whether
// the stack takes its own reference; when the stack is full, nothing is stored or retained and the
// result is false.
bool VizoActionInterpreter::stackPushSlow(VizoValue* value, bool count) {
  if (value == nullptr) value = gpUndefinedValue;
  if (mCount >= mCapacity) {
    Fault("value stack full");
    return false;
  }
  if (count) value->Retain();
  mStack[mCount++] = value;
  return true;
}

// Resolves list entries that stand for something else: a lookup becomes an entry of the dictionary
// in force now, a register becomes the content of its slot. The same list can therefore push
// different values each time it runs.
void VizoActionInterpreter::stackPushIndirect(VizoValue* entry) {
  if (entry == nullptr) {
    stackPush(gpUndefinedValue);
    return;
  }
  switch (entry->GetKind()) {
    case VizoValue::kLookup:
      stackPush(PoolEntry(mPool, static_cast<uint32_t>(static_cast<VizoLookup*>(entry)->GetIndex())));
      return;
    case VizoValue::kRegister:
      // A register number without a slot pushes undefined, so the stack depth still grows by one
      // as the following code expects.
      if (VizoValue** slot = VizoScriptFunctionBase::RegisterSlot(static_cast<VizoRegister*>(entry)->GetIndex())) {
        stackPushRaw(*slot);
      } else {
        stackPush(gpUndefinedValue);
      }
      return;
    default: stackPush(entry);
  }
}

const VizoFusedTable* VizoActionInterpreter::FindFusedTable(const uint8_t* pc) {
  return mpFused != nullptr ? mpFused->Find(pc, &mpLastFused) : nullptr;
}

// Finds out whether a block can be run as a chain of fused forms from its first byte to a return.
// It must call no method, and its first form must not be one that works on registers.
const VizoFusedForm* VizoActionInterpreter::FormBody(const uint8_t* stream, int length) const {
  const VizoFusedTable* t = mpFused != nullptr && stream != nullptr ? mpFused->Find(stream, &mpLastFused) : nullptr;
  if (t == nullptr || !t->HasForms() || t->BlockCallsMethod(stream, length)) return nullptr;
  const uint16_t e = t->Index()[stream - t->Begin()];
  if (e == 0 || t->Form(e).registers != VizoFusedForm::kNotRegisters) return nullptr;
  const VizoFusedForm* const first = &t->Form(e);
  // Each form has to end inside the block. In a block of 20 bytes, forms ending at 8 and 20 are
  // followed, but one ending at 22 stops the search and the block does not qualify.
  for (const VizoFusedForm* f = first; f != nullptr && f->next <= stream + length; f = f->then) {
    if (f->lastOp == kReturn) return first;
  }
  return nullptr;
}

// Narrows FormBody to blocks whose first form is run by one of two return routines.
const VizoFusedForm* VizoActionInterpreter::ReturnBody(const uint8_t* stream, int length) const {
  const VizoFusedForm* const f = FormBody(stream, length);
  return f != nullptr && (f->run == vizo_fused::PushReturn || f->run == vizo_fused::ReturnProgram) ? f : nullptr;
}

// --- load-time preparation ---

namespace {

// One word the preparation rewrites, and how.
struct Rewrite {
  enum Kind : uint8_t { kString, kList, kPushList, kWithEnd, kParamNames, kParams2, kFunction1, kFunction2 };
  Kind kind;
  uint32_t at;  // offset in the image of the operand word (the list: its first word)
};

// Checks a whole stream against the image and constant file before a word is changed. The order of
// mRewrites matters, because resolveStream applies the entries in that order.
class StreamCheck {
 public:
  StreamCheck(const uint8_t* image, uint32_t imageSize, const uint8_t* constants, uint32_t constantsSize)
      : mImage(image), mSize(imageSize), mConst(constants), mConstSize(constantsSize) {}

  // Decodes straight on from start to the first kEnd, through function bodies as well, since these
  // lie in line with the code around them. On failure mFailure holds the reason.
  bool Walk(uint32_t start) {
    mStart = start;
    std::vector<uint32_t> targets;  // branch and block ends: must be instruction starts
    uint32_t at = start;
    for (;;) {
      if (at >= mSize) return Fail("the byte code runs past the image");
      mStarts.push_back(at);
      const uint8_t op = mImage[at];
      if (op == kEnd) break;
      const OperandLayout& l = LayoutOf(op);
      uint32_t next = at + 1 + l.bytes;
      uint32_t operand = at + 1;
      if (l.aligned) {
        // Rounds up to the next multiple of 4: an opcode at 5 has its operand at 8, and so has one
        // at 7. unresolveStream rounds addresses instead of offsets, so the image itself must
        // start on a word boundary.
        operand = (at + 1 + 3) & ~3u;
        next = operand + l.bytes;
      }
      if (next > mSize) return Fail("an operand runs past the image");
      switch (op) {
        case kGetUrl:
          if (!Text(operand) || !Text(operand + 4)) return false;
          break;
        case kSetTarget: case kGotoLabel: case kPushString: case kPushStringGetVar: case kPushStringGetMember:
        case kPushStringSetVar: case kPushStringSetMember:
          if (!Text(operand)) return false;
          break;
        case kPush: case kDefineDictionary:
          if (!List(operand, op == kPush ? Rewrite::kPushList : Rewrite::kList)) return false;
          break;
        case kBranchAlways: case kBranchIfTrue: case kBranchIfFalse: {
          // The distance is signed and counts from the next instruction: with next at 40, a word
          // of 0xFFFFFFF0 means -16 and leads to 24. The sum is made in 64 bits so that it cannot
          // wrap into range. Branches stay relative and need no rewrite.
          const int64_t to = static_cast<int64_t>(next) + static_cast<int32_t>(U32(operand));
          if (to < start || to >= mSize) return Fail("a branch leaves the byte code");
          targets.push_back(static_cast<uint32_t>(to));
          break;
        }
        case kWith: {
          // The length is unsigned, so a with block can only end further on.
          const uint64_t to = static_cast<uint64_t>(next) + U32(operand);
          if (to >= mSize) return Fail("a with block leaves the byte code");
          targets.push_back(static_cast<uint32_t>(to));
          mRewrites.push_back({Rewrite::kWithEnd, operand});
          break;
        }
        case kDefineFunction: case kDefineFunction2: {
          // The second form has one more word at offset 8, which moves the parameter list from 8
          // to 12 and the body size from 12 to 16. Its list entries are pairs of register and
          // name, 8 bytes instead of 4.
          const bool two = op == kDefineFunction2;
          if (!Text(operand)) return false;
          const uint32_t count = U32(operand + 4);
          const uint32_t array = U32(operand + (two ? 12 : 8));
          const uint32_t size = U32(operand + (two ? 16 : 12));
          const uint32_t entry = two ? 8 : 4;
          // This limit also keeps count * entry at 2040 or less, so the range test below cannot
          // overflow.
          if (count > 255) return Fail("a function has more than 255 parameters");
          // No parameters and no list is valid and leaves nothing to rewrite. A list address given
          // with a count of 0 is still checked, because it will be rewritten.
          if (count != 0 || array != 0) {
            if (array == 0 || array % 4 != 0 || array >= mSize || count * entry > mSize - array)
              return Fail("a parameter list lies outside the image");
            if (!Claim(array, count * entry / 4)) return false;
            for (uint32_t k = 0; k < count; ++k) {
              if (two) {
                if (U32(array + 8 * k) > 255) return Fail("a parameter register is out of range");
                // The name words get no entry of their own, since the entry for the whole list
                // rewrites them. A second entry would convert them twice.
                if (!Text(array + 8 * k + 4, false)) return false;
              } else if (!Text(array + 4 * k, false)) {
                return false;
              }
            }
            // Must come before the function entry below, which reads the list and its names as
            // host words already.
            mRewrites.push_back({two ? Rewrite::kParams2 : Rewrite::kParamNames, operand});
          }
          mRewrites.push_back({two ? Rewrite::kFunction2 : Rewrite::kFunction1, operand});
          // Only the end of the body is noted here; the walk goes on into the body as the next
          // instruction.
          if (static_cast<uint64_t>(next) + size >= mSize) return Fail("a function body leaves the byte code");
          targets.push_back(next + size);
          break;
        }
        case kTry: {
          // Three lengths follow one another, and the 64-bit sum proves that the end lies in the
          // image. The 32-bit sums below are no larger, so they cannot wrap.
          const uint64_t end = static_cast<uint64_t>(next) + U32(operand) + U32(operand + 4) + U32(operand + 8);
          if (end >= mSize) return Fail("a try block leaves the byte code");
          targets.push_back(static_cast<uint32_t>(next + U32(operand)));
          targets.push_back(static_cast<uint32_t>(next + U32(operand) + U32(operand + 4)));
          targets.push_back(static_cast<uint32_t>(end));
          // The word at offset 16 is a text only when bit 4 of the flag byte is clear; otherwise
          // it is left as it is. unresolveStream makes the same test.
          if ((mImage[operand + 12] & 4) == 0 && !Text(operand + 16)) return false;
          break;
        }
        default: break;
      }
      at = next;
    }
    mEnd = at;
    for (uint32_t t : targets) {
      // Tested after the walk, because a forward target is not known to be an instruction start
      // until the walk has passed it. A target on the final kEnd is allowed.
      if (t < start || t > mEnd || !IsStart(t)) return Fail("a branch or block ends inside an instruction");
    }
    // Nothing the preparation rewrites may lie in the walked code, and no text
    // may run over a word that is rewritten.
    for (uint32_t w : mClaimed) {
      // The word covers [w, w + 4) and the code [start, mEnd + 1), including the kEnd byte.
      // Rewriting a word there would change instructions that have already been checked.
      if (w + 4 > start && w < mEnd + 1) return Fail("a rewritten word lies in the byte code");
    }
    for (const auto& [from, to] : mTexts) {
      for (uint32_t w : mClaimed) {
        // The end of a text is its terminator, which counts as part of it: a text at 100 with its
        // zero at 103 leaves the word at 104 free.
        if (w < to + 1 && w + 4 > from) return Fail("a text runs over a rewritten word");
      }
    }
    return true;
  }

  std::vector<Rewrite> mRewrites;
  const char* mFailure = nullptr;
  uint32_t mStart = 0, mEnd = 0;
  std::vector<uint32_t> mClaimed;

 private:
  bool Fail(const char* why) {
    mFailure = why;
    return false;
  }
  uint32_t U32(uint32_t at) const { return ReadBE32(mImage + at); }
  bool IsStart(uint32_t at) const {
    for (uint32_t s : mStarts) {
      if (s == at) return true;
    }
    return false;
  }
  bool Claim(uint32_t at, uint32_t words) {
    for (uint32_t i = 0; i < words; ++i) {
      const uint32_t w = at + 4 * i;
      for (uint32_t c : mClaimed) {
        // A second rewrite would take a host word for an offset. Two instructions that share one
        // list are therefore refused.
        if (c == w) return Fail("a word would be rewritten twice");
      }
      mClaimed.push_back(w);
    }
    return true;
  }
  // A string reference at the operand word: 0, or a terminated text inside the image.
  bool Text(uint32_t word, bool rewrite = true) {
    const uint32_t off = U32(word);
    // Noted before the checks are made, which does no harm because a failed walk has none of its
    // rewrites applied.
    if (rewrite) mRewrites.push_back({Rewrite::kString, word});
    if (off == 0) return true;
    if (off >= mSize) return Fail("a text lies outside the image");
    const void* nul = std::memchr(mImage + off, 0, mSize - off);
    if (nul == nullptr) return Fail("a text is not terminated");
    mTexts.emplace_back(off, static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - mImage));
    return true;
  }
  bool List(uint32_t word, Rewrite::Kind kind) {
    const uint32_t count = U32(word);
    const uint32_t array = U32(word + 4);
    // The table's offset is itself read at byte 28, so a constant file shorter than 32 bytes
    // counts as having no entries.
    const uint32_t entries = mConstSize >= 32 ? ConstEntries() : 0;
    // The array word of an empty list is neither checked nor claimed.
    if (count == 0) {
      mRewrites.push_back({kind, word});
      return true;
    }
    // Dividing the room left avoids an overflowing product: in an image of 1000 bytes, a list at
    // 960 may have at most 10 entries.
    if (count > 65535 || array == 0 || array % 4 != 0 || array >= mSize || count > (mSize - array) / 4)
      return Fail("a value list lies outside the image");
    if (!Claim(array, count)) return false;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t index = U32(array + 4 * k);
      if (index >= entries) return Fail("a value list names a missing constant");
      const uint8_t* e = mConst + ConstTable() + 8 * index;
      const uint32_t type = ReadBE32(e);
      const uint32_t value = ReadBE32(e + 4);
      // The value word is tested here according to its type, so that resolveStream can fetch these
      // constants without failing halfway through a rewritten image.
      if (type == kConstString) {
        if (value >= mConstSize || std::memchr(mConst + value, 0, mConstSize - value) == nullptr)
          return Fail("a string constant lies outside the constant file");
      } else if (type == kConstLookup && VizoLookup::Create(static_cast<int>(value)) == nullptr) {
        return Fail("a lookup constant is out of range");
      } else if (type == kConstRegister && VizoRegister::Create(static_cast<int>(value)) == nullptr) {
        return Fail("a register constant is out of range");
      }
    }
    mRewrites.push_back({kind, word});
    return true;
  }
  uint32_t ConstTable() const { return ReadBE32(mConst + 28); }
  uint32_t ConstEntries() const {
    const uint32_t t = ConstTable();
    // The table runs to the end of the file in entries of 8 bytes: a file of 100 bytes with its
    // table at 36 has 8. A misplaced table counts as empty, which makes every list with entries
    // fail.
    return (t % 4 == 0 && t < mConstSize) ? (mConstSize - t) / 8 : 0;
  }

  const uint8_t* mImage;
  uint32_t mSize;
  const uint8_t* mConst;
  uint32_t mConstSize;
  std::vector<uint32_t> mStarts;
  std::vector<std::pair<uint32_t, uint32_t>> mTexts;
};

// Makes the value for one table entry, a type word followed by a value word. Strings come from the
// pool and go back to it in unresolveStream; a new float or integer gets a reference for the list,
// given up there by Release.
VizoValue* ConstantValue(const uint8_t* constants, uint32_t index) {
  const uint8_t* e = constants + ReadBE32(constants + 28) + 8 * index;
  const uint32_t value = ReadBE32(e + 4);
  VizoValue* v = nullptr;
  switch (ReadBE32(e)) {
    case kConstString: return StringPool::GetFromPool(reinterpret_cast<const char*>(constants + value));
    case kConstUndefined: return gpUndefinedValue;
    case kConstRegister: return VizoRegister::Create(static_cast<int>(value));
    case kConstBoolean: return VizoBoolean::Get(value != 0);
    case kConstFloat: {
      float f;
      // The value word holds the bits of the float, so they are copied and not converted as a
      // number.
      std::memcpy(&f, &value, 4);
      v = VizoFloat::Create(f);
      break;
    }
    case kConstInteger: v = VizoInteger::Create(static_cast<int>(value)); break;
    case kConstLookup: return VizoLookup::Create(static_cast<int>(value));
    // An unknown type is not refused by the walk. It yields null, which a dictionary stores as a
    // zero word.
    default: return nullptr;
  }
  if (v != nullptr) v->AddRef();
  return v;
}

void FlushDeferred() {
  if (gpValuesToRelease != nullptr && gpValuesToRelease->GetCount() > 0) gpValuesToRelease->ReleaseValues();
}

}  // namespace

// Makes the same walk as resolveStream but writes nothing to the image. A report that returns
// false ends the run and becomes the result.
bool VizoActionInterpreter::checkStream(const uint8_t* image, uint32_t imageSize, uint32_t streamOffset,
                                        const uint8_t* constants, uint32_t constantsSize, WordReport report,
                                        void* context) {
  if (image == nullptr || streamOffset >= imageSize) return false;
  StreamCheck check(image, imageSize, constants, constants != nullptr ? constantsSize : 0);
  if (!check.Walk(streamOffset)) {
    char line[160];
    std::snprintf(line, sizeof line, "VizoActionInterpreter: byte code refused: %s\n", check.mFailure);
    Print(line);
    return false;
  }
  // Reports every word the code touches, even partly: code from 10 to 21 gives the words at 8, 12,
  // 16 and 20.
  for (uint32_t w = check.mStart / 4; w <= check.mEnd / 4; ++w) {
    if (!report(4 * w, true, context)) return false;
  }
  for (uint32_t w : check.mClaimed) {
    if (!report(w, false, context)) return false;
  }
  return true;
}

// Nothing is written until the walk has succeeded, so a refused stream leaves its image as it was.
// A prepared stream must not come here again before unresolveStream, as its words are no longer
// offsets.
bool VizoActionInterpreter::resolveStream(uint8_t* stream, uint8_t* image, uint32_t imageSize,
                                          const uint8_t* constants, uint32_t constantsSize, uint32_t* counter) {
  if (stream == nullptr || image == nullptr || stream < image || stream >= image + imageSize ||
      (constants == nullptr && constantsSize != 0)) {
    Print("VizoActionInterpreter: byte code outside its image refused\n");
    return false;
  }
  StreamCheck check(image, imageSize, constants, constants != nullptr ? constantsSize : 0);
  if (!check.Walk(static_cast<uint32_t>(stream - image))) {
    char line[160];
    std::snprintf(line, sizeof line, "VizoActionInterpreter: byte code refused: %s\n", check.mFailure);
    Print(line);
    return false;
  }
  if (mpRecords == nullptr) mpRecords = new FunctionRecords();
  FlushDeferred();
  auto toAddress = [&](uint32_t at) {
    const uint32_t off = ReadBE32(image + at);
    // Offset 0 means no text and stays 0, which reads back as a null pointer.
    if (off != 0) WriteBE32(image + at, MEMHostToWord(image + off));
  };
  int listed = 0;
  for (const Rewrite& r : check.mRewrites) {
    switch (r.kind) {
      case Rewrite::kString: toAddress(r.at); break;
      case Rewrite::kWithEnd:
        // The length counts from the word after the operand: at offset 100 with a length of 24,
        // the stored address is image + 128.
        WriteBE32(image + r.at, MEMHostToWord(image + r.at + 4 + ReadBE32(image + r.at)));
        break;
      case Rewrite::kList:
      case Rewrite::kPushList: {
        const uint32_t count = ReadBE32(image + r.at);
        if (count == 0) break;  // an empty list's array word is never read
        toAddress(r.at + 4);
        uint8_t* array = MEMHostFromWord<uint8_t>(ReadBE32(image + r.at + 4));
        for (uint32_t k = 0; k < count; ++k) {
          VizoValue* v = ConstantValue(constants, ReadBE32(array + 4 * k));
          if (r.kind == Rewrite::kPushList) {
            // Push lists hold encoded entries and dictionaries plain host words, so each kind of
            // list must be read back in its own way.
            vizo_push::Store(array, k, vizo_push::Encode(v));
          } else {
            WriteBE32(array + 4 * k, v != nullptr ? MEMHostToWord(v) : 0u);
          }
          if (counter != nullptr) ++*counter;
          // Deferred releases are worked off after every 16 values, so a stream with long lists
          // does not let them pile up.
          if (++listed % 16 == 0) FlushDeferred();
        }
        break;
      }
      case Rewrite::kParamNames: {
        toAddress(r.at + 8);
        uint8_t* array = MEMHostFromWord<uint8_t>(ReadBE32(image + r.at + 8));
        // The list was just turned into an address, so its distance from the image is taken again
        // to get the offsets toAddress needs.
        for (uint32_t k = 0; k < ReadBE32(image + r.at + 4); ++k) toAddress(static_cast<uint32_t>(array - image) + 4 * k);
        break;
      }
      case Rewrite::kParams2: {
        toAddress(r.at + 12);
        uint8_t* array = MEMHostFromWord<uint8_t>(ReadBE32(image + r.at + 12));
        for (uint32_t k = 0; k < ReadBE32(image + r.at + 4); ++k)
          toAddress(static_cast<uint32_t>(array - image) + 8 * k + 4);
        break;
      }
      case Rewrite::kFunction1:
      case Rewrite::kFunction2: {
        // Runs after the name and parameter words of its block were rewritten.
        const uint8_t* op = image + r.at;
        auto one = std::make_unique<FunctionRecords::One>();
        const bool two = r.kind == Rewrite::kFunction2;
        const uint32_t count = ReadBE32(op + 4);
        const char* name = MEMHostFromWord<const char>(ReadBE32(op));
        if (name == nullptr) name = "";
        if (!two) {
          const uint8_t* names = MEMHostFromWord<const uint8_t>(ReadBE32(op + 8));
          for (uint32_t k = 0; k < count; ++k) {
            const char* n = MEMHostFromWord<const char>(ReadBE32(names + 4 * k));
            one->names.push_back(n != nullptr ? n : "");
          }
          // The vector is complete before its data pointer is taken, as further growth could move
          // it. The code pointer op + 24 lies just past the six words of this operand block.
          one->f1 = {name, count, one->names.data(), ReadBE32(op + 12), {0, nullptr}, op + 24};
        } else {
          const uint8_t* params = MEMHostFromWord<const uint8_t>(ReadBE32(op + 12));
          for (uint32_t k = 0; k < count; ++k) {
            one->params.push_back(
                {ReadBE32(params + 8 * k), MEMHostFromWord<const char>(ReadBE32(params + 8 * k + 4))});
          }
          // The leading parameters with a register of a sane number.
          uint32_t registered = 0, end = 0;
          // Counts parameters up to the first without a usable register, while end becomes one
          // past the highest register seen. Registers 3, 5, 0, 2 give registered 2 and end 6; the
          // last parameter is not counted.
          for (; registered < count; ++registered) {
            const uint32_t reg = one->params[registered].reg;
            if (reg == 0 || reg > 0xFFFF) break;
            if (reg + 1 > end) end = reg + 1;
          }
          // One word carries two 16-bit numbers: 0x00040003 is split into 4 and 3.
          const uint32_t word = ReadBE32(op + 8);
          one->f2 = {name, count, static_cast<uint16_t>(word >> 16), static_cast<uint16_t>(word & 0xFFFF),
                     one->params.data(), ReadBE32(op + 16), {0, nullptr}, op + 28, registered, end};
        }
        mpRecords->byOperand[op] = std::move(one);
        break;
      }
    }
  }
  FlushDeferred();
  if (mpFused == nullptr) mpFused = new FusedTables();
  auto table = std::make_unique<VizoFusedTable>(stream);
  // Tables left from earlier contents of this memory go before the new one is entered. This keeps
  // the tables from overlapping, which Find depends on.
  DropFusedTables(table->Begin(), table->Limit());
  mpFused->byStream[stream] = std::move(table);
  return true;
}

// Undoes resolveStream on a stream it has prepared. There are no range checks here; the walk
// relies on those made before preparation, and on opcodes and operand sizes that the rewriting
// left alone.
void VizoActionInterpreter::unresolveStream(uint8_t* stream, const uint8_t* image, uint32_t* counter) {
  if (stream == nullptr || image == nullptr) return;
  FlushDeferred();
  // One byte is enough, because the stream's table covers its start.
  DropFusedTables(stream, stream + 1);
  auto toOffset = [&](uint8_t* word) {
    const uint32_t a = ReadBE32(word);
    if (a != 0) WriteBE32(word, static_cast<uint32_t>(MEMHostFromWord<const uint8_t>(a) - image));
  };
  uint8_t* pc = stream;
  for (;;) {
    const uint8_t op = *pc;
    if (op == kEnd) break;
    const OperandLayout& l = LayoutOf(op);
    uint8_t* operand = l.aligned ? AlignUp(pc + 1) : pc + 1;
    uint8_t* next = operand + l.bytes;
    switch (op) {
      case kGetUrl: toOffset(operand); toOffset(operand + 4); break;
      case kSetTarget: case kGotoLabel: case kPushString: case kPushStringGetVar: case kPushStringGetMember:
      case kPushStringSetVar: case kPushStringSetMember:
        toOffset(operand);
        break;
      case kPush: case kDefineDictionary: {
        const uint32_t count = ReadBE32(operand);
        uint8_t* array = MEMHostFromWord<uint8_t>(ReadBE32(operand + 4));
        for (uint32_t k = 0; k < count; ++k) {
          VizoValue* v = op == kPush ? vizo_push::Decode(vizo_push::Load(array, k))
                                     : MEMHostFromWord<VizoValue>(ReadBE32(array + 4 * k));
          if (v != nullptr) {
            // Pool strings are handed back to the pool, which pairs with GetFromPool in
            // ConstantValue; other values just lose a reference.
            if (v->GetKind() == VizoValue::kString) {
              StringPool::RemoveFromPool(static_cast<VizoString*>(v));
            } else {
              v->Release();
            }
          }
          // The word gets the next running number, not the constant number it had before. With the
          // counter at 10, a list of three becomes 10, 11, 12, so a constant file used later has
          // to follow this order.
          WriteBE32(array + 4 * k, counter != nullptr ? (*counter)++ : 0u);
        }
        // The entries are plain numbers from here on, and a dictionary still in use would take
        // them for values.
        if (op == kDefineDictionary && array != nullptr) ForgetDictionary(array);
        if (count != 0) toOffset(operand + 4);
        break;
      }
      case kWith:
        // Turns the end address back into a length from the word after the operand, the reverse of
        // the kWithEnd step.
        WriteBE32(operand, static_cast<uint32_t>(MEMHostFromWord<const uint8_t>(ReadBE32(operand)) - (operand + 4)));
        break;
      case kDefineFunction: case kDefineFunction2: {
        const bool two = op == kDefineFunction2;
        const uint32_t count = ReadBE32(operand + 4);
        uint8_t* array = MEMHostFromWord<uint8_t>(ReadBE32(operand + (two ? 12 : 8)));
        for (uint32_t k = 0; k < count && array != nullptr; ++k) toOffset(array + (two ? 8 * k + 4 : 4 * k));
        toOffset(operand + (two ? 12 : 8));
        toOffset(operand);
        // resolveStream neither reads nor writes the last two words of the block; they are set to
        // these fixed values here.
        WriteBE32(operand + (two ? 20 : 16), 0x98765432u);
        WriteBE32(operand + (two ? 24 : 20), 0x12345678u);
        if (mpRecords != nullptr) mpRecords->Retire(operand);
        break;
      }
      case kTry:
        if ((operand[12] & 4) == 0) toOffset(operand + 16);
        break;
      default: break;
    }
    pc = next;
  }
  FlushDeferred();
}

// The dictionary is interpreter state that code of any movie may read and that
// functions take when they are defined: once its movie is put back, it is no
// one's any more.
void VizoActionInterpreter::ForgetDictionary(const uint8_t* entries) {
  if (mPool.entries == entries) mPool = {0, nullptr};
  if (mpRecords == nullptr) return;
  // Every function record is searched, because a function of another movie may have taken this
  // dictionary when it was defined.
  for (auto& [operand, one] : mpRecords->byOperand) {
    if (one->f1.pool.entries == entries) one->f1.pool = {0, nullptr};
    if (one->f2.pool.entries == entries) one->f2.pool = {0, nullptr};
  }
  // Pools saved by calls in progress cannot be reached from here, so the address is noted for
  // PoolAfterForgetting to compare when they return.
  if (mCallDepth > 0) {
    mpRecords->forgotten.push_back(entries);
    mAnyForgotten = true;
  }
}

// Gives the dictionary a returning call should restore: the saved one, or an empty one if it was
// put back in the meantime.
VizoConstantPool VizoActionInterpreter::PoolAfterForgetting(const VizoConstantPool& saved) {
  if (mpRecords == nullptr || mpRecords->forgotten.empty()) {
    mAnyForgotten = false;
    return saved;
  }
  VizoConstantPool pool = saved;
  for (const uint8_t* entries : mpRecords->forgotten) {
    if (pool.entries == entries) pool = {0, nullptr};
  }
  // With outer calls still running, the list must stay, since they may have saved the same
  // dictionary. It is emptied once the call depth is zero.
  if (mCallDepth == 0) {
    mpRecords->forgotten.clear();
    mAnyForgotten = false;
  }
  return pool;
}

// Null means that no prepared function has this operand block. The caller must choose between this
// and FunctionRecord2 by the opcode, as the wrong one returns an unfilled record and not null.
VizoDefineFunctionRecord* VizoActionInterpreter::FunctionRecord1(const uint8_t* operand) {
  if (mpRecords == nullptr) return nullptr;
  auto it = mpRecords->byOperand.find(operand);
  return it != mpRecords->byOperand.end() ? &it->second->f1 : nullptr;
}

VizoDefineFunction2Record* VizoActionInterpreter::FunctionRecord2(const uint8_t* operand) {
  if (mpRecords == nullptr) return nullptr;
  auto it = mpRecords->byOperand.find(operand);
  return it != mpRecords->byOperand.end() ? &it->second->f2 : nullptr;
}

// --- interval timers ---

void VizoIntervalTimer::CleanParams() {
  for (int i = 0; i < paramCount; ++i) {
    if (params[i] != nullptr) params[i]->Release();
    params[i] = nullptr;
  }
  // A free slot must have a count of zero, since setInterval appends its parameters from there.
  paramCount = 0;
}

namespace {

bool IsFunction(const VizoValue* v) {
  if (v == nullptr || !v->IsDefined()) return false;
  const int k = v->GetKind();
  return k == VizoValue::kNativeFunction || k == VizoValue::kScriptFunction1 || k == VizoValue::kScriptFunction2 ||
         k == VizoValue::kByteCodeBlock;
}

}  // namespace

// Takes either a function, an interval and parameters, or an object, a method name, an interval
// and parameters. extra is the position of the first parameter, 2 or 3. The arguments are only
// peeked at and stay on the stack.
VizoValue* VizoActionInterpreter::setInterval(int argc) {
  VizoValue* first = argc > 0 ? stackPeek(0) : nullptr;
  if (first == nullptr || !first->IsDefined()) return VizoInteger::Create(0);
  VizoValue* function;
  VizoValue* object = gpUndefinedValue;
  VizoValue* interval;
  int extra;
  if (IsFunction(first)) {
    function = first;
    interval = argc > 1 ? stackPeek(1) : gpUndefinedValue;
    extra = 2;
  } else {
    object = first;
    VornStringC name;
    if (argc > 1) stackPeek(1)->toString(name);
    // The method is looked up once, now, and the timer holds the function found. A method that
    // does not exist is held as undefined and still takes up a slot.
    function = first->findChild(&name);
    if (function == nullptr) function = gpUndefinedValue;
    interval = argc > 2 ? stackPeek(2) : gpUndefinedValue;
    extra = 3;
  }
  int slot = 0;
  while (slot < mTimerCount && mTimers[slot].inUse != 0) ++slot;
  // With no slot free the result is one past the last slot, a number that EndIntervalTimer
  // ignores.
  if (slot == mTimerCount) return VizoInteger::Create(mTimerCount);
  VizoIntervalTimer& t = mTimers[slot];
  t.inUse = 1;
  ++mActiveTimers;
  t.function = function;
  // The timer outlives the arguments on the stack, so it needs its own references to function,
  // object and parameters.
  function->AddRef();
  t.object = object;
  object->AddRef();
  t.interval = t.remaining = interval->toFloat();
  // Arguments beyond kMaxParams are dropped without a message.
  for (int i = extra; i < argc && t.paramCount < VizoIntervalTimer::kMaxParams; ++i) {
    VizoValue* p = stackPeek(i);
    p->AddRef();
    t.params[t.paramCount++] = p;
  }
  return VizoInteger::Create(slot);
}

void VizoActionInterpreter::clearInterval(int argc) {
  VizoValue* a = argc > 0 ? stackPeek(0) : nullptr;
  if (a == nullptr || !a->IsDefined()) return;
  EndIntervalTimer(a->toInteger());
}

// Numbers out of range and free slots are ignored, so ending a timer twice does not lower
// mActiveTimers twice.
void VizoActionInterpreter::EndIntervalTimer(int slot) {
  if (slot < 0 || slot >= mTimerCount || mTimers[slot].inUse == 0) return;
  VizoIntervalTimer& t = mTimers[slot];
  VizoValue* f = t.function;
  VizoValue* o = t.object;
  t.function = t.object = nullptr;
  // The slot is marked free and its pointers are cleared before anything is released, so code set
  // off by a Release does not find a half-ended timer.
  t.inUse = 0;
  t.CleanParams();
  --mActiveTimers;
  if (f != nullptr) f->Release();
  if (o != nullptr) o->Release();
}

// Both callbacks ignore the object they are called on and take their arguments from the global
// interpreter's stack.
VizoValue* cbCallMethod_setInterval(VizoValue*, int argc) { return gVizoActionInterpreter.setInterval(argc); }
VizoValue* cbCallMethod_clearInterval(VizoValue*, int argc) {
  gVizoActionInterpreter.clearInterval(argc);
  return gpUndefinedValue;
}
