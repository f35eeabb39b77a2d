/*
 * Checks model records that lie inside a loaded file's image, then draws them and offers lookups
 * and edits on them. ModelConstructor runs CheckModel over the whole tree and writes the verdict
 * into mChecked; on success it registers the model, marks the in-file children and calls Optimize.
 * Drawing needs the sound verdict: DrawInternal sets the shared matrices, applies the patch list,
 * runs the primitives group by group through ProcessPCode and their render methods, then recurses
 * into the child lists. gDrawImage names the image that bounds reads during a check or draw, so it
 * is saved and restored around both.
 */
#include "graphics/runtime/model.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/pcode.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/rendermethod.h"
#include "graphics/runtime/renderobjects.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/transform.h"
#include "graphics/runtime/viewport.h"

namespace VornGL {

using VornGLInternal::ImageRange;

namespace {

// The verdict is stored in the record itself, which is file data, so ModelConstructor clears that
// word before checking. IsDrawable compares with this exact value; zero or anything else means not
// drawable.
constexpr uint32_t kSound = 0x4F4B4159u;  // "OKAY"
// Also serves as the memory that a refusal was already printed, so Refuse stays silent on later
// frames.
constexpr uint32_t kBroken = 0x4241443Fu; // "BAD?"
constexpr int kMaxSlots = 1024;
// A sibling chain longer than the number of models a whole tree may hold cannot be valid, so walks
// stop there even if mNext links run in a circle.
constexpr int kMaxSiblings = VornGLInternal::kMaxModelsInTree;

template <typename T> T* At(uint32_t word) { return MEMHostFromWord<T>(word); }

// Depends on ModelConstructor or MarkTree having recorded the image in the record; before that the
// two words have no meaning.
ImageRange RangeOf(const Model* m) { return ImageRange{At<const uint8_t>(m->mImageStart.get()), m->mImageSize.get()}; }

// Looks for the terminator between the string and the end of the image. The strcmp and strncmp
// calls elsewhere have no bound of their own and rely on this having passed.
bool StringIn(const ImageRange& image, const char* s) {
  if (!image.Contains(s)) return false;
  const size_t room = static_cast<size_t>(image.start + image.size - reinterpret_cast<const uint8_t*>(s));
  return std::memchr(s, 0, room) != nullptr;
}

// Says once per model that it will not be drawn.
void Refuse(Model* m, const char* why) {
  if (m->mChecked.get() == kBroken) return;
  m->mChecked = kBroken;
  PRINT_string(PRINT_CH_GRAPHICS, "VornGL::Model at 0x%08X is not drawn (%s)\n",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(m)), why);
}

// A primitive as drawing follows it: inside the image, a registered render
// method, its field table inside the image.
bool PrimitiveSound(const ImageRange& image, const GeoPrim* p) {
  // The eight header bytes must be proved inside the image before the render method word is read
  // from them, and the method must be registered before its field count is used.
  if (!image.Holds(p, 8)) return false;
  const RenderMethod* method = p->GetRenderMethod();
  if (!VornGLInternal::IsRegisteredRenderMethod(method)) return false;
  return image.Holds(p->Fields(), 8ull * method->FieldCount());
}

// Returns the first problem found, or null when the primitive is sound. With a null loader the
// link-name test on outside pointers is skipped, but the readability tests still apply.
const char* CheckPrimitive(const ImageRange& image, const GeoPrim* p, const DynamicLoader* loader) {
  if (!image.Holds(p, 8)) return "primitive outside the file";
  const RenderMethod* method = p->GetRenderMethod();
  if (!VornGLInternal::IsRegisteredRenderMethod(method)) return "primitive names no render method";
  if (!image.Holds(p->Fields(), 8ull * method->FieldCount())) return "field table outside the file";
  if (const uint8_t* program = p->GetProgram()) {
    if (!image.Contains(program)) return "program outside the file";
    const size_t available = static_cast<size_t>(image.start + image.size - program);
    if (const char* why = VornGLInternal::CheckPCode(program, available, *method, image)) return why;
  }
  // The checks below judge addresses against gDrawImage, so it must name this image for the length
  // of the loop. The loop ends through why or break, not return, so that the restore after it is
  // reached.
  const ImageRange saved = VornGLInternal::gDrawImage;
  VornGLInternal::gDrawImage = image;
  const char* why = nullptr;
  for (int i = 0; i < method->FieldCount() && why == nullptr; ++i) {
    const void* data = p->Data(i);
    if (data == nullptr) continue;
    // A pointer out of the file is sound only as the linker wrote it from a
    // link name; one the file spells out itself could name any memory.
    if (loader != nullptr && !image.Contains(data) && !loader->PatchedFromOutside(&p->Fields()[i].data)) {
      why = "field data outside the file that no link name gives";
      break;
    }
    // Data outside the file is held to what its link name stands for.
    auto readable = [&image](const void* d, uint64_t n) {
      return image.Contains(d) ? VornGLInternal::Readable(d, n) : VornGLInternal::LinkedReadable(d, n);
    };
    // A count of zero is held to one element: a field of size 64 with count 0 still needs 64
    // readable bytes. The 64-bit type keeps the later product with the field size from wrapping.
    const uint64_t count = p->Count(i) == 0 ? 1 : p->Count(i);
    const char* name = method->mFieldNames[i];
    const bool state = std::strcmp(name, "State") == 0;
    // Matches exactly Texture, Texture1, Texture2 and Texture3. A longer name such as Texture12
    // fails the test for the terminator at index 8 and is treated as plain field data.
    const bool texture = std::strncmp(name, "Texture", 7) == 0 && (name[7] == 0 || (name[7] >= '1' && name[7] <= '3' && name[8] == 0));
    const bool object = state || texture || std::strcmp(name, "LightBlock") == 0;
    using VornGLInternal::RenderObjectKind;
    if (object) {
      // Render states, texture objects and light blocks are made by the
      // program, never laid out in the file; states and texture objects must
      // be ones the linker made.
      if (image.Contains(data)) why = "render object laid out in the file";
      else if (state && !VornGLInternal::IsRenderObject(data, sizeof(GeoPrimState), RenderObjectKind::kState))
        why = "render state the linker did not make";
      else if (texture && !VornGLInternal::IsRenderObject(data, sizeof(TAR), RenderObjectKind::kTexture))
        why = "texture object the linker did not make";
      else if (!readable(data, 8)) why = "render object outside memory";
    } else if (std::strcmp(name, "PalletMatrixPtr") == 0) {
      // The palette field is the word that points at the bone palette; the
      // skinning reads that word and checks the palette itself.
      if (!readable(data, 4)) why = "field data outside the file";
    } else if (!readable(data, count * static_cast<unsigned>(method->mFieldSizes[i]))) {
      why = "field data outside the file";
    }
  }
  VornGLInternal::gDrawImage = saved;
  return why;
}

// The set of distinct models met in one tree. Add answers false both for a repeat and for a full
// array, so a model shared by two parents is refused just like a real loop.
struct Visit {
  const Model* seen[VornGLInternal::kMaxModelsInTree];
  int count = 0;
  bool Add(const Model* m) {
    for (int i = 0; i < count; ++i)
      if (seen[i] == m) return false;
    if (count == VornGLInternal::kMaxModelsInTree) return false;
    seen[count++] = m;
    return true;
  }
};

// Walks one record and then its children, returning null or the first problem. Each table is
// proved inside the image before an entry is read, and each entry before it is followed, so the
// order of the tests matters.
const char* CheckTree(const Model* m, const ImageRange& image, int depth, Visit& visit, const DynamicLoader* loader) {
  if (!image.Holds(m, sizeof(Model)) || (reinterpret_cast<uintptr_t>(m) & 3) != 0) return "model outside the file";
  if (!visit.Add(m)) return "child models form a loop";
  // Variables, sorted by name.
  const uint32_t variables = m->mVariables.count.get();
  if (variables != 0) {
    const auto* v = At<const Model::Variable>(m->mVariables.first.get());
    // The product is taken in 64 bits because the count comes from the file: 0x10000001 entries of
    // 16 bytes would wrap to 16 in 32 bits and pass.
    if (!image.Holds(v, 16ull * variables)) return "variables outside the file";
    for (uint32_t i = 0; i < variables; ++i)
      if (!StringIn(image, v[i].GetName())) return "variable name outside the file";
  }
  // Geometry groups: names and records with their bounding boxes.
  const uint32_t groups = m->mGroupCount.get();
  // Keeps the 32-bit offset arithmetic on group indexes small: at this limit the last record
  // starts at byte 4 + 4 * 65534 = 262140.
  if (groups > 0xFFFF) return "too many geometry groups";
  if (m->mGroupNames.get() != 0) {
    const auto* names = At<const be_u32>(m->mGroupNames.get());
    if (!image.Holds(names, 4ull * groups)) return "group names outside the file";
    for (uint32_t g = 0; g < groups; ++g)
      if (!StringIn(image, At<const char>(names[g].get()))) return "group name outside the file";
  }
  if (m->mGroups.get() != 0) {
    const auto* records = At<const uint8_t>(m->mGroups.get());
    // The records start four bytes into the block, so group 2 lies at byte 12. GetGeometry uses
    // the same layout.
    if (!image.Holds(records, 4 + 4ull * groups)) return "group records outside the file";
    for (uint32_t g = 0; g < groups; ++g) {
      const auto* rec = reinterpret_cast<const Geometry*>(records + 4 + 4 * g);
      // boxOffset counts words, so 5 means 20 bytes past the record. The 28 bytes are the seven
      // floats up to the last one that GetBoundingBox reads.
      if (!image.Holds(reinterpret_cast<const uint8_t*>(rec) + 4u * rec->boxOffset.get(), 28))
        return "group bounding box outside the file";
    }
  }
  // Primitives.
  if (m->mPrimitives.get() != 0) {
    const auto* list = At<const be_u32>(m->mPrimitives.get());
    if (!image.Holds(list, 4)) return "primitive list outside the file";
    // The word before this is the flag that Optimize tests. From here each group has a count
    // followed by that many primitive addresses, with nothing between groups.
    const be_u32* at = list + 1;
    for (uint32_t g = 0; g < groups; ++g) {
      if (!image.Holds(at, 4)) return "primitive list outside the file";
      const uint32_t n = at->get();
      if (!image.Holds(at + 1, 4ull * n)) return "primitive list outside the file";
      for (uint32_t i = 0; i < n; ++i)
        if (const char* why = CheckPrimitive(image, At<const GeoPrim>(at[1 + i].get()), loader)) return why;
      // Steps over the count and its entries, so a group of three primitives moves the cursor four
      // words. The next count is bounds-checked at the top of the loop.
      at += 1 + n;
    }
  }
  // Patches write only inside the file.
  if (m->mPatches.get() != 0) {
    const auto* patches = At<const be_u32>(m->mPatches.get());
    if (!image.Holds(patches, 4)) return "patch list outside the file";
    const uint32_t n = patches[0].get();
    // After the count come pairs of words, first the target address and then the value that
    // DrawInternal stores there.
    if (!image.Holds(patches + 1, 8ull * n)) return "patch list outside the file";
    for (uint32_t i = 0; i < n; ++i) {
      const auto* target = At<const uint8_t>(patches[1 + 2 * i].get());
      if (!image.Holds(target, 4) || ((target - image.start) & 3) != 0) return "patch outside the file";
    }
  }
  // Texture slots.
  if (m->mSlots.get() != 0) {
    const auto* cursor = At<const int>(m->mSlots.get());
    // A slot is a name word, a count, that many TAR addresses and a bit field; a zero name word
    // ends the list. The end word must turn up within 1024 steps, so at most 1023 slots pass.
    for (int s = 0;; ++s) {
      if (s == kMaxSlots || !image.Holds(cursor, 8)) return "texture slots outside the file";
      const auto* words = reinterpret_cast<const be_u32*>(cursor);
      if (words[0].get() == 0) break;
      if (!StringIn(image, At<const char>(words[0].get()))) return "slot name outside the file";
      const uint32_t tars = words[1].get();
      // The extra two bytes cover the bit field's own count, which has to be inside the image
      // before GetMemoryImageSize may read it. The full size is tested just after.
      if (!image.Holds(words + 2, 4ull * tars + 2)) return "texture slots outside the file";
      const auto* bits = reinterpret_cast<const VornGLInternal::BitField*>(words + 2 + tars);
      if (!image.Holds(bits, bits->GetMemoryImageSize())) return "texture slots outside the file";
      for (uint32_t j = 0; j < tars; ++j) {
        const TAR* tar = At<const TAR>(words[2 + j].get());
        if (tar != nullptr && !VornGLInternal::IsRenderObject(tar, sizeof(TAR), VornGLInternal::RenderObjectKind::kTexture))
          return "texture slot naming a texture object the linker did not make";
      }
      // The stepped cursor may point past the image, which is why the loop tests it again before
      // reading the next slot.
      int* next = const_cast<int*>(cursor);
      ModelShape_next(next);
      cursor = next;
    }
  }
  // Children: no loops, bounded depth.
  for (int list = 0; list < 3; ++list) {
    int siblings = 0;
    for (uint32_t c = m->mChildren[list].get(); c != 0;) {
      // The root is at depth 0, so children at depth 7 are the deepest accepted. DrawInternal and
      // MarkTree stop at the same constant.
      if (depth + 1 >= VornGLInternal::kMaxChildDepth) return "child models nested too deep";
      if (++siblings > kMaxSiblings) return "child models form a loop";
      const auto* child = At<const Model>(c);
      // A child in this image is checked in full here. One elsewhere must be a registered model,
      // which ModelConstructor grants after that model's own check, so its tables are not walked
      // again.
      if (image.Contains(child)) {
        if (const char* why = CheckTree(child, image, depth + 1, visit, loader)) return why;
      } else if (!VornGLInternal::IsRenderObject(child, sizeof(Model), VornGLInternal::RenderObjectKind::kModel)) {
        return "child model that was not checked";
      } else if (!visit.Add(child)) {
        return "child models form a loop";
      }
      // Read only after the child was accepted, since mNext is part of the record just proved.
      c = child->mNext.get();
    }
  }
  return nullptr;
}

// Patches are written at every draw, after the checks: they may set only the
// plain settings of a model record of the tree (matrix, scale, offset, box,
// sphere, radius, variation, draw switch), never a pointer, a count or the
// library's own notes.
bool PlainSetting(uint32_t offset) {
  // In the record's layout 8 to 155 runs from the word after the variable table through mRadius;
  // 192 is mVariation, 200 mDrawSwitch and 216 mUnused216. Offset 156, the group count, is the
  // first one shut out, because changing it would undo the check of every table it measures.
  return (offset >= 8 && offset < 156) || offset == 192 || offset == 200 || offset == 216;
}

// Needs a finished CheckTree: the visit list must hold the complete tree, and the patch lists are
// read here without further bounds tests.
const char* CheckPatchTargets(const Visit& visit, const ImageRange& image) {
  for (int k = 0; k < visit.count; ++k) {
    const Model* m = visit.seen[k];
    // Models from another image are left out because their patch lists were not measured against
    // this one.
    if (!image.Contains(m) || m->mPatches.get() == 0) continue;
    const auto* patches = At<const be_u32>(m->mPatches.get());
    for (uint32_t i = 0; i < patches[0].get(); ++i) {
      const auto* target = At<const uint8_t>(patches[1 + 2 * i].get());
      bool plain = false;
      // A patch may aim at any record in the tree, not just its owner's, so a parent can set a
      // child's matrix or draw switch.
      for (int r = 0; r < visit.count && !plain; ++r) {
        const auto* record = reinterpret_cast<const uint8_t*>(visit.seen[r]);
        plain = target >= record && target < record + sizeof(Model) && PlainSetting(uint32_t(target - record));
      }
      if (!plain) return "patch of a word that is not a plain model setting";
    }
  }
  return nullptr;
}

// Children laid out in the same file need not be typed objects of their own:
// once the tree is found sound, each is marked as its parent is.
void MarkTree(Model* m, const ImageRange& image, uint32_t frame, int depth) {
  for (int list = 0; list < 3 && depth < VornGLInternal::kMaxChildDepth; ++list)
    for (uint32_t c = m->mChildren[list].get(); c != 0;) {
      Model* child = At<Model>(c);
      if (image.Contains(child) && child->mChecked.get() != kSound) {
        // DrawInternal takes its bounds from the model being drawn, so each in-file child needs
        // the image range in its own record, besides the verdict that lets IsDrawable pass.
        child->mImageStart = MEMHostToWord(image.start);
        child->mImageSize = image.size;
        child->mLastDrawFrame = frame;
        child->mChecked = kSound;
        MarkTree(child, image, frame, depth + 1);
      }
      c = child->mNext.get();
    }
}

// Fills out row by row, so element 7 goes to row 1, column 3. The result is a reference to the
// caller's out and lives no longer than it does.
const MATRIX4& OwnMatrix(const Model* m, MATRIX4& out) {
  for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = m->mMatrix[i].get();
  return out;
}

}  // namespace

