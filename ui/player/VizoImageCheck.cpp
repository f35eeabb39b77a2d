// The image check: walks every record that fix-up, link and unresolve will touch,
// in the order they touch them, and refuses the image on the first fault. Each
// rewritten word is marked once; a word reached twice would be fixed up twice.
#include <cstring>

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoHost.h"

using namespace vizo_image;

namespace {

struct Vertex { be_f32 x, y; };
struct Triangle { be_u16 v[3]; };

// Holds one walk over the image. Peek, Rec and Array turn offsets into records after a bounds
// check, and the CharacterOk, TimelineOk and ControlOk family descends through references. A
// failing step notes its reason through Fail and returns false or null, which callers pass
// upwards. The two bitmaps have one bit per 32-bit word of the image and belong to CheckImage.
class Checker {
 public:
  // Two passes over the same walk: the first marks the words that fix-up
  // rewrites and the words every record covers (no two records may overlap);
  // the second makes sure that no text lies over a rewritten word, which would
  // lose its end when the word changes.
  Checker(const uint8_t* image, uint32_t size, uint32_t* marks, uint32_t* owned, bool textPass)
      : mImage(image), mSize(size), mMarks(marks), mOwned(owned), mTextPass(textPass) {}

  void SetConstants(const uint8_t* constants, uint32_t size) {
    mConst = constants;
    mConstSize = size;
  }
  // True is not enough for a pass: an empty array with an offset past the image records a fault
  // without stopping the walk, so the caller must look at Fault() too.
  bool Run(const ConstHeader& header) {
    const Root* root = Rec<Root>(header.root);
    if (root == nullptr) return false;
    // Set before any character is visited: Own compares against it to avoid claiming the root a
    // second time.
    mRoot = header.root;
    if (root->kind != kMovie) return Fail("the root is not a movie");
    mCount = root->characterCount;
    if (!Mark(&root->characters) || !Mark(&root->imports) || !Mark(&root->exports) || !Mark(&root->resolverCount))
      return false;
    const be_u32* table = Array<be_u32>(root->characters, mCount);
    if (table == nullptr && mCount != 0) return false;
    // Fix-up reaches the root's own timeline as character 0, and only so.
    if (mCount == 0 || table[0] != header.root) return Fail("character 0 is not the root");
    mTable = table;
    mImports = root->importCount;
    const Export* exports = Array<Export>(root->exports, root->exportCount);
    if (exports == nullptr && root->exportCount != 0) return false;
    for (uint32_t i = 0; i < root->exportCount; ++i) {
      if (!Mark(&exports[i].name) || !Mark(&exports[i].id) || !Str(exports[i].name, false) || !Id(exports[i].id, false))
        return false;
    }
    const Import* imports = Array<Import>(root->imports, root->importCount);
    if (imports == nullptr && root->importCount != 0) return false;
    mImportList = imports;
    for (uint32_t i = 0; i < root->importCount; ++i) {
      const Import& im = imports[i];
      if (!Mark(&im.movie) || !Mark(&im.name) || !Mark(&im.file)) return false;
      // Id runs before table[im.id] is read: with 5 characters, an import id of 5, or of
      // 0xFFFFFFFF (which becomes -1), is refused instead of indexing past the table.
      if (!Str(im.movie, false) || !Str(im.name, false) || !Id(static_cast<int32_t>(im.id.get()), false)) return false;
      if (im.file != 0u) return Fail("an import's file word is not 0");
      // The table word of an import has to be 0, and the character loop below then skips it, so no
      // id has both a character here and an import.
      if (table[im.id] != 0u) return Fail("an imported id has a character in the file");
    }
    for (uint32_t i = 0; i < mCount; ++i) {
      if (!Mark(&table[i])) return false;
      if (table[i] == 0u) continue;
      // The player reads any movie character as a root, with its tables, and
      // plays some kinds an image does not have as clips, over words link never
      // fixed up.
      const Character* c = Peek<Character>(table[i]);
      if (c == nullptr) return false;
      if (c->kind < kShape || c->kind > kStaticText) return Fail("a character of a kind images do not have");
      if (i != 0 && c->kind == kMovie) return Fail("a character other than the root is a movie");
      if (!CharacterOk(table[i])) return false;
    }
    return true;
  }

