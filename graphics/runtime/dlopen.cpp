/*
 * Links asset files of ELF layout in place, so the caller's image itself becomes the finished
 * data. Construction runs the steps in order: CheckFile reads the untouched bytes, Initialize
 * swaps them to big-endian and indexes the symbols, Resolve patches the relocated words, and
 * RunConstructors builds typed objects inside the image. Names the file lacks are sought through a
 * resolver, the shared symbol pool, run-time creators and the other loaded files, which are
 * chained from hashhead. The loader owns the side tables but not the image, which must stay in
 * place until the loader's destructor has run.
 */
#include "graphics/runtime/dlopen.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/renderobjects.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/ptr32.h"

namespace VornGL {

using VornGLInternal::VornGLFree;
using VornGLInternal::VornGLMalloc;

namespace {

constexpr unsigned kElfHeaderSize = 52;
constexpr unsigned kSectionHeaderSize = 40;
constexpr unsigned kSymbolSize = 16;
constexpr unsigned kRelocationSize = 8;
constexpr uint32_t kSectionNull = 0;
constexpr uint32_t kSectionSymTab = 2;
constexpr uint32_t kSectionStrTab = 3;
constexpr uint32_t kSectionNoBits = 8;
constexpr uint32_t kSectionRel = 9;
constexpr char kRuntimeAlloc[] = "RUNTIME_ALLOC::";
// sizeof counts the closing zero, so one is taken off, leaving 15 characters.
constexpr size_t kRuntimeAllocLength = sizeof kRuntimeAlloc - 1;

// The structures once the linker has put them in the console's byte order.
struct SectionHeader {
  be_u32 name, type, flags, address, offset, size, link, info, alignment, entrySize;
};
struct Symbol {
  be_u32 name, value, size;
  uint8_t info, other;
  be_u16 section;
};
struct Relocation {
  be_u32 offset, info;
};
// These types are laid directly over the image and indexed as arrays, so padding in one of them
// would shift each entry after the first.
static_assert(sizeof(SectionHeader) == kSectionHeaderSize && sizeof(Symbol) == kSymbolSize &&
              sizeof(Relocation) == kRelocationSize);

// Reversing a field twice restores it, so each field of the image must pass through here once.
void SwapInPlace(uint8_t* p, unsigned n) { std::reverse(p, p + n); }

// Returns false so that a check can report and fail in a single return statement.
bool Refuse(const char* why) {
  PRINT_string(PRINT_CH_ALERT, "VornGL::DynamicLoader: asset file refused (%s)\n", why);
  return false;
}

// What the checks learnt about a file, still in its little-endian form.
struct FileLayout {
  uint32_t shoff = 0;
  unsigned shnum = 0;
  unsigned shstrndx = 0;
  int symtab = -1;
  int strtab = -1;
};

// Holds every structure the linker reads or writes against the image, before
// anything is written. A relocation's word, a symbol, a string, a section's
// bytes: each must lie inside the image, and the tables the linker rewrites
// must not overlap each other or the sections the relocations patch, so no
// write can move a later read out of bounds.
bool CheckFile(const uint8_t* image, unsigned size, FileLayout& layout) {
  if (image == nullptr || size < kElfHeaderSize) return Refuse("shorter than its header");
  // Addresses are written into the image as 32-bit words, so the image must lie where such a word
  // can name it.
  if (!MEMHostIsBankAddress(image, size)) return Refuse("image outside the memory banks");
  // Held in 64 bits so that the sum below cannot wrap. With two sections, an offset of 0xFFFFFFF0
  // plus 80 bytes would come out as 0x40 in 32 bits and pass.
  const uint64_t shoff = ReadLE32(image + 32);
  const unsigned shnum = ReadLE16(image + 48);
  const unsigned shstrndx = ReadLE16(image + 50);
  if (shnum < 2) return Refuse("fewer than two sections");
  if (shoff + uint64_t(shnum) * kSectionHeaderSize > size) return Refuse("section headers outside the file");
  // Reads one of the ten words of a section header in file order; the words used here are 0 name,
  // 1 type, 4 offset, 5 size, 6 link and 7 info.
  auto field = [&](unsigned section, unsigned word) {
    return ReadLE32(image + shoff + section * kSectionHeaderSize + word * 4);
  };
  auto type = [&](unsigned s) { return field(s, 1); };
  auto offset = [&](unsigned s) { return uint64_t(field(s, 4)); };
  auto length = [&](unsigned s) { return uint64_t(field(s, 5)); };
  // Null sections and sections without file bytes may carry offsets and sizes that mean nothing
  // for the image, so the range check leaves them out.
  auto holdsBytes = [&](unsigned s) { return type(s) != kSectionNull && type(s) != kSectionNoBits; };

  for (unsigned s = 0; s < shnum; ++s)
    if (holdsBytes(s) && offset(s) + length(s) > size) return Refuse("section outside the file");
  if (shstrndx == 0 || shstrndx >= shnum || !holdsBytes(shstrndx)) return Refuse("no section names");
  const uint8_t* shstr = image + offset(shstrndx);
  const uint64_t shstrSize = length(shstrndx);
  auto sectionName = [&](unsigned s) -> const char* {
    const uint64_t at = field(s, 0);
    // The name must start inside the table and also end inside it, or the strcmp calls below would
    // read on past it.
    if (at >= shstrSize || std::memchr(shstr + at, 0, shstrSize - at) == nullptr) return nullptr;
    return reinterpret_cast<const char*>(shstr + at);
  };

  int symtab = -1, strtab = -1;
  for (unsigned s = 0; s < shnum; ++s) {
    const char* name = sectionName(s);
    if (name == nullptr) return Refuse("section name outside its table");
    if (type(s) == kSectionSymTab) {
      if (field(s, 6) >= shnum) return Refuse("symbol table linked to no section");
      // If several sections bear the name, the last one counts. Initialize compares with the index
      // kept here and so picks the same table.
      if (std::strcmp(name, ".symtab") == 0) symtab = static_cast<int>(s);
    } else if (type(s) == kSectionStrTab && std::strcmp(name, ".strtab") == 0) {
      strtab = static_cast<int>(s);
    }
  }
  const uint64_t strSize = strtab >= 0 ? length(strtab) : 0;
  const uint8_t* str = strtab >= 0 ? image + offset(strtab) : nullptr;
  // With a zero as the last byte, a name that starts anywhere in the table also ends in it, so
  // checking a symbol's start offset is enough.
  if (strSize > 0 && str[strSize - 1] != 0) return Refuse("unterminated name table");

  // Without a symbol table the count is 0, and a file with relocations is then refused further
  // down.
  const uint64_t symCount = symtab >= 0 ? length(symtab) / kSymbolSize : 0;
  const uint32_t imageWord = MEMHostToWord(image);
  for (uint64_t i = 0; i < symCount; ++i) {
    const uint8_t* sym = image + offset(symtab) + i * kSymbolSize;
    if (ReadLE32(sym) >= strSize) return Refuse("symbol name outside the name table");
    const uint32_t value = ReadLE32(sym + 4);
    const uint8_t other = sym[13];
    const unsigned section = ReadLE16(sym + 14);
    // ResolveByName writes 2 to 5 into this byte to mark where a symbol was found. A file may
    // arrive only with 0, a value relative to its section, or 1, a value that is already an
    // address.
    if (other > 1) return Refuse("symbol marked as already linked");
    if (other == 1) {
      // The lower bound is tested first, so the subtraction cannot go below zero. A value of 0
      // passes as an absolute symbol without a place.
      if (value != 0 && (value < imageWord || value - imageWord >= size))
        return Refuse("absolute symbol outside the image");
    } else if (section >= 1 && section < shnum && holdsBytes(section) && value > length(section)) {
      return Refuse("symbol outside its section");
    }
  }

  struct Region {
    uint64_t lo, hi;
    int owner;  // section index; negative for the headers
  };
  // Two headers and three tables make five, and each relocation section adds at most itself and
  // its target.
  const unsigned maxRegions = 2 * shnum + 5;
  auto* regions = static_cast<Region*>(
      VornGLInternal::VornGLTempMalloc(maxRegions * sizeof(Region), "VornGL::dynamic check"));
  if (regions == nullptr) return Refuse("no memory to check the file");
  unsigned nRegions = 0;
  regions[nRegions++] = {0, kElfHeaderSize, -1};
  regions[nRegions++] = {shoff, shoff + shnum * kSectionHeaderSize, -2};
  // A patched section is its own kind of region, so it clashes even with the
  // table of the same index.
  constexpr int kPatched = 0x10000;
  auto addRegion = [&](unsigned s, int kind = 0) {
    if (holdsBytes(s) && length(s) > 0 && nRegions < maxRegions)
      regions[nRegions++] = {offset(s), offset(s) + length(s), int(s) | kind};
  };
  // From here on a refusal must also give the region table back, so the plain Refuse is used again
  // only after it has been freed.
  auto refuse = [&](const char* why) {
    VornGLFree(regions, maxRegions * sizeof(Region));
    return Refuse(why);
  };
  if (symtab >= 0) addRegion(symtab);
  if (strtab >= 0) addRegion(strtab);
  addRegion(shstrndx);
  for (unsigned s = 0; s < shnum; ++s) {
    if (type(s) != kSectionRel) continue;
    const unsigned link = field(s, 6), target = field(s, 7);
    if (link >= shnum || target >= shnum) return refuse("relocations linked to no section");
    const uint64_t count = length(s) / kRelocationSize;
    // An empty relocation section patches nothing, so its links need only be in range.
    if (count == 0) continue;
    // Resolve looks symbol indexes up in the single table that Initialize records, so indexes into
    // another table would name the wrong symbols.
    if (static_cast<int>(link) != symtab) return refuse("relocations against another symbol table");
    if (target == 0 || !holdsBytes(target)) return refuse("relocations of a section without bytes");
    for (uint64_t k = 0; k < count; ++k) {
      const uint8_t* rel = image + offset(s) + k * kRelocationSize;
      // Four bytes are required for each kind of relocation, because Resolve reverses the whole
      // word before patching it. In a section of 16 bytes offset 12 passes and 13 does not.
      if (uint64_t(ReadLE32(rel)) + 4 > length(target)) return refuse("relocation outside its section");
      // The symbol index fills the upper 24 bits and the kind the lower 8, so 0x502 is kind 2
      // against symbol 5.
      if ((ReadLE32(rel + 4) >> 8) >= symCount) return refuse("relocation of a missing symbol");
    }
    addRegion(s);
    addRegion(target, kPatched);
  }
  // Once sorted by start, a region can clash only with followers that begin before its end, so the
  // inner loop stops at the first that does not. Regions 0 to 52 and 40 to 80 clash, as 40 is
  // below 52.
  std::sort(regions, regions + nRegions, [](const Region& a, const Region& b) { return a.lo < b.lo; });
  for (unsigned i = 0; i < nRegions; ++i)
    for (unsigned j = i + 1; j < nRegions && regions[j].lo < regions[i].hi; ++j)
      if (regions[j].owner != regions[i].owner) return refuse("overlapping tables");
  VornGLFree(regions, maxRegions * sizeof(Region));

  layout.shoff = static_cast<uint32_t>(shoff);
  layout.shnum = shnum;
  layout.shstrndx = shstrndx;
  layout.symtab = symtab;
  layout.strtab = strtab;
  return true;
}

// "__<type>:::<name>" becomes "<name>\0\x7F<type>\0" in place.
void RewriteTypedName(char* s) {
  if (s[0] != '_' || s[1] != '_') return;
  // The first separator counts, so a name may contain ":::" but a type may not.
  char* sep = std::strstr(s + 2, ":::");
  if (sep == nullptr) return;
  const size_t typeLength = static_cast<size_t>(sep - (s + 2));
  const size_t nameLength = std::strlen(sep + 3);
  // Rotating the name to the front leaves "__<type>:::" behind it, so the type
  // already sits two bytes after the name.
  std::rotate(s, sep + 3, sep + 3 + nameLength);
  // "__Foo:::bar" has been rotated to "bar__Foo:::". The two underscores now become the zero and
  // the 0x7F, and the first colon becomes the zero after "Foo". The entry keeps its place and its
  // length, so the name offsets held by symbols stay valid.
  s[nameLength] = 0;
  s[nameLength + 1] = 0x7F;
  s[nameLength + 2 + typeLength] = 0;
}

}  // namespace

// One linked file's tables, from Initialize until Release.
struct DynamicModule {
  DynamicModule* next;
  DynamicModule* prev;
  char* names;
  bool resolved;
  int symbolCount;
  Symbol* symbols;
  SectionHeader* sections;
  uint8_t* image;
  // The first symbol index for each low hash byte, or -1 for an empty bucket.
  int32_t heads[256];
  // For each symbol, the index of the next one in its bucket, or -1 at the end.
  int32_t* chain;
  // Records whether a symbol lay in one of the file's own sections at load time. It is not updated
  // when ResolveByName fills in a missing symbol, which is how dlsym avoids passing on borrowed
  // addresses.
  uint8_t* defined;
  DynamicLoader* loader;
  Resolver resolver;
  // The host keeps the extents it checked the file against.
  unsigned sectionCount;
  unsigned namesSize;
  unsigned imageSize;
  uint16_t* relocationTargets;  // patched section of each relocation section, else 0