// box[3] is skipped, as the maximum starts at the fifth float. There is no bounds test here; the
// record must come from a model that passed CheckTree.
void Geometry::GetBoundingBox(COORD3& minimum, COORD3& maximum) const {
  const auto* box = reinterpret_cast<const be_f32*>(reinterpret_cast<const uint8_t*>(this) + 4u * boxOffset.get());
  minimum = COORD3(box[0].get(), box[1].get(), box[2].get());
  maximum = COORD3(box[4].get(), box[5].get(), box[6].get());
}

const char* Model::Variable::GetName() const { return At<const char>(name.get()); }
void* Model::Variable::GetValue() const { return At<void>(value.get()); }

const Model::Variable* Model::VariableTable::begin() const { return At<const Variable>(first.get()); }
const Model::Variable* Model::VariableTable::end() const { return begin() + count.get(); }

// With find_end this gives the half-open range of names that share a prefix, provided such names
// stand together. For eye_a, eye_b, jaw and the prefix eye_, the two return entries 0 and 2.
// Without a match both return end(), an empty range.
const Model::Variable* Model::VariableTable::find_first(const char* prefix) const {
  const size_t n = std::strlen(prefix);
  for (const Variable* v = begin(); v != end(); ++v)
    if (std::strncmp(v->GetName(), prefix, n) == 0) return v;
  return end();
}