  const char* Fault() const { return mFault; }

 private:
  // Keeps the first reason only, so the message names the original fault and not a follow-on one.
  bool Fail(const char* why) {
    if (mFault == nullptr) mFault = why;
    return false;
  }
  // A record without claiming it, to read its kind.
  template <typename T> const T* Peek(uint32_t offset, uint32_t n = 1, uint32_t align = 4) {
    // The sum is done in 64 bits so that a huge count cannot wrap: for an 8-byte record with n =
    // 0x20000000 the product is 4 GiB, which 32 bits would turn into 0. Offset 0 is refused
    // because it stands for no record.
    if (offset == 0 || offset % align != 0 || uint64_t(offset) + uint64_t(sizeof(T)) * n > mSize) {
      Fail("a record lies outside the image");
      return nullptr;
    }
    return reinterpret_cast<const T*>(mImage + offset);
  }
  // Peek plus a claim on each word the records touch. Claims are rounded out to whole words, so
  // 2-byte-aligned data can own bytes beside it: one 6-byte triangle at offset 10 covers bytes 10
  // to 15, claims words 2 and 3, and collides with a record ending at byte 9.
  template <typename T> const T* Rec(uint32_t offset, uint32_t n = 1, uint32_t align = 4) {
    const T* r = Peek<T>(offset, n, align);
    if (r == nullptr || mTextPass) return r;
    const uint64_t end = uint64_t(offset) + uint64_t(sizeof(T)) * n;
    for (uint64_t w = offset / 4; w * 4 < end; ++w) {
      uint32_t& bits = mOwned[w / 32];
      const uint32_t bit = 1u << (w % 32);
      if ((bits & bit) != 0) {
        Fail("two records overlap");
        return nullptr;
      }
      bits |= bit;
    }
    return r;
  }
  // Null for an empty array as well; callers tell the two apart by the count.
  // An empty array's offset is still made an address, so it too must lie in
  // the image (the fault then ends the run).
  template <typename T> const T* Array(uint32_t offset, uint32_t n, uint32_t align = 4) {
    if (n == 0) {
      if (offset > mSize) Fail("an empty array lies outside the image");
      return nullptr;
    }
    return Rec<T>(offset, n, align);
  }
  // Turns a field's address into its word number. The field at byte 140 is word 35, so bit 3 of
  // mMarks[1]. It must lie in a record that Peek has bounds-checked, as the index is not tested
  // here.
  bool Mark(const void* field) {
    if (mTextPass) return true;
    const auto word = static_cast<uint32_t>(static_cast<const uint8_t*>(field) - mImage) / 4;
    uint32_t& bits = mMarks[word / 32];
    const uint32_t bit = 1u << (word % 32);
    if ((bits & bit) != 0) return Fail("two records share a word that fix-up rewrites");
    bits |= bit;
    return true;
  }
  // The terminating zero has to lie inside the image. The text pass then tests each word from the
  // first character to the terminator: a text at offset 13 whose zero is at 18 covers words 3 and
  // 4. This waits for the second pass because a word may be marked after the text was first met.
  bool Str(uint32_t offset, bool optional) {
    if (offset == 0) return optional || Fail("a required text is missing");
    const void* end = offset < mSize ? std::memchr(mImage + offset, 0, mSize - offset) : nullptr;
    if (end == nullptr) return Fail("a text runs past the end of the image");
    if (!mTextPass) return true;
    const auto last = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - mImage);
    for (uint32_t w = offset / 4; w <= last / 4; ++w)
      if ((mMarks[w / 32] & (1u << (w % 32))) != 0) return Fail("a text lies over a word that fix-up rewrites");
    return true;
  }
  // The byte code itself is checked as the interpreter will prepare it; its words
  // count as covered and the words it has rewritten elsewhere as rewritten.
  bool Code(uint32_t offset) {
    if (offset == 0 || offset >= mSize) return Fail("byte code lies outside the image");
    if (mTextPass) return true;
    // Captures nothing and reaches this checker through self. It gets byte offsets, picks mOwned
    // for covered words and mMarks for rewritten ones, and answers false when the bit was already
    // set, the same rule that Rec and Mark apply.
    auto report = [](uint32_t at, bool region, void* self) {
      auto* c = static_cast<Checker*>(self);
      const uint32_t w = at / 4;
      uint32_t& bits = region ? c->mOwned[w / 32] : c->mMarks[w / 32];
      const uint32_t bit = 1u << (w % 32);
      if ((bits & bit) != 0) return false;
      bits |= bit;
      return true;
    };
    return VizoActionInterpreter::checkStream(mImage, mSize, offset, mConst, mConstSize, report, this) ||
           Fail("byte code is refused or shares words with a record");
  }
  // Accepts 0 to mCount - 1, plus -1 where the record may name no character.
  bool Id(int32_t id, bool noneAllowed) {
    return (noneAllowed && id == -1) || (id >= 0 && uint32_t(id) < mCount) || Fail("a character id is out of range");
  }

