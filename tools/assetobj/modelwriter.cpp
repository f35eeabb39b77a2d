/*
 * Turns model descriptions into one object file whose single .data section holds images, model
 * records and the data they point at. Everything is appended in one pass: images, then blank
 * records, then model by model the values, variables, groups, primitives, slots and patches.
 * Layout does the appending and merely notes pointer words; Finish fills them in and adds their
 * relocations, so it runs after the last append and before the writer emits. Emitter sits on top
 * and keeps file-wide maps, so undefined symbols and keyed field data can be reused across models.
 */
#include "tools/assetobj/modelwriter.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace brisko::tools {

namespace {

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void BE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the bit pattern, not the value: 1.0f gives 0x3F800000. memcpy does this without breaking
// the aliasing rules.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Builds the data section: items are appended, pointer words are noted and
// resolved once everything has its offset.
class Layout {
 public:
  // Offsets here count from the start of `section`; `sectionSymbol` must stand for that same
  // start, because Finish relocates local pointers against it.
  Layout(AssetObjectWriter& w, uint32_t section, uint32_t sectionSymbol)
      : w_(w), sec_(section), secSym_(sectionSymbol) {}
  uint32_t Here() const { return static_cast<uint32_t>(w_.Data(sec_).size()); }
  uint32_t Align(uint32_t a) { return w_.AlignTo(sec_, a); }
  uint32_t Word(uint32_t v) { return w_.PutBE32(sec_, v); }
  uint32_t Float(float f) { return w_.PutBE32(sec_, Bits(f)); }
  uint32_t Bytes(const std::vector<uint8_t>& b) { return w_.PutBytes(sec_, b.data(), static_cast<uint32_t>(b.size())); }
  uint32_t String(const std::string& s) { return w_.PutString(sec_, s); }
  // A word that will point at `target` (an offset in this section).
  uint32_t Pointer() { return Word(0); }
  // A word never passed to PointAt or PointAtSymbol keeps its 0 and gets no relocation; that is
  // how null pointers are written. Target 0 is not null, since it is still relocated.
  void PointAt(uint32_t at, uint32_t target) { local_.push_back({at, target}); }
  // The word holds `addend` before linking: the linker adds the symbol's address.
  void PointAtSymbol(uint32_t at, uint32_t symbol, uint32_t addend = 0) { external_.push_back({at, symbol, addend}); }
  // A local pointer holds its target's offset as the addend: a word at 40 pointing at 96 stores
  // 96, and linking adds the section's address. Call this once, as a second call would add each
  // relocation again.
  void Finish() {
    for (const auto& f : local_) {
      w_.SetBE32(sec_, f.first, f.second);
      w_.AddRelocation(sec_, f.first, secSym_, kReloc32);
    }
    for (const External& f : external_) {
      w_.SetBE32(sec_, f.at, f.addend);
      w_.AddRelocation(sec_, f.at, f.symbol, kReloc32);
    }
  }
  AssetObjectWriter& writer() { return w_; }

 private:
  AssetObjectWriter& w_;
  uint32_t sec_, secSym_;
  struct External {
    uint32_t at, symbol, addend;
  };
  std::vector<std::pair<uint32_t, uint32_t>> local_;
  std::vector<External> external_;
};

struct Emitter {
  Layout& l;
  std::map<std::string, uint32_t> symbols;  // undefined symbols by type and name
  std::map<std::string, uint32_t> shared;   // shared field data by key
  int unique = 0;

