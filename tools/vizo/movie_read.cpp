// The disassembler's half: a pair of files back into a VizoMovieSource. Every
// read is checked against the file it comes from; byte code runs to the next
// record the reader knows of, or to the end of the image.
#include <algorithm>
#include <cstring>
#include <set>

#include "tools/vizo/movie.h"

namespace brisko::tools {
namespace {

// Bounds-checked big-endian access to one file. A read that would pass the end returns false and
// leaves its output alone, so the callers can chain reads with || and stop at the first failure.
class In {
 public:
  In(const std::vector<uint8_t>& b, std::set<uint32_t>* starts) : mB(b), mStarts(starts) {}
  bool U32(uint64_t at, uint32_t* v) const {
    // The offset is 64 bits wide, so adding 4 to it can't wrap for a 32-bit offset near the limit.
    if (at + 4 > mB.size()) return false;
    *v = uint32_t(mB[at]) << 24 | uint32_t(mB[at + 1]) << 16 | uint32_t(mB[at + 2]) << 8 | mB[at + 3];
    return true;
  }
  template <typename T> bool I32(uint64_t at, T* v) const {
    uint32_t u;
    if (!U32(at, &u)) return false;
    *v = static_cast<T>(u);
    return true;
  }
  bool U16(uint64_t at, uint16_t* v) const {
    if (at + 2 > mB.size()) return false;
    *v = static_cast<uint16_t>(mB[at] << 8 | mB[at + 1]);
    return true;
  }
  bool F32(uint64_t at, float* f) const {
    uint32_t u;
    if (!U32(at, &u)) return false;
    // The bits are copied, not converted: the word 0x3F800000 becomes 1.0.
    std::memcpy(f, &u, 4);
    return true;
  }
  template <size_t N> bool Floats(uint64_t at, std::array<float, N>* a) const {
    for (size_t i = 0; i < N; ++i)
      if (!F32(at + 4 * i, &(*a)[i])) return false;
    return true;
  }
  bool Text(uint32_t at, std::string* s) const {
    if (at >= mB.size()) return false;
    // The terminating zero must lie inside the file, or the text is refused. The start is noted so
    // that byte code placed before a text ends there.
    const auto* end = static_cast<const uint8_t*>(std::memchr(mB.data() + at, 0, mB.size() - at));
    if (end == nullptr) return false;
    s->assign(reinterpret_cast<const char*>(mB.data() + at), reinterpret_cast<const char*>(end));
    if (mStarts != nullptr) mStarts->insert(at);
    return true;
  }
  // Refuses a count whose entries could not fit in the file, which bounds the later resizes and
  // loops. The product is 64-bit because 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits.
  // It doesn't look at where the array lies, so each element read is still checked.
  bool Count(uint32_t n, uint32_t each) const { return uint64_t(n) * each <= mB.size(); }
  size_t Size() const { return mB.size(); }
  // A reference, so the caller's vectors must outlive the reader.
  const std::vector<uint8_t>& mB;
  std::set<uint32_t>* mStarts;
};

class Reader {
 public:
  Reader(const VizoFiles& f, VizoMovieSource* m) : mImage(f.image, &mStarts), mConst(f.constants, nullptr), mMovie(m) {}

  // Byte code has no length of its own: the first pass notes where every
  // record, array and text starts, the second ends each program at the next.
  bool Run() {
    // The image size acts as a last start, so the search in Code finds an end even for the program
    // that lies last.
    mStarts.insert(static_cast<uint32_t>(mImage.Size()));
    if (!Pass()) return false;
    *mMovie = {};
    // The movie was cleared above because imports, exports and constants are appended and would
    // otherwise appear twice. mStarts is kept, as the second pass needs what the first collected.
    mFinal = true;
    return Pass();
  }

