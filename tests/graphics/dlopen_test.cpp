/*
 * Builds small object files in memory, links them with DynamicLoader and checks the patched words,
 * symbol lookups, object lifetimes and refusals. A test describes sections, symbols and
 * relocations to an AssetObjectWriter; the fixture's Link emits the bytes, loads them and
 * constructs a loader over the loaded image. Expected words are worked out from host addresses
 * converted to 32-bit words. The test types report to one shared event log, which shows the order
 * of creation and destruction. Type and variable registrations sit in static pools of the loader,
 * so the fixture fills them before a test and empties them afterwards, once the test has deleted
 * its loaders.
 */
#include "graphics/runtime/dlopen.h"

#include <cstring>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "sdk/mem/endian.h"
#include "sdk/mem/ptr32.h"
#include "tools/assetobj/assetobj.h"

namespace {

using brisko::tools::AssetObjectWriter;
using VornGL::DynamicLoader;

// The callbacks below take no context argument, so they log here. SetUp clears it for each test.
std::vector<std::string> gEvents;

// Overwrites the object's first word with a marker and leaves the second alone, because
// TestDestruct reads that one as the object's number. A TestObj therefore needs at least 8 bytes.
void TestConstruct(void* object, DynamicLoader*, const char* name) {
  gEvents.push_back(std::string("construct ") + name);
  WriteBE32(object, 0xC0DEC0DE);
}
void TestDestruct(void* object) {
  gEvents.push_back("destruct " + std::to_string(ReadBE32(static_cast<uint8_t*>(object) + 4)));
}
// Makes an 8-byte object holding up to 7 characters of the properties; the zeroed last byte keeps
// it a string. A '!' in the properties asks for destruction, so "x!" is destroyed with its loader
// and "abc" is not.
void* TestCreate(const char* properties, DynamicLoader*, int& size, bool& needsDestroy, const char*) {
  gEvents.push_back(std::string("create ") + properties);
  auto* p = static_cast<uint8_t*>(VornGLInternal::VornGLMalloc(8, "test runtime object"));
  std::memset(p, 0, 8);
  std::strncpy(reinterpret_cast<char*>(p), properties, 7);
  size = 8;
  needsDestroy = std::strchr(properties, '!') != nullptr;
  return p;
}
void TestRuntimeDestroy(void* object, int size) {
  // Logged before the free, since the name lies inside the block.
  gEvents.push_back(std::string("destroy ") + static_cast<char*>(object));
  VornGLInternal::VornGLFree(object, static_cast<unsigned>(size));
}

uint8_t* gResolverTarget = nullptr;
// Knows one name and answers with gResolverTarget as it stands at that moment, so a test has to
// set the target before it links.
void* TestResolver(const char* name, bool& found) {
  found = std::strcmp(name, "fromResolver") == 0;
  return found ? gResolverTarget : nullptr;
}

class LinkerTest : public gfxtest::GraphicsMemoryTest {
 protected:
  void SetUp() override {
    GraphicsMemoryTest::SetUp();
    gEvents.clear();
    ASSERT_TRUE(DynamicLoader::gConsPool.AddType("TestObj", TestConstruct, TestDestruct));
    ASSERT_TRUE(DynamicLoader::gRuntimeAllocConsPool.AddType("TestRT", TestCreate, TestRuntimeDestroy));
    // Taken after both types are registered, so memory held by the registrations does not count as
    // a leak.
    baseline = LiveBlocks();
  }
  // Blocks beyond what the registrations hold.
  size_t Leaked() const { return LiveBlocks() - baseline; }
  // Leaked subtracts this without a sign: fewer live blocks than the baseline would wrap to a huge
  // number and fail a check for zero as well.
  size_t baseline = 0;
  void TearDown() override {
    // The static pools outlive the test, so they are emptied here, before the base class tears
    // down the memory.
    DynamicLoader::gSymbolPool.FreeMemory();
    DynamicLoader::gConsPool.FreeMemory();
    DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
    EXPECT_EQ(VornGL::hashhead, nullptr);
    GraphicsMemoryTest::TearDown();
  }
  // Loads and links; the image address is kept for address arithmetic.
  DynamicLoader* Link(const AssetObjectWriter& w, VornGL::Resolver resolver = nullptr) {
    // Both members describe only the latest file. A test that links two files has to take
    // addresses from the first before it links the second. The caller deletes the returned loader.
    bytes = w.Emit();
    image = Load(bytes);
    return new DynamicLoader(image, static_cast<unsigned>(bytes.size()), resolver);
  }
  // Where section s of the last linked file starts in memory.
  uint8_t* SectionStart(uint32_t s) const {
    // Reads the ELF header's section table offset at byte 32; headers are 40 bytes each, with the
    // section's file offset at byte 16. For section 1 that field is at shoff + 56. The emitted
    // bytes are used, not the image the loader has written to.
    const uint32_t shoff = ReadLE32(bytes.data() + 32);
    return image + ReadLE32(bytes.data() + shoff + s * 40 + 16);
  }
  // The 32-bit form of a host address, as relocated words in the image hold it.
  static uint32_t Word(const void* p) { return MEMHostToWord(p); }
  std::vector<uint8_t> bytes;
  uint8_t* image = nullptr;
};

// The same name under two types is two symbols, and a lookup has to match both parts: "wheel"
// exists as a Model, so asking for it without a type fails.
TEST_F(LinkerTest, TypedAndUntypedNames) {
  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  w.PutZeros(data, 64);
  w.Define("car", "Model", data, 0);
  w.Define("car", "", data, 16);
  w.Define("__plain", "", data, 32);
  w.Define("wheel", "Model", data, 48);
  DynamicLoader* loader = Link(w);
  ASSERT_TRUE(loader->IsLinked());
  uint8_t* base = SectionStart(data);

  struct Case {
    const char* type;
    const char* name;
    bool found;
    int offset;
  } cases[] = {
      {"Model", "car", true, 0},     {"", "car", true, 16},   {"", "__plain", true, 32},
      {"Model", "wheel", true, 48},  {"", "wheel", false, 0}, {"Skeleton", "car", false, 0},
  };
  for (const Case& c : cases) {
    // Starts as a non-null value to prove that a failed lookup sets the pointer to null and does
    // not just leave it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(loader->GetAddr(c.type, c.name, p), c.found) << c.type << ":" << c.name;
    EXPECT_EQ(p, c.found ? base + c.offset : nullptr) << c.type << ":" << c.name;
  }
  // The rewritten string: name, zero, 0x7F, type, zero.
  const DynamicLoader::SymbolInfo car = loader->GetSymbol(1);
  // Symbol 0 is the null entry, so the first Define is symbol 1.
  EXPECT_STREQ(car.name, "car");
  EXPECT_STREQ(car.type, "Model");
  EXPECT_EQ(static_cast<uint8_t>(car.name[4]), 0x7F);
  EXPECT_STREQ(loader->GetSymbol(3).type, "");

  std::vector<void*> models;
  int index = 0;
  void* p = nullptr;
  while (loader->GetNextAddr("Model", index, p)) models.push_back(p);
  EXPECT_EQ(models, (std::vector<void*>{base, base + 48}));
  // The index is the cursor between calls. It ends at the symbol count: the null entry plus the
  // four defined here.
  EXPECT_EQ(index, 5);
  EXPECT_EQ(loader->GetSymbol(99).name, nullptr);
  delete loader;
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(LinkerTest, EachRelocationTypePatchesItsWord) {
  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  w.PutZeros(data, 16);
  const uint32_t target = w.Define("target", "", data, 8);
  struct Case {
    uint8_t type;
    uint32_t word;
  } cases[] = {
      {2, 0x00000010}, {4, 0xFC000004}, {4, 0x07FFFFFF}, {5, 0x12340000}, {6, 0x0000FFF0}, {6, 0xABCD8000},
      {0, 0x11223344}, {99, 0x55667788},
  };
  // Holds the offset of each patched word. The 16 zero bytes come first, so the first case lands
  // at offset 16.
  std::vector<uint32_t> at;
  for (const Case& c : cases) at.push_back(w.PutRelocated(data, target, c.type, c.word));
  DynamicLoader* loader = Link(w);
  ASSERT_TRUE(loader->IsLinked());
  uint8_t* base = SectionStart(data);
  const uint32_t S = Word(base + 8);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Type 4 keeps the top 6 bits and treats the low 26 as a word count: 0xFC000004 adds 0x10 to
    // S, and 0x07FFFFFF subtracts 4 within 28 bits. Types 5 and 6 add S's high or low half to the
    // word's upper half: with S = 0x80012345, 0x12340000 becomes 0x92350000 and 0xABCD8000 becomes
    // 0xCF128000. Types 0 and 99 match no case, so the word has to stay unchanged.
    const uint32_t w0 = cases[i].word;
    uint32_t expect = w0;
    switch (cases[i].type) {
      case 2: expect = w0 + S; break;
      case 4: expect = (w0 & 0xFC000000u) | (((S + ((w0 << 2) & 0x0FFFFFFCu)) >> 2) & 0x03FFFFFFu); break;
      case 5: expect = (uint32_t((w0 >> 16) + (S >> 16)) & 0xFFFF) << 16 | (w0 & 0xFFFF); break;
      case 6: expect = (uint32_t((w0 >> 16) + (S & 0xFFFF)) & 0xFFFF) << 16 | (w0 & 0xFFFF); break;
    }
    EXPECT_EQ(ReadBE32(base + at[i]), expect) << "type " << int(cases[i].type);
  }
  delete loader;
}

TEST_F(LinkerTest, HiAndLoHalvesAddWithoutCarry) {
  // A hand-checked pair: S's low half 0x8000 must not carry into the high half.
  auto* block = static_cast<uint8_t*>(MemMgr::Alloc(0x10000, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 0x10000, 0, "t"));
  ASSERT_NE(block, nullptr);
  DynamicLoader::RegisterVar("linked", block + 0x8000);
  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  const uint32_t sym = w.Undefined("linked");
  const uint32_t hi = w.PutRelocated(data, sym, 5, 0x00010000);
  const uint32_t lo = w.PutRelocated(data, sym, 6, 0x00000000);
  DynamicLoader* loader = Link(w);
  const uint32_t S = Word(block + 0x8000);
  // With S = 0x80128000 the high word is 0x80130000: the 1 already in the word is added, and
  // nothing comes over from the low half.
  EXPECT_EQ(ReadBE32(SectionStart(data) + hi), ((S >> 16) + 1) << 16);
  EXPECT_EQ(ReadBE32(SectionStart(data) + lo), 0x80000000u);
  delete loader;
  MemMgr::Free(block);
}

TEST_F(LinkerTest, UndefinedSymbolsResolveInOrder) {
  gResolverTarget = static_cast<uint8_t*>(VornGLInternal::VornGLMalloc(16, "resolver target"));
  auto* linkName = static_cast<uint8_t*>(VornGLInternal::VornGLMalloc(16, "link name"));
  DynamicLoader::RegisterVar("fromLinkName", linkName);
  DynamicLoader::RegisterVar("fromResolver", linkName);  // the resolver is asked first

  AssetObjectWriter a;
  const uint32_t adata = a.AddSection(".data");
  a.PutZeros(adata, 8);
  a.Define("shared", "Thing", adata, 4);
  DynamicLoader* first = Link(a);
  // Taken now, because the next Link replaces the bytes and the image that SectionStart uses.
  uint8_t* shared = SectionStart(adata) + 4;

  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  w.PutZeros(data, 4);
  // Only whether other is zero is compared below. The name found nowhere is the one that still
  // counts as defined here.
  struct Case {
    const char* name;
    const char* type;
    uint8_t other;
  } cases[] = {
      {"fromResolver", "", 3},
      {"fromLinkName", "", 4},
      {"RUNTIME_ALLOC::abc", "TestRT", 5},
      {"shared", "", 2},
      {"nowhere", "", 0},
  };
  std::vector<uint32_t> at;
  for (const Case& c : cases) at.push_back(w.PutRelocated(data, w.Undefined(c.name, c.type), 2, 0x10));
  DynamicLoader* loader = Link(w, TestResolver);
  ASSERT_TRUE(loader->IsLinked());
  uint8_t* base = SectionStart(data);
  EXPECT_EQ(ReadBE32(base + at[0]), Word(gResolverTarget) + 0x10);
  EXPECT_EQ(ReadBE32(base + at[1]), Word(linkName) + 0x10);
  // Taking off the addend 0x10 leaves the object's address. TestCreate stored its properties
  // there, which are the part of the name after "RUNTIME_ALLOC::".
  const uint32_t object = ReadBE32(base + at[2]) - 0x10;
  EXPECT_STREQ(MEMHostFromWord<char>(object), "abc");
  // The reference has no type while the definition is a "Thing", yet it links across files.
  // GetAddr is stricter: it does not find a typed symbol without its type.
  EXPECT_EQ(ReadBE32(base + at[3]), Word(shared) + 0x10);
  EXPECT_EQ(ReadBE32(base + at[4]), 0x10u);  // unresolved: S is the symbol's own value, 0
  for (size_t i = 0; i < std::size(cases); ++i) {
    const DynamicLoader::SymbolInfo info = loader->GetSymbol(static_cast<int>(i) + 1);
    EXPECT_EQ(info.definedHere, cases[i].other == 0) << cases[i].name;
  }
  EXPECT_EQ(loader->GetSymbol(1).address, gResolverTarget);
  // A resolver also answers names the file does not define.
  void* p = nullptr;
  EXPECT_TRUE(loader->GetAddr("", "fromResolver", p));
  delete loader;
  delete first;
  // The creator did not ask for destruction ("abc" has no '!'): the object is the file's forever.
  VornGLInternal::VornGLFree(MEMHostFromWord<void>(object), 8);
  VornGLInternal::VornGLFree(gResolverTarget, 16);
  VornGLInternal::VornGLFree(linkName, 16);
}

TEST_F(LinkerTest, ReleasedModuleNoLongerResolvesOthers) {
  AssetObjectWriter a;
  const uint32_t adata = a.AddSection(".data");
  a.PutZeros(adata, 8);
  a.Define("shared", "", adata, 4);
  DynamicLoader* first = Link(a);
  // Release takes the file's symbols out of lookup, both for its own loader and for files linked
  // later. The loader itself still has to be deleted.
  first->Release();
  void* p = nullptr;
  EXPECT_FALSE(first->GetAddr("", "shared", p));
  int index = 0;
  EXPECT_FALSE(first->GetNextAddr("", index, p));
  EXPECT_EQ(index, 0);

  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  const uint32_t at = w.PutRelocated(data, w.Undefined("shared"), 2, 0x20);
  DynamicLoader* second = Link(w);
  // With no definition left to find, S is 0 and only the addend remains.
  EXPECT_EQ(ReadBE32(SectionStart(data) + at), 0x20u);
  delete second;
  delete first;
}

TEST_F(LinkerTest, RuntimeObjectsAreMadeOncePerSymbol) {
  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  // Two symbol entries with the same name and type. Relocations against one entry share an object,
  // while the second entry gets its own, so three relocations cause two creations.
  const uint32_t one = w.Undefined("RUNTIME_ALLOC::x!", "TestRT");
  const uint32_t two = w.Undefined("RUNTIME_ALLOC::x!", "TestRT");
  const uint32_t a = w.PutRelocated(data, one, 2);
  const uint32_t b = w.PutRelocated(data, one, 2);
  const uint32_t c = w.PutRelocated(data, two, 2);
  DynamicLoader* loader = Link(w);
  uint8_t* base = SectionStart(data);
  EXPECT_EQ(ReadBE32(base + a), ReadBE32(base + b));
  EXPECT_NE(ReadBE32(base + a), ReadBE32(base + c));
  EXPECT_EQ(gEvents, (std::vector<std::string>{"create x!", "create x!"}));
  delete loader;
  EXPECT_EQ(Leaked(), 0u);  // both were handed back
}

TEST_F(LinkerTest, ConstructorsInSymbolOrderDestructorsReversed) {
  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  // Three 8-byte objects: a word for the constructor's marker, then the number the destructor
  // logs.
  for (uint32_t i = 0; i < 3; ++i) {
    w.PutBE32(data, 0);
    w.PutBE32(data, i);
  }
  w.Define("obj0", "TestObj", data, 0);
  w.Define("untyped", "", data, 0);
  w.Define("obj1", "TestObj", data, 8);
  w.Define("obj2", "TestObj", data, 16);
  w.PutRelocated(data, w.Undefined("RUNTIME_ALLOC::r1!", "TestRT"), 2);
  w.PutRelocated(data, w.Undefined("RUNTIME_ALLOC::r2!", "TestRT"), 2);
  DynamicLoader* loader = Link(w);
  // "untyped" shares obj0's address but has no type, so it is not constructed and not counted.
  EXPECT_EQ(loader->GetObjectCount(), 3);
  EXPECT_EQ(ReadBE32(SectionStart(data)), 0xC0DEC0DEu);
  loader->Release();  // objects stay alive
  delete loader;
  // Runtime objects are created before any constructor runs, although their symbols come last in
  // the file. Deletion mirrors this: destructors in reverse, then the runtime objects in reverse.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"create r1!", "create r2!", "construct obj0", "construct obj1",
                                               "construct obj2", "destruct 2", "destruct 1", "destruct 0",
                                               "destroy r2!", "destroy r1!"}));
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(LinkerTest, ReadableDescriptionLinksLikeTheBuilder) {
  const char* text = R"(
    section .data align=32
    symbol car type=Model
      be32 0x11111111
      word fromLinkName value=4
      word Model:::car reloc=32
      string "hi there"
  )";
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(brisko::tools::AssetObjectFromText(text, &file, &error)) << error;
  auto* linkName = static_cast<uint8_t*>(VornGLInternal::VornGLMalloc(16, "link name"));
  DynamicLoader::RegisterVar("fromLinkName", linkName);
  bytes = file;
  image = Load(bytes);
  DynamicLoader* loader = new DynamicLoader(image, static_cast<unsigned>(bytes.size()), nullptr);
  void* car = nullptr;
  ASSERT_TRUE(loader->GetAddr("Model", "car", car));
  EXPECT_EQ(ReadBE32(car), 0x11111111u);
  // The lines of the text follow each other without gaps: be32 at 0, the two words at 4 and 8, the
  // string at 12. value=4 is the addend on the first word.
  EXPECT_EQ(ReadBE32(static_cast<uint8_t*>(car) + 4), Word(linkName) + 4);
  EXPECT_EQ(ReadBE32(static_cast<uint8_t*>(car) + 8), Word(car));
  EXPECT_STREQ(static_cast<char*>(car) + 12, "hi there");
  delete loader;
  VornGLInternal::VornGLFree(linkName, 16);
  // A data line with no section before it is refused.
  EXPECT_FALSE(brisko::tools::AssetObjectFromText("be32 1\n", &file, &error));
}

