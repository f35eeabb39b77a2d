/*
 * Runs small module graphs on behalf of game objects. Adding a bank registers its sample banks,
 * resolves its imports against the Tivs registry and subscribes a constructor client for each
 * class that names one. When the registry constructs such an object, CreateModuleInstance builds
 * an instance with its own copy of the class's words, and the registry's callbacks write globals,
 * class data and function calls into those words. A 100 Hz client runs the graph of every active
 * instance, and an instance ends when its graph asks for it, when all are stopped or when its bank
 * goes. The bank list, the active list and the pause state are shared through krent(), and the
 * callers of Teardown hold the critical scope.
 */
#include "audio/engine/krentbank.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/engine/krentbankfile.h"
#include "audio/engine/krentinstance.h"
#include "audio/engine/krentmodules.h"
#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"

namespace KrentDef {

struct KrentBank;
struct KrentClass;

// A registry client that knows the module it feeds.
struct ModuleClient : Tivs::FunctionClient {
  // With userData pointing at the client itself, these two lead a callback from its user pointer
  // to the words it has to write.
  KrentInstance* instance = nullptr;
  int module = 0;
  // The import subscribed to: the graph may since have written over the word
  // that named it.
  int32_t import = -1;
};
struct DestructorClient : Tivs::ClassDestructorClient {
  KrentInstance* instance = nullptr;
  int module = 0;
};

// One running instance, with its records, outputs and clients in one block of
// the engine heap.
struct KrentInstance {
  // Each instance is on two lists: the class list serves stopping a class, the active list serves
  // the timer.
  KrentInstance* classNext = nullptr;
  KrentInstance* classPrev = nullptr;
  KrentInstance* activeNext = nullptr;
  KrentInstance* activePrev = nullptr;
  KrentClass* cls = nullptr;
  Tivs::Class* registry = nullptr;
  int32_t* words = nullptr;
  int32_t* outputs = nullptr;
  ModuleClient* clients = nullptr;     // one per module that needs one
  Tivs::Class** controlled = nullptr;  // one per module
  DestructorClient destructor;
  // Only a request: Run acts on it once the graph has returned, so the words are not freed while
  // the graph is using them.
  bool teardown = false;
};

// Held by pointer in the bank, so its address stays put for the constructor client and the
// instances that refer to it.
struct KrentClass {
  KrentBank* bank = nullptr;
  ClassLayout layout;
  Tivs::ClassConstructorClient constructor;
  KrentInstance* instances = nullptr;
  int live = 0;
  bool subscribed = false;
};

// `kind` tells which one of the three handles has been set; the other two stay at their defaults.
struct BankImport {
  uint8_t kind = 0;
  Tivs::GlobalVariableHandle global;
  Tivs::ClassHandle cls;
  Tivs::FunctionHandle function;
};

struct KrentBank {
  int handle = 0;
  uint8_t* image = nullptr;
  int slots[2] = {-1, -1};
  std::string name;
  bool named = false;
  int value = 0;
  std::vector<BankImport> imports;
  std::vector<std::unique_ptr<KrentClass>> classes;
};

}  // namespace KrentDef