 private:
  bool Pass() {
    uint32_t root = 0, table = 0, count = 0;
    // The constant file names the root: its word at 0x14 is the root record's offset in the image.
    if (!mConst.U32(0x14, &root) || !mImage.U32(root, &mKind) || mKind != VizoCharacterSource::kMovie) return false;
    // Bytes 8 and 9 hold the version, so ":7" gives 7; with anything else there it stays -1.
    if (mImage.Size() >= 10 && mImage.mB[8] == ':' && mImage.mB[9] >= '0' && mImage.mB[9] <= '9')
      mMovie->version = mImage.mB[9] - '0';
    if (!mImage.U32(root + 0x14, &count) || !mImage.U32(root + 0x18, &table) || !mImage.Count(count, 4) ||
        !mImage.I32(root + 0x1c, &mMovie->width) || !mImage.I32(root + 0x20, &mMovie->height) ||
        !mImage.U32(root + 0x24, &mMovie->msPerFrame))
      return false;
    mStarts.insert(root);
    mStarts.insert(table);
    // Index 0 must exist even when the table is empty, as the root is stored there.
    mMovie->characters.resize(count == 0 ? 1 : count);
    std::vector<uint32_t> at(count);
    for (uint32_t i = 0; i < count; ++i) {
      if (!mImage.U32(table + 4ull * i, &at[i])) return false;
      // A zero offset means no character at this id, and the entry keeps kind kNone.
      if (at[i] != 0) mStarts.insert(at[i]);
    }
    if (!Imports(root) || !Exports(root) || !Constants()) return false;
    for (uint32_t i = 0; i < count; ++i)
      if (at[i] != 0 && !Character(at[i], &mMovie->characters[i])) return false;
    // With an empty table no Character call has read the root's frames, so they come straight from
    // the root record, whose frame list starts at offset 8.
    if (count == 0 && !Timeline(root + 8, &mMovie->characters[0].frames)) return false;
    mMovie->characters[0].kind = VizoCharacterSource::kMovie;
    return true;
  }

  bool Imports(uint32_t root) {
    uint32_t n = 0, a = 0;
    // Entries are 16 bytes: the offsets of the movie and the name, then the id; the fourth word is
    // not read.
    if (!mImage.U32(root + 0x28, &n) || !mImage.U32(root + 0x2c, &a) || !mImage.Count(n, 16)) return false;
    mStarts.insert(a);
    for (uint32_t k = 0; k < n; ++k) {
      VizoImportSource im;
      uint32_t movie = 0, name = 0;
      if (!mImage.U32(a + 16ull * k, &movie) || !mImage.U32(a + 16ull * k + 4, &name) ||
          !mImage.U32(a + 16ull * k + 8, &im.id) || !mImage.Text(movie, &im.movie) || !mImage.Text(name, &im.name))
        return false;
      mMovie->imports.push_back(im);
    }
    return true;
  }
  bool Exports(uint32_t root) {
    uint32_t n = 0, a = 0;
    if (!mImage.U32(root + 0x30, &n) || !mImage.U32(root + 0x34, &a) || !mImage.Count(n, 8)) return false;
    mStarts.insert(a);
    for (uint32_t k = 0; k < n; ++k) {
      VizoExportSource ex;
      uint32_t name = 0;
      if (!mImage.U32(a + 8ull * k, &name) || !mImage.U32(a + 8ull * k + 4, &ex.id) || !mImage.Text(name, &ex.name))
        return false;
      mMovie->exports.push_back(ex);
    }
    return true;
  }
  // The table has no count: entries run until the first string text, as the
  // writer puts them.
  bool Constants() {
    uint32_t table = 0;
    if (!mConst.U32(0x1c, &table)) return false;
    uint64_t end = mConst.Size();
    // end shrinks to the lowest text offset met so far. With the table at 0x20 and a first string
    // at 0x30, the entries at 0x20 and 0x28 are read, and the one at 0x30 is not because it would
    // run past end.
    for (uint64_t e = table; e + 8 <= end; e += 8) {
      VizoConstantSource k;
      if (!mConst.U32(e, &k.type) || !mConst.U32(e + 4, &k.value)) return false;
      if (k.type == 0) break;
      if (k.type == VizoConstantSource::kString) {
        if (!mConst.Text(k.value, &k.text)) return false;
        end = std::min<uint64_t>(end, k.value);
        // For a string this word was only the text's offset, which the movie source does not keep.
        k.value = 0;
      }
      mMovie->constants.push_back(std::move(k));
    }
    return true;
  }

