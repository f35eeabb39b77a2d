/*
 * Turns a parsed description into two big-endian images: a vault of chunks holding database, class
 * and collection records, and a data file holding layout blocks, larger values and texts.
 * WriteVault makes a Writer, whose Run lays out the classes, puts parents before children, fills
 * the data file and then builds the vault around its offsets. EncodeScalar and EncodeArray write
 * the values; pointers stay zero in the images and are noted as fixes, which end up in the vault's
 * last chunk. Places are kept as offsets, not addresses, because both buffers move as they grow. A
 * failure leaves the output images untouched.
 */
#include "tools/vault/vault.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "core/attribhash64.h"
#include "core/attribhashmap.h"

namespace brisko::tools::vault {

namespace {

using Attrib::StringHash64;

enum class Base { I8, U8, I16, U16, I32, U32, F32, Bool, Vec3, Vec4, Str, Ref, Rec };

// size is what one element takes in place, so a string counts 4 for its pointer word, not its
// text. A record is the plain sum of its fields without padding: u8 and u32 make 5.
struct TypeInfo {
  std::string name;
  uint32_t size = 0;
  Base base = Base::I32;
  std::vector<std::string> fields;  // records
};

struct Bytes {
  std::vector<uint8_t> d;
  uint32_t Size() const { return static_cast<uint32_t>(d.size()); }
  // Pads to the alignment, appends n zero bytes and returns their offset: from size 5, four bytes
  // aligned to 4 land at 8 and the size becomes 12. Callers rely on the zeros for words they never
  // write.
  uint32_t Reserve(uint32_t n, uint32_t align = 4) {
    while (d.size() % align) d.push_back(0);
    const uint32_t at = Size();
    d.resize(d.size() + n, 0);
    return at;
  }
  // Overwrites bytes that must already be reserved. Only the low width bytes of v count, so -2 in
  // two bytes becomes FF FE.
  void Be(uint32_t at, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
  }
};

// A pointer to patch: the word at `word` of block `base` gets the address of
// `target` in block `to` (0 the vault, 1 the data file).
struct Fix {
  // Besides 0 and 1, Run uses 2 for the temporary word of an inline value and takes that fix out
  // again before the vault is written.
  int base;
  uint32_t word;
  int to;
  uint32_t target;
};

// A return of 0 means an unknown kind, which DefineTypes turns into an error. A str counts its
// pointer word.
uint32_t FieldKindSize(const std::string& k) {
  if (k == "s8" || k == "u8") return 1;
  if (k == "s16" || k == "u16") return 2;
  if (k == "s32" || k == "u32" || k == "f32" || k == "str") return 4;
  return 0;
}

// Serves one Run, which moves the data file out at the end. It keeps a reference to the plan, so
// the plan must outlive it. mUsed points into mTypes, which works because map entries stay at
// their address when others are added.
class Writer {
 public:
  Writer(const VaultSpec& plan, std::string* error) : mSpec(plan), mError(error) {}
  bool Run(VaultImages* out, VaultLayout* layout);

 private:
  bool Fail(int line, const std::string& what) {
    if (mError) *mError = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + what;
    return false;
  }
  bool DefineTypes();
  const TypeInfo* Type(const std::string& name, int line);
  uint16_t UseType(const TypeInfo* t);
  uint32_t Text(const std::string& s);
  bool EncodeScalar(const TypeInfo& t, const Value& v, Bytes& buf, int block, uint32_t at, int line);
  bool EncodeArray(const TypeInfo& t, const std::vector<Value>& vals, uint32_t capacity, bool ptrs, bool wide,
                   Bytes& buf, int block, uint32_t at, int line);
  // An array of three int16 takes 8 + 3 * 2 = 14 bytes; with element pointers it takes 8 + 3 * 4 =
  // 20, and the elements themselves are reserved elsewhere.
  uint32_t ArrayBytes(const TypeInfo& t, uint32_t capacity, bool ptrs, bool wide) const {
    return (wide ? 16 : 8) + capacity * (ptrs ? 4 : t.size);
  }