  uint32_t Symbol(const std::string& name, const std::string& type) {
    // The newline keeps type and name apart: "a" with "bc" and "ab" with "c" would otherwise give
    // the same key.
    const std::string key = type + "\n" + name;
    auto it = symbols.find(key);
    if (it != symbols.end()) return it->second;
    const uint32_t s = l.writer().Undefined(name, type);
    symbols[key] = s;
    return s;
  }
  uint32_t Runtime(const ModelField& f) {
    const std::string name = "RUNTIME_ALLOC::" + f.symbol;
    if (f.shared) return Symbol(name, f.type);
    // Each use gets its own object: a symbol of its own with the same name.
    AssetObjectWriter::Symbol s;
    s.name = name;
    s.type = f.type;
    ++unique;
    return l.writer().AddSymbol(s);
  }
  // Lays out a field's data and points the entry's data word at it.
  void FieldData(uint32_t entryAt, const ModelField& f) {
    // An entry is two words. Only the second, 4 bytes in, is set here; the first belongs to the
    // caller. A kNull field leaves the data word 0.
    const uint32_t dataWord = entryAt + 4;
    switch (f.kind) {
      case ModelField::kNull:
        break;
      case ModelField::kBytes: {
        if (!f.shareKey.empty()) {
          auto it = shared.find(f.shareKey);
          // The first field laid out with a key supplies the bytes. Later ones are pointed at that
          // copy and their own bytes are not written, so fields sharing a key must carry equal
          // data.
          if (it != shared.end()) {
            l.PointAt(dataWord, it->second);
            break;
          }
        }
        l.Align(32);
        const uint32_t at = l.Bytes(f.bytes);
        if (!f.shareKey.empty()) shared[f.shareKey] = at;
        l.PointAt(dataWord, at);
        break;
      }
      case ModelField::kLink:
        l.PointAtSymbol(dataWord, Symbol(f.symbol, ""), f.addend);
        break;
      case ModelField::kRuntime:
        // Two steps instead of one: the entry points at a word in this section, and that word is
        // relocated to the object. Otherwise the entry's own word takes the object's address.
        if (f.pointerToRuntime) {
          l.Align(4);
          const uint32_t at = l.Pointer();
          l.PointAtSymbol(at, Runtime(f));
          l.PointAt(dataWord, at);
        } else {
          l.PointAtSymbol(dataWord, Runtime(f));
        }
        break;
    }
  }
};

}  // namespace

ModelField ModelField::Bytes(std::vector<uint8_t> b, uint32_t count) {
  ModelField f;
  f.kind = kBytes;
  f.bytes = std::move(b);
  f.count = count;
  return f;
}
ModelField ModelField::Floats(const std::vector<float>& v, uint32_t count) {
  std::vector<uint8_t> b;
  for (float x : v) BE32(b, Bits(x));
  return Bytes(std::move(b), count);
}
ModelField ModelField::Words(const std::vector<uint32_t>& v, uint32_t count) {
  std::vector<uint8_t> b;
  for (uint32_t x : v) BE32(b, x);
  return Bytes(std::move(b), count);
}
ModelField ModelField::Halves(const std::vector<int16_t>& v, uint32_t count) {
  std::vector<uint8_t> b;
  for (int16_t x : v) {
    // Two's complement, high byte first: -2 is stored as FF FE.
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8));
    b.push_back(static_cast<uint8_t>(x));
  }
  return Bytes(std::move(b), count);
}
ModelField ModelField::Link(const std::string& name, uint32_t count, uint32_t addend) {
  ModelField f;
  f.kind = kLink;
  f.symbol = name;
  f.count = count;
  f.addend = addend;
  return f;
}
// `shared` stays false, so two State fields with equal properties still get a symbol each, unlike
// Tar.
ModelField ModelField::State(const std::string& properties) {
  ModelField f;
  f.kind = kRuntime;
  f.symbol = properties;
  f.type = "VornGL::GeoPrimState";
  return f;
}
// Tar("wall", "2=x") gives "1=wall,1;2=x". A ModelSlot must list exactly this string to reach the
// same object, because sharing goes by the full text.
ModelField ModelField::Tar(const std::string& shapeName, const std::string& more) {
  ModelField f;
  f.kind = kRuntime;
  f.symbol = "1=" + shapeName + ",1" + (more.empty() ? "" : ";" + more);
  f.type = "VornGL::TAR";
  f.shared = true;
  return f;
}
ModelField ModelField::TarPointer(const std::string& shapeName, const std::string& more) {
  ModelField f = Tar(shapeName, more);
  f.pointerToRuntime = true;
  return f;
}

