// The module bank file, read into host-side tables. A bank carries, per class,
// its interpreted module graph: the modules in the order an update walks them
// (kind, where the state record lies in the class's template, and where each
// input word comes from), the template of the state records, the class's
// registry links and its instance limit. Every count, offset, size, module kind
// and input index is checked against the file before anything is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KrentDef {

constexpr int kHeaderSize = 92;
constexpr int kClassRecordFixed = 60;
constexpr uint16_t kFromResult = 0xffff;  // an input source naming the module's result
constexpr int kModuleEntrySize = 12;
constexpr int kInputEntrySize = 8;

struct Input {
  uint16_t target = 0;  // word of the module's own record
  uint16_t source = 0;  // module whose output feeds it
  uint16_t word = kFromResult;  // word of that module's record, or its result
};
struct Module {
  uint8_t kind = 0;
  uint32_t offset = 0;  // first word of the record in the template
  uint32_t words = 0;
  std::vector<Input> inputs;
};
struct ClassLayout {
  uint32_t recordOffset = 0;  // where the class record lies in the image
  uint16_t maxInstances = 0;
  uint16_t globals = 0, functions = 0;
  uint8_t players = 0, destructor = 0, classData = 0, controls = 0;
  uint32_t backPointer = 0;
  std::vector<int32_t> templateWords;
  std::vector<Module> modules;
  int classImport = -1;  // the import of kind 1 that names this class
};
enum ImportKind : uint8_t { kImportGlobal = 0, kImportClass = 1, kImportFunction = 2 };
struct Import {
  uint32_t offset = 0;
  uint8_t kind = 0;
  uint16_t systemKey = 0, itemKey = 0;
  std::string name;
};
struct BankLayout {
  uint32_t totalSize = 0, imageSize = 0;
  uint32_t sampleOffset[2] = {}, sampleResident[2] = {}, sampleSize[2] = {};
  std::vector<ClassLayout> classes;
  std::vector<uint32_t> fixups;  // function indices, taken from 30 bits
  std::vector<Import> imports;
};

// False, with a line on the print channel, when anything in the file is out of
// range or inconsistent.
bool ReadBank(const uint8_t* file, size_t size, BankLayout* out);

struct KrentInstance;
// One update of a class's graph over an instance's records and outputs: each
// module's inputs copied in from their sources, then its function called. Stops
// early once *stop is set (the instance asked to be torn down).
void RunGraph(const ClassLayout& layout, int32_t* words, int32_t* outputs, KrentInstance* instance,
              const bool* stop);

// The import kind a module's handle word must name, or -1 for modules without one.
int ImportKindOf(int moduleKind);

}  // namespace KrentDef