  const VaultSpec& mSpec;
  std::string* mError;
  std::map<std::string, TypeInfo> mTypes;
  std::vector<const TypeInfo*> mUsed;  // the database's type list, in order of first use
  std::map<std::string, uint32_t> mTexts;
  Bytes mBin;
  std::vector<Fix> mFixes;
};

// Must run before the first call of Type, which finds names only in the table filled here.
bool Writer::DefineTypes() {
  const struct {
    const char* name;
    uint32_t size;
    Base base;
  } builtins[] = {{"int8", 1, Base::I8},     {"uint8", 1, Base::U8},        {"int16", 2, Base::I16},
                  {"uint16", 2, Base::U16},  {"int32", 4, Base::I32},       {"uint32", 4, Base::U32},
                  {"float", 4, Base::F32},   {"bool", 1, Base::Bool},       {"hmVector3", 12, Base::Vec3},
                  {"hmVector4", 16, Base::Vec4}, {"string", 4, Base::Str}, {"Attrib::RefSpec", 24, Base::Ref}};
  for (const auto& b : builtins) mTypes[b.name] = TypeInfo{b.name, b.size, b.base, {}};
  const struct {
    const char* name;
    std::vector<std::string> fields;
  } records[] = {{"Structs::MGDS_ScoreRecord", {"u32", "u32"}},
                 {"Structs::BK_HighScore", {"u32", "str", "u32"}},
                 {"Structs::BK_Ability", {"u32", "u32", "u32"}},
                 {"Structs::BK_AccessibilityPopup", {"s32", "str", "str"}}};
  for (const auto& r : records) {
    TypeInfo t{r.name, 0, Base::Rec, r.fields};
    for (const auto& f : r.fields) t.size += FieldKindSize(f);
    mTypes[r.name] = t;
  }
  for (const StructSpec& s : mSpec.structs) {
    auto it = mTypes.find(s.name);
    // A struct may replace one of the records above or an earlier struct, but not a built-in,
    // whose encoding EncodeScalar fixes by its base.
    if (it != mTypes.end() && it->second.base != Base::Rec) return Fail(0, "struct " + s.name + " names a built-in type");
    TypeInfo t{s.name, 0, Base::Rec, s.fields};
    for (const auto& f : s.fields) {
      if (FieldKindSize(f) == 0) return Fail(0, "struct " + s.name + ": unknown field kind " + f);
      t.size += FieldKindSize(f);
    }
    if (t.size == 0) return Fail(0, "struct " + s.name + " has no fields");
    mTypes[s.name] = t;
  }
  return true;
}

// Looking a type up also enters it in mUsed, so the order of these calls sets the order of the
// database's type list. An unknown name reports the error and enters nothing.
const TypeInfo* Writer::Type(const std::string& name, int line) {
  auto it = mTypes.find(name);
  if (it == mTypes.end()) {
    Fail(line, "unknown type " + name);
    return nullptr;
  }
  UseType(&it->second);
  return &it->second;
}

// Comparing pointers is enough because each name has one entry in mTypes.
uint16_t Writer::UseType(const TypeInfo* t) {
  for (size_t i = 0; i < mUsed.size(); ++i)
    if (mUsed[i] == t) return static_cast<uint16_t>(i);
  mUsed.push_back(t);
  return static_cast<uint16_t>(mUsed.size() - 1);
}

// Equal texts share one copy through mTexts. The extra reserved byte is already zero and ends the
// text, so "ab" takes three bytes; alignment 1 packs texts without gaps.
uint32_t Writer::Text(const std::string& s) {
  auto it = mTexts.find(s);
  if (it != mTexts.end()) return it->second;
  const uint32_t at = mBin.Reserve(static_cast<uint32_t>(s.size()) + 1, 1);
  std::memcpy(mBin.d.data() + at, s.data(), s.size());
  mTexts[s] = at;
  return at;
}

// The floor test rejects fractions such as 2.5 whatever the range; the bounds are then checked on
// the integer form.
bool InRange(const Value& v, int64_t lo, int64_t hi) {
  return v.kind == Value::Number && v.number == std::floor(v.number) && v.integer >= lo && v.integer <= hi;
}

// Writes one value at offset at of buf, which must already have room for t.size bytes. block says
// which buffer buf is, so that a fix for a pointer inside the value names the right one.
bool Writer::EncodeScalar(const TypeInfo& t, const Value& v, Bytes& buf, int block, uint32_t at, int line) {
  auto number = [&](int64_t lo, int64_t hi, int width) {
    if (!InRange(v, lo, hi)) return Fail(line, "value does not fit " + t.name);
    buf.Be(at, static_cast<uint64_t>(v.integer), width);
    return true;
  };
  auto real = [&](const Value& x, uint32_t where) {
    if (x.kind != Value::Number) return Fail(line, "expected a number for " + t.name);
    const float f = static_cast<float>(x.number);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    buf.Be(where, bits, 4);
    return true;
  };
  auto text = [&](const Value& x, uint32_t where) {
    if (x.kind != Value::Text) return Fail(line, "expected a quoted text for " + t.name);
    // Placing the text may grow the buffer that holds the pointer word.
    const uint32_t target = Text(x.text);
    // The pointer word itself stays zero; its target travels in the fix.
    mFixes.push_back(Fix{block, where, 1, target});
    return true;
  };
  switch (t.base) {
    // Signed types also take the unsigned range, so a bit pattern can be given directly: 200 is
    // stored as C8, the same byte as -56.
    case Base::I8: return number(-128, 255, 1);
    case Base::U8: return number(0, 255, 1);
    case Base::I16: return number(-32768, 65535, 2);
    case Base::U16: return number(0, 65535, 2);
    case Base::I32: return number(INT32_MIN, UINT32_MAX, 4);
    case Base::U32: return number(0, UINT32_MAX, 4);
    case Base::F32: return real(v, at);
    case Base::Bool:
      if (v.kind == Value::Text || (v.kind == Value::Number && !InRange(v, 0, 1)))
        return Fail(line, "expected true, false, 0 or 1");
      buf.d[at] = static_cast<uint8_t>(v.integer);
      return true;
    case Base::Vec3:
    case Base::Vec4: {
      const size_t n = t.base == Base::Vec3 ? 3 : 4;
      if (v.kind != Value::Tuple || v.items.size() != n)
        return Fail(line, "expected (" + std::string(n == 3 ? "x y z" : "x y z w") + ")");
      for (size_t i = 0; i < n; ++i)
        if (!real(v.items[i], at + 4 * static_cast<uint32_t>(i))) return false;
      return true;
    }
    case Base::Str: return text(v, at);
    case Base::Ref:
      if (v.kind != Value::Ref) return Fail(line, "expected class/collection");
      // The two hashes fill 16 of the 24 bytes; the last 8 stay zero from Reserve.
      buf.Be(at, StringHash64(v.refClass.c_str()), 8);
      buf.Be(at + 8, StringHash64(v.refCollection.c_str()), 8);
      return true;
    case Base::Rec: {
      if (v.kind != Value::Record || v.items.size() != t.fields.size())
        return Fail(line, "expected {" + std::to_string(t.fields.size()) + " fields} for " + t.name);
      // Fields follow each other without padding, in step with the size DefineTypes summed.
      uint32_t o = at;
      for (size_t i = 0; i < t.fields.size(); ++i) {
        const std::string& k = t.fields[i];
        const Value& x = v.items[i];
        bool ok;
        if (k == "f32") ok = real(x, o);
        else if (k == "str") ok = text(x, o);
        else {
          const int w = static_cast<int>(FieldKindSize(k));
          const bool s = k[0] == 's';
          // For s16 this gives -32768 to 65535 and for u16 0 to 65535, the same widening as for
          // the plain signed types.
          const int64_t lo = s ? -(int64_t(1) << (8 * w - 1)) : 0;
          const int64_t hi = (int64_t(1) << (8 * w)) - 1;
          ok = InRange(x, lo, hi);
          if (ok) buf.Be(o, static_cast<uint64_t>(x.integer), w);
          else Fail(line, "record field does not fit " + k);
        }
        if (!ok) return false;
        o += FieldKindSize(k);
      }
      return true;
    }
  }
  return false;
}

// Writes the header and then the values given; spare places up to capacity are left as they were.
// Two int16 values in an array of three start with 00 03 00 02 00 02 00 00, and the values follow
// at offset 8. With no values it writes just the header, which Run uses to set up empty layout
// arrays.
bool Writer::EncodeArray(const TypeInfo& t, const std::vector<Value>& vals, uint32_t capacity, bool ptrs, bool wide,
                         Bytes& buf, int block, uint32_t at, int line) {
  if (vals.size() > capacity) return Fail(line, "more values than the array holds");
  buf.Be(at, capacity, 2);
  buf.Be(at + 2, vals.size(), 2);
  buf.Be(at + 4, ptrs ? 0 : t.size, 2);
  buf.Be(at + 6, wide ? 0x8000 : 0, 2);
  const uint32_t first = at + (wide ? 16 : 8);
  for (size_t i = 0; i < vals.size(); ++i) {
    if (!ptrs) {
      if (!EncodeScalar(t, vals[i], buf, block, first + static_cast<uint32_t>(i) * t.size, line)) return false;
      continue;
    }
    // Element-pointer arrays live in the data file; each element gets its own place.
    const uint32_t elem = mBin.Reserve(t.size, t.base == Base::Ref ? 8 : 4);
    if (!EncodeScalar(t, vals[i], mBin, 1, elem, line)) return false;
    mFixes.push_back(Fix{block, first + 4 * static_cast<uint32_t>(i), 1, elem});
  }
  return true;
}

// offsets and types run parallel to plan->fields. A static field's offset counts within the static
// block, another field's within the layout block, so the two can be equal.
struct ClassLayout {
  const ClassSpec* plan;
  std::vector<uint32_t> offsets;
  uint32_t layoutSize = 0, staticSize = 0;
  std::vector<const TypeInfo*> types;
  uint32_t numCollections = 0;
};

// The order of the phases matters: classes give the layout sizes that collections need, the data
// file gives the offsets the vault records point to, and the pointer chunk needs the fixes of
// both.
bool Writer::Run(VaultImages* out, VaultLayout* layoutOut) {
  if (!DefineTypes()) return false;
  std::map<std::string, size_t> classIndex;
  std::vector<ClassLayout> classes;
  for (const ClassSpec& c : mSpec.classes) {
    if (c.name.empty()) return Fail(c.line, "class without a name");
    if (classIndex.count(c.name)) return Fail(c.line, "class " + c.name + " declared twice");
    classIndex[c.name] = classes.size();
    ClassLayout l{&c, {}, 0, 0, {}, 0};
    std::set<std::string> names;
    for (const FieldSpec& f : c.fields) {
      if (!names.insert(f.name).second) return Fail(c.line, "field " + f.name + " declared twice");
      const TypeInfo* t = Type(f.type, c.line);
      if (t == nullptr) return false;
      if (f.array && f.capacity == 0) return Fail(c.line, "array field " + f.name + " needs a capacity");
      const uint32_t size = f.array ? ArrayBytes(*t, f.capacity, false, false) : t->size;
      // Static and layout fields each have their own running end. A bool followed by a float in
      // one block gets offsets 0 and 4, because each start is rounded up to 4.
      uint32_t& end = f.isStatic ? l.staticSize : l.layoutSize;
      end = (end + 3) & ~3u;
      l.offsets.push_back(end);
      end += size;
      l.types.push_back(t);
    }
    l.layoutSize = (l.layoutSize + 3) & ~3u;
    // Field offsets are stored in 16 bits.
    if (l.layoutSize > 0xFFFF || l.staticSize > 0xFFFF) return Fail(c.line, "class " + c.name + " is too large");
    classes.push_back(l);
  }

  // Collections in an order that puts every parent before its children.
  std::map<std::pair<std::string, std::string>, size_t> collIndex;
  // The whole index is built before parents are looked up, so a child may stand before its parent
  // in the text. The key includes the class, so two classes can each have a collection of the same
  // name.
  for (size_t i = 0; i < mSpec.collections.size(); ++i) {
    const CollectionSpec& c = mSpec.collections[i];
    if (!classIndex.count(c.cls)) return Fail(c.line, "unknown class " + c.cls);
    if (c.name.empty()) return Fail(c.line, "collection without a name");
    if (!collIndex.emplace(std::make_pair(c.cls, c.name), i).second)
      return Fail(c.line, "collection " + c.cls + "/" + c.name + " declared twice");
    classes[classIndex[c.cls]].numCollections++;
  }
  std::vector<size_t> order;
  // 0 is not yet reached, 1 is on the chain being walked and 2 is placed in order.
  std::vector<int> state(mSpec.collections.size(), 0);
  for (size_t i = 0; i < mSpec.collections.size(); ++i) {
    // Walk up to the first placed ancestor, then place the chain top down.
    std::vector<size_t> chain;
    // With C under B under A and C listed first, the chain is C, B, A and the order becomes A, B,
    // C. When the loop later comes to B and A, their state is 2 and the chain stays empty.
    for (size_t j = i; state[j] == 0;) {
      state[j] = 1;
      chain.push_back(j);
      const CollectionSpec& c = mSpec.collections[j];
      if (c.parent.empty()) break;
      auto it = collIndex.find({c.cls, c.parent});
      if (it == collIndex.end()) return Fail(c.line, "unknown parent " + c.parent);
      // Finished chains are all in state 2, so a parent in state 1 lies on this very chain.
      // Without the test the walk would stop there and place a child before its parent.
      if (state[it->second] == 1) return Fail(c.line, "collections inherit from each other in a circle");
      j = it->second;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      state[*it] = 2;
      order.push_back(*it);
    }
  }

  // db.bin: each collection's layout block (a copy of its parent's, then its
  // own layout values) and its values.
  struct Entry {
    uint64_t key;
    // The value itself for an inline number; zero when the word is a pointer.
    uint32_t data;
    uint16_t type;  // into the collection's type keys
    uint8_t flags;
    bool fixData;   // data is a db.bin offset to patch
    bool fixText;   // data word is a text pointer to patch (inline string)
    uint32_t target;
  };
  // What the data file pass leaves for the vault pass. built is indexed like mSpec.collections,
  // not like order, so a child can find its parent's block by index.
  struct Built {
    const CollectionSpec* plan;
    uint32_t layoutAt = 0;
    bool hasLayout = false;
    std::vector<uint64_t> types;
    std::vector<Entry> entries;
  };
  std::vector<Built> built(mSpec.collections.size());
  // Each collection is finished before the next starts, so a parent's block already holds its own
  // values when a child copies it.
  for (size_t i : order) {
    const CollectionSpec& c = mSpec.collections[i];
    const ClassLayout& cl = classes[classIndex[c.cls]];
    Built& b = built[i];
    b.plan = &c;
    if (cl.layoutSize) {
      b.hasLayout = true;
      b.layoutAt = mBin.Reserve(cl.layoutSize, 8);
      if (!c.parent.empty() && built[collIndex[{c.cls, c.parent}]].hasLayout) {
        const uint32_t from = built[collIndex[{c.cls, c.parent}]].layoutAt;
        // The raw addresses are taken after Reserve, which may have moved the buffer.
        std::memcpy(mBin.d.data() + b.layoutAt, mBin.d.data() + from, cl.layoutSize);
        // The copied text pointers need patching in the copy too.
        const size_t n = mFixes.size();
        // The count is taken beforehand because the loop appends to the list it reads. With the
        // parent's block at 16 and the copy at 48, a fix for word 20 gains a twin for word 52. If
        // the child sets that text itself, its own fix comes later in the list.
        for (size_t k = 0; k < n; ++k)
          if (mFixes[k].base == 1 && mFixes[k].word >= from && mFixes[k].word < from + cl.layoutSize)
            mFixes.push_back(Fix{1, mFixes[k].word - from + b.layoutAt, mFixes[k].to, mFixes[k].target});
      } else {
        // Without a parent the block starts as zeros, but each array still needs its capacity and
        // element size in the header, even when the collection never sets it.
        for (size_t f = 0; f < cl.plan->fields.size(); ++f) {
          const FieldSpec& fs = cl.plan->fields[f];
          if (fs.array && !fs.isStatic &&
              !EncodeArray(*cl.types[f], {}, fs.capacity, false, false, mBin, 1, b.layoutAt + cl.offsets[f], c.line))
            return false;
        }
      }
    }
    std::set<std::string> seen;
    for (const AttrSpec& a : c.attrs) {
      if (!seen.insert(a.name).second) return Fail(a.line, "attribute " + a.name + " given twice");
      const TypeInfo* t = Type(a.type, a.line);
      if (t == nullptr) return false;
      if (!a.array && a.values.size() != 1) return Fail(a.line, "a plain value takes exactly one value");
      // A layout field of the class takes the value into the layout block.
      size_t f = 0;
      while (f < cl.plan->fields.size() && cl.plan->fields[f].name != a.name) ++f;
      if (f < cl.plan->fields.size()) {
        const FieldSpec& fs = cl.plan->fields[f];
        if (fs.isStatic) return Fail(a.line, "static field " + a.name + " has no storage in a collection");
        // The class's field definition states the type and whether it is an array, so a value of
        // another shape would contradict the bytes in the block.
        if (fs.type != a.type || fs.array != a.array) return Fail(a.line, "value does not match field " + a.name);
        const uint32_t at = b.layoutAt + cl.offsets[f];
        const bool ok = a.array ? EncodeArray(*t, a.values, fs.capacity, false, false, mBin, 1, at, a.line)
                                : EncodeScalar(*t, a.values[0], mBin, 1, at, a.line);
        if (!ok) return false;
        continue;
      }
      const uint64_t typeKey = StringHash64(t->name.c_str());
      // Type keys are listed once per collection: two int32 attributes and a float give two keys
      // and the indexes 0, 0 and 1.
      uint16_t typeIndex = 0;
      while (typeIndex < b.types.size() && b.types[typeIndex] != typeKey) ++typeIndex;
      if (typeIndex == b.types.size()) b.types.push_back(typeKey);
      Entry e{StringHash64(a.name.c_str()), 0, typeIndex, 0, false, false, 0};
      // A value outside the layout is stored in one of three ways: an array in the data file (flag
      // 0x02), up to 4 bytes inside the entry (flag 0x40), or a larger or inBin value in the data
      // file with no flag.
      if (a.array) {
        const uint32_t count = static_cast<uint32_t>(a.values.size());
        // The room for the array is taken first, because encoding it may append elements and texts
        // behind it.
        const uint32_t at = mBin.Reserve(ArrayBytes(*t, count, a.ptrArray, a.wideHeader), 8);
        if (!EncodeArray(*t, a.values, count, a.ptrArray, a.wideHeader, mBin, 1, at, a.line)) return false;
        e.flags = 0x02;
        e.fixData = true;
        e.target = at;
      } else if (t->size <= 4 && !a.inBin) {
        Bytes word;
        word.Reserve(4);
        const size_t before = mFixes.size();
        if (!EncodeScalar(*t, a.values[0], word, 2, 0, a.line)) return false;
        e.flags = 0x40;
        // A short value sits in the leading bytes: uint8 5 becomes 0x05000000, which Be later
        // writes back as 05 00 00 00.
        e.data = static_cast<uint32_t>(word.d[0]) << 24 | word.d[1] << 16 | word.d[2] << 8 | word.d[3];
        if (mFixes.size() > before) {  // an inline text pointer
          e.fixText = true;
          e.target = mFixes.back().target;
          // The pointer word will live in the vault, not the data file, so its fix is dropped here
          // and the vault pass adds one at the entry's final place. Four bytes hold at most one
          // pointer, so one removal is enough.
          mFixes.pop_back();
        }
      } else {
        const uint32_t at = mBin.Reserve(t->size, t->base == Base::Ref ? 8 : 4);
        if (!EncodeScalar(*t, a.values[0], mBin, 1, at, a.line)) return false;
        e.fixData = true;
        e.target = at;
      }
      b.entries.push_back(e);
    }
  }
  if (mBin.Size() == 0) mBin.Reserve(4);  // a data file is never empty
  if (mBin.Size() > 0xFFFFFF) return Fail(0, "data file larger than 16 MiB");

  // db.vlt: Vers, DepN, ExpN, DatN (the records), PtrN.
  Bytes v;
  // The size runs from the chunk's start to the current end of the vault, so this must be called
  // once the content is complete and before the next chunk is reserved.
  auto chunk = [&](const char* id, uint32_t at) {
    v.Be(at, uint32_t(id[0]) << 24 | uint32_t(id[1]) << 16 | uint32_t(id[2]) << 8 | uint32_t(id[3]), 4);
    v.Be(at + 4, v.Size() - at, 4);
  };
  uint32_t at = v.Reserve(16);
  v.Be(at + 8, mSpec.version, 8);
  chunk("Vers", at);
  const uint32_t dep = v.Reserve(32);
  // Two files follow, the vault first and the data file second, the same numbering as Fix::to and
  // the indexes in the pointer chunk.
  v.Be(dep + 12, 2, 4);
  v.Be(dep + 16, StringHash64("db.vlt"), 8);
  v.Be(dep + 24, StringHash64("db.bin"), 8);
  chunk("DepN", dep);
  // One export for the database and one for each class and collection: 2 classes and 5 collections
  // make 8, in a chunk of 16 + 24 * 8 = 208 bytes. The room is taken now and filled as the records
  // are placed.
  const uint32_t numExports = 1 + static_cast<uint32_t>(classes.size() + order.size());
  const uint32_t exp = v.Reserve(16 + 24 * numExports);
  v.Be(exp + 12, numExports, 4);
  chunk("ExpN", exp);
  const uint32_t dat = v.Reserve(8, 8);
  uint32_t nextExport = 0;
  // The record's size is whatever lies between rec and the end of the vault, so call this right
  // after the record is reserved and before its names or field definitions are added.
  auto exportEntry = [&](const char* typeName, uint64_t id, uint32_t rec) {
    const uint32_t e = exp + 16 + 24 * nextExport++;
    v.Be(e, id, 8);
    v.Be(e + 8, StringHash64(typeName), 8);
    v.Be(e + 16, v.Size() - rec, 4);
    v.Be(e + 20, rec, 4);
  };
  std::vector<Fix> vaultFixes;
  VaultLayout lay;

  // The type list is final here, as the last call of Type was in the data file pass; the sizes
  // below have a fixed room.
  const uint32_t t = static_cast<uint32_t>(mUsed.size());
  const uint32_t dbRec = v.Reserve(16 + 4 * t, 8);
  v.Be(dbRec, Attrib::GrowTableSize(static_cast<uint32_t>(classes.size())), 4);
  v.Be(dbRec + 8, t, 4);
  for (uint32_t i = 0; i < t; ++i) v.Be(dbRec + 16 + 4 * i, mUsed[i]->size, 4);
  exportEntry("Attrib::DatabaseLoadData", StringHash64("database"), dbRec);
  lay.databaseRecord = dbRec;
  if (t) {
    uint32_t names = 0;
    for (uint32_t i = 0; i < t; ++i) {
      // The names lie end to end in the order of the sizes, each ended by a zero byte, so the
      // single pointer to the first one reaches them all. A larger alignment would put gaps
      // between them.
      const uint32_t n = v.Reserve(static_cast<uint32_t>(mUsed[i]->name.size()) + 1, 1);
      std::memcpy(v.d.data() + n, mUsed[i]->name.data(), mUsed[i]->name.size());
      if (i == 0) names = n;
    }
    vaultFixes.push_back(Fix{0, dbRec + 12, 0, names});
  }

  for (const ClassLayout& cl : classes) {
    const ClassSpec& c = *cl.plan;
    const uint32_t rec = v.Reserve(36, 8);
    uint32_t entered = 0;
    // Hidden fields are left out of the default table size, though the field count and the
    // definitions include them.
    for (const FieldSpec& f : c.fields) entered += f.hidden ? 0 : 1;
    v.Be(rec, StringHash64(c.name.c_str()), 8);
    // A negative size in the plan asks for one worked out from the number of collections; zero is
    // taken as given.
    v.Be(rec + 8, c.collectionTableSize >= 0 ? uint32_t(c.collectionTableSize) : Attrib::GrowTableSize(cl.numCollections), 4);
    v.Be(rec + 12, c.fields.size(), 4);
    v.Be(rec + 20, cl.staticSize, 4);
    v.Be(rec + 28, cl.layoutSize, 4);
    v.Be(rec + 32, c.fieldRotation, 2);
    v.Be(rec + 34, c.fieldTableSize >= 0 ? uint32_t(c.fieldTableSize) : entered, 2);
    exportEntry("Attrib::ClassLoadData", StringHash64(c.name.c_str()), rec);
    lay.classRecords.push_back(rec);
    if (!c.fields.empty()) {
      const uint32_t defs = v.Reserve(24 * static_cast<uint32_t>(c.fields.size()), 8);
      for (size_t f = 0; f < c.fields.size(); ++f) {
        const FieldSpec& fs = c.fields[f];
        const uint32_t d = defs + 24 * static_cast<uint32_t>(f);
        v.Be(d, StringHash64(fs.name.c_str()), 8);
        v.Be(d + 8, StringHash64(cl.types[f]->name.c_str()), 8);
        v.Be(d + 16, cl.offsets[f], 2);
        // A plain layout field gets 0x02, a static array 0x11 and a hidden layout array 0x0B.
        v.d[d + 22] = static_cast<uint8_t>((fs.array ? 0x01 : 0) | (fs.isStatic ? 0x10 : 0x02) | (fs.hidden ? 0x08 : 0));
      }
      vaultFixes.push_back(Fix{0, rec + 16, 0, defs});
    }
  }

  for (size_t i : order) {
    const Built& b = built[i];
    const CollectionSpec& c = *b.plan;
    const uint32_t k = static_cast<uint32_t>(b.types.size()), e = static_cast<uint32_t>(b.entries.size());
    // The type keys come right after the 48 fixed bytes and the entries after them: 2 keys and 3
    // entries make 48 + 16 + 48 = 112 bytes.
    const uint32_t rec = v.Reserve(48 + 8 * k + 16 * e, 8);
    v.Be(rec, StringHash64(c.name.c_str()), 8);
    v.Be(rec + 8, StringHash64(c.cls.c_str()), 8);
    v.Be(rec + 16, StringHash64(c.parent.c_str()), 8);
    v.Be(rec + 24, c.tableSize >= 0 ? uint32_t(c.tableSize) : (e ? Attrib::GrowTableSize(e) : 0), 4);
    v.Be(rec + 28, c.rotation, 4);
    v.Be(rec + 32, e, 4);
    v.Be(rec + 38, k, 2);
    // Without a layout block the pointer word at 40 stays zero and gets no fix.
    if (b.hasLayout) vaultFixes.push_back(Fix{0, rec + 40, 1, b.layoutAt});
    for (uint32_t j = 0; j < k; ++j) v.Be(rec + 48 + 8 * j, b.types[j], 8);
    for (uint32_t j = 0; j < e; ++j) {
      const Entry& en = b.entries[j];
      const uint32_t a = rec + 48 + 8 * k + 16 * j;
      v.Be(a, en.key, 8);
      v.Be(a + 8, en.data, 4);
      v.Be(a + 12, en.type, 2);
      v.d[a + 14] = en.flags;
      // Both flags lead to the same fix, as the value and the inline text each lie in the data
      // file.
      if (en.fixData || en.fixText) vaultFixes.push_back(Fix{0, a + 8, 1, en.target});
    }
    exportEntry("Attrib::CollectionLoadData", StringHash64(c.name.c_str()), rec);
    lay.collectionRecords.push_back(rec);
  }
  chunk("DatN", dat);

  // The three extra entries are the two that choose a block and the one that ends the list.
  const uint32_t ptr = v.Reserve(8 + 16 * static_cast<uint32_t>(vaultFixes.size() + mFixes.size() + 3));
  uint32_t p = ptr + 8;
  auto entry = [&](uint32_t word, uint16_t kind, uint16_t index, uint64_t data) {
    v.Be(p, word, 4);
    v.Be(p + 4, kind, 2);
    v.Be(p + 6, index, 2);
    v.Be(p + 8, data, 8);
    p += 16;
  };
  // Kind 2 opens the group of fixes for one block, 0 the vault and 1 the data file; kind 3 is a
  // pointer to patch, and kind 0 closes the list. A fix in the wrong group would name a word of
  // the other block.
  entry(0, 2, 0, 0);
  for (const Fix& f : vaultFixes) entry(f.word, 3, static_cast<uint16_t>(f.to), f.target);
  entry(0, 2, 1, 0);
  for (const Fix& f : mFixes) {
    // Catches an inline fix (base 2) that was not removed; its word 0 would otherwise patch the
    // start of the data file.
    if (f.base != 1) return Fail(0, "internal: a pointer outside the data file");
    entry(f.word, 3, static_cast<uint16_t>(f.to), f.target);
  }
  entry(0, 0, 0, 0);
  v.d.resize(p);
  chunk("PtrN", ptr);
  if (v.Size() > 0xFFFFFF) return Fail(0, "vault larger than 16 MiB");

  lay.depChunk = dep, lay.expChunk = exp, lay.datChunk = dat, lay.ptrChunk = ptr;
  if (layoutOut) *layoutOut = lay;
  // Nothing can fail from here on, so the caller gets either both images or neither.
  out->vlt = std::move(v.d);
  out->bin = std::move(mBin.d);
  return true;
}

}  // namespace

// error and layout may be null, as both are tested before use; out must not be.
bool WriteVault(const VaultSpec& plan, VaultImages* out, std::string* error, VaultLayout* layout) {
  Writer w(plan, error);
  return w.Run(out, layout);
}

}  // namespace brisko::tools::vault