  // In the first pass this only notes the start, and in the second it copies the bytes up to the
  // next start. An offset of 0 or one beyond the image fails in both.
  bool Code(uint32_t at, std::vector<uint8_t>* code) {
    if (at == 0 || at >= mImage.Size()) return false;
    if (!mFinal) {
      mStarts.insert(at);
      return true;
    }
    // upper_bound looks for a start strictly after at, so the program's own entry is passed over.
    const uint32_t end = *mStarts.upper_bound(at);
    // The writer pads to a word; the padding is dropped with trailing zeros
    // beyond the program's own end byte.
    uint32_t stop = end;
    while (stop > at + 1 && mImage.mB[stop - 1] == 0 && mImage.mB[stop - 2] == 0) --stop;
    // Zeros were dropped only while the last two bytes were both zero, so one remains as the end
    // byte: 06 00 00 00 becomes 06 00. The stop > at + 1 test keeps at least one byte and stops
    // the look-back before at.
    code->assign(mImage.mB.begin() + at, mImage.mB.begin() + stop);
    return true;
  }

  // t points at a frame count and the offset of the frame array. Each frame is a control count and
  // a list offset, and the list holds offsets of control records, not the records themselves.
  bool Timeline(uint32_t t, std::vector<VizoFrameSource>* frames) {
    uint32_t n = 0, a = 0;
    if (!mImage.U32(t, &n) || !mImage.U32(t + 4, &a) || !mImage.Count(n, 8)) return false;
    mStarts.insert(a);
    frames->resize(n);
    for (uint32_t f = 0; f < n; ++f) {
      uint32_t cn = 0, list = 0;
      if (!mImage.U32(a + 8ull * f, &cn) || !mImage.U32(a + 8ull * f + 4, &list) || !mImage.Count(cn, 4)) return false;
      mStarts.insert(list);
      for (uint32_t k = 0; k < cn; ++k) {
        uint32_t c = 0;
        VizoControlSource control;
        if (!mImage.U32(list + 4ull * k, &c) || !Control(c, &control)) return false;
        (*frames)[f].controls.push_back(std::move(control));
      }
    }
    return true;
  }

  // The second word w changes meaning with the kind: an offset of code or text, the flags of a
  // place, or a plain value.
  bool Control(uint32_t c, VizoControlSource* out) {
    using K = VizoControlSource;
    uint32_t w = 0;
    if (!mImage.U32(c, &out->kind) || !mImage.U32(c + 4, &w)) return false;
    mStarts.insert(c);
    switch (out->kind) {
      case K::kAction: return Code(w, &out->code);
      case K::kLabel: return mImage.Text(w, &out->text);
      case K::kInit: {
        uint32_t code = 0;
        out->value = w;
        return mImage.U32(c + 8, &code) && Code(code, &out->code);
      }
      case K::kPlace: {
        uint32_t name = 0, list = 0;
        out->flags = w;
        if (!mImage.I32(c + 8, &out->depth) || !mImage.I32(c + 0x0c, &out->character) ||
            !mImage.Floats(c + 0x10, &out->matrix) || !mImage.U32(c + 0x28, &out->cxMult) ||
            !mImage.U32(c + 0x2c, &out->cxAdd) || !mImage.F32(c + 0x30, &out->ratio) || !mImage.U32(c + 0x34, &name) ||
            !mImage.I32(c + 0x38, &out->clipDepth) || !mImage.U32(c + 0x3c, &list))
          return false;
        // An offset of 0 means no instance name. The flag keeps that apart from an empty name,
        // which has an offset of its own.
        out->hasText = name != 0;
        if (name != 0 && !mImage.Text(name, &out->text)) return false;
        // Set from the offset alone, so a list that is present but has no entries still differs
        // from no list.
        out->hasClipActions = list != 0;
        if (list == 0) return true;
        uint32_t n = 0, a = 0;
        if (!mImage.U32(list, &n) || !mImage.U32(list + 4, &a) || !mImage.Count(n, 12)) return false;
        mStarts.insert(list);
        mStarts.insert(a);
        for (uint32_t k = 0; k < n; ++k) {
          VizoClipActionSource ca;
          uint32_t code = 0;
          if (!mImage.U32(a + 12ull * k, &ca.condition[0]) || !mImage.U32(a + 12ull * k + 4, &ca.condition[1]) ||
              !mImage.U32(a + 12ull * k + 8, &code) || !Code(code, &ca.code))
            return false;
          out->clipActions.push_back(std::move(ca));
        }
        return true;
      }
      // Remove, background and sound need just this one word; an unknown kind is also kept with it
      // instead of failing the read.
      default: out->value = w; return true;
    }
  }