namespace Snd {
namespace {

using namespace KrentDef;

struct SndKrent {
  KrentInstance* active = nullptr;
  std::vector<std::unique_ptr<KrentBank>> banks;
  int lastHandle = 0;
  bool timer = false;
  bool paused = false;
  // Ticks that fell into the pause, to be made up on resuming.
  int pending = 0;
};
SndKrent& krent() {
  static SndKrent k;
  return k;
}

void TimerClient() { SNDKRENTI_timerupdate(nullptr); }

// Stores the most significant byte first whatever the host's order: 0x102 becomes 00 00 01 02.
void PutU32(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v >> 24);
  at[1] = uint8_t(v >> 16);
  at[2] = uint8_t(v >> 8);
  at[3] = uint8_t(v);
}

bool NeedsClient(int kind) { return kind == kGlobalVariable || kind == kClassData || kind == kFunction; }

// Word 0 of the module is the import index, so the value goes to word 1.
void SetGlobal(Tivs::Parameter* p, void* user) {
  auto* c = static_cast<ModuleClient*>(user);
  const int32_t* words = c->instance->words + c->instance->cls->layout.modules[size_t(c->module)].offset;
  int32_t value;
  std::memcpy(&value, p, 4);
  const_cast<int32_t*>(words)[1] = value;
}

// Class parameters are 32-bit words; as many as the module holds are taken.
void SetClassData(Tivs::Parameter* p, void* user) {
  auto* c = static_cast<ModuleClient*>(user);
  if (p == nullptr) return;
  const Module& m = c->instance->cls->layout.modules[size_t(c->module)];
  if (m.words < 1) return;  // not even the count
  int32_t* words = c->instance->words + m.offset;
  // Word 0 is the count, which is clamped to the room behind it: a module of 5 words with a count
  // of 9 takes 4, and a negative count takes none.
  const int n = std::clamp<int>(words[0], 0, int(m.words) - 1);
  std::memcpy(words + 1, p, size_t(n) * 4);
}

// Word 1 is the parameter count, word 2 the "called" flag and the parameters start at word 3. A
// module of 5 words with a count of 4 takes only 2. A call without parameters still raises the
// flag, and a second call before the flag is cleared overwrites the parameters of the first.
void FunctionCalled(Tivs::Parameter* p, void* user) {
  auto* c = static_cast<ModuleClient*>(user);
  const Module& m = c->instance->cls->layout.modules[size_t(c->module)];
  int32_t* words = c->instance->words + m.offset;
  if (m.words < 3) return;
  const int n = std::clamp<int>(words[1], 0, int(m.words) - 3);
  if (p != nullptr) std::memcpy(words + 3, p, size_t(n) * 4);
  words[2] = 1;
}

// Only marks the event in the module's first word; the instance stays linked and goes on running.
void Destroyed(Tivs::Class*, void* user) {
  auto* c = static_cast<DestructorClient*>(user);
  c->instance->words[c->instance->cls->layout.modules[size_t(c->module)].offset] = 1;
}

ModuleState StateOf(KrentInstance* inst, int m) {
  const Module& mod = inst->cls->layout.modules[size_t(m)];
  return ModuleState{inst->words + mod.offset, int(mod.words), inst, m};
}

// Unlinks the instance and undoes everything it has outstanding. Its clients lie inside its own
// block, so they must be unsubscribed before the block is freed, and the bank's imports must still
// exist at that point.
void Teardown(KrentInstance* inst) {
  KrentClass* cls = inst->cls;
  const ClassLayout& l = cls->layout;
  if (inst->classPrev) inst->classPrev->classNext = inst->classNext;
  else cls->instances = inst->classNext;
  if (inst->classNext) inst->classNext->classPrev = inst->classPrev;
  if (inst->activePrev) inst->activePrev->activeNext = inst->activeNext;
  else if (krent().active == inst) krent().active = inst->activeNext;
  if (inst->activeNext) inst->activeNext->activePrev = inst->activePrev;
  KrentBank* bank = cls->bank;
  for (size_t m = 0; m < l.modules.size(); ++m) {
    const Module& mod = l.modules[m];
    ModuleClient& c = inst->clients[m];
    const int32_t import = c.import;
    // A null callback means the module never subscribed or its subscription failed, so there is
    // nothing to undo.
    if (c.callback != nullptr) {
      if (mod.kind == kGlobalVariable)
        Tivs::GlobalVariable::UnsubscribeFast(&bank->imports[size_t(import)].global, &c);
      else if (mod.kind == kFunction)
        Tivs::Function::UnsubscribeFast(&bank->imports[size_t(import)].function, &c);
      else if (mod.kind == kClassData && inst->registry != nullptr)
        inst->registry->UnsubscribeMemberDataFast(&c);
    }
    if (mod.kind == kPlayer) {
      ModuleState s = StateOf(inst, int(m));
      SNDKRENTI_playerstop(&s);
    }
    if (mod.kind == kControlClass && inst->controlled[m] != nullptr) inst->controlled[m]->ReleaseFast();
  }
  if (inst->destructor.callback != nullptr && inst->registry != nullptr)
    inst->registry->UnsubscribeDestructorFast(&inst->destructor);
  --cls->live;
  // The instance was built by placement new in engine memory, so destruction and freeing are
  // separate steps.
  inst->~KrentInstance();
  SNDMEMI_free(inst);
}

void Run(KrentInstance* inst) {
  RunGraph(inst->cls->layout, inst->words, inst->outputs, inst, &inst->teardown);
  if (inst->teardown) Teardown(inst);
}

size_t Align16(size_t n) { return (n + 15) & ~size_t(15); }

// The registry's constructor callback. It returns without an instance when the class has reached
// its limit or the memory cannot be had; the object itself is not affected.
void CreateModuleInstance(Tivs::Class* registry, Tivs::Parameter* parameter, void* user) {
  auto* cls = static_cast<KrentClass*>(user);
  SndCriticalScope critical;
  const ClassLayout& l = cls->layout;
  if (cls->live >= l.maxInstances) return;
  const size_t modules = l.modules.size();
  // Each part is rounded up to 16 bytes so that the next one starts aligned: 5 words take 20 bytes
  // and occupy 32.
  const size_t head = Align16(sizeof(KrentInstance));
  const size_t words = Align16(l.templateWords.size() * 4);
  const size_t outputs = Align16(modules * 4);
  const size_t clients = Align16(modules * sizeof(ModuleClient));
  const size_t controlled = Align16(modules * sizeof(Tivs::Class*));
  const size_t total = head + words + outputs + clients + controlled;
  if (total > 0x7fffffff) return;
  // Nothing below fills the outputs or the `controlled` pointers, so they depend on this block
  // coming zeroed; Teardown tests those pointers for null.
  auto* block = static_cast<uint8_t*>(SNDMEMI_allocz(int(total)));
  if (block == nullptr) return;  // the heap is full: no instance
  auto* inst = new (block) KrentInstance;
  inst->cls = cls;
  inst->registry = registry;
  inst->words = reinterpret_cast<int32_t*>(block + head);
  inst->outputs = reinterpret_cast<int32_t*>(block + head + words);
  inst->clients = reinterpret_cast<ModuleClient*>(block + head + words + outputs);
  for (size_t m = 0; m < modules; ++m) new (&inst->clients[m]) ModuleClient;
  inst->controlled = reinterpret_cast<Tivs::Class**>(block + head + words + outputs + clients);
  std::copy(l.templateWords.begin(), l.templateWords.end(), inst->words);

  inst->classNext = cls->instances;
  if (cls->instances) cls->instances->classPrev = inst;
  cls->instances = inst;
  // New instances go to the front, so one created during a timer pass is first run on the next
  // tick.
  inst->activeNext = krent().active;
  if (krent().active) krent().active->activePrev = inst;
  krent().active = inst;

  KrentBank* bank = cls->bank;
  for (size_t m = 0; m < modules; ++m) {
    const Module& mod = l.modules[m];
    if (mod.kind == kClassDestructor && registry != nullptr) {
      inst->destructor.callback = Destroyed;
      inst->destructor.userData = &inst->destructor;
      inst->destructor.instance = inst;
      inst->destructor.module = int(m);
      registry->SubscribeDestructorFast(&inst->destructor);
    }
    if (!NeedsClient(mod.kind)) continue;
    ModuleClient& c = inst->clients[m];
    c.instance = inst;
    c.module = int(m);
    c.userData = &c;
    const int32_t import = inst->words[mod.offset];
    c.import = import;
    if (mod.kind == kGlobalVariable) {
      c.callback = SetGlobal;
      // Clearing the callback on failure keeps Teardown from unsubscribing a client that was never
      // on the list.
      if (Tivs::GlobalVariable::SubscribeFast(&bank->imports[size_t(import)].global, &c) != Tivs::kOk)
        c.callback = nullptr;
    } else if (mod.kind == kFunction) {
      c.callback = FunctionCalled;
      if (Tivs::Function::SubscribeFast(&bank->imports[size_t(import)].function, &c) != Tivs::kOk)
        c.callback = nullptr;
    } else if (registry != nullptr) {
      c.callback = SetClassData;
      // The constructor's parameter is taken at once, so the module has its data before its first
      // run and need not wait for an update.
      SetClassData(parameter, &c);
      registry->SubscribeMemberDataFast(&c);
    }
  }
  ++cls->live;
}

// Teardown unlinks the head each time, which is what ends the loop.
void TeardownClass(KrentClass* cls) {
  while (cls->instances != nullptr) Teardown(cls->instances);
}

// The order matters: constructors are unsubscribed first so that no new instance can appear, then
// the instances stop their players, and only then do the sample slots go. The image's memory is
// not freed here.
void RemoveBank(size_t index) {
  KrentBank* bank = krent().banks[index].get();
  for (auto& cls : bank->classes) {
    if (cls->subscribed) {
      const int import = cls->layout.classImport;
      Tivs::Class::UnsubscribeConstructorFast(&bank->imports[size_t(import)].cls, &cls->constructor);
    }
    TeardownClass(cls.get());
  }
  for (int slot : bank->slots)
    if (slot >= 0) SNDbankremove(slot);
  krent().banks.erase(krent().banks.begin() + std::ptrdiff_t(index));
  if (krent().banks.empty() && krent().timer) {
    SNDSYS_remove100hzclient(TimerClient);
    krent().timer = false;
  }
}

// Takes over `bank`, which the caller has released, and empties the class layouts by moving them
// out. All imports are stored before the first subscription, because subscribing uses the address
// of a handle in that vector, and growth could move it.
int Resolve(KrentBank* bank, BankLayout& layout, const char* name, int value) {
  SndCriticalScope critical;
  const bool first = krent().banks.empty();
  for (const Import& imp : layout.imports) {
    BankImport b;
    b.kind = imp.kind;
    const Tivs::InterfaceId id{imp.name.c_str(), imp.systemKey, imp.itemKey};
    // A name not found leaves the handle invalid; what it names stays silent.
    if (imp.kind == kImportGlobal) b.global.SetFast(&id);
    else if (imp.kind == kImportClass) b.cls.SetFast(&id);
    else b.function.SetFast(&id);
    bank->imports.push_back(b);
  }
  for (ClassLayout& c : layout.classes) {
    auto cls = std::make_unique<KrentClass>();
    cls->bank = bank;
    cls->layout = std::move(c);
    cls->constructor.callback = CreateModuleInstance;
    cls->constructor.userData = cls.get();
    // A class without an import is kept but never subscribed, so it gets no instances.
    if (cls->layout.classImport >= 0)
      cls->subscribed = Tivs::Class::SubscribeConstructorFast(
                            &bank->imports[size_t(cls->layout.classImport)].cls, &cls->constructor) ==
                        Tivs::kOk;
    bank->classes.push_back(std::move(cls));
  }
  if (name != nullptr) {
    bank->name = name;
    bank->named = true;
  }
  bank->value = value;
  PutU32(bank->image + 76, uint32_t(value));
  krent().banks.emplace_back(bank);
  // The timer client is shared by all banks: it is added with the first and removed with the last.
  if (first && !krent().timer) krent().timer = SNDSYS_add100hzclient(TimerClient) >= 0;
  return bank->handle;
}

KrentBank* Find(int handle) {
  for (auto& b : krent().banks)
    if (b->handle == handle) return b.get();
  return nullptr;
}

}  // namespace