  // An id that link turns into an address: it names a character of this file or
  // an imported one, so that unresolve can find the id again.
  bool Named(uint32_t id) {
    if (!Id(static_cast<int32_t>(id), false)) return false;
    if (mTable[id] != 0u) return true;
    for (uint32_t k = 0; k < mImports; ++k)
      if (mImportList[k].id == id) return true;
    return Fail("a character id names nothing");
  }

  // The root was claimed whole as the root record.
  template <typename T> const T* Own(uint32_t offset) { return offset == mRoot ? Peek<T>(offset) : Rec<T>(offset); }

  // Checks one character by kind. Its owner word is marked first, so two table entries that name
  // the same offset fail on the second visit. Ids that stay numbers go through Id alone; those
  // that link turns into addresses go through Named and are marked.
  bool CharacterOk(uint32_t offset) {
    const Character* c = Peek<Character>(offset);
    if (c == nullptr || !Mark(&c->owner)) return false;
    switch (c->kind) {
      case kShape: {
        const Shape* s = Own<Shape>(offset);
        return s != nullptr && Mark(&s->unit);
      }
      case kText: {
        const Text* t = Own<Text>(offset);
        return t != nullptr && Id(t->font, true) && Mark(&t->initialText) && Mark(&t->variableName) &&
               Str(t->initialText, true) && Str(t->variableName, true);
      }
      case kFont: {
        const Font* f = Own<Font>(offset);
        if (f == nullptr || !Mark(&f->name) || !Mark(&f->glyphs) || !Str(f->name, true)) return false;
        // The glyph table holds character ids, not offsets; each is marked because link writes an
        // address over it.
        const be_u32* glyphs = Array<be_u32>(f->glyphs, f->glyphCount);
        if (glyphs == nullptr && f->glyphCount != 0) return false;
        for (uint32_t g = 0; g < f->glyphCount; ++g)
          if (!Mark(&glyphs[g]) || !Named(glyphs[g])) return false;
        return true;
      }
      case kButton: return ButtonOk(offset);
      case kSprite:
      case kMovie: {
        const Sprite* s = Own<Sprite>(offset);
        return s != nullptr && TimelineOk(s->timeline);
      }
      case kSound: {
        const Sound* s = Own<Sound>(offset);
        return s != nullptr && Mark(&s->sound);
      }
      case kImage: {
        const Image* s = Own<Image>(offset);
        return s != nullptr && Mark(&s->texture);
      }
      case kMorph: {
        const Morph* m = Own<Morph>(offset);
        return m != nullptr && Mark(&m->start) && Mark(&m->end) && Named(m->start) && Named(m->end);
      }
      case kStaticText: {
        const StaticText* s = Own<StaticText>(offset);
        if (s == nullptr || !Mark(&s->records)) return false;
        const StaticTextRecord* r = Array<StaticTextRecord>(s->records, s->recordCount);
        if (r == nullptr && s->recordCount != 0) return false;
        for (uint32_t k = 0; k < s->recordCount; ++k) {
          if (!Id(static_cast<int32_t>(r[k].font.get()), false) || !Mark(&r[k].glyphs)) return false;
          if (Array<GlyphEntry>(r[k].glyphs, r[k].glyphCount, 2) == nullptr && r[k].glyphCount != 0u) return false;
        }
        return true;
      }
      default: return Own<Character>(offset) != nullptr;
    }
  }

