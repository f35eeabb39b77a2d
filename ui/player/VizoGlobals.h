// The values that exist for the player's whole life: the undefined value, the
// empty clip handle, `extern`, the global objects and the constructors of the
// built-in classes with their prototypes; and the base of the host's extension
// objects that scripts reach by name.
#pragma once

#include "ui/player/VizoKey.h"
#include "ui/player/VizoMathObj.h"
#include "ui/player/VizoObject.h"
#include "ui/player/VizoStage.h"

class VizoCIHNone;
class VizoString;

class VizoNone : public VizoValueNoGC {
 public:
  VizoNone() : VizoValueNoGC(kUndefined, CIHOnlyT{}) { MarkUncounted(); }
  void AddRef() override {}
  void Release() override {}
};

// The host variable space: a store to one of its members goes to the host.
class VizoExtern : public VizoValueNoGC {
 public:
  VizoExtern() : VizoValueNoGC(kExtern, CIHOnlyT{}) { MarkUncounted(); }
  void AddRef() override {}
  void Release() override {}
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
};

class VizoGlobal : public VizoObject {
 public:
  VizoGlobal() : VizoObject(kGlobal, 11) {}
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
};

class VizoGlobalExtensionObject : public VizoObject {
 public:
  VizoGlobalExtensionObject() : VizoObject(kGlobalExtension, 8) {}
};

// Base of the host's extension objects. Collected, never listed for deferred
// release: a release to count 0 frees it at once. Records come from the collected
// pool in the size the subclass needs, which the record keeps.
class VizoExtObject : public VizoValueGC {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
  explicit VizoExtObject(int buckets);
  ~VizoExtObject() override;

  virtual const char* GetName() const = 0;
  virtual void Initialize() = 0;

  void SetFunction(const char* name, VizoNativeFunction* function);
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
  VizoNativeHash* GetNativeHashVirtual() override { return mpHash; }
  bool ContainsNativeHashVirtual() const override { return true; }
  void RegisterReferences() override;
  void DestroyGCPointers() override;
  uint32_t GetAllocationSize() const { return mAllocationSize; }

  // A native function value for a method of an extension; null when the pool is exhausted.
  static VizoNativeFunction* CreateNewVizoFunction(VizoNativeEntry entry);
  // Argument index of the native call in progress, or null when that slot is
  // empty or undefined.
  static VizoValue* GetParam(int index);

 private:
  VizoNativeHash* mpHash;  // its own, from the small-block pool
  uint32_t mAllocationSize;
};

// Asks the extension its name, lets it initialise and stores it in the global
// extension object under that name.
void VizoRegisterExtension(VizoExtObject* object);

extern VizoNone* gpUndefinedValue;
extern VizoCIHNone* gpUndefinedCIH;
extern VizoExtern* gpExternValue;
extern VizoObject* gpGlobalMathObject;
extern VizoObject* gpGlobalKeyObject;
extern VizoObject* gpGlobalMouseObject;
extern VizoObject* gpGlobalStageObject;
extern VizoGlobal* gpGlobalGlobalObject;
extern VizoGlobalExtensionObject* gpGlobalExtensionObject;
extern VizoString* gpGlobalStringObject;
extern VizoPrototype* gpObjectPrototype;
extern VizoPrototype* gpGlobalObjectPrototype;
extern VizoPrototype* gpGlobalMovieclipPrototype;
extern VizoNativeFunction* gpCBsetInterval;
extern VizoNativeFunction* gpCBclearInterval;
extern VizoNativeFunction* gpCBisNaN;
extern VizoNativeFunction* gpCBunescape;
extern VizoNativeFunction* gpCBescape;
extern VizoNativeFunction* gpCBboolean;
extern VizoNativeFunction* gpASSetPropFlags;

// The value start-up (false when a pool could not supply a global value; what was
// made is then shut down again) and its two shut-down halves.
bool VizoValueInitialize();
void VizoValueShutdown(int mode);
void VizoValueShutdownRemaining();
// The entry point of the built-in constructors: objects are built by the
// interpreter's construction, so a plain call gives undefined.
VizoValue* _constructorObject(VizoValue* thisObject, int argumentCount);
// Releases the built-in classes' shared method objects.
void CleanAllNativeFunctions();
