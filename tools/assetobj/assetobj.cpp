/*
 * Builds a little-endian ELF32 relocatable file in memory. Callers append bytes to sections, then
 * add symbols and relocations that refer to one another by 1-based index, since index 0 is the
 * null entry in both tables. The Put methods store big-endian values, whereas the PutLE helpers
 * write the file's own structures. Nothing is serialised until Emit, which works on copies of the
 * section data, so it can be called again after further additions. It fixes the section numbering
 * first, then lays out the bytes, and fills in the file header last.
 */
#include "tools/assetobj/assetobj.h"

#include <cstring>
#include <stdexcept>

namespace brisko::tools {

namespace {

void PutLE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Alignments 0 and 1 need no padding, and returning early also keeps a zero out of the modulo.
void Pad(std::vector<uint8_t>& out, uint32_t align) {
  if (align < 2) return;
  while (out.size() % align != 0) out.push_back(0);
}
// Offset of s in a string table, adding it when new.
uint32_t Intern(std::vector<uint8_t>& table, const std::string& s) {
  // Offset 0 stands for the empty string, which relies on each table being created with a single
  // zero byte at its start.
  if (s.empty()) return 0;
  const uint32_t at = static_cast<uint32_t>(table.size());
  table.insert(table.end(), s.begin(), s.end());
  table.push_back(0);
  return at;
}

}  // namespace

uint32_t AssetObjectWriter::AddSection(const std::string& name, uint32_t align, uint32_t type) {
  Section s;
  s.name = name;
  // Zero is stored as 1, so the section header and the padding in Emit agree on "no constraint".
  s.align = align == 0 ? 1 : align;
  s.type = type;
  sections_.push_back(std::move(s));
  // The size after the push is the 1-based index: the first section added returns 1.
  return static_cast<uint32_t>(sections_.size());
}

// Section 0 wraps to a huge subscript, so at() throws std::out_of_range, as it does for an index
// past the end. The reference is valid until the next AddSection, which may reallocate the list.
std::vector<uint8_t>& AssetObjectWriter::Data(uint32_t section) { return sections_.at(section - 1).data; }
const AssetObjectWriter::Section& AssetObjectWriter::GetSection(uint32_t section) const {
  return sections_.at(section - 1);
}

uint32_t AssetObjectWriter::PutU8(uint32_t section, uint8_t v) { return PutBytes(section, &v, 1); }
uint32_t AssetObjectWriter::PutBE16(uint32_t section, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  return PutBytes(section, b, 2);
}
uint32_t AssetObjectWriter::PutBE32(uint32_t section, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  return PutBytes(section, b, 4);
}
uint32_t AssetObjectWriter::PutF32(uint32_t section, float v) {
  uint32_t u;
  // Copies the bit pattern unconverted, so 1.0f is appended as 3F 80 00 00.
  std::memcpy(&u, &v, 4);
  return PutBE32(section, u);
}
// The source must not lie inside the same section's data, because the insert may move that storage
// while reading from it.
uint32_t AssetObjectWriter::PutBytes(uint32_t section, const void* bytes, uint32_t n) {
  std::vector<uint8_t>& d = Data(section);
  const uint32_t at = static_cast<uint32_t>(d.size());
  const auto* p = static_cast<const uint8_t*>(bytes);
  d.insert(d.end(), p, p + n);
  return at;
}
uint32_t AssetObjectWriter::PutString(uint32_t section, const std::string& s) {
  return PutBytes(section, s.c_str(), static_cast<uint32_t>(s.size() + 1));
}
uint32_t AssetObjectWriter::PutZeros(uint32_t section, uint32_t n) {
  std::vector<uint8_t>& d = Data(section);
  const uint32_t at = static_cast<uint32_t>(d.size());
  d.resize(d.size() + n, 0);
  return at;
}
// Returns the size after padding, which is the offset the next Put will use. The alignment counts
// from the section's start, so it holds in the file only if the section's own alignment is a
// multiple of it.
uint32_t AssetObjectWriter::AlignTo(uint32_t section, uint32_t align) {
  Pad(Data(section), align);
  return static_cast<uint32_t>(Data(section).size());
}
// Overwrites a word that already exists, for values known only later; at() throws past the end. It
// also works on a word that has a relocation, because the stored data stays big-endian until Emit.
void AssetObjectWriter::SetBE32(uint32_t section, uint32_t offset, uint32_t v) {
  std::vector<uint8_t>& d = Data(section);
  for (int i = 0; i < 4; ++i) d.at(offset + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint32_t AssetObjectWriter::AddSymbol(const Symbol& symbol) {
  symbols_.push_back(symbol);
  return static_cast<uint32_t>(symbols_.size());
}
uint32_t AssetObjectWriter::Define(const std::string& name, const std::string& type,
                                   uint32_t section, uint32_t value, uint8_t kind) {
  Symbol s;
  s.name = name;
  s.type = type;
  s.section = section;
  s.value = value;
  s.kind = kind;
  return AddSymbol(s);
}
uint32_t AssetObjectWriter::Undefined(const std::string& name, const std::string& type, uint8_t kind) {
  Symbol s;
  s.name = name;
  s.type = type;
  s.kind = kind;
  return AddSymbol(s);
}
uint32_t AssetObjectWriter::Absolute(const std::string& name, uint32_t address) {
  Symbol s;
  s.name = name;
  s.value = address;
  // The section stays 0 as for an undefined symbol; this flag is what tells the two apart.
  s.other = 1;
  return AddSymbol(s);
}
AssetObjectWriter::Symbol& AssetObjectWriter::GetSymbol(uint32_t index) { return symbols_.at(index - 1); }

uint32_t AssetObjectWriter::FindSymbol(const std::string& name, const std::string& type) const {
  for (size_t i = 0; i < symbols_.size(); ++i)
    if (symbols_[i].name == name && symbols_[i].type == type) return static_cast<uint32_t>(i + 1);
  return 0;
}

// Only records the entry. The word itself is turned round in Emit, on a copy.
void AssetObjectWriter::AddRelocation(uint32_t section, uint32_t offset, uint32_t symbol, uint8_t type) {
  relocations_.push_back({section, offset, symbol, type});
}
uint32_t AssetObjectWriter::PutRelocated(uint32_t section, uint32_t symbol, uint8_t type, uint32_t word) {
  const uint32_t at = PutBE32(section, word);
  AddRelocation(section, at, symbol, type);
  return at;
}
void AssetObjectWriter::AddRawRelocation(uint32_t section, uint32_t offset, uint32_t info) {
  rawRelocations_.push_back({section, offset, info});
}

std::string AssetObjectWriter::TypedName(const std::string& name, const std::string& type) {
  return type.empty() ? name : "__" + type + ":::" + name;
}

std::vector<uint8_t> AssetObjectWriter::Emit() const {
  // Section contents as the file stores them: patched words little-endian.
  std::vector<std::vector<uint8_t>> contents;
  for (const Section& s : sections_) contents.push_back(s.data);
  for (const Relocation& r : relocations_) {
    std::vector<uint8_t>& d = contents.at(r.section - 1);
    // Reverses the four bytes: a stored 00 00 01 02 becomes 02 01 00 00.
    if (r.offset + 4 <= d.size()) {
      std::swap(d[r.offset], d[r.offset + 3]);
      std::swap(d[r.offset + 1], d[r.offset + 2]);
    }
  }

  const uint32_t nUser = static_cast<uint32_t>(sections_.size());
  // One relocation section per patched section, in section order.
  std::vector<uint32_t> relocated;
  std::vector<std::vector<uint8_t>> relData;
  for (uint32_t s = 1; s <= nUser; ++s) {
    std::vector<uint8_t> entries;
    // Entries keep the order in which they were added, with the raw ones after the others.
    for (const Relocation& r : relocations_)
      if (r.section == s) {
        PutLE32(entries, r.offset);
        // The symbol index fills the upper 24 bits and the type the low 8: symbol 3 with type 2
        // gives 0x302.
        PutLE32(entries, (r.symbol << 8) | r.type);
      }
    for (const RawRelocation& r : rawRelocations_)
      if (r.section == s) {
        PutLE32(entries, r.offset);
        PutLE32(entries, r.info);
      }
    if (!entries.empty()) {
      relocated.push_back(s);
      relData.push_back(std::move(entries));
    }
  }
  // These indexes must be known before placing anything, because relocation headers link forward
  // to the symbol table. With two user sections, one of them relocated, the relocation section is
  // 3, .symtab 4, .strtab 5, .shstrtab 6, and shnum is 7.
  const uint32_t symtabIndex = nUser + static_cast<uint32_t>(relocated.size()) + 1;
  const uint32_t strtabIndex = symtabIndex + 1;
  const uint32_t shstrtabIndex = strtabIndex + 1;
  const uint32_t shnum = shstrtabIndex + 1;

  // The 16 zero bytes are the null symbol, so symbol i starts at byte 16 * i, matching the indexes
  // AddSymbol returned.
  std::vector<uint8_t> strtab(1, 0), symtab(16, 0);
  for (const Symbol& s : symbols_) {
    PutLE32(symtab, Intern(strtab, TypedName(s.name, s.type)));
    PutLE32(symtab, s.value);
    PutLE32(symtab, s.size);
    symtab.push_back(static_cast<uint8_t>(0x10 | (s.kind & 15)));  // global binding
    symtab.push_back(s.other);
    PutLE16(symtab, static_cast<uint16_t>(s.section));
  }

  struct Header {
    uint32_t name, type, flags, offset, size, link, info, align, entsize;
  };
  // Entry 0 is left all zero and serves as the null section's header.
  std::vector<Header> headers(shnum, Header{});
  std::vector<uint8_t> shstrtab(1, 0);
  // Reserves room for the file header, which needs the section table's offset and so is copied in
  // at the end.
  std::vector<uint8_t> out(52, 0);
  // Appends one section's bytes at its alignment and fills the header at that index. The calls run
  // in index order, so file order matches the numbering.
  auto place = [&](uint32_t index, const std::string& name, uint32_t type, uint32_t flags,
                   uint32_t align, const std::vector<uint8_t>& bytes, uint32_t entsize) {
    Pad(out, align);
    Header& h = headers[index];
    h.name = Intern(shstrtab, name);
    h.type = type;
    h.flags = flags;
    h.offset = static_cast<uint32_t>(out.size());
    h.size = static_cast<uint32_t>(bytes.size());
    h.align = align;
    h.entsize = entsize;
    // A no-bits section records its size but contributes no bytes to the file.
    if (type != kSectionNoBits) out.insert(out.end(), bytes.begin(), bytes.end());
  };
  for (uint32_t s = 1; s <= nUser; ++s) {
    const Section& sec = sections_[s - 1];
    place(s, sec.name, sec.type, sec.flags, sec.align, contents[s - 1], 0);
  }
  for (size_t i = 0; i < relocated.size(); ++i) {
    const uint32_t index = nUser + 1 + static_cast<uint32_t>(i);
    place(index, ".rel" + sections_[relocated[i] - 1].name, kSectionRel, 0, 4, relData[i], 8);
    // For a relocation section, link names the symbol table its entries index and info names the
    // section being patched.
    headers[index].link = symtabIndex;
    headers[index].info = relocated[i];
  }
  place(symtabIndex, ".symtab", kSectionSymTab, 0, 4, symtab, 16);
  headers[symtabIndex].link = strtabIndex;
  // Info holds the index of the first non-local symbol; every symbol after the null one is global,
  // hence 1.
  headers[symtabIndex].info = 1;
  place(strtabIndex, ".strtab", kSectionStrTab, 0, 1, strtab, 0);
  // The section-name table names itself too, so intern before placing it.
  const uint32_t selfName = Intern(shstrtab, ".shstrtab");
  // The empty name leaves the table unchanged while it is being placed; the real name offset is
  // set just after.
  place(shstrtabIndex, "", kSectionStrTab, 0, 1, shstrtab, 0);
  headers[shstrtabIndex].name = selfName;

  Pad(out, 4);
  const uint32_t shoff = static_cast<uint32_t>(out.size());
  // Ten words per header make the 40-byte entry size declared in the file header.
  for (const Header& h : headers) {
    PutLE32(out, h.name);
    PutLE32(out, h.type);
    PutLE32(out, h.flags);
    PutLE32(out, 0);  // address
    PutLE32(out, h.offset);
    PutLE32(out, h.size);
    PutLE32(out, h.link);
    PutLE32(out, h.info);
    PutLE32(out, h.align);
    PutLE32(out, h.entsize);
  }
  Pad(out, 32);

  // The ELF header.
  std::vector<uint8_t> eh;
  // After the magic number come the 32-bit class, little-endian data and format version 1.
  const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  eh.insert(eh.end(), ident, ident + 16);
  PutLE16(eh, 1);   // relocatable
  PutLE16(eh, 8);   // the MIPS machine number, whose relocation numbers the file uses
  PutLE32(eh, 1);
  PutLE32(eh, 0);   // entry
  PutLE32(eh, 0);   // program headers
  PutLE32(eh, shoff);
  PutLE32(eh, 0);
  PutLE16(eh, 52);
  PutLE16(eh, 0);
  PutLE16(eh, 0);
  PutLE16(eh, 40);
  PutLE16(eh, static_cast<uint16_t>(shnum));
  PutLE16(eh, static_cast<uint16_t>(shstrtabIndex));
  // The fields above add up to exactly 52 bytes, the space reserved at the front; adding or
  // dropping one would break this copy.
  std::memcpy(out.data(), eh.data(), 52);
  return out;
}

}  // namespace brisko::tools