  bool ButtonOk(uint32_t offset) {
    const Button* b = Own<Button>(offset);
    if (b == nullptr || !Mark(&b->vertices) || !Mark(&b->triangles) || !Mark(&b->records) || !Mark(&b->actions) ||
        !Mark(&b->sounds))
      return false;
    if (Array<Vertex>(b->vertices, b->vertexCount) == nullptr && b->vertexCount != 0u) return false;
    const Triangle* tri = Array<Triangle>(b->triangles, b->triangleCount, 2);
    if (tri == nullptr && b->triangleCount != 0) return false;
    // Each corner must index the vertex array: with 4 vertices, corners 0 to 3 pass and 4 is
    // refused. A button with triangles but no vertices thus fails here.
    for (uint32_t t = 0; t < b->triangleCount; ++t)
      for (const be_u16& v : tri[t].v)
        if (v >= b->vertexCount) return Fail("a hit-test triangle names a vertex that is not there");
    const ButtonRecord* r = Array<ButtonRecord>(b->records, b->recordCount);
    if (r == nullptr && b->recordCount != 0) return false;
    for (uint32_t k = 0; k < b->recordCount; ++k)
      if (!Mark(&r[k].character) || !Named(r[k].character)) return false;
    const ButtonAction* a = Array<ButtonAction>(b->actions, b->actionCount);
    if (a == nullptr && b->actionCount != 0) return false;
    for (uint32_t k = 0; k < b->actionCount; ++k)
      if (!Mark(&a[k].code) || !Code(a[k].code)) return false;
    // Sounds are optional as a whole, and each of the four ids may be 0 for none; such a word is
    // still marked.
    if (b->sounds == 0u) return true;
    const ButtonSounds* s = Rec<ButtonSounds>(b->sounds);
    if (s == nullptr) return false;
    for (const be_u32& id : s->id)
      if (!Mark(&id) || (id != 0u && !Named(id))) return false;
    return true;
  }

  bool TimelineOk(const Timeline& t) {
    if (!Mark(&t.frames) || !Mark(&t.labels)) return false;
    const Frame* frames = Array<Frame>(t.frames, t.frameCount);
    if (frames == nullptr && t.frameCount != 0) return false;
    for (uint32_t f = 0; f < t.frameCount; ++f) {
      if (!Mark(&frames[f].controls)) return false;
      const be_u32* controls = Array<be_u32>(frames[f].controls, frames[f].controlCount);
      if (controls == nullptr && frames[f].controlCount != 0) return false;
      for (uint32_t k = 0; k < frames[f].controlCount; ++k)
        if (!Mark(&controls[k]) || !ControlOk(controls[k])) return false;
    }
    return true;
  }