// Searches backwards and returns the entry after the last match, reading v - 1 so that end()
// itself is not dereferenced.
const Model::Variable* Model::VariableTable::find_end(const char* prefix) const {
  const size_t n = std::strlen(prefix);
  for (const Variable* v = end(); v != begin(); --v)
    if (std::strncmp((v - 1)->GetName(), prefix, n) == 0) return v;
  return end();
}

bool Model::IsDrawable() const { return mChecked.get() == kSound; }

// If names repeat, the first one wins. The result is the Geometry record inside the image, so a
// change to its visibility takes effect at the next draw.
void* Model::GetGeometry(const char* name) {
  if (name == nullptr || !IsDrawable() || mGroupNames.get() == 0 || mGroups.get() == 0) return nullptr;
  const auto* names = At<const be_u32>(mGroupNames.get());
  for (uint32_t g = 0; g < mGroupCount.get(); ++g)
    if (std::strcmp(At<const char>(names[g].get()), name) == 0) return GetGeometry(static_cast<int>(g));
  return nullptr;
}

void* Model::GetGeometry(int n) {
  // The test for a negative index must come before the cast, which would turn it into a large
  // unsigned number.
  if (!IsDrawable() || n < 0 || static_cast<uint32_t>(n) >= mGroupCount.get() || mGroups.get() == 0) return nullptr;
  return At<uint8_t>(mGroups.get()) + 4 + 4 * n;
}