  // Fills only the fields that belong to the record's kind. Kinds without a case, such as kSound
  // and kImage, keep the kind alone and succeed.
  bool Character(uint32_t r, VizoCharacterSource* c) {
    using K = VizoCharacterSource;
    if (!mImage.U32(r, &c->kind)) return false;
    switch (c->kind) {
      case K::kShape: return mImage.Floats(r + 8, &c->bounds);
      case K::kText: {
        uint32_t text = 0, variable = 0;
        if (!mImage.Floats(r + 8, &c->bounds) || !mImage.I32(r + 0x18, &c->font) || !mImage.U32(r + 0x1c, &c->alignment) ||
            !mImage.U32(r + 0x20, &c->colour) || !mImage.F32(r + 0x24, &c->height) ||
            !mImage.U32(r + 0x28, &c->fieldWord) || !mImage.U32(r + 0x2c, &c->multiLine) ||
            !mImage.U32(r + 0x30, &c->further) || !mImage.U32(r + 0x34, &text) || !mImage.U32(r + 0x38, &variable))
          return false;
        c->hasInitialText = text != 0;
        c->hasVariableName = variable != 0;
        return (text == 0 || mImage.Text(text, &c->initialText)) && (variable == 0 || mImage.Text(variable, &c->variableName));
      }
      case K::kFont: {
        uint32_t name = 0, n = 0, g = 0;
        if (!mImage.U32(r + 8, &name) || !mImage.U32(r + 0x0c, &n) || !mImage.U32(r + 0x10, &g) || !mImage.Count(n, 4))
          return false;
        mStarts.insert(g);
        c->hasName = name != 0;
        if (name != 0 && !mImage.Text(name, &c->name)) return false;
        c->glyphs.resize(n);
        for (uint32_t k = 0; k < n; ++k)
          if (!mImage.U32(g + 4ull * k, &c->glyphs[k])) return false;
        return true;
      }
      case K::kButton: return Button(r, c);
      case K::kSprite:
      case K::kMovie: return Timeline(r + 8, &c->frames);
      case K::kMorph: return mImage.U32(r + 8, &c->start) && mImage.U32(r + 0x0c, &c->end);
      case K::kStaticText: {
        uint32_t n = 0, a = 0;
        // A text record takes 56 bytes: the font, 32 bytes of colour change from 4, three floats
        // from 0x24, then the glyph count and list offset at 0x30 and 0x34.
        if (!mImage.Floats(r + 8, &c->bounds) || !mImage.Floats(r + 0x18, &c->matrix) || !mImage.U32(r + 0x30, &n) ||
            !mImage.U32(r + 0x34, &a) || !mImage.Count(n, 56))
          return false;
        mStarts.insert(a);
        for (uint32_t k = 0; k < n; ++k) {
          VizoStaticTextRecordSource t;
          const uint64_t e = a + 56ull * k;
          uint32_t gn = 0, g = 0;
          if (!mImage.U32(e, &t.font) || !mImage.Floats(e + 4, &t.cx) || !mImage.F32(e + 0x24, &t.x) ||
              !mImage.F32(e + 0x28, &t.y) || !mImage.F32(e + 0x2c, &t.height) || !mImage.U32(e + 0x30, &gn) ||
              !mImage.U32(e + 0x34, &g) || !mImage.Count(gn, 4))
            return false;
          mStarts.insert(g);
          for (uint32_t q = 0; q < gn; ++q) {
            uint16_t i = 0, adv = 0;
            if (!mImage.U16(g + 4ull * q, &i) || !mImage.U16(g + 4ull * q + 2, &adv)) return false;
            // The halves are read unsigned and then taken as signed, so an advance of 0xFFFE
            // becomes -2.
            t.glyphs.emplace_back(static_cast<int16_t>(i), static_cast<int16_t>(adv));
          }
          c->textRecords.push_back(std::move(t));
        }
        return true;
      }
      default: return true;
    }
  }

