/*
 * Checks and runs the byte programs that prepare a primitive for its render method. CheckPCode
 * walks a program once against the file image; ProcessPCode runs it for a draw, shifting fields by
 * the current variation, filling the volatile buffer, setting vertex descriptors and leaving the
 * results in the method's PCodeData. Because the shifts are written into the primitive's own
 * fields, UndoVariations has to take them out again. Both walkers decode the same opcodes, so a
 * change to an instruction's length or operands must be made in both. The last functions send draw
 * commands to the graphics FIFO.
 */
#include "graphics/runtime/pcode.h"

#include <cstring>

#include "foundation/system/printstr.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/profiler.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"

namespace VornGLInternal {

// DrawInternal sets this before a model's primitives. It must not change between a program's run
// and its undo, or the undo would subtract a different amount than was added.
int CurrentVariation = 0;

namespace {

VornGL::ProfilerRegion gMemCopies("Mem Copies", 0x600080FFu);

constexpr unsigned kMaxOpcode = 11;

// Operands follow one-byte opcodes and may sit at any address, so they are put together byte by
// byte, highest first.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t BE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Lets through the matrix indexes, position, normal, colours and texture coordinates, plus the NBT
// normal; the array attributes numbered between GX_VA_TEX7 and GX_VA_NBT are refused.
bool IsVertexDescAttribute(unsigned a) { return a <= GX_VA_TEX7 || a == GX_VA_NBT; }

VornGL::RenderContextExtension* CurrentExtension() {
  VornGL::RenderContextBase* c = VornGL::Device::GetCurrentContextStatic();
  return c != nullptr ? c->GetExtension() : nullptr;
}

// Null means either no current buffer or no room in it; callers report both as a full buffer.
void* Reserve(unsigned size) {
  VornGL::VolatileBuffer* vb = VornGL::RenderContextExtension::GetCurrentVolatileBuffer();
  return vb != nullptr ? vb->Reserve(size) : nullptr;
}

// Undoes the variation instructions run so far, when a program stops halfway.
void UndoPartial(const uint8_t* first, const uint8_t* stop, VornGL::GeoPrimField* fields) {
  // Relies on variation instructions standing side by side, each six bytes long: opcode, field
  // number and a four-byte stride.
  for (const uint8_t* p = first; p != nullptr && p < stop && *p == 2; p += 6) {
    VornGL::GeoPrimField& f = fields[p[1]];
    f.data = f.data.get() - BE32(p + 2) * static_cast<uint32_t>(CurrentVariation);
  }
}

// A broken or starved primitive repeats every frame; a few lines find it.
int gFailuresReported = 0;
// The limit of eight lines is shared by all primitives. The constant false result lets a caller
// report and give up in one return.
bool Fail(const char* why) {
  if (gFailuresReported < 8) {
    ++gFailuresReported;
    PRINT_string(PRINT_CH_GRAPHICS, "VornGL: primitive not drawn (%s)\n", why);
  }
  return false;
}

}  // namespace

// Offsets go in the fourth row, as for row vectors: with scale 2 and offset 5, x = 3 becomes 11.
// The w parts of both arguments are ignored.
void ModelSetScale(const COORD4& scale, const COORD4& offset) {
  MATRIX4& m = *gpModelScale;
  std::memset(&m, 0, sizeof m);
  m.m[0][0] = scale.x;
  m.m[1][1] = scale.y;
  m.m[2][2] = scale.z;
  m.m[3][0] = offset.x;
  m.m[3][1] = offset.y;
  m.m[3][2] = offset.z;
  m.m[3][3] = 1.0f;
}

// Returns null once opcode 0 is reached with everything before it sound, else the first problem.
// Operands are tested against available before they are read.
const char* CheckPCode(const uint8_t* program, size_t available, const VornGL::RenderMethod& method,
                       const ImageRange& image) {
  const PCodeData* pd = method.mpPCodeData;
  const int fields = method.FieldCount();
  size_t at = 0;
  bool variationsOpen = true;  // variation instructions must stand together
  bool seenVariation = false;
  auto need = [&](size_t n) { return at + n <= available; };
  for (;;) {
    if (!need(1)) return "program runs past the file";
    const unsigned op = program[at];
    if (op > kMaxOpcode) return "unknown opcode";
    if (op == 2) {
      // The undo walks stop at the first byte that is not opcode 2, so a later variation would be
      // missed. The sequence 2, 2, 1 passes; in 2, 1, 2 the opcode 1 closes the run and the last 2
      // is refused.
      if (seenVariation && !variationsOpen) return "variation instructions apart";
      seenVariation = true;
    } else if (seenVariation) {
      variationsOpen = false;
    }
    switch (op) {
      case 0:
        return nullptr;
      case 1:
        at += 1;
        break;
      case 2:
        if (!need(6)) return "program runs past the file";
        if (program[at + 1] >= fields) return "variation of a field the method lacks";
        at += 6;
        break;
      case 3:
      case 6: {
        ++at;
        int entries = 0;
        for (;;) {
          if (!need(1)) return "program runs past the file";
          // Entries are pairs of field number and element size. The end mark is a pair too, so 03
          // 01 20 FF 00 is one entry and takes five bytes.
          if (program[at] == 0xFF) {
            if (!need(2)) return "program runs past the file";
            at += 2;
            break;
          }
          if (!need(2)) return "program runs past the file";
          if (program[at] >= fields) return "list names a field the method lacks";
          ++entries;
          at += 2;
        }
        // ProcessPCode stores one result per entry in the method's arrays, so the list must fit
        // the array that belongs to the opcode.
        const int capacity = op == 3 ? pd->uploadCacheSize : pd->outputCapacity;
        if (entries > capacity) return "list longer than the method's array";
        break;
      }
      case 4:
        if (!need(2)) return "program runs past the file";
        if (program[at + 1] > 7) return "change flag outside the eight";
        at += 2;
        break;
      case 5: {
        ++at;
        int entries = 0;
        for (;;) {
          if (!need(3)) return "program runs past the file";
          const unsigned count = BE16(program + at);
          // Each entry is a two-byte count and a one-byte size. The zero count that ends the list
          // also carries a size byte, hence the step before the test.
          at += 3;
          if (count == 0) break;
          ++entries;
        }
        if (entries > pd->scratchCapacity) return "list longer than the method's array";
        break;
      }
      case 7: {
        if (!need(9)) return "program runs past the file";
        const auto* list = MEMHostFromWord<const uint8_t>(BE32(program + at + 1));
        const uint32_t size = BE32(program + at + 5);
        if (!image.Holds(list, size) || list == nullptr) return "display list outside the file";
        at += 9;
        break;
      }
      case 8:
      case 9:
      case 10:
        if (!need(2)) return "program runs past the file";
        if (!IsVertexDescAttribute(program[at + 1])) return "unknown vertex attribute";
        at += 2;
        break;
      case 11:
        if (!need(2)) return "program runs past the file";
        if (program[at + 1] > 31) return "position fraction bits above 31";
        at += 2;
        break;
    }
  }
}

// Returns false when the primitive cannot be drawn, with field shifts already undone. On success
// the results stay in the method's PCodeData, which primitives of that method share, so they must
// be used before the next one is processed.
bool ProcessPCode(VornGL::GeoPrim* prim, PCodeNewRenderMethodFlag flag) {
  VornGL::RenderMethod* method = prim->GetRenderMethod();
  PCodeData* pd = method->mpPCodeData;
  VornGL::GeoPrimField* fields = prim->Fields();
  const int fieldCount = method->FieldCount();
  pd->fields = fields;
  pd->defaultProgramUsed = 0;
  if (flag == PCODE_NEW_METHOD) {
    pd->directCall = 0;
    // A new method starts with every change flag raised. For a further primitive of the same
    // method they start cleared, and opcode 4 raises those the program names.
    std::memset(pd->changeFlags, 1, sizeof pd->changeFlags);
  } else {
    pd->directCall = 1;
    std::memset(pd->changeFlags, 0, sizeof pd->changeFlags);
  }
  const uint8_t* program = prim->GetProgram();
  // A default program belongs to the render method, not to the file, so it has no image end to be
  // held to and the length tests pass.
  size_t available = SIZE_MAX;
  if (program == nullptr) {
    program = pd->defaultProgram;
    pd->defaultProgramUsed = 1;
  } else {
    // A program from a file is read only inside the file.
    if (!gDrawImage.Contains(program)) return Fail("program outside the file");
    available = static_cast<size_t>(gDrawImage.start + gDrawImage.size - program);
  }
  // Forgets the previous primitive's variations, so that a failure in this program cannot undo
  // shifts made by another.
  pd->firstVariation = nullptr;
  pd->displayList = nullptr;  // a list from an earlier primitive is never drawn again
  pd->displayListSize = 0;
  VornGL::GeoPrimStateExtension::ClearVertexDesc();

  size_t at = 0;
  // at is captured by reference, so the undo covers just the part that ran. Clearing
  // firstVariation keeps a later UndoVariations from subtracting the same shifts twice.
  auto stop = [&](const char* why) {
    UndoPartial(pd->firstVariation, program + at, fields);
    pd->firstVariation = nullptr;
    return Fail(why);
  };
  auto need = [&](size_t n) { return at + n <= available; };
  for (;;) {
    if (!need(1)) return stop("program runs past the file");
    const unsigned op = program[at];
    switch (op) {
      case 0:
        goto done;
      case 1:
        at += pcodestride[1];
        break;
      case 2: {
        if (!need(6) || program[at + 1] >= fieldCount) return stop("bad variation instruction");
        VornGL::GeoPrimField& f = fields[program[at + 1]];
        if (pd->firstVariation == nullptr) pd->firstVariation = program + at;
        // The operand is the byte distance between variations: a stride of 0x40 with variation 3
        // moves the field by 0xC0.
        f.data = f.data.get() + BE32(program + at + 2) * static_cast<uint32_t>(CurrentVariation);
        const unsigned elem = static_cast<unsigned>(method->mFieldSizes[program[at + 1]]);
        // Advanced before the test below, so that if the shifted data is refused, the undo range
        // already includes this instruction.
        at += 6;
        if (!Readable(f.Data(), uint64_t(elem) * f.count.get())) return stop("variation outside its data");
        break;
      }
      case 3: {
        // Zeroing the remembered sources makes each field with a nonzero address count as changed,
        // so a new method uploads its data afresh.
        if (flag == PCODE_NEW_METHOD)
          for (int k = 0; k < pd->uploadCacheSize; ++k) pd->uploadSources[k] = 0;
        const size_t list = at + 1;
        // Pass 1: reserve a place for every field whose source changed.
        uint8_t* first = nullptr;
        unsigned total = 0;
        int k = 0;
        // k numbers the list entry, not the field, and moves on for skipped entries too. Both
        // passes must count alike, since k picks the remembered source and destination.
        for (at = list;; at += 2, ++k) {
          if (!need(2)) return stop("program runs past the file");
          if (program[at] == 0xFF) break;
          if (program[at] >= fieldCount || k >= pd->uploadCacheSize) return stop("bad upload list");
          const VornGL::GeoPrimField& f = fields[program[at]];
          // An unchanged source address keeps the copy made for an earlier primitive, so data
          // altered in place under the same address is not uploaded again here.
          if (pd->uploadSources[k] == f.data.get()) continue;
          const uint64_t bytes = uint64_t(program[at + 1]) * f.count.get();
          if (!Readable(f.Data(), bytes)) return stop("upload outside its data");
          // Rounded up to whole 32-byte blocks: 100 bytes reserve 128.
          const unsigned size = static_cast<unsigned>((bytes + 31) & ~uint64_t{31});
          void* dest = Reserve(size);
          if (dest == nullptr) return stop("volatile buffer full");
          if (first == nullptr) first = static_cast<uint8_t*>(dest);
          pd->uploadDestinations[k] = dest;
          total += size;
        }
        at += 2;
        // Pass 2: copy them in one redirection of the write-gather port.
        if (total != 0) {
          VornGL::Profiler scope(gMemCopies);
          VornGL::RenderContextExtension* ext = CurrentExtension();
          if (ext == nullptr) return stop("no render context");
          static const uint8_t kZeros[32] = {};
          // One redirection covers total bytes from the first address, which relies on the
          // reservations lying one after another.
          ext->StartDataStuffing(first, total);
          k = 0;
          for (size_t e = list; program[e] != 0xFF; e += 2, ++k) {
            const VornGL::GeoPrimField& f = fields[program[e]];
            if (pd->uploadSources[k] == f.data.get()) continue;
            const unsigned bytes = program[e + 1] * f.count.get();
            const unsigned size = (bytes + 31) & ~31u;
            ext->StuffData(f.Data(), bytes);
            // Zeros fill the rest of the block, 28 of them for 100 bytes, so the bytes written
            // agree with the total announced above.
            if (size > bytes) ext->StuffData(kZeros, size - bytes);
            // Recorded in the second pass because that pass still compares against the old value
            // to tell which fields to copy.
            pd->uploadSources[k] = f.data.get();
          }
          ext->StopDataStuffing();
        }
        break;
      }
      case 4:
        if (!need(2)) return stop("program runs past the file");
        if (program[at + 1] < 8) pd->changeFlags[program[at + 1]] = 1;
        else return stop("change flag outside the eight");
        pd->directCall = 0;
        at += 2;
        break;
      case 5: {
        ++at;
        for (int j = 0;; ++j) {
          if (!need(3)) return stop("program runs past the file");
          const unsigned count = BE16(program + at);
          const unsigned size = program[at + 2];
          at += 3;
          // Tested before the capacity, so a list that fills the array exactly can still reach its
          // end mark. For a real entry, 00 0A 0C reserves 10 * 12 = 120 bytes.
          if (count == 0) break;
          if (j >= pd->scratchCapacity) return stop("scratch list too long");
          void* p = Reserve(count * size);
          if (p == nullptr) return stop("volatile buffer full");
          pd->scratchBuffers[j] = p;
        }
        break;
      }
      case 6: {
        ++at;
        for (int j = 0;; ++j, at += 2) {
          if (!need(2)) return stop("program runs past the file");
          if (program[at] == 0xFF) break;
          if (program[at] >= fieldCount || j >= pd->outputCapacity) return stop("bad output list");
          const void* data = fields[program[at]].Data();
          if (!Readable(data, 8)) return stop("output size outside its field");
          // The element count is the second word of the field's data: an entry size of 12 and a
          // word of 50 reserve 600 bytes. A product beyond 32 bits is refused rather than cut
          // short.
          const uint64_t size = uint64_t(program[at + 1]) * FieldWord(static_cast<const uint8_t*>(data) + 4);
          void* p = size <= 0xFFFFFFFFu ? Reserve(static_cast<unsigned>(size)) : nullptr;
          if (p == nullptr) return stop("volatile buffer full");
          pd->outputBuffers[j] = p;
        }
        at += 2;
        break;
      }
      case 7:
        if (!need(9)) return stop("program runs past the file");
        // The list is only noted here, not called. One named by a default program may lie outside
        // the file's image, so the bounds test below applies to the file's own programs.
        pd->displayList = MEMHostFromWord<const void>(BE32(program + at + 1));
        pd->displayListSize = BE32(program + at + 5);
        if (pd->defaultProgramUsed == 0 && !gDrawImage.Holds(pd->displayList, pd->displayListSize))
          return stop("display list outside the file");
        at += 9;
        break;
      case 8:
      case 9:
      case 10: {
        if (!need(2) || !IsVertexDescAttribute(program[at + 1])) return stop("bad vertex attribute");
        const GXAttrType type = op == 8 ? GX_INDEX8 : op == 9 ? GX_INDEX16 : GX_DIRECT;
        VornGL::GeoPrimStateExtension::SetVertexDesc(static_cast<GXAttr>(program[at + 1]), type);
        at += 2;
        break;
      }
      case 11:
        if (!need(2) || program[at + 1] > 31) return stop("bad position format");
        // The operand gives the fraction bits of signed 16-bit positions; with 8, a stored 256
        // stands for 1.0.
        VornGL::GeoPrimStateExtension::SetAttributeFormat(0, GX_VA_POS, GX_POS_XYZ, GX_S16, program[at + 1]);
        at += 2;
        break;
      default:
        return stop("unknown opcode");
    }
  }
done:
  if (pd->compressedBlockField >= 0 && pd->compressedBlockField < fieldCount) {
    const void* data = fields[pd->compressedBlockField].Data();
    if (Readable(data, 2)) {
      const uint32_t w = FieldWord(data);
      // Takes the upper half of the word as a signed number, so 0xFFFE0000 gives -2.
      pd->compressedBlock = static_cast<int16_t>(w >> 16);
    }
  }
  pd->directCall = 0;
  return true;
}

// The inverse of opcode 2, exact even if the address arithmetic wrapped. It leaves firstVariation
// set, so a second call would subtract twice. Without it the shifts would pile up from draw to
// draw.
void UndoVariations(const PCodeData* pd) {
  for (const uint8_t* p = pd->firstVariation; p != nullptr && *p == 2; p += 6) {
    VornGL::GeoPrimField& f = pd->fields[p[1]];
    f.data = f.data.get() - BE32(p + 2) * static_cast<uint32_t>(CurrentVariation);
  }
}

namespace {
void LoadIdentityPostMatrix() {
  static const float kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadTexMtxImm(kIdentity, GX_PTIDENTITY, GX_MTX3x4);
}
}  // namespace

void CallDisplayList(const void* list, unsigned size, bool direct) {
  if (direct) {
    // The call command byte, the address and the size go straight into the FIFO, nine bytes in
    // all, in place of the library call.
    GXWGFifo.u8 = 0x40;
    GXWGFifo.u32 = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list));
    GXWGFifo.u32 = size;
  } else {
    GXCallDisplayList(list, size);
  }
  LoadIdentityPostMatrix();
}

void DrawHandBuilt(int count, unsigned primitive, unsigned indexesPerVertex, unsigned) {
  // Begins with a count of zero, which draws nothing itself but lets the library send its pending
  // state. The real command header is written by hand after it.
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 0);
  // Sent as the whole command byte, so the caller's value must already include the vertex format
  // bits.
  GXWGFifo.u8 = static_cast<uint8_t>(primitive);
  GXWGFifo.u16 = static_cast<uint16_t>(count);
  for (int i = 0; i < count; ++i)
    for (unsigned j = 0; j < indexesPerVertex; ++j) GXWGFifo.u16 = static_cast<uint16_t>(i);
  // Three header bytes plus two per index: 3 vertices with 2 indexes each make 15, and the loop
  // below adds 17 zero bytes, which the FIFO takes as no-operations, to reach 32.
  uint64_t written = 3 + 2ull * indexesPerVertex * static_cast<unsigned>(count < 0 ? 0 : count);
  while (written % 32 != 0) {
    GXWGFifo.u8 = 0;
    ++written;
  }
  LoadIdentityPostMatrix();
}

}  // namespace VornGLInternal