COORD4 Model::GetOffset() const { return COORD4{mOffset[0].get(), mOffset[1].get(), mOffset[2].get(), mOffset[3].get()}; }

void Model::GetBoundingBox(COORD3& minimum, COORD3& maximum) const {
  minimum = COORD3(mBoxMin[0].get(), mBoxMin[1].get(), mBoxMin[2].get());
  maximum = COORD3(mBoxMax[0].get(), mBoxMax[1].get(), mBoxMax[2].get());
}

// Passes the two header words, the TAR addresses and the bit field rounded up to four bytes. With
// 3 TARs and 3 bits that is 8 + 12 + 4 = 24 bytes. The cursor must stand on a real slot, not on
// the zero word that ends the list.
void ModelShape_next(int*& cursor) {
  auto* words = reinterpret_cast<be_u32*>(cursor);
  const uint32_t tars = words[1].get();
  const auto* bits = reinterpret_cast<const VornGLInternal::BitField*>(words + 2 + tars);
  const unsigned image = (bits->GetMemoryImageSize() + 3u) & ~3u;
  cursor = reinterpret_cast<int*>(reinterpret_cast<uint8_t*>(words + 2 + tars) + image);
}

namespace {
// Every TAR of one slot, the current variation's copy where the bit says so.
template <typename Fn> void ForEachTar(Model* m, be_u32* words, Fn fn) {
  const uint32_t tars = words[1].get();
  const auto* bits = reinterpret_cast<const VornGLInternal::BitField*>(words + 2 + tars);
  for (uint32_t j = 0; j < tars; ++j) {
    TAR* tar = At<TAR>(words[2 + j].get());
    if (tar == nullptr) continue;
    // The variation's copy must lie in the same array the linker made.
    if (bits->GetBit(j))
      tar = reinterpret_cast<TAR*>(reinterpret_cast<uintptr_t>(tar) + uintptr_t(m->mVariation.get()) * sizeof(TAR));
    // The variation can change after the check, so the shifted address is looked up anew;
    // variation 2 points two TARs beyond the one named in the file. An address that is not a
    // linker-made texture is skipped.
    if (VornGLInternal::IsRenderObject(tar, sizeof(TAR), VornGLInternal::RenderObjectKind::kTexture)) fn(tar);
  }
}
}  // namespace

