/*
 * Publishes named functions, classes and global variables from loaded blocks and routes calls on
 * them to subscribed callbacks. Block::Load parses a big-endian image into tables,
 * System::Subscribe gives the entries fresh ids and links the block, and a Handle then finds an
 * entry by key and name and remembers its serial. Calls made through a handle compare that serial
 * with the entry's first, so a retired or renewed entry is noticed. One registry holds the block
 * list, the allocators and the mutex, and System::Init has to run before anything that takes the
 * lock.
 */
#include "audio/engine/tivs.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "sdk/os/os.h"

namespace Tivs {
namespace {

constexpr const char* kAllocLabel = "TivsAlloc";
constexpr unsigned int kAllocFlags = 1;
// Load reads the three table counts at bytes 10, 12 and 14 and the system key at 16; the tables
// follow the header in the order functions, classes, globals.
constexpr size_t kHeaderSize = 40;
constexpr size_t kFunctionEntrySize = 12;
// Functions and classes keep the name offset at byte 4 and the item key at 8. A global has its
// start value at 4, which moves the name offset to 8 and the key to 12.
constexpr size_t kClassEntrySize = 12;
constexpr size_t kGlobalEntrySize = 16;

struct Registry {
  CListDStack systems;
  OSMutex mutex{};
  uint16_t uniqueId = 0;
  Vorn::Allocator::IAllocator* allocator = nullptr;
  Vorn::Allocator::ICoreAllocator* core = nullptr;
  // These two flags record which adaptor Init built, so that Restore destroys that one and leaves
  // the game's own allocator alone.
  bool createdCore = false;
  bool createdAllocator = false;
  bool allocatorSet = false;
  bool inited = false;
};

Registry& R() {
  static Registry registry;
  return registry;
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The bytes are widened to unsigned before shifting; as plain ints, a top byte of 0x80 or more
// would shift into the sign bit.
uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Reads a name at `offset`, which must start inside the image and end with a zero
// before the image does.
bool ReadName(const uint8_t* data, size_t size, uint32_t offset, std::string* out) {
  if (offset >= size) return false;
  const void* end = std::memchr(data + offset, 0, size - offset);
  if (!end) return false;
  out->assign(reinterpret_cast<const char*>(data + offset),
              static_cast<const uint8_t*>(end) - (data + offset));
  return true;
}

template <typename E>
bool ReadEntries(const uint8_t* data, size_t size, size_t* at, uint16_t count, size_t entrySize,
                 size_t nameField, std::vector<E>* out) {
  // The table gets its full size once, before any handle can point into it. New entries start
  // unsubscribed, so their serial is kUnsubscribed until System::Subscribe runs. The caller has
  // already checked that the entries themselves fit the image; only the names are checked here.
  out->assign(count, E{});
  for (E& e : *out) {
    const uint8_t* p = data + *at;
    if (!ReadName(data, size, Be32(p + nameField), &e.name)) return false;
    e.itemKey = Be16(p + nameField + 4);
    if constexpr (std::is_same_v<E, GlobalVariableEntry>) {
      e.value = Be32(p + 4);
    }
    *at += entrySize;
  }
  return true;
}

// A callback may unlink its own node, but the node after it must stay valid until the loop gets
// there, because its address is already held.
template <typename F>
void ForEachClient(CListDStack& list, F&& call) {
  // The next link is read before each call so that a client may unlink itself.
  for (CListDNode* n = list.head; n;) {
    CListDNode* next = n->next;
    call(n);
    n = next;
  }
}

void CallFunctionClients(CListDStack& list, Parameter* parameter) {
  ForEachClient(list, [&](CListDNode* n) {
    auto* c = static_cast<FunctionClient*>(n);
    c->callback(parameter, c->userData);
  });
}

// The result is stored so the mutex can be released before returning, hence `fn` must return a
// value; callers with nothing to report return 0.
template <typename Fn>
auto Locked(Fn&& fn) {
  System::Lock();
  auto result = fn();
  System::Unlock();
  return result;
}

}  // namespace

bool Block::Load(const void* image, size_t size) {
  const auto* data = static_cast<const uint8_t*>(image);
  functions.clear();
  classes.clear();
  globals.clear();
  if (size < kHeaderSize) {
    OSReport("sound classes: block of %zu bytes is shorter than its header\n", size);
    return false;
  }
  const uint16_t nf = Be16(data + 10), nc = Be16(data + 12), ng = Be16(data + 14);
  // Two functions, one class and one global need 24 + 12 + 16 = 52 bytes, so the image must hold
  // at least 92. The subtraction below cannot wrap because shorter images have already been
  // refused.
  const size_t tables = nf * kFunctionEntrySize + nc * kClassEntrySize + ng * kGlobalEntrySize;
  if (tables > size - kHeaderSize) {
    OSReport("sound classes: tables of %u functions, %u classes and %u variables overrun the "
             "%zu-byte block\n", nf, nc, ng, size);
    return false;
  }
  systemKey = Be16(data + 16);
  size_t at = kHeaderSize;
  if (!ReadEntries(data, size, &at, nf, kFunctionEntrySize, 4, &functions) ||
      !ReadEntries(data, size, &at, nc, kClassEntrySize, 4, &classes) ||
      !ReadEntries(data, size, &at, ng, kGlobalEntrySize, 8, &globals)) {
    OSReport("sound classes: a name lies outside the %zu-byte block or is not terminated\n",
             size);
    // A bad name may turn up after some entries were filled in, so the tables are emptied again
    // and a refused block publishes nothing.
    functions.clear();
    classes.clear();
    globals.clear();
    return false;
  }
  return true;
}

uint16_t GenerateUniqueKeyId() {
  uint16_t& id = R().uniqueId;
  // Zero is skipped at the wrap: 0x7fff is followed by 1.
  id = id >= 0x7fff ? 1 : static_cast<uint16_t>(id + 1);
  return id;
}

// ---- the registry ----------------------------------------------------------

int System::SetAllocator(Vorn::Allocator::IAllocator* allocator) {
  Registry& r = R();
  if (r.inited) return kAlreadyInited;
  // Dropping the other interface leaves exactly one side for Init to start from; with both set, it
  // would build no adaptor.
  r.core = nullptr;
  r.allocator = allocator;
  r.allocatorSet = true;
  return kOk;
}

int System::SetCoreAllocator(Vorn::Allocator::ICoreAllocator* core) {
  Registry& r = R();
  if (r.inited) return kAlreadyInited;
  r.allocator = nullptr;
  r.core = core;
  r.allocatorSet = true;
  return kOk;
}

int System::Init() {
  Registry& r = R();
  if (r.inited) return kOk;  // a second start must not re-create a mutex someone may hold
  // Whichever interface the game left out is built on top of the one it supplied, in memory taken
  // from that same allocator.
  if (!r.core && r.allocator) {
    void* p = r.allocator->Alloc(sizeof(ICoreToIAllocatorAdaptor), {kAllocLabel, kAllocFlags});
    if (p) {
      r.core = new (p) ICoreToIAllocatorAdaptor(r.allocator);
      r.createdCore = true;
    }
  } else if (r.core && !r.allocator) {
    void* p = r.core->Alloc(sizeof(IAllocatorToICoreAdaptor), kAllocLabel, kAllocFlags);
    if (p) {
      r.allocator = new (p) IAllocatorToICoreAdaptor(r.core);
      r.createdAllocator = true;
    }
  }
  OSInitMutex(&r.mutex);
  r.systems.head = nullptr;
  r.inited = true;
  return kOk;
}

int System::Restore() {
  Registry& r = R();
  if (r.createdCore) {
    r.core->~ICoreAllocator();
    // The adaptor's memory came from the wrapped allocator, so it goes back there. The game's
    // pointer is kept, which lets a later Init build the adaptor again.
    r.allocator->Free(r.core, sizeof(ICoreToIAllocatorAdaptor));
    r.core = nullptr;
  }
  if (r.createdAllocator) {
    r.allocator->Release();
    r.allocator = nullptr;
  }
  r.createdCore = false;
  r.createdAllocator = false;
  r.inited = false;
  return kOk;
}

bool System::Inited() { return R().inited; }

// CreateInstance gets here with the lock already held, so the same thread enters the mutex twice.
// Without a core allocator the result is null, which CreateInstanceFast turns into kNoMemory.
void* System::Alloc(unsigned long size) {
  return Locked([&]() -> void* {
    Vorn::Allocator::ICoreAllocator* core = R().core;
    return core ? core->Alloc(size, kAllocLabel, kAllocFlags) : nullptr;
  });
}

void System::Free(void* block) {
  if (!block) return;
  Locked([&] {
    // Block sizes are not recorded, so the core allocator is handed 0 as the size.
    if (R().core) R().core->Free(block, 0);
    return 0;
  });
}

void System::Lock() { OSLockMutex(&R().mutex); }
void System::Unlock() { OSUnlockMutex(&R().mutex); }
CListDStack& System::Systems() { return R().systems; }

// Ids are renewed before the block is linked, so a lookup finds only entries with real serials. An
// entry with item key 0x0012 and id 5 has serial 0x00120005; subscribed again with id 9 it has
// 0x00120009, and handles from the first time no longer match. No lock is taken here or in
// Unsubscribe.
void System::Subscribe(Block* block) {
  auto renew = [](auto& entries) {
    for (Entry& e : entries) {
      e.uniqueId = GenerateUniqueKeyId();
      e.subscribed = true;
    }
  };
  renew(block->functions);
  renew(block->classes);
  renew(block->globals);
  R().systems.Push(block);
}

// Clearing the flag turns each entry's serial into kUnsubscribed, which makes existing handles
// fail their next Valid check. Client lists are left as they are.
void System::Unsubscribe(Block* block) {
  auto retire = [](auto& entries) {
    for (Entry& e : entries) e.subscribed = false;
  };
  retire(block->functions);
  retire(block->classes);
  retire(block->globals);
  R().systems.Remove(block);
}

// ---- handles ---------------------------------------------------------------

template <typename E>
int Handle<E>::SetFast(const InterfaceId* id) {
  // The first pass accepts only blocks with the wanted system key; the second drops that test, so
  // a matching item key and name are found under another system key too. When both fail, the
  // handle keeps its previous entry and serial.
  for (int pass = 0; pass < 2; ++pass) {
    for (CListDNode* n = R().systems.head; n; n = n->next) {
      auto* block = static_cast<Block*>(n);
      if (pass == 0 && block->systemKey != id->systemKey) continue;
      for (E& e : block->Entries(static_cast<const E*>(nullptr))) {
        if (e.itemKey == id->itemKey && e.name == id->name) {
          entry = &e;
          serial = e.Serial();
          return kOk;
        }
      }
    }
  }
  return kNotFound;
}

template <typename E>
int Handle<E>::Set(const InterfaceId* id) {
  return Locked([&] { return SetFast(id); });
}

template <typename E>
int Handle<E>::Valid() {
  // Only the two sentinels count as unset: an item key of 0x8000 or more makes a
  // real serial negative too, and such a name must stay usable. Unique ids stop at
  // 0x7fff, so no real serial equals a sentinel.
  if (serial == kUnsubscribed || serial == kStale) return serial;
  if (!entry) return kNullEntry;
  // This reads through the entry pointer, so the block's tables must still exist even after it is
  // unsubscribed. On a mismatch the pointer is dropped, and later calls stop at the sentinel test
  // without touching the block.
  if (serial != entry->Serial()) {
    entry = nullptr;
    serial = kStale;
    return kStale;
  }
  return kOk;
}

template struct Handle<FunctionEntry>;
template struct Handle<ClassEntry>;
template struct Handle<GlobalVariableEntry>;

// ---- functions and global variables ----------------------------------------

int Function::CallFast(FunctionHandle* handle, void* parameter) {
  if (int r = handle->Valid()) return r;
  if (handle->entry->subscribers.Empty()) return kNoSubscriber;
  CallFunctionClients(handle->entry->subscribers, static_cast<Parameter*>(parameter));
  return kOk;
}

int Function::Call(FunctionHandle* handle, void* parameter) {
  return Locked([&] { return CallFast(handle, parameter); });
}

int Function::SubscribeFast(FunctionHandle* handle, FunctionClient* client) {
  if (int r = handle->Valid()) return r;
  handle->entry->subscribers.Push(client);
  return kOk;
}

int Function::Subscribe(FunctionHandle* handle, FunctionClient* client) {
  return Locked([&] { return SubscribeFast(handle, client); });
}

// Works on a stale handle too, so a client never stays linked to a retired entry.
int Function::UnsubscribeFast(FunctionHandle* handle, FunctionClient* client) {
  if (!handle->entry) return kNullEntry;
  handle->entry->subscribers.Remove(client);
  return kOk;
}

int GlobalVariable::SetFast(GlobalVariableHandle* handle, const void* value) {
  if (int r = handle->Valid()) return r;
  // The value is handled as 32 raw bits, so a float works too: 1.0f is stored as 0x3f800000. An
  // unchanged bit pattern returns early and calls nobody.
  uint32_t word;
  std::memcpy(&word, value, sizeof word);
  GlobalVariableEntry* e = handle->entry;
  if (word == e->value) return kOk;
  e->value = word;
  // Stored before the calls, since subscribers get the address of the live value rather than a
  // copy.
  CallFunctionClients(e->subscribers, reinterpret_cast<Parameter*>(&e->value));
  return kOk;
}

int GlobalVariable::Set(GlobalVariableHandle* handle, const void* value) {
  return Locked([&] { return SetFast(handle, value); });
}

int GlobalVariable::SubscribeFast(GlobalVariableHandle* handle, GlobalVariableClient* client) {
  if (int r = handle->Valid()) return r;
  handle->entry->subscribers.Push(client);
  // The new client is called at once, so it starts from the current value instead of waiting for a
  // change.
  client->callback(reinterpret_cast<Parameter*>(&handle->entry->value), client->userData);
  return kOk;
}

int GlobalVariable::UnsubscribeFast(GlobalVariableHandle* handle, GlobalVariableClient* client) {
  // Valid is not used here: on a retired entry it would clear the pointer that is needed to unlink
  // the client.
  if (!handle->entry) return kNullEntry;
  handle->entry->subscribers.Remove(client);
  return kOk;
}

// ---- class instances -------------------------------------------------------

int Class::CreateInstanceFast(ClassHandle* handle, void* parameter, Class** out) {
  *out = nullptr;
  if (int r = handle->Valid()) return r;
  void* p = System::Alloc(sizeof(Class));
  if (!p) return kNoMemory;
  auto* instance = new (p) Class;
  instance->entry = handle->entry;
  auto* param = static_cast<Parameter*>(parameter);
  // Constructor clients attach their destructor and member-data clients to the new instance from
  // inside these callbacks. With no constructor clients the instance is still created.
  ForEachClient(handle->entry->subscribers, [&](CListDNode* n) {
    auto* c = static_cast<ClassConstructorClient*>(n);
    c->callback(instance, param, c->userData);
  });
  // Sent only after every constructor client has run, so member-data clients attached there
  // receive the initial parameters.
  instance->SendParameters(param);
  *out = instance;
  return kOk;
}

int Class::CreateInstance(ClassHandle* handle, void* parameter, Class** out) {
  return Locked([&] { return CreateInstanceFast(handle, parameter, out); });
}

int Class::SubscribeConstructorFast(ClassHandle* handle, ClassConstructorClient* client) {
  if (int r = handle->Valid()) return r;
  handle->entry->subscribers.Push(client);
  return kOk;
}

int Class::UnsubscribeConstructorFast(ClassHandle* handle, ClassConstructorClient* client) {
  if (!handle->entry) return kNullEntry;
  handle->entry->subscribers.Remove(client);
  return kOk;
}

// The creator's reference is dropped last, which keeps the instance alive while destructor clients
// detach. With one destructor and one member-data client the count is 3; if the callback detaches
// both it falls to 1, and the final step destroys the instance.
void Class::ReleaseFast() {
  ForEachClient(destructors, [&](CListDNode* n) {
    auto* c = static_cast<ClassDestructorClient*>(n);
    c->callback(this, c->userData);
  });
  DecRefInline();
}

void Class::Release() {
  Locked([&] {
    ReleaseFast();
    return 0;
  });
}

int Class::GetRefCount(int* out) const {
  *out = refCount;
  return kOk;
}

void Class::SetMemberDataFast(void* parameter) { SendParameters(static_cast<Parameter*>(parameter)); }

void Class::SetMemberData(void* parameter) {
  Locked([&] {
    SetMemberDataFast(parameter);
    return 0;
  });
}

void Class::SubscribeDestructorFast(ClassDestructorClient* client) {
  destructors.Push(client);
  ++refCount;
}

void Class::UnsubscribeDestructorFast(ClassDestructorClient* client) {
  // Unlinking comes first because dropping the reference may destroy the list along with the
  // instance.
  destructors.Remove(client);
  DecRefInline();
}

void Class::SubscribeMemberDataFast(FunctionClient* client) {
  memberData.Push(client);
  ++refCount;
}

void Class::UnsubscribeMemberDataFast(FunctionClient* client) {
  memberData.Remove(client);
  DecRefInline();
}

void Class::SendParameters(Parameter* parameter) { CallFunctionClients(memberData, parameter); }

// At zero the instance destroys and frees itself, so callers must not touch it afterwards.
void Class::DecRefInline() {
  if (--refCount > 0) return;
  this->~Class();
  System::Free(this);
}

// ---- allocator adaptors ----------------------------------------------------

void* ICoreToIAllocatorAdaptor::Alloc(unsigned long size, const char* name, unsigned int flags) {
  return mAllocator->Alloc(size, {name, flags});
}

void* ICoreToIAllocatorAdaptor::Alloc(unsigned long size, const char* name, unsigned int flags,
                                      unsigned int alignment, unsigned int alignmentOffset) {
  return mAllocator->Alloc(size, {name, flags, alignment, alignmentOffset});
}

void ICoreToIAllocatorAdaptor::Free(void* block, unsigned long size) { mAllocator->Free(block, size); }

void* IAllocatorToICoreAdaptor::Alloc(unsigned long size, const Vorn::TagValuePair& tags) {
  // A zero alignment means none was asked for, and selects the core call without alignment
  // arguments.
  if (tags.alignment)
    return mCore->Alloc(size, tags.name, tags.flags, tags.alignment, tags.alignmentOffset);
  return mCore->Alloc(size, tags.name, tags.flags);
}

void IAllocatorToICoreAdaptor::Free(void* block, unsigned long size) { mCore->Free(block, size); }

int IAllocatorToICoreAdaptor::Release() {
  const int left = --mRefCount;
  if (left == 0) {
    // Copied out first, because the member is gone once the destructor has run.
    Vorn::Allocator::ICoreAllocator* core = mCore;
    this->~IAllocatorToICoreAdaptor();
    core->Free(this, sizeof(IAllocatorToICoreAdaptor));
  }
  return left;
}

}  // namespace Tivs