  // Peeks at the kind first and then claims the record at the size of that kind, so a control
  // reached from two places fails as an overlap. A kind without a case is claimed as a bare kind
  // word.
  bool ControlOk(uint32_t offset) {
    const Control* c = Peek<Control>(offset);
    if (c == nullptr) return false;
    switch (c->kind) {
      case kFrameAction: {
        const FrameAction* a = Rec<FrameAction>(offset);
        return a != nullptr && Mark(&a->code) && Code(a->code);
      }
      case kFrameLabel: {
        const FrameLabel* l = Rec<FrameLabel>(offset);
        return l != nullptr && Mark(&l->label) && Str(l->label, false);
      }
      case kPlaceObject: {
        const PlaceObject* p = Rec<PlaceObject>(offset);
        if (p == nullptr || !Mark(&p->name) || !Mark(&p->clipActions) || !Str(p->name, true)) return false;
        // The character word counts only when flag 0x02 is set; otherwise it is left unchecked.
        // Placed applies the same test, so it does not index the table with an unchecked id.
        if ((p->flags & 0x02u) != 0 && !Id(p->character, true)) return false;
        if (p->clipActions == 0u) return true;
        const ClipActionList* list = Rec<ClipActionList>(p->clipActions);
        if (list == nullptr || !Mark(&list->actions)) return false;
        const ClipAction* a = Array<ClipAction>(list->actions, list->count);
        if (a == nullptr && list->count != 0) return false;
        for (uint32_t k = 0; k < list->count; ++k)
          if (!Mark(&a[k].code) || !Code(a[k].code)) return false;
        return true;
      }
      case kRemoveObject:
      case kBackgroundColour: return Rec<RemoveObject>(offset) != nullptr;
      case kStartSound: {
        // Borrows the two-word layout of RemoveObject; the word called depth holds a character id
        // here, which has to be in range but stays a number.
        const RemoveObject* s = Rec<RemoveObject>(offset);
        return s != nullptr && Id(static_cast<int32_t>(s->depth.get()), false);
      }
      case kInitAction: {
        const InitAction* a = Rec<InitAction>(offset);
        return a != nullptr && Id(static_cast<int32_t>(a->sprite.get()), false) && Mark(&a->code) && Code(a->code);
      }
      default: return Rec<Control>(offset) != nullptr;
    }
  }

  const uint8_t* mImage;
  uint32_t mSize;
  uint32_t* mMarks;
  uint32_t* mOwned;
  bool mTextPass;
  uint32_t mRoot = 0;
  uint32_t mCount = 0;
  const be_u32* mTable = nullptr;
  const Import* mImportList = nullptr;
  uint32_t mImports = 0;
  const char* mFault = nullptr;
  const uint8_t* mConst = nullptr;
  uint32_t mConstSize = 0;
};

bool Refuse(const char* why) {
  if (gVizoFuncs.pPrint != nullptr) gVizoFuncs.pPrint("Vizo: movie image refused: %s\n", why);
  return false;
}

// The clip characters (sprites and the movie) another clip's timeline places,
// read from an image the checker has passed.
struct Placements {
  const uint8_t* image;
  const be_u32* table;
  uint32_t count;

  // Null for an id without a character in this image and for kinds without a timeline. The id must
  // be below count, which the checker has ensured for placed ids.
  const Timeline* TimelineOf(uint32_t id) const {
    if (table[id] == 0u) return nullptr;
    const auto* c = reinterpret_cast<const Character*>(image + table[id]);
    if (c->kind != kSprite && c->kind != kMovie) return nullptr;
    return &reinterpret_cast<const Sprite*>(c)->timeline;
  }
  // The clip the k-th control (over all frames) places, or -1; false past the last.
  bool Placed(const Timeline* t, uint32_t k, int32_t* id) const {
    const auto* frames = reinterpret_cast<const Frame*>(image + t->frames);
    // k is reduced frame by frame: with 3 controls in the first frame and 2 in the second, k = 4
    // skips the first frame and leaves 1, the second control of the second frame. k = 5 runs off
    // the end.
    for (uint32_t f = 0; f < t->frameCount; ++f) {
      if (k >= frames[f].controlCount) {
        k -= frames[f].controlCount;
        continue;
      }
      const auto* controls = reinterpret_cast<const be_u32*>(image + frames[f].controls);
      const auto* c = reinterpret_cast<const Control*>(image + controls[k]);
      *id = -1;
      // Other controls still use up a k; true with -1 tells the walk to go on.
      if (c->kind != kPlaceObject) return true;
      const auto* p = static_cast<const PlaceObject*>(c);
      const int32_t placed = p->character;
      if ((p->flags & 0x02u) != 0 && placed >= 0 && TimelineOf(uint32_t(placed)) != nullptr) *id = placed;
      return true;
    }
    return false;
  }
};