// The returned index is what `children` and ModelPatch::model refer to. It stays valid as models
// are added, but a reference obtained from Model() may not, since the vector can reallocate.
int ModelWriter::AddModel(const ModelDesc& model) {
  models_.push_back(model);
  return static_cast<int>(models_.size()) - 1;
}

std::vector<uint8_t> ModelWriter::Emit() const {
  AssetObjectWriter w;
  const uint32_t sec = w.AddSection(".data", 32);
  const uint32_t secSym = w.Define(".data", "", sec, 0, kSymSection);
  Layout l(w, sec, secSym);
  Emitter e{l, {}, {}, 0};

  // Shapes first, each image block 16 bytes past a 32-byte boundary so its
  // pixels are aligned.
  for (const ModelShapeImage& s : shapes_) {
    while (l.Here() % 32 != 16) w.PutU8(sec, 0);
    const uint32_t at = l.Bytes(s.chain);
    w.Define("shape_" + s.name, "SHAPE", sec, at);
  }

  // The records, so their offsets are known for children and patches.
  std::vector<uint32_t> record(models_.size());
  for (size_t m = 0; m < models_.size(); ++m) {
    l.Align(32);
    record[m] = l.Here();
    // 224 is a multiple of 32, so the records lie back to back: without shapes they start at 0,
    // 224, 448 and so on.
    w.PutZeros(sec, kRecordSize);
    if (!models_[m].name.empty()) w.Define(models_[m].name, "Model", sec, record[m]);
  }
  // Next-sibling links of the child lists.
  std::vector<int> next(models_.size(), -1);
  // A record has a single sibling link, so a model belongs in at most one child list. For {3, 5,
  // 4}, 3 links to 5, 5 to 4, and 4 keeps a null link.
  for (const ModelDesc& m : models_)
    for (const auto& list : m.children)
      for (size_t i = 0; i + 1 < list.size(); ++i) next[static_cast<size_t>(list[i])] = list[i + 1];

  for (size_t mi = 0; mi < models_.size(); ++mi) {
    const ModelDesc& m = models_[mi];
    const uint32_t r = record[mi];
    // For plain values only; pointer words go through PointAt so that they are relocated.
    auto set = [&](uint32_t off, uint32_t v) { w.SetBE32(sec, r + off, v); };
    auto setF = [&](uint32_t off, float v) { set(off, Bits(v)); };
    for (int i = 0; i < 16; ++i) setF(12 + 4 * i, m.matrix[i]);
    for (int i = 0; i < 4; ++i) {
      setF(76 + 4 * i, m.scale[i]);
      setF(92 + 4 * i, m.offset[i]);
      setF(108 + 4 * i, m.boxMin[i]);
      setF(124 + 4 * i, m.boxMax[i]);
    }
    for (int i = 0; i < 3; ++i) setF(140 + 4 * i, m.sphere[i]);
    setF(152, m.radius);
    set(156, static_cast<uint32_t>(m.groups.size()));
    set(192, m.variation);
    set(200, m.drawSwitch);
    for (int k = 0; k < 3; ++k)
      if (!m.children[k].empty()) l.PointAt(r + 164 + 4 * k, record[static_cast<size_t>(m.children[k][0])]);
    if (next[mi] >= 0) l.PointAt(r + 176, record[static_cast<size_t>(next[mi])]);

    // Variables, sorted by name.
    std::vector<ModelVariable> vars = m.variables;
    std::sort(vars.begin(), vars.end(), [](const ModelVariable& a, const ModelVariable& b) { return a.name < b.name; });
    if (!vars.empty()) {
      l.Align(4);
      const uint32_t table = l.Here();
      // The whole table is reserved first because names and values are appended behind it. Each
      // 16-byte entry has the name pointer at 0, the flags at 6 and the value's data word at 12.
      w.PutZeros(sec, 16 * static_cast<uint32_t>(vars.size()));
      l.PointAt(r + 0, table);
      set(4, static_cast<uint32_t>(vars.size()));
      for (size_t i = 0; i < vars.size(); ++i) {
        const uint32_t v = table + 16 * static_cast<uint32_t>(i);
        const uint32_t name = l.String(vars[i].name);
        l.PointAt(v, name);
        // Indexed through Data() each time, as the appends in this loop can move the buffer.
        w.Data(sec)[v + 6] = static_cast<uint8_t>(vars[i].flags >> 8);
        w.Data(sec)[v + 7] = static_cast<uint8_t>(vars[i].flags);
        e.FieldData(v + 8, vars[i].value);  // the value word sits at 12
      }
    }

    // Group names and records with their bounding boxes.
    if (!m.groups.empty()) {
      l.Align(4);
      const uint32_t names = l.Here();
      w.PutZeros(sec, 4 * static_cast<uint32_t>(m.groups.size()));
      l.PointAt(r + 160, names);
      for (size_t g = 0; g < m.groups.size(); ++g) l.PointAt(names + 4 * static_cast<uint32_t>(g), l.String(m.groups[g].name));
      // The name strings can end at any offset, so realign before writing words.
      l.Align(4);
      const uint32_t groups = l.Word(0);
      l.PointAt(r + 196, groups);
      w.PutZeros(sec, 4 * static_cast<uint32_t>(m.groups.size()));
      for (size_t g = 0; g < m.groups.size(); ++g) {
        const uint32_t rec = groups + 4 + 4 * static_cast<uint32_t>(g);
        const uint32_t box = l.Here();
        for (int i = 0; i < 3; ++i) l.Float(m.groups[g].min[i]);
        l.Word(0);
        for (int i = 0; i < 3; ++i) l.Float(m.groups[g].max[i]);
        l.Word(0);
        // Distance from the group's own record to its box, in words, stored in 16 bits. With two
        // groups the records are at 4 and 8 and the boxes at 12 and 44 from `groups`, giving 2 and
        // 9.
        const uint32_t words = (box - rec) / 4;
        w.Data(sec)[rec] = static_cast<uint8_t>(words >> 8);
        w.Data(sec)[rec + 1] = static_cast<uint8_t>(words);
        w.Data(sec)[rec + 3] = m.groups[g].visible ? 1 : 0;
      }
    }

    // The primitive list, then each primitive, its fields and programs.
    if (!m.noPrimitiveList) {
      l.Align(4);
      const uint32_t list = l.Word(0);
      l.PointAt(r + 204, list);
      std::vector<uint32_t> slots;
      for (const ModelGroup& g : m.groups) {
        // Each group contributes its primitive count and then that many pointers. Groups of 2 and
        // 1 primitives give 0, 2, p, p, 1, p. `slots` flattens the pointers in the order the next
        // loop consumes them.
        l.Word(static_cast<uint32_t>(g.primitives.size()));
        for (size_t i = 0; i < g.primitives.size(); ++i) slots.push_back(l.Pointer());
      }
      size_t slot = 0;
      for (const ModelGroup& g : m.groups)
        for (const ModelPrimitive& p : g.primitives) {
          l.Align(4);
          const uint32_t at = l.Here();
          l.PointAt(slots[slot++], at);
          l.PointAtSymbol(l.Pointer(), e.Symbol(p.method, ""));
          const uint32_t program = l.Pointer();
          std::vector<uint32_t> entries;
          // All entries are written before any field data, since FieldData appends and would
          // otherwise split the entry array.
          for (const ModelField& f : p.fields) {
            entries.push_back(l.Word(f.count));
            l.Word(0);
          }
          for (size_t i = 0; i < p.fields.size(); ++i) {
            e.FieldData(entries[i], p.fields[i]);
          }
          if (p.hasProgram) {
            // The display list goes ahead of the code so that the program, opcode 7 with its
            // address and size, and the closing 0 stay contiguous.
            uint32_t listAt = 0;
            if (!p.displayList.empty()) {
              l.Align(32);
              listAt = l.Bytes(p.displayList);
            }
            const uint32_t code = l.Bytes(p.program);
            l.PointAt(program, code);
            if (!p.displayList.empty()) {
              w.PutU8(sec, 7);
              l.PointAt(l.Pointer(), listAt);
              l.Word(static_cast<uint32_t>(p.displayList.size()));
            }
            w.PutU8(sec, 0);
          }
        }
    }

    // Texture slots: name, TAR count, TAR pointers, bit field, padding.
    if (!m.slots.empty()) {
      // Slots vary in length and must follow one another directly, so the name strings wait until
      // the array is closed.
      std::vector<std::pair<uint32_t, std::string>> slotNames;
      l.Align(4);
      l.PointAt(r + 188, l.Here());
      for (const ModelSlot& s : m.slots) {
        const uint32_t nameWord = l.Pointer();
        l.Word(static_cast<uint32_t>(s.tars.size()));
        for (const std::string& t : s.tars) {
          ModelField f;
          f.kind = ModelField::kRuntime;
          f.type = "VornGL::TAR";
          f.symbol = t;
          f.shared = true;
          l.PointAtSymbol(l.Pointer(), e.Runtime(f));
        }
        // A bit field of one bit per TAR, all clear: one image for every variation.
        const uint16_t bits = static_cast<uint16_t>(s.tars.size());
        w.PutBE16(sec, bits);
        // One byte per eight bits, rounded up: 3 TARs need (3 + 7) / 8 = 1 byte, 9 need 2.
        w.PutZeros(sec, (bits + 7u) / 8u);
        l.Align(4);
        slotNames.push_back({nameWord, s.name});
      }
      // Two zero words, in the place of a name and a TAR count, end the slot array.
      l.Word(0);
      l.Word(0);
      for (const auto& n : slotNames) l.PointAt(n.first, l.String(n.second));
    }

    // Patches.
    if (!m.patches.empty()) {
      l.Align(4);
      const uint32_t at = l.Word(static_cast<uint32_t>(m.patches.size()));
      l.PointAt(r + 208, at);
      for (const ModelPatch& p : m.patches) {
        // Each patch is an address and a value. The address is the target record's offset plus the
        // patch offset, so the model may come later in the file than this one.
        l.PointAt(l.Pointer(), record[static_cast<size_t>(p.model)] + p.offset);
        l.Word(p.value);
      }
    }
  }
  l.Finish();
  return w.Emit();
}

