/*
 * Turns a big-endian module bank into host-side tables and runs the class graphs those tables
 * describe. ReadBank goes through the header, sample banks, fix-ups, relocations and imports, then
 * reads each class with ReadGraph and matches it to its record with CheckCounts. Imports have to
 * be read before the classes, because linked modules are checked against them. RunGraph tests no
 * index itself and relies on a layout that ReadBank accepted. After a refusal the output may be
 * partly filled, so callers must go by the return value.
 */
#include "audio/engine/krentbankfile.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/krentmodules.h"
#include "sdk/os/os.h"

namespace KrentDef {
namespace {

// These caps bound what a damaged count or size can make the reader allocate. The template cap is
// in bytes, so it allows 262144 words.
constexpr uint32_t kMaxModules = 4096;
constexpr uint32_t kMaxTemplate = 1u << 20;

bool Refuse(const char* what) {
  OSReport("module bank: %s\n", what);
  return false;
}

// Big-endian reads that fail rather than leave the file.
struct Reader {
  const uint8_t* data;
  size_t size;
  // Subtracting from size instead of adding at and n keeps a huge n from wrapping round and
  // passing. With size 100, at 96 and n 4 fit, while at 97 and n 4 do not.
  bool Fits(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  // U32 and U16 do no range check of their own, so a caller has to have covered the bytes with
  // Fits or an equal test first.
  uint32_t U32(uint64_t at) const {
    const uint8_t* p = data + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  uint16_t U16(uint64_t at) const { return uint16_t(data[at] << 8 | data[at + 1]); }
};

// A table is a 32-bit count followed by its entries. The first word of each entry is collected
// when a vector is given; with null the table is only measured, as for the imports, whose entries
// the caller decodes itself.
bool ReadTable(const Reader& r, uint32_t at, uint32_t entrySize, std::vector<uint32_t>* first,
               uint32_t* count) {
  if (!r.Fits(at, 4)) return false;
  *count = r.U32(at);
  // The product is taken in 64 bits, so a large count cannot wrap to a small size that seems to
  // fit.
  if (!r.Fits(uint64_t(at) + 4, uint64_t(*count) * entrySize)) return false;
  if (first)
    for (uint32_t i = 0; i < *count; ++i) first->push_back(r.U32(at + 4 + uint64_t(i) * entrySize));
  return true;
}

bool ReadGraph(const Reader& r, uint32_t imageSize, uint32_t at, ClassLayout* c) {
  // The same bytes with a shorter size: a graph has to lie in the image, not merely somewhere in
  // the file.
  const Reader image{r.data, imageSize};
  if (!image.Fits(at, 4)) return Refuse("a class's graph lies outside the image");
  const uint32_t count = image.U32(at);
  if (count > kMaxModules) return Refuse("a class has too many modules");
  uint64_t pos = uint64_t(at) + 4;
  for (uint32_t m = 0; m < count; ++m) {
    if (!image.Fits(pos, kModuleEntrySize)) return Refuse("a module runs past the image");
    Module mod;
    mod.kind = image.data[pos];
    const uint16_t inputs = image.U16(pos + 2);
    const uint32_t offset = image.U32(pos + 4);
    mod.words = image.U32(pos + 8);
    pos += kModuleEntrySize;
    if (mod.kind >= kModuleKinds) return Refuse("a module kind is unknown");
    // The file gives the record's place in bytes and its length in words. An offset of 24 with 3
    // words covers bytes 24 to 35, needs a template of at least 36 bytes, and is kept as word 6.
    if (offset % 4 != 0 || uint64_t(offset) + uint64_t(mod.words) * 4 > c->templateWords.size() * 4)
      return Refuse("a module's record lies outside its template");
    mod.offset = offset / 4;
    if (!image.Fits(pos, uint64_t(inputs) * kInputEntrySize)) return Refuse("inputs run past the image");
    for (uint16_t i = 0; i < inputs; ++i, pos += kInputEntrySize)
      mod.inputs.push_back({image.U16(pos), image.U16(pos + 2), image.U16(pos + 4)});
    c->modules.push_back(std::move(mod));
  }
  // Inputs are checked in a second pass because one may name a module further down the graph,
  // whose record size is unknown until all modules are read.
  for (const Module& mod : c->modules)
    for (const Input& in : mod.inputs) {
      if (in.target >= mod.words) return Refuse("an input names a word outside its record");
      if (in.source >= c->modules.size()) return Refuse("an input names a module that is not there");
      // kFromResult stands for the source's output and not a word index, so it is exempt from the
      // record's range.
      if (in.word != kFromResult && in.word >= c->modules[in.source].words)
        return Refuse("an input names a word outside its source's record");
    }
  return true;
}

// The class's counts must describe its graph, and its player and control-class
// offsets must name those modules' records in graph order.
bool CheckCounts(const Reader& r, uint32_t at, ClassLayout* c, size_t imports,
                 const std::vector<Import>& importList) {
  // Indexing by kind is in range only because ReadGraph has already refused unknown kinds, so this
  // check has to follow it.
  int kinds[kModuleKinds] = {};
  std::vector<uint32_t> players, controls;
  for (const Module& m : c->modules) {
    ++kinds[m.kind];
    if (m.kind == kPlayer) players.push_back(m.offset * 4);
    if (m.kind == kControlClass) controls.push_back(m.offset * 4);
    const int want = ImportKindOf(m.kind);
    if (want >= 0) {
      if (m.words == 0) return Refuse("a linked module has no handle word");
      // The first word of a linked module's record holds, in the template, an index into the
      // import table. The import found there must be of the kind ImportKindOf gives for the
      // module.
      const int32_t import = c->templateWords[m.offset];
      if (import < 0 || size_t(import) >= imports || importList[size_t(import)].kind != want)
        return Refuse("a module names an import that is missing or of another kind");
    }
    if (m.kind == kPlayer) {
      ModuleState s{const_cast<int32_t*>(c->templateWords.data() + m.offset), int(m.words)};
      if (!PlayerLayoutOf(s).valid) return Refuse("a player's record is too short for its counts");
    }
  }
  // This has to pass before the offsets below are read: the caller bounded them by the record's
  // counts, while the loops run over the modules found in the graph.
  if (kinds[kGlobalVariable] != c->globals || kinds[kFunction] != c->functions ||
      kinds[kPlayer] != c->players || kinds[kClassDestructor] != c->destructor ||
      kinds[kClassData] != c->classData || kinds[kControlClass] != c->controls ||
      c->destructor > 1 || c->classData > 1)
    return Refuse("a class record's counts do not match its graph");
  // Player offsets come first and control-class offsets follow, four bytes each. For a record at
  // 200 with two players and one control class they lie at 260, 264 and 268. The values are byte
  // offsets into the template.
  const uint32_t offsets = at + kClassRecordFixed;
  for (size_t i = 0; i < players.size(); ++i)
    if (r.U32(offsets + 4 * i) != players[i]) return Refuse("a player offset does not name a player");
  for (size_t i = 0; i < controls.size(); ++i)
    if (r.U32(offsets + 4 * (players.size() + i)) != controls[i])
      return Refuse("a control-class offset does not name one");
  return true;
}

}  // namespace

int ImportKindOf(int kind) {
  switch (kind) {
    case kGlobalVariable:
    case kSetGlobalVariable: return kImportGlobal;
    case kCallFunction:
    case kFunction: return kImportFunction;
    case kControlClass: return kImportClass;
    default: return -1;
  }
}

// words holds one instance's copy of the template and outputs one result per module. Modules run
// in graph order, so an input from an earlier module sees this update's result, while one from a
// later module sees what the previous update left there.
void RunGraph(const ClassLayout& l, int32_t* words, int32_t* outputs, KrentInstance* instance,
              const bool* stop) {
  // The stop flag is read again before every module, so once a module's function sets it, no
  // further record is touched.
  for (size_t m = 0; m < l.modules.size() && !*stop; ++m) {
    const Module& mod = l.modules[m];
    int32_t* record = words + mod.offset;
    // Inputs are copied just before the call and not all at the start, which lets a value pass
    // through a chain of modules in one update.
    for (const Input& in : mod.inputs)
      record[in.target] = in.word == kFromResult ? outputs[in.source] : words[l.modules[in.source].offset + in.word];
    ModuleState s{record, int(mod.words), instance, int(m)};
    outputs[m] = Snd::sndkrentfuncs[mod.kind](&s);
  }
}

bool ReadBank(const uint8_t* file, size_t size, BankLayout* out) {
  *out = BankLayout{};
  const Reader r{file, size};
  if (size < kHeaderSize) return Refuse("shorter than its header");
  out->totalSize = r.U32(20);
  out->imageSize = r.U32(24);
  if (out->totalSize != size) return Refuse("its total size is not the file's");
  if (out->imageSize < kHeaderSize || out->imageSize > size) return Refuse("its image size is out of range");
  const uint32_t tables = r.U32(48), relocations = r.U32(52), importsAt = r.U32(56);
  // The three tables may not begin inside the image, which every later image check depends on to
  // keep the two apart.
  for (uint32_t t : {tables, relocations, importsAt})
    if (t < out->imageSize || t > size) return Refuse("a load-time table lies outside the tables");

  // Sample banks lie between the image and the tables, each whole.
  for (int b = 0; b < 2; ++b) {
    const uint32_t at = r.U32(32 + 8 * b);
    out->sampleOffset[b] = at;
    out->sampleResident[b] = r.U32(36 + 8 * b);
    if (at == 0) continue;
    // A sample bank has no stored size; it runs to the other bank if that one lies later, else to
    // the tables. With banks at 1000 and 3000 and tables at 5000, each gets 2000 bytes. An offset
    // of 0 means there is no such bank.
    uint32_t end = tables;
    const uint32_t other = r.U32(32 + 8 * (1 - b));
    if (other > at) end = std::min(end, other);
    if (at < out->imageSize || at >= end) return Refuse("a sample bank lies outside its place");
    out->sampleSize[b] = end - at;
    if (out->sampleResident[b] > out->sampleSize[b]) return Refuse("a sample bank's resident size is too large");
  }

  uint32_t count = 0;
  std::vector<uint32_t> sites;
  if (!ReadTable(r, tables, 4, &sites, &count)) return Refuse("the fix-up table runs past the file");
  for (uint32_t site : sites) {
    if (uint64_t(site) + 8 > out->imageSize) return Refuse("a fix-up site lies outside the image");
    // The index is split over two words: 14 bits from the first half-word at the site and 16 from
    // the one four bytes on. Half-words 0x4000 and 0x0007 give 7, as the mask drops the top two
    // bits.
    const uint32_t index = (r.U16(site) & 0x3fffu) << 16 | r.U16(site + 4);
    if (index >= uint32_t(kModuleKinds)) return Refuse("a fix-up names no module function");
    out->fixups.push_back(index);
  }
  std::vector<uint32_t> relocs;
  if (!ReadTable(r, relocations, 4, &relocs, &count)) return Refuse("the relocation table runs past the file");
  // Relocations are checked but not stored in the layout: both the word's place and the offset it
  // holds must lie inside the image.
  for (uint32_t at : relocs)
    if (uint64_t(at) + 4 > out->imageSize || r.U32(at) >= out->imageSize)
      return Refuse("a relocation lies or points outside the image");
  if (!ReadTable(r, importsAt, 12, nullptr, &count)) return Refuse("the import table runs past the file");
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t e = uint64_t(importsAt) + 4 + uint64_t(i) * 12;
    Import imp;
    imp.offset = r.U32(e);
    const uint32_t nameAt = r.U32(e + 4);
    imp.kind = file[e + 8];
    if (imp.kind > kImportFunction) return Refuse("an import's kind is unknown");
    if (uint64_t(imp.offset) + 8 > out->imageSize) return Refuse("an import's handle lies outside the image");
    // Five bytes are the least a name can take: two 16-bit keys and the terminator of an empty
    // text. This also keeps the length given to memchr at one or more.
    if (!r.Fits(nameAt, 5)) return Refuse("an import's name lies outside the file");
    imp.systemKey = r.U16(nameAt);
    imp.itemKey = r.U16(nameAt + 2);
    const void* zero = std::memchr(file + nameAt + 4, 0, size - nameAt - 4);
    if (zero == nullptr) return Refuse("an import's name does not end inside the file");
    imp.name.assign(reinterpret_cast<const char*>(file + nameAt + 4),
                    static_cast<const uint8_t*>(zero) - (file + nameAt + 4));
    out->imports.push_back(std::move(imp));
  }