// A sound little file to damage: one data section with a relocated word.
struct Damage {
  // Printed with a failed check to tell which damage was let through.
  const char* why;
  void (*apply)(std::vector<uint8_t>& file);
};
uint32_t ShOff(const std::vector<uint8_t>& f) { return ReadLE32(f.data() + 32); }
// Points into the vector, so it holds only until the file is resized. The section table offset is
// read from the file each time, damaged or not.
uint8_t* Sh(std::vector<uint8_t>& f, unsigned s) { return f.data() + ShOff(f) + s * 40; }
void SetLE32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
// Section layout of the base file: 1 .data, 2 .rel.data, 3 .symtab, 4 .strtab, 5 .shstrtab.
const Damage kDamage[] = {
    {"truncated header", [](std::vector<uint8_t>& f) { f.resize(40); }},
    {"section headers past the end", [](std::vector<uint8_t>& f) { SetLE32(f.data() + 32, uint32_t(f.size()) - 8); }},
    {"section past the end", [](std::vector<uint8_t>& f) { SetLE32(Sh(f, 1) + 20, 0x100000); }},
    {"relocation offset past its section", [](std::vector<uint8_t>& f) {
       // The first word of the first relocation entry is its offset. 0x40 lies beyond the 12 bytes
       // of .data.
       SetLE32(f.data() + ReadLE32(Sh(f, 2) + 16), 0x40);
     }},
    {"relocation of a missing symbol", [](std::vector<uint8_t>& f) {
       // The entry's second word packs the symbol index above an 8-bit type. Index 40 does not
       // exist in a file with two named symbols; type 2 is kept, so only the symbol is wrong.
       SetLE32(f.data() + ReadLE32(Sh(f, 2) + 16) + 4, (40u << 8) | 2);
     }},
    {"symbol name past its table", [](std::vector<uint8_t>& f) { SetLE32(f.data() + ReadLE32(Sh(f, 3) + 16) + 16, 0x7777); }},
    {"unterminated names", [](std::vector<uint8_t>& f) {
       // Replaces the last byte of .strtab, the zero that ends the final name.
       f[ReadLE32(Sh(f, 4) + 16) + ReadLE32(Sh(f, 4) + 20) - 1] = 'x';
     }},
    {"section name past its table", [](std::vector<uint8_t>& f) { SetLE32(Sh(f, 1), 0x5555); }},
    {"relocations patching the symbol table", [](std::vector<uint8_t>& f) { SetLE32(Sh(f, 2) + 28, 3); }},
    {"symbol table over the section headers", [](std::vector<uint8_t>& f) { SetLE32(Sh(f, 3) + 16, ShOff(f)); }},
    {"bad section-name index", [](std::vector<uint8_t>& f) { f[50] = 0x40; }},
    {"relocations in the null section", [](std::vector<uint8_t>& f) {
       // Turns the otherwise unused header 0 into a relocation section (ELF type 9) whose claimed
       // size, 0x50010 bytes, is far larger than the file.
       SetLE32(Sh(f, 0) + 4, 9);
       SetLE32(Sh(f, 0) + 16, 120);
       SetLE32(Sh(f, 0) + 20, 0x50010);
     }},
};