// Counts up from 1 and returns to 1 after 0x7fffffff, so a handle is always positive;
// SNDKRENTI_addmodulebank takes anything else as a request for a new one.
int SNDKRENTI_createmodulebankhandle() {
  int& h = krent().lastHandle;
  h = h >= 0x7fffffff || h < 0 ? 1 : h + 1;
  return h;
}

int SNDKRENT_addmodulebank(void* file, int size, const char* name, int value, KrentPlaceFn place) {
  return SNDKRENTI_addmodulebank(file, size, name, value, place, -1);
}

// Sets up a bank in stages: parse, add the sample banks, place the image, then go live in Resolve.
// A failure in the middle stages has to remove the slots by hand, as destroying the KrentBank does
// not release them.
int SNDKRENTI_addmodulebank(void* file, int size, const char* name, int value, KrentPlaceFn place, int handle) {
  if (file == nullptr || size <= 0) return kErrBadBank;
  auto* bytes = static_cast<uint8_t*>(file);
  BankLayout layout;
  if (!ReadBank(bytes, size_t(size), &layout)) return kErrBadBank;
  auto bank = std::make_unique<KrentBank>();
  for (int b = 0; b < 2; ++b) {
    if (layout.sampleOffset[b] == 0) continue;
    const auto* image = reinterpret_cast<const BANKVER5*>(bytes + layout.sampleOffset[b]);
    const int r = SNDbankadd(&bank->slots[b], image, layout.sampleSize[b]);
    if (r < 0 || bank->slots[b] < 0) {
      for (int slot : bank->slots)
        if (slot >= 0) SNDbankremove(slot);
      return r == kErrBadSlot ? kErrBadBank : kErrNoSlot;
    }
  }
  // Summed in 64 bits because three 32-bit sizes could wrap; the callback is told at most
  // 0x7fffffff.
  const uint64_t needed =
      uint64_t(layout.imageSize) + layout.sampleResident[0] + layout.sampleResident[1];
  // Without a callback, or when it returns `file` itself, the bank stays where it is and nothing
  // is copied.
  void* where = place != nullptr ? place(file, int(std::min<uint64_t>(needed, 0x7fffffff)), size) : file;
  if (where == nullptr) {
    for (int slot : bank->slots)
      if (slot >= 0) SNDbankremove(slot);
    return kErrPlacement;
  }
  auto* at = static_cast<uint8_t*>(where);
  if (where != file) {
    std::memcpy(at, bytes, layout.imageSize);
    // The sample headers follow the image without gaps: an image of 0x400 bytes with headers of
    // 0x100 and 0x80 puts them at 0x400 and 0x500 and needs 0x580 in all.
    uint8_t* next = at + layout.imageSize;
    for (int b = 0; b < 2; ++b)
      if (bank->slots[b] >= 0 && layout.sampleResident[b] > 0) {
        SNDbankheadercopy(next, bank->slots[b]);
        next += layout.sampleResident[b];
      }
  }
  bank->image = at;
  bank->handle = handle > 0 ? handle : SNDKRENTI_createmodulebankhandle();
  PutU32(at + 60, uint32_t(bank->handle));
  // A sample bank that is absent is recorded as -1, that is 0xffffffff.
  PutU32(at + 64, uint32_t(bank->slots[0]));
  PutU32(at + 68, uint32_t(bank->slots[1]));
  // The engine's restore removes every bank; its stop-all ends every instance.
  SNDSYSI_sethook(kHookModuleBanks, SNDKRENTI_restore);
  SNDSYSI_sethook(kHookStopAll, SNDKRENTI_stopmodulebanks);
  return Resolve(bank.release(), layout, name, value);
}

