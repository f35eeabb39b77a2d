// Writes asset object files: little-endian ELF32 relocatable objects whose
// symbols carry a type and a name (".strtab" holds typed names as
// "__<type>:::<name>"), with relocation sections of the four types the graphics
// library applies. Section contents are written in the console's big-endian
// order; the one exception is a word that a relocation patches, which the file
// stores little-endian, because the linker converts each patched word before it
// adds the symbol.
//
// Layout of an emitted file: the 52-byte header, then every section's bytes
// (each at its alignment), then the section headers. Section 0 is the null
// section, the caller's sections follow in the order they were added (so their
// indexes are known at once), then one ".rel<name>" per relocated section,
// ".symtab", ".strtab" and ".shstrtab".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools {

// Relocation types, with the MIPS numbers the linker expects.
enum AssetRelocType : uint8_t {
  kRelocNone = 0,
  kReloc32 = 2,    // word += S
  kReloc26 = 4,    // low 26 bits += S >> 2
  kRelocHi16 = 5,  // first two bytes += S >> 16
  kRelocLo16 = 6,  // first two bytes += S & 0xFFFF
};

// Symbol kinds (low four bits of the info byte).
enum AssetSymbolKind : uint8_t {
  kSymNone = 0,
  kSymObject = 1,
  kSymFunction = 2,
  kSymSection = 3,
  kSymFile = 4,
};

// Section types used by asset files.
constexpr uint32_t kSectionProgBits = 1;
constexpr uint32_t kSectionSymTab = 2;
constexpr uint32_t kSectionStrTab = 3;
constexpr uint32_t kSectionRela = 4;
constexpr uint32_t kSectionNoBits = 8;
constexpr uint32_t kSectionRel = 9;

class AssetObjectWriter {
 public:
  struct Section {
    std::string name;
    uint32_t type = kSectionProgBits;
    uint32_t flags = 3;  // allocated, writable
    uint32_t align = 4;
    std::vector<uint8_t> data;
  };
  struct Symbol {
    std::string name;
    std::string type;  // empty: a plain name
    uint32_t section = 0;  // 0: undefined, resolved by name
    uint32_t value = 0;
    uint32_t size = 0;
    uint8_t kind = kSymObject;
    uint8_t other = 0;  // 1: value is an absolute address
  };
  struct Relocation {
    uint32_t section;  // the patched section
    uint32_t offset;
    uint32_t symbol;
    uint8_t type;
  };

  AssetObjectWriter() = default;

  // A new section; returns its index (1 for the first).
  uint32_t AddSection(const std::string& name, uint32_t align = 32, uint32_t type = kSectionProgBits);
  std::vector<uint8_t>& Data(uint32_t section);
  const Section& GetSection(uint32_t section) const;
  uint32_t SectionCount() const { return static_cast<uint32_t>(sections_.size()) + 1; }

  // Appends to a section in the console's byte order; each returns the offset
  // of what it wrote.
  uint32_t PutU8(uint32_t section, uint8_t v);
  uint32_t PutBE16(uint32_t section, uint16_t v);
  uint32_t PutBE32(uint32_t section, uint32_t v);
  uint32_t PutF32(uint32_t section, float v);
  uint32_t PutBytes(uint32_t section, const void* bytes, uint32_t n);
  uint32_t PutString(uint32_t section, const std::string& s);  // with its terminator
  uint32_t PutZeros(uint32_t section, uint32_t n);
  uint32_t AlignTo(uint32_t section, uint32_t align);  // pads with zeros
  void SetBE32(uint32_t section, uint32_t offset, uint32_t v);

  // Symbols; each returns the symbol's index (1 for the first: index 0 is the
  // null symbol).
  uint32_t AddSymbol(const Symbol& symbol);
  uint32_t Define(const std::string& name, const std::string& type, uint32_t section,
                  uint32_t value, uint8_t kind = kSymObject);
  uint32_t Undefined(const std::string& name, const std::string& type = "",
                     uint8_t kind = kSymObject);
  uint32_t Absolute(const std::string& name, uint32_t address);
  Symbol& GetSymbol(uint32_t index);
  // The index of the first symbol with that name and type, or 0.
  uint32_t FindSymbol(const std::string& name, const std::string& type = "") const;

  // A relocation of the word at offset, which must already exist in the section.
  // The word's present value (the addend as the console would read it) is
  // rewritten little-endian, as the linker expects patched words.
  void AddRelocation(uint32_t section, uint32_t offset, uint32_t symbol, uint8_t type);
  // Appends `word` (its value before patching) and relocates it; returns the offset.
  uint32_t PutRelocated(uint32_t section, uint32_t symbol, uint8_t type, uint32_t word = 0);
  // A raw relocation entry, written as given: no word is converted. For files
  // that break the format on purpose.
  void AddRawRelocation(uint32_t section, uint32_t offset, uint32_t info);

  // The name as the string table holds it.
  static std::string TypedName(const std::string& name, const std::string& type);

  std::vector<uint8_t> Emit() const;

 private:
  std::vector<Section> sections_;
  std::vector<Symbol> symbols_;
  std::vector<Relocation> relocations_;
  struct RawRelocation {
    uint32_t section, offset, info;
  };
  std::vector<RawRelocation> rawRelocations_;
};

// Builds a file from its readable description (see assetobjtext.cpp for the
// syntax). False with a message in *error on a mistake.
bool AssetObjectFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace brisko::tools