TEST_F(LinkerTest, DamagedFilesAreRefusedUntouched) {
  AssetObjectWriter w;
  const uint32_t data = w.AddSection(".data");
  w.PutZeros(data, 8);
  w.Define("car", "TestObj", data, 0);
  w.PutRelocated(data, w.Undefined("RUNTIME_ALLOC::z!", "TestRT"), 2);
  const std::vector<uint8_t> good = w.Emit();
  {
    uint8_t* img = Load(good);
    DynamicLoader loader(img, static_cast<unsigned>(good.size()), nullptr);
    // Shows that the undamaged file links; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(loader.IsLinked());
  }
  // The good file has logged its own creations and destructions, which would hide whether a
  // damaged one ran a callback.
  gEvents.clear();
  for (const Damage& d : kDamage) {
    std::vector<uint8_t> bad = good;
    d.apply(bad);
    uint8_t* img = Load(bad);
    auto* loader = new DynamicLoader(img, static_cast<unsigned>(bad.size()), nullptr);
    EXPECT_FALSE(loader->IsLinked()) << d.why;
    // A refusal has to come before the first write to the image, including the rewriting of symbol
    // names.
    EXPECT_EQ(std::memcmp(img, bad.data(), bad.size()), 0) << d.why << ": the image was written";
    void* p = nullptr;
    EXPECT_FALSE(loader->GetAddr("TestObj", "car", p)) << d.why;
    delete loader;
    // A refused image stays with the caller, so the test frees it. The linked image above gets no
    // such free.
    MemMgr::Free(img);
  }
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(Leaked(), 0u);
}

