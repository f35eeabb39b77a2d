// The asset linker: links a relocatable asset object file in the memory it was
// loaded into, creates the render states and texture objects its
// "RUNTIME_ALLOC::" symbols ask for, and constructs every object whose type has
// a registered constructor. The objects live inside the image, which must stay
// loaded as long as they are used.
//
// The file is outside input: before anything in it is written, every section,
// string, symbol and relocation is held against the image. A file that does
// not hold together is refused (IsLinked() stays false) with a line on the
// print channel, and nothing in it is touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/runtime/conspool.h"
#include "graphics/runtime/sympool.h"

namespace VornGL {

struct DynamicModule;

// Called for each undefined symbol before the link names; sets found.
using Resolver = void* (*)(const char* name, bool& found);

// The most recently linked module that has not been released.
extern DynamicModule* hashhead;

class DynamicLoader {
 public:
  struct SymbolInfo {
    const char* name;
    const char* type;
    void* address;
    bool definedHere;  // false when the linker resolved it from outside
  };

  static constexpr const char* ModelType = "Model";
  static constexpr const char* SkeletonType = "Skeleton";
  static constexpr const char* AnimBankType = "AnimationBank";
  static constexpr const char* ShapeType = "SHAPE";

  // Links the file and constructs its typed objects. image must be writable
  // bank memory of at least size bytes.
  DynamicLoader(void* image, unsigned size, Resolver resolver);
  ~DynamicLoader();
  DynamicLoader(const DynamicLoader&) = delete;
  DynamicLoader& operator=(const DynamicLoader&) = delete;

  // Loaders live in the library's memory.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  bool Initialize(Resolver resolver);
  void Resolve();
  void RunConstructors();
  void RunDestructors();
  void Release();

  SymbolInfo GetSymbol(int index) const;
  bool GetAddr(const char* type, const char* name, void*& address) const;
  bool GetNextAddr(const char* type, int& index, void*& address) const;

  // A link name for files to use; with its size, what a file reads through it
  // is held inside that many bytes.
  static void RegisterVar(const char* name, void* address, unsigned size = 0);
  static void UnRegisterVar(const char* name);
  // The name of image index of a shape file: its long name, else its directory
  // name without trailing blanks. One static buffer, overwritten by each call.
  static const char* GetShapeName(const char* shapeFile, unsigned index);
  // True when [p, p + size) lies wholly inside the image of one loaded file:
  // data one file reaches in another through a link name stays in that file.
  static bool InLoadedImage(const void* p, uint64_t size);

  bool IsLinked() const { return mLinked; }
  void* GetImage() const { return mImage; }
  unsigned GetImageSize() const { return mImageSize; }
  // True when [p, p + size) lies inside the image: constructors check the
  // objects they build against it.
  bool Contains(const void* p, unsigned size) const;
  // True when [p, p + size) lies inside the image and clear of the linker's own
  // tables (file header, section headers, symbols, names, relocations), so a
  // constructor may write there; only while the file is linked and not released.
  bool HoldsObject(const void* p, unsigned size) const;
  // Called by a constructor that did not build its object (a refused file):
  // the object is not handed out by GetAddr or GetNextAddr, and its destructor
  // does not run.
  void RefuseObject(const void* object);
  // Whether the linker wrote word (a whole 32-bit field of the image) from a
  // symbol it resolved outside the file: only such a word may point outside it.
  bool PatchedFromOutside(const void* word) const;
  int GetSymbolCount() const;
  int GetObjectCount() const { return mObjectCount; }

  static SymbolPool gSymbolPool;
  static ConstructorPool gConsPool;
  static RuntimeAllocConstructorPool gRuntimeAllocConsPool;

 private:
  struct Destructor {
    DestructorFn destroy;
    void* object;
    bool built;
  };
  struct RuntimeObject {
    RuntimeDestructorFn destroy;
    void* object;
    int size;
    RuntimeObject* next;
  };
  bool ResolveByName(int symbolIndex, uint32_t& address);
  // Objects of a type with a constructor are handed out only once built.
  bool HandsOut(const char* type, const void* address) const;
  uint32_t SymbolAddressWord(int index) const;

  DynamicModule* mModule;
  // Image words the linker patched from outside symbols, sorted; kept while
  // the constructors run.
  const void** mOutsideWords = nullptr;
  unsigned mOutsideWordCount = 0;
  int mObjectCount;
  Destructor* mDestructors;
  RuntimeObject* mRuntimeObjects;
  uint8_t* mImage;
  unsigned mImageSize;
  Resolver mResolver;
  bool mLinked;
};

// The address of a symbol that module defined when its file was read, by name
// whatever its type, in one bucket (the name's hash & 0xFF); null when none.
void* dlsym(void* module, const char* name, unsigned long bucket);

// A symbol defined by any linked module, by name whatever its type, with the
// bytes its module's image holds from there on; null when none.
void* FindModuleSymbol(const char* name, unsigned* available);

// The hash that picks a module's bucket.
uint32_t ElfHash(const char* name);

}  // namespace VornGL