int SNDKRENT_removemodulebank(int handle) {
  SndCriticalScope critical;
  for (size_t i = 0; i < krent().banks.size(); ++i)
    if (krent().banks[i]->handle == handle) {
      RemoveBank(i);
      return 0;
    }
  return kErrNoBank;
}

// Ends the instances but leaves the constructors subscribed, so objects created afterwards get
// instances again.
void SNDKRENTI_stopmodulebanks() {
  SndCriticalScope critical;
  for (auto& bank : krent().banks)
    for (auto& cls : bank->classes) TeardownClass(cls.get());
}

void SNDKRENTI_restore() {
  SndCriticalScope critical;
  while (!krent().banks.empty()) RemoveBank(krent().banks.size() - 1);
}

void SNDKRENTI_timerupdate(void*) {
  SndCriticalScope critical;
  // Ticks are counted rather than lost, so that resuming can run them.
  if (krent().paused) {
    ++krent().pending;
    return;
  }
  for (KrentInstance* inst = krent().active; inst != nullptr;) {
    KrentInstance* next = inst->activeNext;  // an instance may remove itself
    Run(inst);
    inst = next;
  }
}

// Tells whether the timer client is installed, which stays true during a pause.
bool SNDKRENTI_updating() { return krent().timer; }

void SNDKRENTI_pauseupdates() {
  SndCriticalScope critical;
  krent().paused = true;
}

