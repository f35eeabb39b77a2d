// Render methods and the geometry primitives they draw.
//
// Every render method is one static record that joins the registration list
// at start-up; the device registers each under its name as a link name, so a
// primitive in an asset file names its method by that name. A link name must
// name bank memory, so the device registers a copy of each record made in the
// library's memory, and a primitive's first word points at that copy. Records
// stay trivially copyable.
#pragma once

#include <cstdint>

#include "foundation/system/halxmath.h"
#include "sdk/gx/gx.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/ptr32.h"

namespace VornGL {

class DynamicLoader;
class RenderMethod;

// One entry of a primitive's field table: element count and data address.
struct GeoPrimField {
  be_u32 count;
  be_u32 data;
  void* Data() const { return MEMHostFromWord<void>(data.get()); }
};

// Laid out by the asset file: render method, program (0: the method's
// default), then one field entry per field of the render method.
struct GeoPrim {
  be_u32 renderMethod;
  be_u32 program;

  RenderMethod* GetRenderMethod() const { return MEMHostFromWord<RenderMethod>(renderMethod.get()); }
  const uint8_t* GetProgram() const { return MEMHostFromWord<const uint8_t>(program.get()); }
  GeoPrimField* Fields() { return reinterpret_cast<GeoPrimField*>(reinterpret_cast<uint8_t*>(this) + 8); }
  const GeoPrimField* Fields() const {
    return reinterpret_cast<const GeoPrimField*>(reinterpret_cast<const uint8_t*>(this) + 8);
  }
  void* Data(int field) const { return Fields()[field].Data(); }
  uint32_t Count(int field) const { return Fields()[field].count.get(); }
  bool Optimize(int index);
};
static_assert(sizeof(GeoPrim) == 8 && sizeof(GeoPrimField) == 8);

}  // namespace VornGL

namespace VornGLInternal {

// Interpreter state shared by the primitives of one render method.
struct PCodeData {
  VornGL::GeoPrimField* fields;
  const uint8_t* firstVariation;
  int compressedBlockField;
  int compressedBlock;
  void** uploadDestinations;
  uint32_t* uploadSources;
  int uploadCacheSize;
  void** scratchBuffers;
  void** outputBuffers;
  const uint8_t* defaultProgram;
  const void* displayList;
  unsigned displayListSize;
  int indexesPerVertex;
  int vertexMask;
  int primitiveType;
  uint8_t changeFlags[8];
  uint8_t directCall;
  uint8_t defaultProgramUsed;
  uint8_t renderMethodFlag;
  // How many entries the scratch and output arrays hold: lists in programs
  // from files are held against them.
  uint8_t scratchCapacity;
  uint8_t outputCapacity;
};

}  // namespace VornGLInternal

namespace VornGL {

using RenderFunction = void (*)(GeoPrim*);

class RenderMethod {
 public:
  // fieldNames ends with a null entry.
  RenderMethod(RenderFunction render, RenderFunction geomRender, RenderFunction modelRender, RenderFunction cleanup,
               const char* const* fieldNames, const int* fieldSizes, const char* name,
               VornGLInternal::PCodeData* pcodeData);
  RenderMethod(const RenderMethod&) = default;
  RenderMethod& operator=(const RenderMethod&) = default;

  // size: the bytes the processor may read from base (indexes past them read
  // as zeros), so a model's display list stays inside its own arrays.
  static void SetArray(GXAttr attribute, const void* base, unsigned char stride, uint32_t size);
  // Moves each array of the current vertex n entries on; what is left of its
  // size moves with it.
  static void IncrementArrays(unsigned n);

  int FieldCount() const { return mFieldCount; }
  int FieldIndex(const char* name) const;  // -1 when the method has no such field

  RenderFunction Render;
  RenderFunction GeomRender;
  RenderFunction ModelRender;
  RenderFunction Cleanup;
  const char* const* mFieldNames;
  const int* mFieldSizes;
  const char* mName;
  VornGLInternal::PCodeData* mpPCodeData;
  RenderMethod* mpNext;
  int mFieldCount;

  // The vertex-array cache, by the console's attribute number.
  static uint32_t gVertexArrays[GX_VA_MAX_ATTR];
  static uint8_t gVertexStrides[GX_VA_MAX_ATTR];
  static uint32_t gVertexSizes[GX_VA_MAX_ATTR];
};

}  // namespace VornGL

namespace VornGLInternal {

extern VornGL::RenderMethod* gpRenderMethodList;
// Pushes a record on the front of the list (the constructor does).
void AddRenderMethod(VornGL::RenderMethod* method);
// Called by the device: register the bank copies, and take them away again.
bool RegisterRenderMethodLinkNames();
void UnregisterRenderMethodLinkNames();
// The bank copy registered for a method name, or null.
VornGL::RenderMethod* RegisteredRenderMethod(const char* name);
// True when p is one of the registered copies: a primitive that names
// anything else is not drawn.
bool IsRegisteredRenderMethod(const void* p);

// The loader type "Model", registered by the device with the asset linker.
void ModelTypeConstructor(void* object, VornGL::DynamicLoader* loader, const char* name);
void ModelTypeDestructor(void* object);

// Field data inside the asset image being drawn is in the console's byte
// order; objects the program registered as link names are native. Model
// drawing sets the image; the readers below pick the order by address.
struct ImageRange {
  const uint8_t* start = nullptr;
  uint32_t size = 0;
  bool Contains(const void* p) const {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= start && b < start + size;
  }
  // [p, p + n) lies wholly in the image.
  bool Holds(const void* p, uint64_t n) const {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= start && b <= start + size && n <= uint64_t(start + size - b);
  }
};
extern ImageRange gDrawImage;

// [p, p + n) may be read: inside the image being drawn, or elsewhere in a bank.
bool Readable(const void* p, uint64_t n);
// [p, p + n) lies wholly in memory a link name stands for: a render object, data
// registered with its size, or another loaded file. What a file reaches outside
// itself is held to that.
bool LinkedReadable(const void* p, uint64_t n);
uint32_t FieldWord(const void* p);
inline int32_t FieldInt(const void* p) { return static_cast<int32_t>(FieldWord(p)); }
float FieldFloat(const void* p);
void FieldMatrix(const void* p, MATRIX4& out);
// A field whose first word holds an address.
inline void* FieldPointer(const void* p) { return MEMHostFromWord<void>(FieldWord(p)); }

}  // namespace VornGLInternal
