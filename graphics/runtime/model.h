// The drawable object of an asset file, laid out completely inside the file's
// data: named variables, texture slots, geometry groups shown or hidden one by
// one, the primitives drawn by their render methods, a position scale and
// offset, bounding volumes and three lists of child models.
//
// The file is outside input. The loader's constructor holds the whole model
// (records, strings, primitives, programs, fields, patches, slots, children)
// against the image before it may be drawn; a model that does not hold
// together is never drawn and says so once on the print channel. Drawing
// still checks every word it follows, because the patch list and the game
// write into the image between draws.
#pragma once

#include <cstdint>

#include "foundation/system/halxmath.h"
#include "sdk/mem/endian.h"

struct SHAPE;

namespace VornGL {

class DynamicLoader;
class TAR;

// One geometry group record: the offset (in words, from the record) of the
// group's bounding box and its visibility.
struct Geometry {
  be_u16 boxOffset;
  be_u16 visibility;
  void GetBoundingBox(COORD3& minimum, COORD3& maximum) const;
};

class Model {
 public:
  struct Variable {
    be_u32 name;
    be_u16 reserved;
    be_u16 flags;
    be_u32 reserved2;
    be_u32 value;
    const char* GetName() const;
    void* GetValue() const;
    bool IsModifiable() const { return (flags.get() & 3) != 0; }
  };
  struct VariableTable {
    be_u32 first;
    be_u32 count;
    const Variable* begin() const;
    const Variable* end() const;
    const Variable* find_first(const char* prefix) const;
    const Variable* find_end(const char* prefix) const;
  };

  void Draw(const MATRIX4& world);
  void* GetGeometry(const char* name);
  void* GetGeometry(int n);
  COORD4 GetOffset() const;
  void GetBoundingBox(COORD3& minimum, COORD3& maximum) const;
  void SetTexture(const char* slotName, SHAPE* image);
  void SetTextures(const char* shapeFile);
  void Optimize();
  void CheckIfSafeToDelete();

  // True once the constructor found the model sound.
  bool IsDrawable() const;

  VariableTable mVariables;  // 0
  be_u32 mUnused8;           // 8
  be_f32 mMatrix[16];        // 12: own matrix, for children of the second and third kind
  be_f32 mScale[4];          // 76
  be_f32 mOffset[4];         // 92
  be_f32 mBoxMin[4];         // 108
  be_f32 mBoxMax[4];         // 124
  be_f32 mSphere[3];         // 140
  be_f32 mRadius;            // 152
  be_u32 mGroupCount;        // 156
  be_u32 mGroupNames;        // 160
  be_u32 mChildren[3];       // 164: parent's matrix, own matrix, parent's times own
  be_u32 mNext;              // 176
  // 180: not used by the file layout; the constructor records the image here.
  be_u32 mImageStart;
  be_u32 mImageSize;
  be_u32 mSlots;      // 188
  be_u32 mVariation;  // 192
  be_u32 mGroups;     // 196
  be_u32 mDrawSwitch; // 200
  be_u32 mPrimitives; // 204
  be_u32 mPatches;    // 208
  // 212: not used by the file layout; the constructor's verdict.
  be_u32 mChecked;
  be_u32 mUnused216;     // 216
  be_u32 mLastDrawFrame; // 220

 private:
  void DrawInternal(const MATRIX4& world, int depth);
};
static_assert(sizeof(Model) == 224);

// Steps a texture-slot cursor to the next slot record.
void ModelShape_next(int*& cursor);
// An image of a shape file by name, else by its first four characters.
SHAPE* RobustShapeLocate(const char* shapeFile, const char* name);

}  // namespace VornGL

namespace VornGLInternal {

// The memory image of a bit field: a 16-bit count, then the bits, least
// significant first.
struct BitField {
  be_u16 count;
  uint8_t bits[2];
  unsigned GetMemoryImageSize() const { return 2u + (count.get() + 7u) / 8u; }
  bool GetBit(unsigned i) const { return i < count.get() && (bits[i / 8] >> (i % 8) & 1) != 0; }
};

// The loader type "Model".
void ModelConstructor(void* model, VornGL::DynamicLoader* loader, const char* name);
void ModelDestructor(void* model);

// Holds a model against an image; null when sound, else what is wrong.
// With the loader linking the file, field data outside the file must come from
// a link name the loader resolved.
const char* CheckModel(const VornGL::Model* model, const uint8_t* image, uint32_t size,
                       const VornGL::DynamicLoader* loader = nullptr);

constexpr int kMaxChildDepth = 8;
constexpr int kMaxModelsInTree = 256;

}  // namespace VornGLInternal