  const Reader image{file, out->imageSize};
  uint64_t at = r.U32(28);
  const uint16_t classes = r.U16(10);
  for (uint16_t k = 0; k < classes; ++k) {
    if (!image.Fits(at, kClassRecordFixed)) return Refuse("a class record lies outside the image");
    ClassLayout c;
    c.recordOffset = uint32_t(at);
    c.maxInstances = image.U16(at + 30);
    c.globals = image.U16(at + 32);
    c.functions = image.U16(at + 34);
    c.players = file[at + 36];
    c.destructor = file[at + 37];
    c.classData = file[at + 38];
    c.controls = file[at + 39];
    const uint32_t routine = image.U32(at + 40), templ = image.U32(at + 44), templSize = image.U32(at + 48);
    c.backPointer = image.U32(at + 52);
    // Records vary in length, so the next one is found from this one's counts: two players and one
    // control class make 60 + 12 = 72 bytes.
    const uint64_t offsets = uint64_t(c.players + c.controls) * 4;
    if (!image.Fits(at + kClassRecordFixed, offsets)) return Refuse("a class record's offsets run past the image");
    if (templSize % 4 != 0 || templSize > kMaxTemplate || !image.Fits(templ, templSize))
      return Refuse("a class template lies outside the image");
    for (uint32_t w = 0; w < templSize / 4; ++w) c.templateWords.push_back(int32_t(image.U32(templ + 4 * w)));
    if (!ReadGraph(r, out->imageSize, routine, &c)) return false;
    // A class is tied to its import by place: the import's handle must lie four bytes into this
    // class record. classImport stays -1 when none does.
    for (size_t i = 0; i < out->imports.size(); ++i)
      if (out->imports[i].kind == kImportClass && out->imports[i].offset == at + 4) c.classImport = int(i);
    if (!CheckCounts(image, uint32_t(at), &c, out->imports.size(), out->imports)) return false;
    at += kClassRecordFixed + offsets;
    out->classes.push_back(std::move(c));
  }
  return true;
}

}  // namespace KrentDef