// A clip that places itself, directly or through the clips it places, would
// nest without end: a walk of the placements, with its own stack.
bool NestsWithoutEnd(const uint8_t* image, const ConstHeader& header) {
  const auto* root = reinterpret_cast<const Root*>(image + header.root);
  const Placements p{image, reinterpret_cast<const be_u32*>(image + root->characters), root->characterCount};
  // One state byte and two stack words per id, the two words being the clip and the number of its
  // next control. An id is pushed only from state 0, so the depth cannot exceed count and the
  // stack cannot overflow.
  auto* state = static_cast<uint8_t*>(gVizoFuncs.pAlloc(p.count));
  auto* stack = static_cast<uint32_t*>(gVizoFuncs.pAlloc(8 * p.count));
  // Without memory the walk cannot be done, and the answer true makes CheckImage refuse the image.
  bool cycle = state == nullptr || stack == nullptr;
  if (!cycle) std::memset(state, 0, p.count);  // 0 unseen, 1 on the walk, 2 done
  for (uint32_t start = 0; !cycle && start < p.count; ++start) {
    if (state[start] != 0 || p.TimelineOf(start) == nullptr) continue;
    stack[0] = start;
    stack[1] = 0;
    state[start] = 1;
    uint32_t depth = 1;
    while (!cycle && depth > 0) {
      uint32_t* top = stack + 2 * (depth - 1);
      int32_t next = -1;
      // The counter is advanced before the result is looked at, so on return from a nested clip
      // the walk resumes at the following control.
      if (!p.Placed(p.TimelineOf(top[0]), top[1]++, &next)) {
        state[top[0]] = 2;
        --depth;
      } else if (next >= 0 && state[next] == 1) {
        // State 1 means the clip is still open further down the stack, so it contains itself. If 2
        // places 5 and 5 places 2, the walk at 5 finds 2 in state 1. A clip in state 2 that is
        // placed again is plain reuse and is passed over.
        cycle = true;
      } else if (next >= 0 && state[next] == 0) {
        state[next] = 1;
        stack[2 * depth] = uint32_t(next);
        stack[2 * depth + 1] = 0;
        ++depth;
      }
    }
  }
  if (stack != nullptr) gVizoFuncs.pFree(stack);
  if (state != nullptr) gVizoFuncs.pFree(state);
  return cycle;
}

}  // namespace

bool VizoCharacterAnimation::CheckImage(const uint8_t* image, uint32_t imageSize, const uint8_t* constants,
                                        uint32_t constantsSize) {
  if (image == nullptr || constants == nullptr || constantsSize < sizeof(ConstHeader))
    return Refuse("the constant file is too short");
  const auto* header = reinterpret_cast<const ConstHeader*>(constants);
  if (header->table % 4 != 0 || header->table >= constantsSize)
    return Refuse("the constant table lies outside the constant file");
  // Rounds up so that a partly filled last word has a bit. For 1000 bytes: 250 words, 8 mark
  // words, 32 bytes per bitmap and 64 in all, with owned starting 8 words after marks.
  const uint32_t words = (imageSize + 3) / 4;
  const uint32_t markBytes = (words / 32 + 1) * 4;
  auto* marks = static_cast<uint32_t*>(gVizoFuncs.pAlloc != nullptr ? gVizoFuncs.pAlloc(2 * markBytes) : nullptr);
  if (marks == nullptr) return Refuse("no memory to check it");
  std::memset(marks, 0, 2 * markBytes);
  uint32_t* owned = marks + markBytes / 4;
  Checker first(image, imageSize, marks, owned, false);
  Checker texts(image, imageSize, marks, owned, true);
  first.SetConstants(constants, constantsSize);
  // The order matters: the text pass relies on a complete set of marks, and it is skipped if the
  // first walk failed.
  const bool ok = first.Run(*header) && first.Fault() == nullptr && texts.Run(*header) && texts.Fault() == nullptr;
  const char* fault = first.Fault() != nullptr ? first.Fault() : texts.Fault();
  gVizoFuncs.pFree(marks);
  if (!ok) return Refuse(fault);
  // Runs last because Placements follows offsets without bounds checks of its own.
  return !NestsWithoutEnd(image, *header) || Refuse("a clip places itself");
}