void Model::SetTexture(const char* slotName, SHAPE* image) {
  if (slotName == nullptr || mSlots.get() == 0 || !IsDrawable()) return;
  int* cursor = At<int>(mSlots.get());
  for (auto* words = reinterpret_cast<be_u32*>(cursor); words[0].get() != 0;
       ModelShape_next(cursor), words = reinterpret_cast<be_u32*>(cursor)) {
    if (std::strcmp(At<const char>(words[0].get()), slotName) != 0) continue;
    ForEachTar(this, words, [image](TAR* t) { t->SwapShape(image); });
    // Stops at the first slot of that name; later slots with the same name keep their image.
    return;
  }
}

// With a null shapeFile, SwapShape gets a null image for every slot. Otherwise the slot name is
// looked up in the file, and a slot without a match keeps the image it has.
void Model::SetTextures(const char* shapeFile) {
  if (mSlots.get() == 0 || !IsDrawable()) return;
  int* cursor = At<int>(mSlots.get());
  for (auto* words = reinterpret_cast<be_u32*>(cursor); words[0].get() != 0;
       ModelShape_next(cursor), words = reinterpret_cast<be_u32*>(cursor)) {
    SHAPE* image = nullptr;
    if (shapeFile != nullptr) {
      image = RobustShapeLocate(shapeFile, At<const char>(words[0].get()));
      if (image == nullptr) continue;
    }
    ForEachTar(this, words, [image](TAR* t) { t->SwapShape(image); });
  }
}