// `primitive` and `vertexFormat` share the command byte, so their bits must not overlap. Four
// vertices with two indexes each take 3 + 16 = 19 bytes, padded to 32.
std::vector<uint8_t> IndexedDrawList(uint8_t primitive, uint8_t vertexFormat, uint16_t count, int indexesPerVertex) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(primitive | vertexFormat));
  out.push_back(static_cast<uint8_t>(count >> 8));
  out.push_back(static_cast<uint8_t>(count));
  // Each vertex repeats its own number for every attribute: 0 0 1 1 2 2 for three vertices with
  // two indexes.
  for (uint16_t i = 0; i < count; ++i)
    for (int j = 0; j < indexesPerVertex; ++j) {
      out.push_back(static_cast<uint8_t>(i >> 8));
      out.push_back(static_cast<uint8_t>(i));
    }
  while (out.size() % 32 != 0) out.push_back(0);
  return out;
}

// Keeps the given order, one pair per attribute: {10, 13} becomes 9 10 9 13. The closing opcode 0
// is left to Emit.
std::vector<uint8_t> IndexedAttributes(const std::vector<uint8_t>& attributes) {
  std::vector<uint8_t> out;
  for (uint8_t a : attributes) {
    out.push_back(9);
    out.push_back(a);
  }
  return out;
}

}  // namespace brisko::tools
