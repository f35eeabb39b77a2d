/*
 * Keeps a linked list of render methods, publishes a heap copy of each to the dynamic loader by
 * name, and later tells whether a pointer is one of those copies. Methods link themselves in when
 * constructed, so registration covers those that exist when it runs. A second group of helpers
 * checks that memory can be read and loads fields from it, swapping bytes for data inside the
 * current draw image. The last group shadows the vertex array settings sent to GX so that they can
 * be advanced between draws.
 */
#include "graphics/runtime/rendermethod.h"

#include <algorithm>
#include <cstring>

#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/renderobjects.h"
#include "graphics/runtime/state.h"

namespace VornGLInternal {

VornGL::RenderMethod* gpRenderMethodList = nullptr;
// Decides both the bounds used by Readable and the byte order used by FieldWord, so it must cover
// the file being drawn before its fields are read.
ImageRange gDrawImage;

namespace {
struct RegisteredCopy {
  VornGL::RenderMethod record;  // first, so the link name's address is the record's
  RegisteredCopy* next;
};
RegisteredCopy* gpCopies = nullptr;

// The registered copies most recently found by IsRegisteredRenderMethod: a
// model's primitives use a few methods over and over. Emptied whenever the
// copies go.
const void* gRecentCopies[4] = {};
unsigned gNextRecent = 0;
}  // namespace

// Pushes at the head, so the newest method comes first. Adding the same method twice would close
// the list into a loop.
void AddRenderMethod(VornGL::RenderMethod* method) {
  method->mpNext = gpRenderMethodList;
  gpRenderMethodList = method;
}

int CountBuiltInRenderMethods();

bool RegisterRenderMethodLinkNames() {
  // Keeps every render method's unit in the program.
  static volatile int sBuiltIn = CountBuiltInRenderMethods();
  (void)sBuiltIn;
  bool ok = true;
  for (VornGL::RenderMethod* m = gpRenderMethodList; m != nullptr; m = m->mpNext) {
    auto* copy = static_cast<RegisteredCopy*>(VornGLMalloc(sizeof(RegisteredCopy), "VornGL::RenderMethod"));
    if (copy == nullptr) {
      // One failed allocation does not stop the rest: the other methods still get their names, and
      // the result reports that the set is incomplete.
      ok = false;
      continue;
    }
    new (&copy->record) VornGL::RenderMethod(*m);
    copy->next = gpCopies;
    gpCopies = copy;
    // The loader gets the copy's address, which is the one IsRegisteredRenderMethod accepts; the
    // original's address is not recognised.
    VornGL::DynamicLoader::RegisterVar(m->mName, &copy->record);
  }
  return ok;
}

void UnregisterRenderMethodLinkNames() {
  while (gpCopies != nullptr) {
    RegisteredCopy* c = gpCopies;
    gpCopies = c->next;
    // The name is read from the copy, so this must come before the free.
    VornGL::DynamicLoader::UnRegisterVar(c->record.mName);
    VornGLFree(c, sizeof(RegisteredCopy));
  }
  // A later allocation could reuse a freed address, and a stale entry would then pass as a
  // registered method.
  for (const void*& recent : gRecentCopies) recent = nullptr;
}

VornGL::RenderMethod* RegisteredRenderMethod(const char* name) {
  for (RegisteredCopy* c = gpCopies; c != nullptr; c = c->next)
    if (std::strcmp(c->record.mName, name) == 0) return &c->record;
  return nullptr;
}

bool IsRegisteredRenderMethod(const void* p) {
  if (p == nullptr) return false;
  for (const void* recent : gRecentCopies)
    if (p == recent) return true;
  for (RegisteredCopy* c = gpCopies; c != nullptr; c = c->next)
    if (p == &c->record) {
      // Replaces the four entries in turn. The counter may wrap, since 4 divides its range.
      gRecentCopies[gNextRecent++ % 4] = p;
      return true;
    }
  return false;
}

bool Readable(const void* p, uint64_t n) {
  if (p == nullptr) return false;
  if (gDrawImage.Contains(p)) return gDrawImage.Holds(p, n);
  // Outside the file: within the extent of the object or link name it lies in
  // where that is known, else anywhere in console memory.
  if (const int known = RenderObjectExtent(p, n == 0 ? 1 : n)) return known > 0;
  // The size test comes before the narrowing cast: 0x100000001 bytes would otherwise be checked as
  // 1.
  return n <= 0xFFFFFFFFu && MEMHostIsBankAddress(p, static_cast<uint32_t>(n == 0 ? 1 : n));
}

// Stricter than Readable: with no known extent, the bytes must lie in a loaded image, not just
// anywhere in console memory.
bool LinkedReadable(const void* p, uint64_t n) {
  if (p == nullptr) return false;
  if (n == 0) n = 1;
  if (const int known = RenderObjectExtent(p, n)) return known > 0;
  return VornGL::DynamicLoader::InLoadedImage(p, n);
}

// Copies the bytes, so p need not be aligned. Nothing is checked here; the caller must know that
// four bytes are readable.
uint32_t FieldWord(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return gDrawImage.Contains(p) ? __builtin_bswap32(v) : v;
}

float FieldFloat(const void* p) {
  const uint32_t u = FieldWord(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void FieldMatrix(const void* p, MATRIX4& out) {
  const auto* b = static_cast<const uint8_t*>(p);
  // Row by row: element 6 is read at byte 24 and lands in m[1][2].
  for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = FieldFloat(b + 4 * i);
}

}  // namespace VornGLInternal

namespace VornGL {

uint32_t RenderMethod::gVertexArrays[GX_VA_MAX_ATTR] = {};
uint8_t RenderMethod::gVertexStrides[GX_VA_MAX_ATTR] = {};
uint32_t RenderMethod::gVertexSizes[GX_VA_MAX_ATTR] = {};

RenderMethod::RenderMethod(RenderFunction render, RenderFunction geomRender, RenderFunction modelRender,
                           RenderFunction cleanup, const char* const* fieldNames, const int* fieldSizes,
                           const char* name, VornGLInternal::PCodeData* pcodeData)
    : Render(render),
      GeomRender(geomRender),
      ModelRender(modelRender),
      Cleanup(cleanup),
      mFieldNames(fieldNames),
      mFieldSizes(fieldSizes),
      mName(name),
      mpPCodeData(pcodeData),
      mpNext(nullptr),
      mFieldCount(0) {
  while (fieldNames != nullptr && fieldNames[mFieldCount] != nullptr) ++mFieldCount;
  VornGLInternal::AddRenderMethod(this);
}

int RenderMethod::FieldIndex(const char* name) const {
  for (int i = 0; i < mFieldCount; ++i)
    if (std::strcmp(mFieldNames[i], name) == 0) return i;
  return -1;
}

void RenderMethod::SetArray(GXAttr attribute, const void* base, unsigned char stride, uint32_t size) {
  GXHostSetArray(attribute, base, stride, size);
  if (attribute < GX_VA_MAX_ATTR) {
    gVertexArrays[attribute] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
    gVertexStrides[attribute] = stride;
    gVertexSizes[attribute] = size;
  }
}

void RenderMethod::IncrementArrays(unsigned n) {
  unsigned mask = 0, type = 0;
  GeoPrimStateExtension::GetCurrentVertex(mask, type);
  // Mask bit of each attribute, in the order the arrays move.
  static const struct {
    unsigned bit;
    GXAttr attr;
  } kOrder[] = {{9, GX_VA_POS},   {10, GX_VA_NRM},  {12, GX_VA_CLR0}, {14, GX_VA_TEX0}, {13, GX_VA_CLR1},
                {15, GX_VA_TEX1}, {16, GX_VA_TEX2}, {17, GX_VA_TEX3}, {18, GX_VA_TEX4}, {19, GX_VA_TEX5},
                {20, GX_VA_TEX6}, {21, GX_VA_TEX7}};
  for (const auto& o : kOrder) {
    if ((mask & (1u << o.bit)) == 0) continue;
    // Widened to 64 bits because stride times n can exceed 32. With stride 12, n 100 and 1000
    // bytes left, the step of 1200 is cut to 1000 and the size becomes 0.
    const uint64_t step = uint64_t(gVertexStrides[o.attr]) * n;
    // Past its end an array stays at its end, empty, so nothing beyond is read.
    const uint32_t moved = static_cast<uint32_t>(std::min<uint64_t>(step, gVertexSizes[o.attr]));
    gVertexArrays[o.attr] += moved;
    gVertexSizes[o.attr] -= moved;
    GXHostSetArray(o.attr, MEMHostFromWord<void>(gVertexArrays[o.attr]), gVertexStrides[o.attr],
                   gVertexSizes[o.attr]);
  }
}

bool GeoPrim::Optimize(int) { return true; }

}  // namespace VornGL