// The first pass compares the full name with every entry, and just when that fails does the second
// try four characters: wheel_left is then sought as whee. An exact match late in the directory
// thus beats a short match early in it.
SHAPE* RobustShapeLocate(const char* shapeFile, const char* name) {
  if (shapeFile == nullptr || name == nullptr) return nullptr;
  const auto* file = reinterpret_cast<const uint8_t*>(shapeFile);
  // Directory entries are eight bytes long from byte 16, with the image's offset from the file
  // start in their second word. For entry 2 that word is at 16 + 16 + 4 = 36.
  const uint32_t count = ReadBE32(file + 8);
  char shortName[8];
  std::snprintf(shortName, sizeof shortName, "%.4s", name);
  for (const char* wanted : {name, static_cast<const char*>(shortName)})
    for (uint32_t i = 0; i < count; ++i)
      if (std::strcmp(DynamicLoader::GetShapeName(shapeFile, i), wanted) == 0)
        return reinterpret_cast<SHAPE*>(const_cast<uint8_t*>(file) + ReadBE32(file + 16 + 8 * i + 4));
  return nullptr;
}

// Walks the primitive list without bounds tests, so it may run just on a checked model. A nonzero
// first word in the list skips the work, and the index passed on restarts at 0 in each group.
void Model::Optimize() {
  if (mPrimitives.get() == 0) return;
  auto* list = At<be_u32>(mPrimitives.get());
  if (list[0].get() != 0) return;
  be_u32* at = list + 1;
  for (uint32_t g = 0; g < mGroupCount.get(); ++g) {
    const uint32_t n = at->get();
    for (uint32_t i = 0; i < n; ++i) At<GeoPrim>(at[1 + i].get())->Optimize(static_cast<int>(i));
    at += 1 + n;
  }
}

void Model::CheckIfSafeToDelete() {
  // A model last drawn in frame 99 must wait if deleted in frame 100, where the difference is 1,
  // but not in frame 101. The wait keeps the memory in place until pending draws have finished.
  if (RenderContext::gCurrentFrameNumber - mLastDrawFrame.get() >= 2) return;
  RenderContextBase* context = Device::GetCurrentContextStatic();
  if (context != nullptr) context->GetExtension()->WaitForDrawsToComplete();
}

void Model::Draw(const MATRIX4& world) { DrawInternal(world, 0); }