  bool Button(uint32_t r, VizoCharacterSource* c) {
    uint32_t tn = 0, vn = 0, v = 0, t = 0, rn = 0, rec = 0, an = 0, a = 0, s = 0;
    if (!mImage.Floats(r + 0x0c, &c->bounds) || !mImage.U32(r + 0x1c, &tn) || !mImage.U32(r + 0x20, &vn) ||
        !mImage.U32(r + 0x24, &v) || !mImage.U32(r + 0x28, &t) || !mImage.U32(r + 0x2c, &rn) ||
        !mImage.U32(r + 0x30, &rec) || !mImage.U32(r + 0x34, &an) || !mImage.U32(r + 0x38, &a) ||
        !mImage.U32(r + 0x3c, &s) || !mImage.Count(vn, 8) || !mImage.Count(tn, 6) || !mImage.Count(rn, 68) ||
        !mImage.Count(an, 8))
      return false;
    // s may be 0 here. That does no harm to the search for ends, because Code refuses offset 0 and
    // looks only for starts above its own.
    for (uint32_t o : {v, t, rec, a, s}) mStarts.insert(o);
    for (uint32_t k = 0; k < vn; ++k) {
      std::pair<float, float> p;
      if (!mImage.F32(v + 8ull * k, &p.first) || !mImage.F32(v + 8ull * k + 4, &p.second)) return false;
      c->vertices.push_back(p);
    }
    for (uint32_t k = 0; k < tn; ++k) {
      std::array<uint16_t, 3> tri;
      for (int j = 0; j < 3; ++j)
        if (!mImage.U16(t + 6ull * k + 2 * j, &tri[j])) return false;
      c->triangles.push_back(tri);
    }
    for (uint32_t k = 0; k < rn; ++k) {
      VizoButtonRecordSource b;
      const uint64_t e = rec + 68ull * k;
      // Of the 68 bytes the word at 8 is not read; the matrix fills 0x0c to 0x23 and the colour
      // change the remaining 32 bytes.
      if (!mImage.U32(e, &b.states) || !mImage.U32(e + 4, &b.character) || !mImage.Floats(e + 0x0c, &b.matrix) ||
          !mImage.Floats(e + 0x24, &b.cx))
        return false;
      c->records.push_back(b);
    }
    // This loop stores the conditions and notes where all the programs start; the next one fills
    // actions[k].code by the same index, so both must go through the entries in the same order.
    for (uint32_t k = 0; k < an; ++k) {
      VizoButtonActionSource b;
      uint32_t code = 0;
      if (!mImage.U32(a + 8ull * k, &b.condition) || !mImage.U32(a + 8ull * k + 4, &code)) return false;
      mStarts.insert(code);
      c->actions.push_back(std::move(b));
    }
    for (uint32_t k = 0; k < an; ++k) {
      uint32_t code = 0;
      if (!mImage.U32(a + 8ull * k + 4, &code) || !Code(code, &c->actions[k].code)) return false;
    }
    c->hasSounds = s != 0;
    // Without a sound record the four ids keep their zeros.
    for (int k = 0; k < 4 && s != 0; ++k)
      if (!mImage.U32(s + 4ull * k, &c->sounds[k])) return false;
    return true;
  }

  // Holds image offsets only. The constant file's offsets count from another base, so its reader
  // is given no set to add to.
  std::set<uint32_t> mStarts;
  In mImage, mConst;
  VizoMovieSource* mMovie;
  uint32_t mKind = 0;
  bool mFinal = false;
};

}  // namespace

// The movie is cleared first and filled as the reading goes on, so after false it may hold a part
// and should not be used.
bool VizoRead(const VizoFiles& files, VizoMovieSource* movie) {
  *movie = {};
  Reader reader(files, movie);
  return reader.Run();
}

}  // namespace brisko::tools