TEST_F(LinkerTest, SymbolPoolGrowsWhenFullAndKeepsDuplicates) {
  VornGL::SymbolPool pool;
  auto* block = static_cast<uint8_t*>(VornGLInternal::VornGLMalloc(512, "values"));
  for (int i = 0; i < 256; ++i) {
    // Checked before each add, so the capacity holds with 255 entries. The 256th add fills the
    // pool and doubles it at once to 512.
    EXPECT_EQ(pool.GetCapacity(), 256u);
    ASSERT_NE(pool.AddSymbol(("name" + std::to_string(i)).c_str(), block + i), nullptr);
  }
  EXPECT_EQ(pool.GetCapacity(), 512u);
  for (int i = 0; i < 256; ++i) {
    bool found = false;
    // The entries have to keep their values across the growth.
    EXPECT_EQ(pool.Search(("name" + std::to_string(i)).c_str(), found), block + i);
    EXPECT_TRUE(found);
  }
  pool.AddSymbol("twice", block);
  pool.AddSymbol("twice", block + 1);
  // Removes one of the two entries. Which one is left open, so the search below accepts either
  // value.
  pool.RemoveSymbol("twice");
  bool found = false;
  void* v = pool.Search("twice", found);
  EXPECT_TRUE(found);
  EXPECT_TRUE(v == block || v == block + 1);
  pool.RemoveSymbol("twice");
  pool.Search("twice", found);
  EXPECT_FALSE(found);
  pool.RemoveSymbol("absent");
  // Both "twice" entries are gone, and removing an absent name changed nothing.
  EXPECT_EQ(pool.GetCount(), 256u);
  // This pool is local, so TearDown does not empty it.
  pool.FreeMemory();
  VornGLInternal::VornGLFree(block, 512);
  EXPECT_EQ(Leaked(), 0u);
}

}  // namespace
