// The sound-class registry: sound-class description blocks publish named classes,
// functions and global variables; the game resolves them into handles and the
// event engine subscribes to the same names to receive the calls. The registry's
// mutex is also the sound engine's critical section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/engine/clistd.h"
#include "audio/engine/vornallocator.h"

namespace Tivs {

// Results of the registry's calls.
constexpr int kOk = 0;
constexpr int kNoMemory = -1;
constexpr int kUnsubscribed = -1;  // serial of an entry whose block is not subscribed
constexpr int kStale = -3;
constexpr int kNoSubscriber = -4;
constexpr int kNotFound = -5;
constexpr int kNullEntry = -6;
constexpr int kAlreadyInited = -7;

struct Parameter;  // whatever the caller and its subscribers agree on
class Class;
using ClassData = Class;  // the same record seen from the engine side

struct InterfaceId {
  const char* name;
  uint16_t systemKey;
  uint16_t itemKey;
};

struct FunctionClient : CListDNode {
  void (*callback)(Parameter* parameter, void* userData) = nullptr;
  void* userData = nullptr;
};
struct ClassConstructorClient : CListDNode {
  void (*callback)(Class* instance, Parameter* parameter, void* userData) = nullptr;
  void* userData = nullptr;
};
struct ClassDestructorClient : CListDNode {
  void (*callback)(Class* instance, void* userData) = nullptr;
  void* userData = nullptr;
};
// A global variable's subscribers are function clients called with a pointer to
// the variable's 32-bit value as their parameter.
using GlobalVariableClient = FunctionClient;

// One published name. The item key and unique id form the entry's serial.
struct Entry {
  CListDStack subscribers;
  std::string name;
  uint16_t itemKey = 0;
  uint16_t uniqueId = 0;
  bool subscribed = false;
  int32_t Serial() const {
    return subscribed ? static_cast<int32_t>((uint32_t{itemKey} << 16) | uniqueId)
                      : kUnsubscribed;
  }
};
struct FunctionEntry : Entry {};
struct ClassEntry : Entry {};
struct GlobalVariableEntry : Entry {
  uint32_t value = 0;
};

// A sound-class description block read from its file image. Every count and name
// offset is checked against the image's size, so a bad file is refused whole.
class Block : public CListDNode {
 public:
  // False, with a line on the print channel, when the image is short or broken.
  // Only while unsubscribed: handles point into the tables.
  bool Load(const void* data, size_t size);
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  uint16_t systemKey = 0;
  std::vector<FunctionEntry> functions;
  std::vector<ClassEntry> classes;
  std::vector<GlobalVariableEntry> globals;

  std::vector<FunctionEntry>& Entries(const FunctionEntry*) { return functions; }
  std::vector<ClassEntry>& Entries(const ClassEntry*) { return classes; }
  std::vector<GlobalVariableEntry>& Entries(const GlobalVariableEntry*) { return globals; }
};

template <typename E>
struct Handle {
  E* entry = nullptr;
  int32_t serial = kStale;

  int Set(const InterfaceId* id);      // takes the registry lock
  int SetFast(const InterfaceId* id);  // caller holds the lock
  int Valid();
};
using FunctionHandle = Handle<FunctionEntry>;
using ClassHandle = Handle<ClassEntry>;
using GlobalVariableHandle = Handle<GlobalVariableEntry>;

// Every call without "Fast" takes the registry lock around its twin; the twins
// assume the caller holds it.
class System {
 public:
  static int SetAllocator(Vorn::Allocator::IAllocator* allocator);
  static int SetCoreAllocator(Vorn::Allocator::ICoreAllocator* allocator);
  static int Init();
  static int Restore();
  static bool Inited();
  static void* Alloc(unsigned long size);
  static void Free(void* block);
  static void Lock();
  static void Unlock();
  static void Subscribe(Block* block);
  static void Unsubscribe(Block* block);
  static CListDStack& Systems();
};

// 1 to 32767, wrapping from 32767 back to 1.
uint16_t GenerateUniqueKeyId();

namespace Function {
int CallFast(FunctionHandle* handle, void* parameter);
int Call(FunctionHandle* handle, void* parameter);
int SubscribeFast(FunctionHandle* handle, FunctionClient* client);
int Subscribe(FunctionHandle* handle, FunctionClient* client);
int UnsubscribeFast(FunctionHandle* handle, FunctionClient* client);
}  // namespace Function

namespace GlobalVariable {
int SetFast(GlobalVariableHandle* handle, const void* value);
int Set(GlobalVariableHandle* handle, const void* value);
int SubscribeFast(GlobalVariableHandle* handle, GlobalVariableClient* client);
int UnsubscribeFast(GlobalVariableHandle* handle, GlobalVariableClient* client);
}  // namespace GlobalVariable

// A class instance: lives while the game or any engine module holds a reference;
// attaching a destructor or member-data client adds one.
class Class {
 public:
  static int CreateInstanceFast(ClassHandle* handle, void* parameter, Class** out);
  static int CreateInstance(ClassHandle* handle, void* parameter, Class** out);
  static int SubscribeConstructorFast(ClassHandle* handle, ClassConstructorClient* client);
  static int UnsubscribeConstructorFast(ClassHandle* handle, ClassConstructorClient* client);

  void ReleaseFast();
  void Release();
  int GetRefCount(int* out) const;
  void SetMemberDataFast(void* parameter);
  void SetMemberData(void* parameter);
  void SubscribeDestructorFast(ClassDestructorClient* client);
  void UnsubscribeDestructorFast(ClassDestructorClient* client);
  void SubscribeMemberDataFast(FunctionClient* client);
  void UnsubscribeMemberDataFast(FunctionClient* client);

  void SendParameters(Parameter* parameter);
  void DecRefInline();

  ClassEntry* entry = nullptr;
  int32_t refCount = 1;
  CListDStack memberData;
  CListDStack destructors;
};

// Adaptors between the two allocator interfaces, so the registry can allocate
// through whichever one the game gave it.
class ICoreToIAllocatorAdaptor : public Vorn::Allocator::ICoreAllocator {
 public:
  explicit ICoreToIAllocatorAdaptor(Vorn::Allocator::IAllocator* allocator)
      : mAllocator(allocator) {}
  void* Alloc(unsigned long size, const char* name, unsigned int flags) override;
  void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int alignment,
              unsigned int alignmentOffset) override;
  void Free(void* block, unsigned long size) override;

 private:
  Vorn::Allocator::IAllocator* mAllocator;
};

class IAllocatorToICoreAdaptor : public Vorn::Allocator::IAllocator {
 public:
  explicit IAllocatorToICoreAdaptor(Vorn::Allocator::ICoreAllocator* core) : mCore(core) {}
  void* Alloc(unsigned long size, const Vorn::TagValuePair& tags) override;
  void Free(void* block, unsigned long size) override;
  int AddRef() override { return ++mRefCount; }
  // Destroys the adaptor at the last reference and frees it through the
  // registry's core allocator.
  int Release() override;

 private:
  Vorn::Allocator::ICoreAllocator* mCore;
  int mRefCount = 1;
};

}  // namespace Tivs
