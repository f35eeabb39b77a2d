/*
 * Turns a parsed movie into two big-endian byte images, the movie itself and the table of its
 * constants. Both are built in an Out, a growing buffer in which blocks refer to one another by
 * offset. VizoWrite lays down the header, root and character table, then WriteCharacter fills each
 * record and appends what hangs from it through WriteTimeline, WriteControl and WriteButton.
 * Scripts assembled on the way add to a shared constant list, so the constants image is built
 * last.
 */
#include <cstring>

#include "tools/vizo/actions.h"
#include "tools/vizo/movie.h"

namespace brisko::tools {
namespace {

// Blocks are held by offset and not by pointer, because Reserve may move the vector's storage. A
// record can so be reserved first and filled while its children are appended behind it. Bytes not
// written stay zero.
class Out {
 public:
  // Zeroed room on a 4-byte boundary; its offset.
  uint32_t Reserve(size_t n) {
    while (b.size() % 4 != 0) b.push_back(0);
    // Taken after the padding: behind a 5-byte block at 0 the next one starts at 8.
    const auto at = static_cast<uint32_t>(b.size());
    b.resize(b.size() + n, 0);
    return at;
  }
  void U32(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  void U16(uint32_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
  }
  void F32(uint32_t at, float f) {
    uint32_t v;
    // The bits are copied into an integer so that U32 can order the bytes; 1.0f goes out as 3F 80
    // 00 00.
    std::memcpy(&v, &f, 4);
    U32(at, v);
  }
  template <size_t N> void Floats(uint32_t at, const std::array<float, N>& f) {
    for (size_t i = 0; i < N; ++i) F32(at + 4 * static_cast<uint32_t>(i), f[i]);
  }
  uint32_t Text(const std::string& s) {
    // The extra byte stays zero and ends the string, so an empty text still has an offset of its
    // own.
    const uint32_t at = Reserve(s.size() + 1);
    std::memcpy(&b[at], s.data(), s.size());
    return at;
  }
  // Assembled byte code with its data behind it; its constants join the file's.
  // The size does not depend on where it goes, since every place is 4-aligned.
  uint32_t Script(const std::string& text) {
    std::vector<VizoConstantSource> scratch;
    std::vector<uint8_t> bytes;
    std::string error;
    // The first pass only learns the size, and its constants go to scratch so that they are not
    // entered twice. Text that does not assemble is written as the empty program.
    if (!VizoAssembleActions(text, 4, &scratch, &bytes, &error)) return Code({});
    const uint32_t at = Reserve(bytes.size());
    VizoAssembleActions(text, at, constants, &bytes, &error);
    std::memcpy(&b[at], bytes.data(), bytes.size());
    return at;
  }
  // Borrowed from VizoWrite, which must set it before the first script is written.
  std::vector<VizoConstantSource>* constants = nullptr;
  // Byte code is placed as it stands; an empty program still gets its own byte.
  uint32_t Code(const std::vector<uint8_t>& code) {
    const uint32_t at = Reserve(code.empty() ? 1 : code.size());
    if (!code.empty()) std::memcpy(&b[at], code.data(), code.size());
    return at;
  }
  std::vector<uint8_t> b;
};

// Appends one control record and stores its offset in slot, an entry of the frame's control list.
// Each kind reserves its own size; the kind word at offset 0 is written at the end for all of
// them.
void WriteControl(Out& o, uint32_t slot, const VizoControlSource& c) {
  using K = VizoControlSource;
  uint32_t at = 0;
  switch (c.kind) {
    case K::kAction:
      at = o.Reserve(8);
      // Byte code is used only when there is no script text. The argument is evaluated before U32
      // indexes the buffer, so the buffer may grow in between.
      o.U32(at + 4, c.script.empty() ? o.Code(c.code) : o.Script(c.script));
      break;
    case K::kLabel:
      at = o.Reserve(8);
      o.U32(at + 4, o.Text(c.text));
      break;
    case K::kPlace: {
      at = o.Reserve(0x40);
      o.U32(at + 0x04, c.flags);
      o.U32(at + 0x08, static_cast<uint32_t>(c.depth));
      o.U32(at + 0x0c, static_cast<uint32_t>(c.character));
      o.Floats(at + 0x10, c.matrix);
      o.U32(at + 0x28, c.cxMult);
      o.U32(at + 0x2c, c.cxAdd);
      o.F32(at + 0x30, c.ratio);
      if (c.hasText) o.U32(at + 0x34, o.Text(c.text));
      o.U32(at + 0x38, static_cast<uint32_t>(c.clipDepth));
      // The list has a block of its own, so an empty list (offset set, count 0) differs from no
      // list (offset 0).
      if (c.hasClipActions) {
        const uint32_t list = o.Reserve(8);
        o.U32(at + 0x3c, list);
        o.U32(list, static_cast<uint32_t>(c.clipActions.size()));
        if (!c.clipActions.empty()) {
          // Reserved whole before any script is placed: the 12-byte entries must lie side by side,
          // with the code behind them.
          const uint32_t array = o.Reserve(12 * c.clipActions.size());
          o.U32(list + 4, array);
          for (size_t k = 0; k < c.clipActions.size(); ++k) {
            const uint32_t e = array + 12 * static_cast<uint32_t>(k);
            o.U32(e, c.clipActions[k].condition[0]);
            o.U32(e + 4, c.clipActions[k].condition[1]);
            const VizoClipActionSource& a = c.clipActions[k];
            o.U32(e + 8, a.script.empty() ? o.Code(a.code) : o.Script(a.script));
          }
        }
      }
      break;
    }
    case K::kInit:
      at = o.Reserve(12);
      o.U32(at + 4, c.value);
      o.U32(at + 8, c.script.empty() ? o.Code(c.code) : o.Script(c.script));
      break;
    default:
      at = o.Reserve(8);
      o.U32(at + 4, c.value);
      break;
  }
  o.U32(at, c.kind);
  o.U32(slot, at);
}

// Fills a count and offset pair inside the owner's record. The offset leads to 8-byte frame
// entries, each again a count and an offset, now to a list of control offsets. An empty timeline
// or frame leaves its offset zero.
void WriteTimeline(Out& o, uint32_t at, const std::vector<VizoFrameSource>& frames) {
  o.U32(at, static_cast<uint32_t>(frames.size()));
  if (frames.empty()) return;
  const uint32_t array = o.Reserve(8 * frames.size());
  o.U32(at + 4, array);
  for (size_t f = 0; f < frames.size(); ++f) {
    const auto& controls = frames[f].controls;
    const uint32_t frame = array + 8 * static_cast<uint32_t>(f);
    o.U32(frame, static_cast<uint32_t>(controls.size()));
    if (controls.empty()) continue;
    const uint32_t list = o.Reserve(4 * controls.size());
    o.U32(frame + 4, list);
    for (size_t k = 0; k < controls.size(); ++k) WriteControl(o, list + 4 * static_cast<uint32_t>(k), controls[k]);
  }
}

// Each array is a count in the record and an offset that stays zero when the array is empty. The
// strides (8, 6, 68 and 8 bytes) appear in both the reservation and the addressing, so the two
// must change together.
void WriteButton(Out& o, uint32_t at, const VizoCharacterSource& c) {
  o.Floats(at + 0x0c, c.bounds);
  o.U32(at + 0x1c, static_cast<uint32_t>(c.triangles.size()));
  o.U32(at + 0x20, static_cast<uint32_t>(c.vertices.size()));
  if (!c.vertices.empty()) {
    const uint32_t v = o.Reserve(8 * c.vertices.size());
    o.U32(at + 0x24, v);
    for (size_t k = 0; k < c.vertices.size(); ++k) {
      o.F32(v + 8 * static_cast<uint32_t>(k), c.vertices[k].first);
      o.F32(v + 8 * static_cast<uint32_t>(k) + 4, c.vertices[k].second);
    }
  }
  if (!c.triangles.empty()) {
    // Three 16-bit values a triangle. Three triangles end at 18 bytes, off the boundary, and the
    // next Reserve pads that.
    const uint32_t t = o.Reserve(6 * c.triangles.size());
    o.U32(at + 0x28, t);
    for (size_t k = 0; k < c.triangles.size(); ++k)
      for (int j = 0; j < 3; ++j) o.U16(t + 6 * static_cast<uint32_t>(k) + 2 * j, c.triangles[k][j]);
  }
  o.U32(at + 0x2c, static_cast<uint32_t>(c.records.size()));
  if (!c.records.empty()) {
    const uint32_t r = o.Reserve(68 * c.records.size());
    o.U32(at + 0x30, r);
    for (size_t k = 0; k < c.records.size(); ++k) {
      const uint32_t e = r + 68 * static_cast<uint32_t>(k);
      o.U32(e, c.records[k].states);
      o.U32(e + 4, c.records[k].character);
      o.Floats(e + 0x0c, c.records[k].matrix);
      o.Floats(e + 0x24, c.records[k].cx);
    }
  }
  o.U32(at + 0x34, static_cast<uint32_t>(c.actions.size()));
  if (!c.actions.empty()) {
    const uint32_t a = o.Reserve(8 * c.actions.size());
    o.U32(at + 0x38, a);
    for (size_t k = 0; k < c.actions.size(); ++k) {
      o.U32(a + 8 * static_cast<uint32_t>(k), c.actions[k].condition);
      const VizoButtonActionSource& action = c.actions[k];
      o.U32(a + 8 * static_cast<uint32_t>(k) + 4, action.script.empty() ? o.Code(action.code) : o.Script(action.script));
    }
  }
  if (c.hasSounds) {
    const uint32_t s = o.Reserve(16);
    o.U32(at + 0x3c, s);
    for (int k = 0; k < 4; ++k) o.U32(s + 4 * k, c.sounds[k]);
  }
}

// Must cover the highest field WriteCharacter writes for the kind: text ends with the word at
// 0x38, hence 0x3c. A field added there without raising the size here would run into the next
// block.
uint32_t RecordSize(uint32_t kind) {
  switch (kind) {
    case VizoCharacterSource::kShape: return 0x1c;
    case VizoCharacterSource::kText: return 0x3c;
    case VizoCharacterSource::kFont: return 0x14;
    case VizoCharacterSource::kButton: return 0x40;
    case VizoCharacterSource::kSprite: return 0x14;
    case VizoCharacterSource::kMorph: return 0x10;
    case VizoCharacterSource::kMovie: return 0x14;
    case VizoCharacterSource::kStaticText: return 0x38;
    default: return 0x0c;
  }
}

// Fills a record that the caller has already reserved and entered in the table. Two words open
// each record, and the layout from offset 8 on depends on the kind.
void WriteCharacter(Out& o, uint32_t at, uint32_t id, const VizoCharacterSource& c) {
  using K = VizoCharacterSource;
  o.U32(at, c.kind);
  o.U32(at + 4, 0x09876543);
  switch (c.kind) {
    case K::kShape:
      o.Floats(at + 8, c.bounds);
      o.U32(at + 0x18, id);
      break;
    case K::kText:
      o.Floats(at + 8, c.bounds);
      o.U32(at + 0x18, static_cast<uint32_t>(c.font));
      o.U32(at + 0x1c, c.alignment);
      o.U32(at + 0x20, c.colour);
      o.F32(at + 0x24, c.height);
      o.U32(at + 0x28, c.fieldWord);
      o.U32(at + 0x2c, c.multiLine);
      o.U32(at + 0x30, c.further);
      if (c.hasInitialText) o.U32(at + 0x34, o.Text(c.initialText));
      if (c.hasVariableName) o.U32(at + 0x38, o.Text(c.variableName));
      break;
    case K::kFont:
      if (c.hasName) o.U32(at + 8, o.Text(c.name));
      o.U32(at + 0x0c, static_cast<uint32_t>(c.glyphs.size()));
      if (!c.glyphs.empty()) {
        const uint32_t g = o.Reserve(4 * c.glyphs.size());
        o.U32(at + 0x10, g);
        for (size_t k = 0; k < c.glyphs.size(); ++k) o.U32(g + 4 * static_cast<uint32_t>(k), c.glyphs[k]);
      }
      break;
    case K::kButton: WriteButton(o, at, c); break;
    case K::kSprite:
    // For the movie, at is the root, so the pair lands at root + 8 and root + 0x0c, below the
    // fields VizoWrite fills from 0x14 up.
    case K::kMovie: WriteTimeline(o, at + 8, c.frames); break;
    case K::kSound:
    case K::kImage: o.U32(at + 8, id); break;
    case K::kMorph:
      o.U32(at + 8, c.start);
      o.U32(at + 0x0c, c.end);
      break;
    case K::kStaticText: {
      o.Floats(at + 8, c.bounds);
      o.Floats(at + 0x18, c.matrix);
      o.U32(at + 0x30, static_cast<uint32_t>(c.textRecords.size()));
      if (c.textRecords.empty()) break;
      const uint32_t r = o.Reserve(56 * c.textRecords.size());
      o.U32(at + 0x34, r);
      for (size_t k = 0; k < c.textRecords.size(); ++k) {
        const auto& t = c.textRecords[k];
        const uint32_t e = r + 56 * static_cast<uint32_t>(k);
        o.U32(e, t.font);
        o.Floats(e + 4, t.cx);
        o.F32(e + 0x24, t.x);
        o.F32(e + 0x28, t.y);
        o.F32(e + 0x2c, t.height);
        o.U32(e + 0x30, static_cast<uint32_t>(t.glyphs.size()));
        if (t.glyphs.empty()) continue;
        const uint32_t g = o.Reserve(4 * t.glyphs.size());
        o.U32(e + 0x34, g);
        for (size_t n = 0; n < t.glyphs.size(); ++n) {
          o.U16(g + 4 * static_cast<uint32_t>(n), static_cast<uint16_t>(t.glyphs[n].first));
          o.U16(g + 4 * static_cast<uint32_t>(n) + 2, static_cast<uint16_t>(t.glyphs[n].second));
        }
      }
      break;
    }
    default: break;
  }
}

}  // namespace

// Returns both images empty unless character 0 is a movie. The header is the first block, so no
// later block gets offset 0, which is left to mean absent.
VizoFiles VizoWrite(const VizoMovieSource& movie) {
  if (movie.characters.empty() || movie.characters[0].kind != VizoCharacterSource::kMovie) return {};
  Out o;
  std::vector<VizoConstantSource> constants = movie.constants;
  o.constants = &constants;
  const uint32_t head = o.Reserve(12);
  std::memcpy(&o.b[head], "VIZOMOVI", 8);
  // Version 7 becomes ":7"; a version outside 0 to 9 leaves these bytes zero.
  if (movie.version >= 0 && movie.version <= 9) {
    o.b[head + 8] = ':';
    o.b[head + 9] = static_cast<uint8_t>('0' + movie.version);
  }
  // Lies at 0x0c and ends at 0x48, where the table begins. It is also the record of character 0,
  // so table entry 0 points to it.
  const uint32_t root = o.Reserve(0x3c);
  const auto count = static_cast<uint32_t>(movie.characters.size());
  o.U32(root + 0x14, count);
  o.U32(root + 0x1c, static_cast<uint32_t>(movie.width));
  o.U32(root + 0x20, static_cast<uint32_t>(movie.height));
  o.U32(root + 0x24, movie.msPerFrame);
  const uint32_t table = o.Reserve(4 * count);
  o.U32(root + 0x18, table);
  o.U32(table, root);
  WriteCharacter(o, root, 0, movie.characters[0]);
  for (uint32_t i = 1; i < count; ++i) {
    const auto& c = movie.characters[i];
    // A gap keeps its table slot with offset zero, so the ids after it still match their index.
    if (c.kind == VizoCharacterSource::kNone) continue;
    const uint32_t at = o.Reserve(RecordSize(c.kind));
    o.U32(table + 4 * i, at);
    WriteCharacter(o, at, i, c);
  }
  o.U32(root + 0x28, static_cast<uint32_t>(movie.imports.size()));
  if (!movie.imports.empty()) {
    const uint32_t a = o.Reserve(16 * movie.imports.size());
    o.U32(root + 0x2c, a);
    for (size_t k = 0; k < movie.imports.size(); ++k) {
      const uint32_t e = a + 16 * static_cast<uint32_t>(k);
      o.U32(e, o.Text(movie.imports[k].movie));
      o.U32(e + 4, o.Text(movie.imports[k].name));
      o.U32(e + 8, movie.imports[k].id);
    }
  }
  o.U32(root + 0x30, static_cast<uint32_t>(movie.exports.size()));
  if (!movie.exports.empty()) {
    const uint32_t a = o.Reserve(8 * movie.exports.size());
    o.U32(root + 0x34, a);
    for (size_t k = 0; k < movie.exports.size(); ++k) {
      o.U32(a + 8 * static_cast<uint32_t>(k), o.Text(movie.exports[k].name));
      o.U32(a + 8 * static_cast<uint32_t>(k) + 4, movie.exports[k].id);
    }
  }
  o.Reserve(0);

  Out c;
  const uint32_t header = c.Reserve(0x20);
  std::memcpy(&c.b[header], "VIZOCONST", 9);
  c.U32(0x14, root);
  // Without constants there is still room for one entry, so the offset at 0x1c points inside the
  // file.
  const uint32_t entries = c.Reserve(8 * (constants.empty() ? 1 : constants.size()));
  c.U32(0x1c, entries);
  for (size_t k = 0; k < constants.size(); ++k) {
    const auto& k8 = constants[k];
    const uint32_t e = entries + 8 * static_cast<uint32_t>(k);
    c.U32(e, k8.type);
    // A string's value is the offset of its text in this file, appended behind the entries; other
    // types hold the word itself.
    c.U32(e + 4, k8.type == VizoConstantSource::kString ? c.Text(k8.text) : k8.value);
  }
  c.Reserve(0);
  return {std::move(o.b), std::move(c.b)};
}

}  // namespace brisko::tools