  // Holds addresses only once Initialize has turned the file offsets into words; before that the
  // field is an offset.
  uint32_t SectionWord(unsigned s) const { return s < sectionCount ? sections[s].offset.get() : 0; }
  bool DefinedInSection(const Symbol& sym) const {
    return sym.section >= 1 && sym.section < sectionCount;
  }
  // The address GetSymbol reports, as a 32-bit word.
  uint32_t AddressWord(const Symbol& sym) const {
    // Absolute symbols carry the address itself. Symbols resolved from elsewhere carry a
    // difference from section 1, so for them the sum below gives the outside address back, even
    // when the base is 0.
    if (sym.other == 1) return sym.value;
    if (!DefinedInSection(sym)) return 0;
    const uint32_t base = SectionWord(sym.section);
    if (sym.other == 0 && base == 0) return 0;  // a section the file does not hold
    return base + sym.value;
  }
  // Names are held inside the name table even when a constructor has written
  // over the symbols since they were checked.
  const char* Name(const Symbol& sym) const {
    if (names == nullptr || sym.name >= namesSize || names[namesSize - 1] != 0) return "";
    return names + sym.name;
  }
  const char* Type(const Symbol& sym) const {
    const char* name = Name(sym);
    if (*name == 0 && (names == nullptr || sym.name >= namesSize)) return "";
    const size_t end = static_cast<size_t>(name - names) + std::strlen(name);
    // The byte after the name's closing zero tells a typed entry from a plain one. For "bar" at
    // offset n, the mark is at n + 4 and the type starts at n + 5.
    return end + 2 < namesSize && static_cast<uint8_t>(names[end + 1]) == 0x7F ? names + end + 2 : "";
  }
};

// Loaded files, newest first; searches across files follow this order.
DynamicModule* hashhead = nullptr;
SymbolPool DynamicLoader::gSymbolPool;
ConstructorPool DynamicLoader::gConsPool;
RuntimeAllocConstructorPool DynamicLoader::gRuntimeAllocConsPool;

uint32_t ElfHash(const char* name) {
  uint32_t h = 0;
  for (const char* p = name; *p != 0; ++p) {
    // Characters are added as signed values, so a byte of 0x80 or more lowers the sum. Filling the
    // buckets and searching them must both use this function. For "ab" the sum goes from 0x61 to
    // 0x672, which is bucket 0x72.
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

void* DynamicLoader::operator new(std::size_t size) noexcept {
  return VornGLMalloc(static_cast<unsigned>(size), "VornGL::DynamicLoader");
}
void DynamicLoader::operator delete(void* p, std::size_t size) { VornGLFree(p, static_cast<unsigned>(size)); }

DynamicLoader::DynamicLoader(void* image, unsigned size, Resolver resolver)
    : mModule(nullptr), mObjectCount(0), mDestructors(nullptr), mRuntimeObjects(nullptr),
      mImage(static_cast<uint8_t*>(image)), mImageSize(size), mResolver(resolver), mLinked(false) {
  // A refused file leaves mModule null, and the lookups then report nothing found.
  if (Initialize(resolver)) Resolve();
}

DynamicLoader::~DynamicLoader() {
  // Takes the file off the list first, so other files can no longer find its symbols while its
  // objects are being destroyed. The destructor list holds its own addresses and does not need the
  // module.
  Release();
  RunDestructors();
}

bool DynamicLoader::Contains(const void* p, unsigned size) const {
  const auto* b = static_cast<const uint8_t*>(p);
  // The size is compared before it is subtracted, so the difference cannot wrap, and no end
  // pointer past the image is formed.
  return mImage != nullptr && b >= mImage && size <= mImageSize &&
         static_cast<size_t>(b - mImage) <= mImageSize - size;
}

// Tells whether a range lies in the image and clear of the header and the linker's tables. An
// object written over those would damage data that later lookups still read.
bool DynamicLoader::HoldsObject(const void* p, unsigned size) const {
  const DynamicModule* m = mModule;
  if (m == nullptr || !Contains(p, size)) return false;
  const auto* lo = static_cast<const uint8_t*>(p);
  const uint8_t* hi = lo + size;
  auto clear = [&](const uint8_t* start, uint64_t length) { return hi <= start || lo >= start + length; };
  if (!clear(mImage, kElfHeaderSize) || !clear(reinterpret_cast<const uint8_t*>(m->sections), uint64_t(m->sectionCount) * kSectionHeaderSize))
    return false;
  // Initialize has already swapped the header, so this field is now read as big-endian.
  const unsigned shstrndx = ReadBE16(mImage + 50);
  for (unsigned s = 0; s < m->sectionCount; ++s) {
    const SectionHeader& sh = m->sections[s];
    const uint32_t type = sh.type;
    if (type != kSectionSymTab && type != kSectionStrTab && type != kSectionRel && s != shstrndx) continue;
    if (sh.offset.get() == 0) continue;
    if (!clear(MEMHostFromWord<const uint8_t>(sh.offset), sh.size)) return false;
  }
  return true;
}

void DynamicLoader::RefuseObject(const void* object) {
  // An entry cleared here is no longer handed out by HandsOut and is passed over by
  // RunDestructors.
  for (int i = 0; i < mObjectCount && mDestructors != nullptr; ++i)
    if (mDestructors[i].object == object) mDestructors[i].built = false;
}

bool DynamicLoader::HandsOut(const char* type, const void* address) const {
  // Types without a registered constructor are plain data and go out as they are; the others must
  // have been built by this loader.
  if (gConsPool.FindConstructor(type) == nullptr) return true;
  for (int i = 0; i < mObjectCount && mDestructors != nullptr; ++i)
    if (mDestructors[i].object == address && mDestructors[i].built) return true;
  return false;
}

int DynamicLoader::GetSymbolCount() const { return mModule ? mModule->symbolCount : 0; }

bool DynamicLoader::Initialize(Resolver resolver) {
  if (mModule != nullptr) return true;
  FileLayout layout;
  // Nothing has been written so far, so a file refused here is left as it was.
  if (!CheckFile(mImage, mImageSize, layout)) return false;

  auto* m = static_cast<DynamicModule*>(VornGLMalloc(sizeof(DynamicModule), nullptr));
  if (m == nullptr) return Refuse("no memory for the module record");
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->loader = this;
  m->image = mImage;
  m->imageSize = mImageSize;
  m->sectionCount = layout.shnum;
  const uint32_t imageWord = MEMHostToWord(mImage);

  // Header fields from offset 16 on, each by its size.
  static const uint8_t kFieldSizes[] = {2, 2, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2};
  // Covers offsets 16 to 51; the 16 bytes before are single bytes and need no swap.
  for (unsigned at = 16, i = 0; i < sizeof kFieldSizes; at += kFieldSizes[i++]) SwapInPlace(mImage + at, kFieldSizes[i]);

  m->sections = reinterpret_cast<SectionHeader*>(mImage + layout.shoff);
  for (unsigned s = 0; s < layout.shnum; ++s) {
    uint8_t* h = reinterpret_cast<uint8_t*>(&m->sections[s]);
    for (unsigned w = 0; w < 10; ++w) SwapInPlace(h + 4 * w, 4);
    const uint32_t off = m->sections[s].offset;
    // Turns a file offset into an address, so 0x40 in an image at 0x1000 becomes 0x1040. An offset
    // past the image, possible for sections without bytes, becomes 0.
    m->sections[s].offset = off <= mImageSize ? imageWord + off : 0;
  }
  // A separate pass, because links may point to later sections, whose offsets must have become
  // addresses first.
  for (unsigned s = 0; s < layout.shnum; ++s) {
    SectionHeader& sh = m->sections[s];
    switch (sh.type.get()) {
      case kSectionSymTab:
        sh.link = m->SectionWord(sh.link);
        if (static_cast<int>(s) == layout.symtab) {
          m->symbols = MEMHostFromWord<Symbol>(sh.offset);
          m->symbolCount = static_cast<int>(sh.size / kSymbolSize);
        }
        break;
      case kSectionStrTab:
        if (static_cast<int>(s) == layout.strtab) {
          m->names = MEMHostFromWord<char>(sh.offset);
          m->namesSize = sh.size;
          for (unsigned at = 0; at < m->namesSize;) {
            // Measured before the rewrite, which puts new zeros inside the entry; afterwards
            // strlen would stop at the bare name and the walk would lose its step.
            const size_t length = std::strlen(m->names + at);
            RewriteTypedName(m->names + at);
            at += static_cast<unsigned>(length) + 1;
          }
        }
        break;
      case kSectionRel: {
        if (m->relocationTargets == nullptr) {
          m->relocationTargets = static_cast<uint16_t*>(
              VornGLMalloc(layout.shnum * sizeof(uint16_t), "VornGL::dynamic relocations"));
          if (m->relocationTargets == nullptr) {
            VornGLFree(m, sizeof *m);
            return Refuse("no memory for the relocation table");
          }
          std::memset(m->relocationTargets, 0, layout.shnum * sizeof(uint16_t));
        }
        // The index is saved because info is about to become an address, and Resolve still needs
        // the index to find the target's size.
        m->relocationTargets[s] = static_cast<uint16_t>(sh.info.get());
        sh.link = m->SectionWord(sh.link);
        sh.info = m->SectionWord(sh.info);
        break;
      }
      default:
        break;
    }
  }

  m->resolver = resolver;
  mResolver = resolver;
  // The record was cleared to zero, but 0 is a valid symbol index, so empty buckets need -1.
  for (int32_t& head : m->heads) head = -1;
  if (m->symbolCount > 0) {
    m->chain = static_cast<int32_t*>(VornGLMalloc(m->symbolCount * 4u, "VornGL::dynamic symbols"));
    m->defined = static_cast<uint8_t*>(VornGLMalloc(static_cast<unsigned>(m->symbolCount), "VornGL::dynamic symbols 2"));
    // The module is not on the list yet, so it can be dropped without unlinking.
    if (m->chain == nullptr || m->defined == nullptr) {
      VornGLFree(m->chain, m->symbolCount * 4u);
      VornGLFree(m->defined, static_cast<unsigned>(m->symbolCount));
      VornGLFree(m->relocationTargets, layout.shnum * sizeof(uint16_t));
      VornGLFree(m, sizeof *m);
      return Refuse("no memory for the symbol tables");
    }
  }
  for (int i = 0; i < m->symbolCount; ++i) {
    Symbol& sym = m->symbols[i];
    uint8_t* p = reinterpret_cast<uint8_t*>(&sym);
    SwapInPlace(p, 4);
    SwapInPlace(p + 4, 4);
    SwapInPlace(p + 8, 4);
    SwapInPlace(p + 14, 2);
    // The string table has been rewritten by now, so the hash covers the bare name that callers
    // look up. Adding at the front means that of two symbols with one name the later is met first.
    const uint32_t h = ElfHash(m->Name(sym)) & 0xFF;
    m->chain[i] = m->heads[h];
    m->heads[h] = i;
    m->defined[i] = m->DefinedInSection(sym) ? 1 : 0;
  }

  m->next = hashhead;
  m->prev = nullptr;
  if (hashhead != nullptr) hashhead->prev = m;
  hashhead = m;
  mModule = m;
  return true;
}

// Tries the resolver, the shared pool, the run-time creators and the other files in that order,
// and stops at the first that knows the name. The source is kept as a code in sym.other: 3, 4, 5
// or 2. Needs a module that Initialize has set up.
bool DynamicLoader::ResolveByName(int symbolIndex, uint32_t& address) {
  DynamicModule* m = mModule;
  Symbol& sym = m->symbols[symbolIndex];
  const char* name = m->Name(sym);
  uint8_t how = 0;
  if (m->resolver != nullptr) {
    bool found = false;
    void* p = m->resolver(name, found);
    // The flag decides and not the pointer, so a resolver can claim a name whatever address it
    // gives.
    if (found) {
      address = MEMHostToWord(p);
      how = 3;
    }
  }
  if (how == 0) {
    bool found = false;
    const uint32_t w = gSymbolPool.SearchWord(name, found);
    if (found) {
      address = w;
      how = 4;
    }
  }
  if (how == 0 && std::strncmp(name, kRuntimeAlloc, kRuntimeAllocLength) == 0) {
    const char* type = m->Type(sym);
    // The type comes from the typed name. "__VornGL::TAR:::RUNTIME_ALLOC::x" has the type
    // "VornGL::TAR", and its creator receives "x" as the properties.
    if (RuntimeCreatorFn create = gRuntimeAllocConsPool.FindConstructor(type)) {
      int size = 0;
      bool needsDestroy = false;
      void* object = create(name + kRuntimeAllocLength, this, size, needsDestroy, name);
      if (needsDestroy && object != nullptr) {
        auto* record = static_cast<RuntimeObject*>(VornGLMalloc(sizeof(RuntimeObject), "VornGL::runtime object"));
        if (record != nullptr) {
          *record = {gRuntimeAllocConsPool.FindDestructor(type), object, size, mRuntimeObjects};
          // Added at the front, so RunDestructors destroys the objects in the reverse order of
          // their creation.
          mRuntimeObjects = record;
        } else {
          PRINT_string(PRINT_CH_ALERT, "VornGL::DynamicLoader: no memory to record %s\n", name);
        }
      }
      address = MEMHostToWord(object);
      how = 5;
    }
  }
  if (how == 0) {
    const unsigned long bucket = ElfHash(name) & 0xFF;
    for (DynamicModule* other = hashhead; other != nullptr; other = other->next) {
      if (other == m) continue;
      if (void* p = dlsym(other, name, bucket)) {
        address = MEMHostToWord(p);
        how = 2;
        break;
      }
    }
  }
  // The symbol stays undefined, so the next relocation against it searches again.
  if (how == 0) return false;
  // From now on the symbol counts as defined, so every later relocation against
  // it (and each RUNTIME_ALLOC object) is resolved once.
  sym.section = 1;
  // Stored as a difference so that the usual sum of section base and value works for outside
  // symbols too. Address 0x1000 with section 1 at 0x3000 gives 0xFFFFE000, and adding the base
  // wraps back to 0x1000.
  sym.value = address - m->SectionWord(1);
  sym.other = how;
  return true;
}

// Lets a constructor ask whether a pointer in its object was filled from outside the file. The
// list exists only while Resolve runs, so afterwards the answer is false.
bool DynamicLoader::PatchedFromOutside(const void* word) const {
  return std::binary_search(mOutsideWords, mOutsideWords + mOutsideWordCount, word,
                            [](const void* a, const void* b) { return std::less<const void*>()(a, b); });
}

void DynamicLoader::Resolve() {
  DynamicModule* m = mModule;
  if (m == nullptr || m->resolved) return;
  // Set before any patching, because a second pass would add the symbol addresses again.
  m->resolved = true;
  // Counts the relocations of the whole file as an upper limit, since only some of them will need
  // an entry.
  unsigned words = 0;
  for (unsigned s = 0; s < m->sectionCount; ++s)
    if (m->sections[s].type.get() == kSectionRel) words += m->sections[s].size / kRelocationSize;
  if (words > 0)
    mOutsideWords = static_cast<const void**>(VornGLMalloc(words * static_cast<unsigned>(sizeof(void*)), "VornGL::outside words"));
  const unsigned outsideCapacity = mOutsideWords != nullptr ? words : 0;
  for (unsigned s = 0; s < m->sectionCount; ++s) {
    const SectionHeader& sh = m->sections[s];
    if (sh.type.get() != kSectionRel) continue;
    const unsigned target = m->relocationTargets[s];
    const unsigned targetSize = m->sections[target].size;
    uint8_t* patched = MEMHostFromWord<uint8_t>(sh.info);
    auto* entries = MEMHostFromWord<Relocation>(m->SectionWord(s));
    const unsigned count = sh.size / kRelocationSize;
    for (unsigned k = 0; k < count; ++k) {
      uint8_t* e = reinterpret_cast<uint8_t*>(&entries[k]);
      SwapInPlace(e, 4);
      SwapInPlace(e + 4, 4);
      const uint32_t offset = entries[k].offset;
      const uint32_t info = entries[k].info;
      const int symbolIndex = static_cast<int>(info >> 8);
      // Checked before linking; held again so nothing here can write astray.
      if (symbolIndex >= m->symbolCount || uint64_t(offset) + 4 > targetSize) continue;
      Symbol& sym = m->symbols[symbolIndex];
      uint32_t S;
      // The low four bits are the ELF symbol type; from 4 upwards, which starts with file names,
      // the symbol contributes no address.
      if ((sym.info & 15) >= 4) {
        S = 0;
      } else if (m->DefinedInSection(sym)) {
        S = m->SectionWord(sym.section) + sym.value;
      } else {
        uint32_t address = 0;
        // A name that nobody supplies does not stop the link; the value from the file is used as
        // it stands.
        S = ResolveByName(symbolIndex, address) ? m->SectionWord(sym.section) + sym.value : sym.value.get();
      }
      uint8_t* P = patched + offset;
      SwapInPlace(P, 4);
      be_u32& word = *reinterpret_cast<be_u32*>(P);
      be_u16& half = *reinterpret_cast<be_u16*>(P);
      switch (info & 0xFF) {
        case 2:
          // The word already holds the addend, so 8 patched with a symbol at 0x1000 becomes
          // 0x1008.
          word = word + S;
          if (sym.other >= 2 && sym.other <= 5 && mOutsideWordCount < outsideCapacity)
            mOutsideWords[mOutsideWordCount++] = P;
          break;
        case 4: {
          const uint32_t w = word;
          // The low 26 bits count words, so they are widened to bytes, moved by S and narrowed
          // again, while the top six bits stay. With S at 0x1000, 0x0C000004 stands for byte 0x10,
          // which becomes 0x1010 and is stored as 0x0C000404.
          word = (w & 0xFC000000u) | (((S + ((w << 2) & 0x0FFFFFFCu)) >> 2) & 0x03FFFFFFu);
          break;
        }
        case 5:
          half = static_cast<uint16_t>(half + (S >> 16));
          break;
        case 6:
          half = static_cast<uint16_t>(half + (S & 0xFFFF));
          break;
        default:
          break;
      }
    }
  }
  // PatchedFromOutside searches by halving, so the list must be in order before the first
  // constructor runs.
  std::sort(mOutsideWords, mOutsideWords + mOutsideWordCount, std::less<const void*>());
  // Runs after all sections are patched, so that constructors see final pointers in their objects.
  RunConstructors();
  VornGLFree(mOutsideWords, outsideCapacity * static_cast<unsigned>(sizeof(void*)));
  mOutsideWords = nullptr;
  mOutsideWordCount = 0;
  mLinked = true;
}

DynamicLoader::SymbolInfo DynamicLoader::GetSymbol(int index) const {
  SymbolInfo info = {nullptr, nullptr, nullptr, false};
  const DynamicModule* m = mModule;
  if (m == nullptr || index < 0 || index >= m->symbolCount) return info;
  const Symbol& sym = m->symbols[index];
  info.name = m->Name(sym);
  info.type = m->Type(sym);
  info.address = MEMHostFromWord<void>(m->AddressWord(sym));
  // Codes 2 to 5 mark a symbol found elsewhere. One that was not found at all still counts as
  // defined here, but its address word is 0.
  info.definedHere = sym.other < 2 || sym.other > 5;
  return info;
}

void DynamicLoader::RunConstructors() {
  DynamicModule* m = mModule;
  // An existing list means the objects have been built, and building them twice would overwrite
  // live ones.
  if (m == nullptr || mDestructors != nullptr) return;
  auto eligible = [&](int i, SymbolInfo& info, bool report) {
    info = GetSymbol(i);
    if (gConsPool.FindConstructor(info.type) == nullptr) return false;
    if (!info.definedHere) {
      if (report)
        PRINT_string(PRINT_CH_ALERT, "VornGL::DynamicLoader: %s %s is not defined in its file; not built\n", info.type,
                     info.name);
      return false;
    }
    if (!Contains(info.address, 1)) {
      if (report)
        PRINT_string(PRINT_CH_ALERT, "VornGL::DynamicLoader: %s %s has no place in the image; not built\n",
                   info.type, info.name);
      return false;
    }
    return true;
  };
  int count = 0;
  SymbolInfo info;
  // The first pass counts and prints the messages; the second builds in silence, so each symbol is
  // reported once.
  for (int i = 0; i < m->symbolCount; ++i)
    if (eligible(i, info, true)) ++count;
  if (count > 0) {
    mDestructors = static_cast<Destructor*>(
        VornGLMalloc(count * static_cast<unsigned>(sizeof(Destructor)), "VornGL::dynamic destructor list"));
    if (mDestructors == nullptr) {
      PRINT_string(PRINT_CH_ALERT, "VornGL::DynamicLoader: no memory for the destructor list\n");
      count = 0;
    }
  }
  int n = 0;
  for (int i = 0; i < m->symbolCount && n < count; ++i) {
    if (!eligible(i, info, false)) continue;
    ConstructorFn construct = gConsPool.FindConstructor(info.type);
    mDestructors[n++] = {gConsPool.FindDestructor(info.type), info.address, true};
    // The entry and the count are in place before the constructor is called, so a RefuseObject
    // call from inside it finds the object.
    mObjectCount = n;
    construct(info.address, this, info.name);
  }
  mObjectCount = n;
}

void DynamicLoader::RunDestructors() {
  if (mDestructors != nullptr) {
    // Last built, first destroyed, so an object can still use those built before it.
    for (int i = mObjectCount - 1; i >= 0; --i)
      if (mDestructors[i].destroy != nullptr && mDestructors[i].built) mDestructors[i].destroy(mDestructors[i].object);
    VornGLFree(mDestructors, mObjectCount * static_cast<unsigned>(sizeof(Destructor)));
    mDestructors = nullptr;
  }
  mObjectCount = 0;
  // Run-time objects go after the typed ones, whose patched pointers may refer to them.
  while (mRuntimeObjects != nullptr) {
    RuntimeObject* r = mRuntimeObjects;
    mRuntimeObjects = r->next;
    if (r->destroy != nullptr) r->destroy(r->object, r->size);
    VornGLFree(r, sizeof(RuntimeObject));
  }
}

// Frees the lookup tables and leaves the list, but keeps the built objects and the image. A second
// call does nothing, so it may come before the destructor.
void DynamicLoader::Release() {
  DynamicModule* m = mModule;
  if (m == nullptr) return;
  if (m->prev != nullptr) m->prev->next = m->next;
  else if (hashhead == m) hashhead = m->next;
  if (m->next != nullptr) m->next->prev = m->prev;
  if (m->symbolCount > 0) {
    VornGLFree(m->chain, m->symbolCount * 4u);
    VornGLFree(m->defined, static_cast<unsigned>(m->symbolCount));
  }
  VornGLFree(m->relocationTargets, m->sectionCount * sizeof(uint16_t));
  VornGLFree(m, sizeof *m);
  mModule = nullptr;
  mLinked = false;
}

bool DynamicLoader::GetAddr(const char* type, const char* name, void*& address) const {
  address = nullptr;
  const DynamicModule* m = mModule;
  if (m == nullptr) return false;
  for (int32_t i = m->heads[ElfHash(name) & 0xFF]; i >= 0; i = m->chain[i]) {
    const Symbol& sym = m->symbols[i];
    if (std::strcmp(m->Name(sym), name) != 0 || std::strcmp(m->Type(sym), type) != 0) continue;
    // Skips symbols that are still undefined. Those that ResolveByName filled in pass, as it gave
    // them section 1.
    if (sym.other != 1 && !m->DefinedInSection(sym)) continue;
    void* found = MEMHostFromWord<void>(m->AddressWord(sym));
    if (!HandsOut(type, found)) continue;
    address = found;
    return true;
  }
  if (mResolver != nullptr) {
    bool found = false;
    // The resolver is given only the name, so the type is not checked on this path.
    address = mResolver(name, found);
    return found;
  }
  return false;
}

// Walks the symbols of one type, with index as the cursor. Start at 0 and call until false:
// matches at symbols 3 and 7 leave 4, then 8, then the symbol count. On false, address keeps its
// old value.
bool DynamicLoader::GetNextAddr(const char* type, int& index, void*& address) const {
  const DynamicModule* m = mModule;
  if (m == nullptr) return false;
  for (int i = index < 0 ? 0 : index; i < m->symbolCount; ++i) {
    const Symbol& sym = m->symbols[i];
    if (std::strcmp(m->Type(sym), type) != 0) continue;
    void* found = MEMHostFromWord<void>(m->AddressWord(sym));
    if (!HandsOut(type, found)) continue;
    address = found;
    index = i + 1;
    return true;
  }
  index = m->symbolCount;
  return false;
}

// The bucket must come from ElfHash of the same name; callers compute it once and reuse it across
// files.
void* dlsym(void* module, const char* name, unsigned long bucket) {
  const auto* m = static_cast<const DynamicModule*>(module);
  if (m == nullptr) return nullptr;
  for (int32_t i = m->heads[bucket & 0xFF]; i >= 0; i = m->chain[i]) {
    if (m->defined[i] == 0) continue;
    const Symbol& sym = m->symbols[i];
    if (std::strcmp(m->Name(sym), name) != 0) continue;
    // A symbol whose address word is 0 has no place, so the search goes on along the chain.
    if (const uint32_t w = m->AddressWord(sym)) return MEMHostFromWord<void>(w);
  }
  return nullptr;
}

void* FindModuleSymbol(const char* name, unsigned* available) {
  const unsigned long bucket = ElfHash(name) & 0xFF;
  for (const DynamicModule* m = hashhead; m != nullptr; m = m->next) {
    auto* p = static_cast<uint8_t*>(dlsym(const_cast<DynamicModule*>(m), name, bucket));
    if (p == nullptr) continue;
    // A symbol in a section without file bytes can lie outside the image and is passed over. A
    // label at the very end is accepted, with 0 bytes available.
    if (p < m->image || p > m->image + m->imageSize) continue;
    if (available) *available = static_cast<unsigned>(m->image + m->imageSize - p);
    return p;
  }
  return nullptr;
}

bool DynamicLoader::InLoadedImage(const void* p, uint64_t size) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (const DynamicModule* m = hashhead; m != nullptr; m = m->next)
    if (b >= m->image && b < m->image + m->imageSize) return size <= uint64_t(m->image + m->imageSize - b);
  return false;
}

void DynamicLoader::RegisterVar(const char* name, void* address, unsigned size) {
  gSymbolPool.AddSymbol(name, address);
  // With size 0 only the name is registered, and the address is not entered as a render object.
  if (size > 0) VornGLInternal::AddRenderObject(address, size, VornGLInternal::RenderObjectKind::kLinkData);
}
void DynamicLoader::UnRegisterVar(const char* name) {
  bool found = false;
  // The address must be fetched before the name is removed, as it is the key to the render object
  // entry.
  void* address = gSymbolPool.Search(name, found);
  if (found && VornGLInternal::IsRenderObject(address, 1, VornGLInternal::RenderObjectKind::kLinkData))
    VornGLInternal::RemoveRenderObject(address);
  gSymbolPool.RemoveSymbol(name);
}

const char* DynamicLoader::GetShapeName(const char* shapeFile, unsigned index) {
  // The result lives in this one buffer, so the next call overwrites it and a caller that keeps a
  // name must copy it.
  static char sName[257];
  sName[0] = 0;
  void* file = const_cast<char*>(shapeFile);
  const SHAPE* image = SHAPE_image(file, static_cast<int>(index));
  if (image == nullptr) return sName;
  if (const char* longName = SHAPE_longname(image)) {
    std::strncpy(sName, longName, 256);
    // strncpy writes no closing zero when the name has 256 characters or more.
    sName[256] = 0;
    return sName;
  }
  SHAPE_name(file, static_cast<int>(index), sName);
  sName[4] = 0;
  // Short names are padded to four characters, so the padding is cut from the end: "ab" followed
  // by two spaces becomes "ab", while spaces between letters stay.
  for (int i = 3; i >= 0 && (sName[i] == ' ' || sName[i] == 0); --i) sName[i] = 0;
  return sName;
}

}  // namespace VornGL