void Model::DrawInternal(const MATRIX4& world, int depth) {
  if (!IsDrawable() || mDrawSwitch.get() == 0 || depth >= VornGLInternal::kMaxChildDepth) return;
  RenderContextBase* context = Device::GetCurrentContextStatic();
  ViewPort* viewport = context != nullptr ? context->GetCurrentViewPort() : nullptr;
  // The test runs before the frame number and matrices are written. A model out of view returns
  // here, so its children are not drawn either, whatever their own spheres say.
  if (viewport != nullptr && viewport->GetEnableModelSphereCull()) {
    Transform w;
    w.BuildMatrix(&world);
    COORD3 centre(mSphere[0].get(), mSphere[1].get(), mSphere[2].get());
    w.TransformPoint(centre, centre);
    if (!viewport->IsSphereInView(centre, mRadius.get())) return;
  }
  mLastDrawFrame = RenderContext::gCurrentFrameNumber;

  *ViewPort::gpModelMatrix = world;
  // Render methods draw with these shared matrices, so they must be up to date before the first
  // primitive is processed.
  MultMatrix(&world, ViewPort::gpViewProjectionMatrix, ViewPort::gpModelViewProjectionMatrix);
  MultMatrix(&world, ViewPort::gpViewMatrix, ViewPort::gpModelViewMatrix);

  const ImageRange image = RangeOf(this);
  const ImageRange saved = VornGLInternal::gDrawImage;
  // ProcessPCode bounds programs and display lists by this image. A child can belong to another
  // file, so each call sets its own range and puts the caller's back at the end.
  VornGLInternal::gDrawImage = image;
  // Patches come before the variation, scale and primitives are read, so they count for this draw.
  // The draw switch and sphere were read earlier, so a patch to this model's own reaches the next
  // draw.
  if (mPatches.get() != 0) {
    auto* patches = At<be_u32>(mPatches.get());
    const uint32_t n = image.Holds(patches, 4) ? patches[0].get() : 0;
    if (image.Holds(patches + 1, 8ull * n))
      for (uint32_t i = 0; i < n; ++i) {
        auto* target = At<be_u32>(patches[1 + 2 * i].get());
        if (image.Holds(target, 4)) *target = patches[2 + 2 * i].get();
      }
  }
  VornGLInternal::CurrentVariation = static_cast<int>(mVariation.get());
  VornGLInternal::ModelSetScale(COORD4{mScale[0].get(), mScale[1].get(), mScale[2].get(), mScale[3].get()},
                                GetOffset());

  if (mPrimitives.get() != 0) {
    const auto* list = At<const be_u32>(mPrimitives.get());
    const be_u32* at = list + 1;
    const uint32_t groups = mGroupCount.get();
    GeoPrim* last = nullptr;
    RenderMethod* active = nullptr;
    bool broken = false;
    for (uint32_t g = 0; g < groups && !broken; ++g) {
      // The list is measured again at each draw because the image can be written between draws. A
      // failure leaves both loops through broken, so the Cleanup below still runs.
      if (!image.Holds(at, 4) || !image.Holds(at + 1, 4ull * at->get())) {
        broken = true;
        break;
      }
      const uint32_t n = at->get();
      const auto* record = static_cast<const Geometry*>(GetGeometry(static_cast<int>(g)));
      // A group without a readable record counts as visible. For a hidden group the inner loop is
      // skipped, but the cursor must still move past its entries.
      const bool visible = record == nullptr || !image.Holds(record, 4) || record->visibility.get() != 0;
      for (uint32_t i = 0; visible && i < n; ++i) {
        GeoPrim* p = At<GeoPrim>(at[1 + i].get());
        if (!PrimitiveSound(image, p)) {
          broken = true;
          break;
        }
        RenderMethod* method = p->GetRenderMethod();
        if (method != active) {
          // The old method is closed with the last primitive it drew before the new one starts.
          if (last != nullptr) last->GetRenderMethod()->Cleanup(last);
          last = nullptr;
          // Cleared until the program has succeeded. If it fails, the next primitive starts its
          // method afresh with ModelRender and GeomRender instead of assuming they already ran.
          active = nullptr;
          if (!VornGLInternal::ProcessPCode(p, VornGLInternal::PCODE_NEW_METHOD)) continue;
          method->ModelRender(p);
          method->GeomRender(p);
          active = method;
        } else {
          if (!VornGLInternal::ProcessPCode(p, VornGLInternal::PCODE_SAME_METHOD)) continue;
          // ModelRender runs once per run of a method, GeomRender again for the first primitive of
          // a later group.
          if (i == 0) method->GeomRender(p);
        }
        method->Render(p);
        last = p;
      }
      at += 1 + n;
    }
    if (last != nullptr) last->GetRenderMethod()->Cleanup(last);
    // Marks the model broken, so later calls stop at IsDrawable. Primitives already drawn in this
    // call stay drawn.
    if (broken) Refuse(this, "its primitive list changed into something unsound");
  }

  // Children come after the model's own primitives because each child overwrites the shared
  // matrices, scale and variation, and these are not put back.
  for (int list = 0; list < 3; ++list) {
    int siblings = 0;
    for (uint32_t c = mChildren[list].get(); c != 0 && siblings < kMaxSiblings; ++siblings) {
      Model* child = At<Model>(c);
      // The child's address is checked before any of it is read; a bad one ends this list, and the
      // next list is still tried.
      if (!image.Holds(child, sizeof(Model)) &&
          !VornGLInternal::IsRenderObject(child, sizeof(Model), VornGLInternal::RenderObjectKind::kModel))
        break;
      MATRIX4 own;
      if (list == 0) {
        child->DrawInternal(world, depth + 1);
      } else if (list == 1) {
        child->DrawInternal(OwnMatrix(child, own), depth + 1);
      } else {
        Transform t;
        t.BuildMatrix(&OwnMatrix(child, own));
        t.PrependMatrix(&world);
        child->DrawInternal(*t.AsMatrix(), depth + 1);
      }
      c = child->mNext.get();
    }
  }
  VornGLInternal::gDrawImage = saved;
}

}  // namespace VornGL