// Three ticks missed mean three passes here, one after the other. The count is taken and cleared
// in the same critical scope that ends the pause, so no tick is lost or run twice; the passes then
// enter the scope one by one.
void SNDKRENTI_resumeupdates() {
  int pending;
  {
    SndCriticalScope critical;
    krent().paused = false;
    pending = krent().pending;
    krent().pending = 0;
  }
  for (int i = 0; i < pending; ++i) SNDKRENTI_timerupdate(nullptr);
}

int SNDKRENTI_activeinstances() {
  int n = 0;
  for (KrentInstance* i = krent().active; i != nullptr; i = i->activeNext) ++n;
  return n;
}

int SNDKRENTI_classinstances(int handle, int classIndex) {
  const KrentBank* b = Find(handle);
  if (b == nullptr || classIndex < 0 || size_t(classIndex) >= b->classes.size()) return -1;
  return b->classes[size_t(classIndex)]->live;
}

// The pointer belongs to the bank and ends with it. `named` keeps a bank given an empty name apart
// from one given none.
const char* SNDKRENTI_bankname(int handle) {
  const KrentBank* b = Find(handle);
  return b != nullptr && b->named ? b->name.c_str() : nullptr;
}

}  // namespace Snd

namespace KrentDef {

namespace {
// Checks the kind as well as the range, so a module naming the wrong sort of import gets null and
// not an unset handle. The pointer is into the bank's vector and is good only while the bank
// stands.
BankImport* ImportOf(KrentInstance* inst, int import, int kind) {
  if (inst == nullptr) return nullptr;
  auto& imports = inst->cls->bank->imports;
  if (import < 0 || size_t(import) >= imports.size() || imports[size_t(import)].kind != kind) return nullptr;
  return &imports[size_t(import)];
}
}  // namespace

Tivs::FunctionHandle* InstanceFunction(KrentInstance* inst, int import) {
  BankImport* b = ImportOf(inst, import, kImportFunction);
  return b ? &b->function : nullptr;
}
Tivs::GlobalVariableHandle* InstanceGlobal(KrentInstance* inst, int import) {
  BankImport* b = ImportOf(inst, import, kImportGlobal);
  return b ? &b->global : nullptr;
}
Tivs::ClassHandle* InstanceClass(KrentInstance* inst, int import) {
  BankImport* b = ImportOf(inst, import, kImportClass);
  return b ? &b->cls : nullptr;
}
// Gives the place where a module keeps the object it controls. For a kControlClass module,
// Teardown releases whatever is still there, so an object given up earlier must be cleared from
// it.
Tivs::Class** InstanceControlled(KrentInstance* inst, int module) {
  if (inst == nullptr || module < 0 || size_t(module) >= inst->cls->layout.modules.size()) return nullptr;
  return &inst->controlled[module];
}
void InstanceRequestTeardown(KrentInstance* inst) { inst->teardown = true; }
int InstanceSampleSlot(const KrentInstance* inst, int which) {
  if (inst == nullptr || which < 0 || which > 1) return -1;
  return inst->cls->bank->slots[which];
}

// Writes `value` in every case, 0 for no instance; an unnamed bank returns null but still reports
// its value.
const char* InstanceBankName(const KrentInstance* inst, int* value) {
  *value = 0;
  if (inst == nullptr) return nullptr;
  *value = inst->cls->bank->value;
  return inst->cls->bank->named ? inst->cls->bank->name.c_str() : nullptr;
}

}  // namespace KrentDef