namespace VornGLInternal {

const char* CheckModel(const VornGL::Model* model, const uint8_t* image, uint32_t size,
                       const VornGL::DynamicLoader* loader) {
  VornGL::Visit* visit = static_cast<VornGL::Visit*>(VornGLTempMalloc(sizeof(VornGL::Visit), "VornGL::Model check"));
  if (visit == nullptr) return "no memory to check it";
  // The block comes as raw memory, so the constructor call is what sets count to zero.
  new (visit) VornGL::Visit();
  const char* why = VornGL::CheckTree(model, ImageRange{image, size}, 0, *visit, loader);
  // Runs second because it trusts the bounds proved by CheckTree and uses the visit list that it
  // filled.
  if (why == nullptr) why = VornGL::CheckPatchTargets(*visit, ImageRange{image, size});
  VornGLFree(visit, sizeof(VornGL::Visit));
  return why;
}

// With a null loader nothing is touched and the record keeps its earlier verdict. Otherwise the
// verdict is settled before the model is registered, so a model that fails cannot be accepted as a
// child of another file's tree.
void ModelConstructor(void* object, VornGL::DynamicLoader* loader, const char* name) {
  auto* model = static_cast<VornGL::Model*>(object);
  if (loader == nullptr) return;
  // The record is written below, so it must be clear of the linker's tables.
  if (model == nullptr || !loader->HoldsObject(model, sizeof(VornGL::Model))) {
    PRINT_string(PRINT_CH_GRAPHICS, "VornGL::Model %s is not drawn (outside its file's data)\n", name ? name : "?");
    loader->RefuseObject(object);
    return;
  }
  model->mImageStart = MEMHostToWord(loader->GetImage());
  model->mImageSize = loader->GetImageSize();
  // Puts the last draw far enough back that CheckIfSafeToDelete does not wait for a model that was
  // never drawn.
  model->mLastDrawFrame = VornGL::RenderContext::gCurrentFrameNumber - 5;
  model->mChecked = 0;
  const char* why = CheckModel(model, static_cast<const uint8_t*>(loader->GetImage()), loader->GetImageSize(), loader);
  if (why != nullptr) {
    model->mChecked = VornGL::kBroken;
    PRINT_string(PRINT_CH_GRAPHICS, "VornGL::Model %s is not drawn (%s)\n", name ? name : "?", why);
    return;
  }
  model->mChecked = VornGL::kSound;
  AddRenderObject(model, sizeof(VornGL::Model), RenderObjectKind::kModel);
  VornGL::MarkTree(model, VornGL::ImageRange{static_cast<const uint8_t*>(loader->GetImage()), loader->GetImageSize()},
                   model->mLastDrawFrame.get(), 0);
  // Must follow the check, since Optimize follows the primitive addresses as they stand.
  model->Optimize();
}

void ModelDestructor(void* object) {
  auto* model = static_cast<VornGL::Model*>(object);
  if (model == nullptr) return;
  // Unregistered first, so lookups no longer find the model while the wait for its last draws goes
  // on.
  RemoveRenderObject(model);
  model->CheckIfSafeToDelete();
}

void ModelTypeConstructor(void* object, VornGL::DynamicLoader* loader, const char* name) {
  ModelConstructor(object, loader, name);
}
void ModelTypeDestructor(void* object) { ModelDestructor(object); }

}  // namespace VornGLInternal
