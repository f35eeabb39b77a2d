/*
 * Turns a loaded movie image into usable records in place, and back again. Resolve rewrites the
 * offsets in its words as addresses, prepares byte code, fetches host resources and loads imported
 * files; Link then replaces the character ids inside buttons, fonts and morphs with addresses from
 * the character table; Unresolve undoes this work. An outer word must be an address before its
 * contents can be reached, so resolving goes from the outside in and unresolving from the inside
 * out. The shared gCode carries the image's blocks and value counter to the byte code steps, so
 * passes over different images must not interleave.
 */
#include "ui/player/VizoCharacterAnimation.h"

#include <cstring>

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoHostHandles.h"
#include "ui/player/VizoLoader.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoNumber.h"

using namespace vizo_image;

namespace {

// Offset 0 stands for null and stays 0. If the base maps to 0x1000, offset 0x20 becomes 0x1020,
// and ToOffset brings back 0x20. Neither can tell whether a word was already converted, so each
// word must be converted exactly once per pass.
void ToAddress(be_u32& word, uint8_t* base) {
  if (word != 0u) word = MEMHostToWord(base + word);
}
void ToOffset(be_u32& word, const uint8_t* base) {
  if (word != 0u) word = static_cast<uint32_t>(At<uint8_t>(word) - base);
}
// An id at or past characterCount gives null instead of a read beyond the table. The table and its
// entries must already be addresses.
template <typename T> T* Entry(const Root* root, uint32_t id) {
  return id < root->characterCount ? At<T>(At<be_u32>(root->characters)[id]) : nullptr;
}
be_u32* Table(const Root* root) { return At<be_u32>(root->characters); }
uint32_t Address(const void* p) { return MEMHostToWord(p); }

// Byte code is prepared for the interpreter where it is reached, with the
// blocks of the image being resolved; the resolver count on the root counts the
// value-list entries.
struct CodeBlocks {
  uint32_t imageSize = 0;
  const uint8_t* constants = nullptr;
  uint32_t constantsSize = 0;
  // May be null; the count then starts from 0 for each stream and is dropped afterwards.
  be_u32* counter = nullptr;
};
CodeBlocks gCode;

void ResolveCode(be_u32& word, uint8_t* image) {
  ToAddress(word, image);
  // The counter lives in the image as a be_u32, while the interpreter takes a plain uint32_t
  // pointer. The count is therefore copied out and written back, so that it runs on from one
  // stream to the next.
  uint32_t n = gCode.counter != nullptr ? static_cast<uint32_t>(*gCode.counter) : 0u;
  gVizoActionInterpreter.resolveStream(At<uint8_t>(word), image, gCode.imageSize, gCode.constants,
                                       gCode.constantsSize, &n);
  if (gCode.counter != nullptr) *gCode.counter = n;
}
void UnresolveCode(be_u32& word, const uint8_t* image) {
  uint32_t n = gCode.counter != nullptr ? static_cast<uint32_t>(*gCode.counter) : 0u;
  // The stream is undone while the word is still an address; once it is an offset, At could no
  // longer reach the code.
  gVizoActionInterpreter.unresolveStream(At<uint8_t>(word), image, &n);
  if (gCode.counter != nullptr) *gCode.counter = n;
  ToOffset(word, image);
}

// Besides converting the words, this builds the label table, which maps each label's name to its
// zero-based frame index: a label in the third frame is stored as 2. If the table could not be
// created, the labels are still converted but not entered.
void ResolveTimelineHere(Timeline& t, uint8_t* image) {
  t.labels = Address(VizoNativeHash::Create(2));
  auto* labels = At<VizoNativeHash>(t.labels);
  ToAddress(t.frames, image);
  Frame* frames = At<Frame>(t.frames);
  for (uint32_t f = 0; f < t.frameCount; ++f) {
    ToAddress(frames[f].controls, image);
    be_u32* controls = At<be_u32>(frames[f].controls);
    for (uint32_t k = 0; k < frames[f].controlCount; ++k) {
      ToAddress(controls[k], image);
      Control* c = At<Control>(controls[k]);
      switch (c->kind) {
        case kFrameAction: ResolveCode(static_cast<FrameAction*>(c)->code, image); break;
        case kFrameLabel: {
          auto* l = static_cast<FrameLabel*>(c);
          ToAddress(l->label, image);
          if (labels != nullptr) {
            const VornStringC name(At<char>(l->label));
            labels->Set(&name, VizoInteger::Create(static_cast<int>(f)));
          }
          break;
        }
        case kPlaceObject: {
          auto* p = static_cast<PlaceObject*>(c);
          ToAddress(p->name, image);
          ToAddress(p->clipActions, image);
          // Clip actions are optional: a placement without them has a 0 word, which ToAddress left
          // alone. Each action in a list has a byte code stream of its own.
          if (auto* list = At<ClipActionList>(p->clipActions)) {
            ToAddress(list->actions, image);
            ClipAction* a = At<ClipAction>(list->actions);
            for (uint32_t n = 0; n < list->count; ++n) ResolveCode(a[n].code, image);
          }
          break;
        }
        case kInitAction: ResolveCode(static_cast<InitAction*>(c)->code, image); break;
        default: break;
      }
    }
  }
}

// Mirrors ResolveTimelineHere from the inside out: code and names first, then the control's own
// word, then the frame's control list, and last the frame array. Converting an outer word earlier
// would cut off the records below it.
void UnresolveTimelineHere(Timeline& t, const uint8_t* image) {
  Frame* frames = At<Frame>(t.frames);
  for (uint32_t f = 0; f < t.frameCount; ++f) {
    be_u32* controls = At<be_u32>(frames[f].controls);
    for (uint32_t k = 0; k < frames[f].controlCount; ++k) {
      Control* c = At<Control>(controls[k]);
      switch (c->kind) {
        case kFrameAction: UnresolveCode(static_cast<FrameAction*>(c)->code, image); break;
        case kFrameLabel: ToOffset(static_cast<FrameLabel*>(c)->label, image); break;
        case kPlaceObject: {
          auto* p = static_cast<PlaceObject*>(c);
          if (auto* list = At<ClipActionList>(p->clipActions)) {
            ClipAction* a = At<ClipAction>(list->actions);
            for (uint32_t n = 0; n < list->count; ++n) UnresolveCode(a[n].code, image);
            ToOffset(list->actions, image);
          }
          ToOffset(p->clipActions, image);
          ToOffset(p->name, image);
          break;
        }
        case kInitAction: UnresolveCode(static_cast<InitAction*>(c)->code, image); break;
        default: break;
      }
      ToOffset(controls[k], image);
    }
    ToOffset(frames[f].controls, image);
  }
  ToOffset(t.frames, image);
  // The label table was created by resolve and is not part of the image, so it is destroyed rather
  // than converted, and its word is cleared so that no stale address stays in the image.
  VizoNativeHash::Destroy(At<VizoNativeHash>(t.labels));
  t.labels = 0u;
}

}  // namespace

void VizoMovie::resolve(Timeline& timeline, uint8_t* image, uint32_t imageSize, const uint8_t* constants,
                        uint32_t constantsSize, be_u32* counter) {
  // For a sprite inside a movie, ResolveCharacter passes gCode's own values back in, so the
  // enclosing pass goes on with the same blocks and counter after this call.
  gCode = {imageSize, constants, constantsSize, counter};
  ResolveTimelineHere(timeline, image);
}

void VizoMovie::unresolve(Timeline& timeline, const uint8_t* image, be_u32* counter) {
  gCode = {0, nullptr, 0, counter};
  UnresolveTimelineHere(timeline, image);
}

namespace {

void ResolveCharacter(Root* root, uint32_t id, uint8_t* image, void* hostData) {
  Character* c = Entry<Character>(root, id);
  // Entry 0 of the table becomes the owner of each character resolved here. It must already be an
  // address, which is why Resolve converts the whole table before it calls this for the first id.
  c->owner = Table(root)[0];
  switch (c->kind) {
    case kShape: {
      void* unit = gVizoFuncs.pLoadRenderingUnit ? gVizoFuncs.pLoadRenderingUnit(hostData, static_cast<int>(id)) : nullptr;
      // The record keeps what VizoHostHandles::Add returns, not the host's pointer; Get and Remove
      // lead back to the pointer. Sounds and textures are kept in the same way.
      static_cast<Shape*>(c)->unit = VizoHostHandles::Add(unit);
      break;
    }
    case kText: {
      auto* t = static_cast<Text*>(c);
      ToAddress(t->initialText, image);
      ToAddress(t->variableName, image);
      break;
    }
    case kFont: {
      auto* f = static_cast<Font*>(c);
      ToAddress(f->name, image);
      ToAddress(f->glyphs, image);
      break;
    }
    case kButton: {
      auto* b = static_cast<Button*>(c);
      ToAddress(b->vertices, image);
      ToAddress(b->triangles, image);
      ToAddress(b->records, image);
      ToAddress(b->actions, image);
      ButtonAction* a = At<ButtonAction>(b->actions);
      for (uint32_t k = 0; k < b->actionCount; ++k) ResolveCode(a[k].code, image);
      ToAddress(b->sounds, image);
      break;
    }
    case kSprite:
    case kMovie: VizoMovie::resolve(static_cast<Sprite*>(c)->timeline, image, gCode.imageSize, gCode.constants, gCode.constantsSize,
                         gCode.counter); break;
    case kSound: {
      const char* exportName = nullptr;
      const Export* e = At<Export>(root->exports);
      // The host gets the sound's export name, or null if it has none. The search does not stop at
      // a match, so the last export with this id gives the name. Resolve has already turned the
      // export names into addresses.
      for (uint32_t k = 0; k < root->exportCount; ++k)
        if (static_cast<uint32_t>(e[k].id.get()) == id) exportName = At<char>(e[k].name);
      void* sound = gVizoFuncs.pLoadSound ? gVizoFuncs.pLoadSound(hostData, static_cast<int>(id), exportName) : nullptr;
      static_cast<Sound*>(c)->sound = VizoHostHandles::Add(sound);
      break;
    }
    case kImage: {
      void* texture = gVizoFuncs.pLoadTexture ? gVizoFuncs.pLoadTexture(hostData, static_cast<int>(id)) : nullptr;
      static_cast<Image*>(c)->texture = VizoHostHandles::Add(texture);
      break;
    }
    case kStaticText: {
      auto* s = static_cast<StaticText*>(c);
      ToAddress(s->records, image);
      StaticTextRecord* r = At<StaticTextRecord>(s->records);
      for (uint32_t k = 0; k < s->recordCount; ++k) ToAddress(r[k].glyphs, image);
      break;
    }
    default: break;
  }
}

// An id back from the address that link put in its place.
void ToId(be_u32& word, const Root* root) {
  // The address is looked up in the character table, so the table must still hold addresses, those
  // of imported characters included. A 0 word stays 0.
  if (word != 0u) word = static_cast<uint32_t>(VizoCharacterAnimation::UnmapCharacter(root, At<void>(word)));
}
void ToCharacter(be_u32& word, const Root* root) { word = Table(root)[word]; }

}  // namespace

namespace VizoCharacterAnimation {

Root* Resolve(uint8_t* image, uint32_t imageSize, uint8_t* constants, uint32_t constantsSize, void* hostData,
              VizoLoader* loader) {
  // A rejected image is left before this function writes to it.
  if (!CheckImage(image, imageSize, constants, constantsSize)) return nullptr;
  const auto* header = reinterpret_cast<const ConstHeader*>(constants);
  auto* root = reinterpret_cast<Root*>(image + header->root);
  root->resolverCount = 0u;
  gCode = {imageSize, constants, constantsSize, &root->resolverCount};
  ToAddress(root->characters, image);
  ToAddress(root->exports, image);
  Export* exports = At<Export>(root->exports);
  // The names are converted ahead of the characters because a sound looks up its export name while
  // it is resolved.
  for (uint32_t k = 0; k < root->exportCount; ++k) ToAddress(exports[k].name, image);
  be_u32* table = Table(root);
  for (uint32_t i = 0; i < root->characterCount; ++i) ToAddress(table[i], image);
  // Empty entries are skipped; the slots of imported characters are filled in by Link.
  for (uint32_t i = 0; i < root->characterCount; ++i)
    if (table[i] != 0u) ResolveCharacter(root, i, image, hostData);
  ToAddress(root->imports, image);
  Import* imports = At<Import>(root->imports);
  for (uint32_t k = 0; k < root->importCount; ++k) {
    ToAddress(imports[k].movie, image);
    ToAddress(imports[k].name, image);
    // The import word keeps the counted reference until unresolve.
    if (loader != nullptr) {
      // Imports are loaded after the characters, when gCode is no longer needed here, so a load
      // that resolves another image and resets gCode does not disturb this pass.
      const VornStringC movie(At<char>(imports[k].movie));
      imports[k].file = MEMHostToWord(loader->Load(movie).detach());
    }
  }
  // gCode points at this root's counter, so it is cleared before the image can go away.
  gCode = {};
  return root;
}

void Link(Root* root, void* hostData) {
  be_u32* table = Table(root);
  Import* imports = At<Import>(root->imports);
  // Imported characters enter the table first, because the buttons, fonts and morphs below may
  // refer to their ids. An import without a file gets null. Link may run only once after Resolve:
  // a second run would take the addresses it stored for ids.
  for (uint32_t k = 0; k < root->importCount; ++k) {
    const VizoFile* file = At<VizoFile>(imports[k].file);
    table[imports[k].id] = Address(file != nullptr ? file->FindExport(At<char>(imports[k].name)) : nullptr);
  }
  for (uint32_t i = 0; i < root->characterCount; ++i) {
    // An imported character belongs to another file's image, so its contents are not linked from
    // here.
    if (table[i] == 0u || IsImport(root, static_cast<int>(i)) >= 0) continue;
    Character* c = Entry<Character>(root, i);
    switch (c->kind) {
      case kImage:
        if (gVizoFuncs.pBindTexture)
          gVizoFuncs.pBindTexture(hostData, static_cast<int>(i),
                                  VizoHostHandles::Get(static_cast<Image*>(c)->texture));
        break;
      case kMorph:
        ToCharacter(static_cast<Morph*>(c)->start, root);
        ToCharacter(static_cast<Morph*>(c)->end, root);
        break;
      case kButton: {
        auto* b = static_cast<Button*>(c);
        ButtonRecord* r = At<ButtonRecord>(b->records);
        for (uint32_t k = 0; k < b->recordCount; ++k) ToCharacter(r[k].character, root);
        // A sound id of 0 means no sound and is kept, so it is not replaced by the address of
        // entry 0.
        if (auto* s = At<ButtonSounds>(b->sounds))
          for (be_u32& id : s->id)
            if (id != 0u) ToCharacter(id, root);
        break;
      }
      case kFont: {
        auto* f = static_cast<Font*>(c);
        be_u32* g = At<be_u32>(f->glyphs);
        for (uint32_t k = 0; k < f->glyphCount; ++k) ToCharacter(g[k], root);
        break;
      }
      default: break;
    }
  }
}

// The linked argument must tell whether Link has run, since it decides whether the words inside
// morphs, buttons and fonts are turned back into ids. The table keeps its addresses through both
// character passes, because Entry and UnmapCharacter read them.
void Unresolve(Root* root, uint8_t* image, bool linked) {
  root->resolverCount = 0u;
  gCode = {0, nullptr, 0, &root->resolverCount};
  // Before link the ids inside morphs, buttons and fonts are still ids.
  auto toId = [&](be_u32& word) {
    if (linked) ToId(word, root);
  };
  be_u32* table = Table(root);
  const uint32_t n = root->characterCount;
  // True for characters stored in this image. Entries that came from imports are left out, so
  // another file's records are not converted against this image's base.
  auto own = [&](uint32_t i) { return table[i] != 0u && IsImport(root, static_cast<int>(i)) < 0; };
  for (uint32_t i = 0; i < n; ++i) {
    if (!own(i)) continue;
    Character* c = Entry<Character>(root, i);
    if (c->kind == kMorph) {
      toId(static_cast<Morph*>(c)->start);
      toId(static_cast<Morph*>(c)->end);
    } else if (c->kind == kButton) {
      auto* b = static_cast<Button*>(c);
      if (auto* s = At<ButtonSounds>(b->sounds))
        for (be_u32& id : s->id) toId(id);
      ToOffset(b->sounds, image);
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (!own(i)) continue;
    Character* c = Entry<Character>(root, i);
    switch (c->kind) {
      case kSprite:
      case kMovie: VizoMovie::unresolve(static_cast<Sprite*>(c)->timeline, image, gCode.counter); break;
      case kShape: {
        auto* s = static_cast<Shape*>(c);
        // Remove gives back the host's pointer so that it can be freed. The word then holds the
        // character's own id, 7 for character 7, which ResolveCharacter later overwrites without
        // reading.
        void* unit = VizoHostHandles::Remove(s->unit);
        if (unit != nullptr && gVizoFuncs.pFreeRenderingUnit) gVizoFuncs.pFreeRenderingUnit(unit);
        s->unit = i;
        break;
      }
      case kButton: {
        auto* b = static_cast<Button*>(c);
        ToOffset(b->vertices, image);
        ToOffset(b->triangles, image);
        ButtonRecord* r = At<ButtonRecord>(b->records);
        for (uint32_t k = 0; k < b->recordCount; ++k) toId(r[k].character);
        ToOffset(b->records, image);
        ButtonAction* a = At<ButtonAction>(b->actions);
        for (uint32_t k = 0; k < b->actionCount; ++k) UnresolveCode(a[k].code, image);
        ToOffset(b->actions, image);
        break;
      }
      case kFont: {
        auto* f = static_cast<Font*>(c);
        ToOffset(f->name, image);
        be_u32* g = At<be_u32>(f->glyphs);
        for (uint32_t k = 0; k < f->glyphCount; ++k) toId(g[k]);
        ToOffset(f->glyphs, image);
        break;
      }
      case kSound: {
        auto* s = static_cast<Sound*>(c);
        void* sound = VizoHostHandles::Remove(s->sound);
        if (sound != nullptr && gVizoFuncs.pFreeSound) gVizoFuncs.pFreeSound(sound);
        s->sound = i;
        break;
      }
      case kText:
        ToOffset(static_cast<Text*>(c)->initialText, image);
        ToOffset(static_cast<Text*>(c)->variableName, image);
        break;
      case kImage:
        // The texture belongs to the host's movie data and goes with it.
        VizoHostHandles::Remove(static_cast<Image*>(c)->texture);
        static_cast<Image*>(c)->texture = i;
        break;
      case kStaticText: {
        auto* s = static_cast<StaticText*>(c);
        StaticTextRecord* r = At<StaticTextRecord>(s->records);
        for (uint32_t k = 0; k < s->recordCount; ++k) ToOffset(r[k].glyphs, image);
        ToOffset(s->records, image);
        break;
      }
      default: break;
    }
  }
  // The imports go only now, because the passes above needed their table entries to find the ids.
  // Each release gives back the reference that Resolve detached into the import word, and clearing
  // the slot keeps the next loop off the other file's character.
  Import* imports = At<Import>(root->imports);
  for (uint32_t k = 0; k < root->importCount; ++k) {
    VizoFile::Release(At<VizoFile>(imports[k].file));
    imports[k].file = 0u;
    table[imports[k].id] = 0u;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (table[i] == 0u) continue;
    // The owner is reset while the entry is still an address, as Entry needs it.
    Entry<Character>(root, i)->owner = kOwnerOnDisc;
    ToOffset(table[i], image);
  }
  ToOffset(root->characters, image);
  for (uint32_t k = 0; k < root->importCount; ++k) {
    ToOffset(imports[k].movie, image);
    ToOffset(imports[k].name, image);
  }
  Export* exports = At<Export>(root->exports);
  for (uint32_t k = 0; k < root->exportCount; ++k) {
    ToOffset(exports[k].name, image);
    // A negative id is made positive again: -7 goes back into the image as 7.
    if (exports[k].id < 0) exports[k].id = -exports[k].id;
  }
  // The two list words come last, since the loops above and IsImport reach the lists through them.
  ToOffset(root->imports, image);
  ToOffset(root->exports, image);
  gCode = {};
  root->resolverCount = 0u;
}

// Returns the position in the import list, not an id, so 0 is a hit and callers compare with 0 or
// -1. Works only while root->imports is an address.
int IsImport(const Root* root, int id) {
  const Import* imports = At<Import>(root->imports);
  for (uint32_t k = 0; k < root->importCount; ++k)
    if (static_cast<int>(imports[k].id.get()) == id) return static_cast<int>(k);
  return -1;
}

// Searches the table from the start and returns the first id that holds this address, or -1 when
// none does.
int UnmapCharacter(const Root* root, const void* character) {
  const be_u32* table = Table(root);
  const uint32_t word = Address(character);
  for (uint32_t i = 0; i < root->characterCount; ++i)
    if (table[i] == word) return static_cast<int>(i);
  return -1;
}

// Finds the id that the imported character has in the file it comes from, by comparing export
// names there; it need not equal the import's id in this movie. The result is -1 for an index out
// of range, a file or root that is not there, or a name that is not exported.
int GetIDFromImportFile(const Root* root, int importIndex) {
  if (importIndex < 0 || static_cast<uint32_t>(importIndex) >= root->importCount) return -1;
  const Import& im = At<Import>(root->imports)[importIndex];
  const VizoFile* file = At<VizoFile>(im.file);
  if (file == nullptr || file->mpRoot == nullptr) return -1;
  const Root* other = file->mpRoot;
  const Export* e = At<Export>(other->exports);
  for (uint32_t k = 0; k < other->exportCount; ++k)
    if (std::strcmp(At<char>(e[k].name), At<char>(im.name)) == 0) return e[k].id;
  return -1;
}

Character* FindExport(const Root* root, const char* name) {
  const Export* e = At<Export>(root->exports);
  for (uint32_t k = 0; k < root->exportCount; ++k) {
    if (std::strcmp(At<char>(e[k].name), name) != 0) continue;
    // The sign is not part of the table index: both 7 and -7 lead to entry 7.
    const int32_t id = e[k].id < 0 ? -e[k].id : e[k].id.get();
    return Entry<Character>(root, static_cast<uint32_t>(id));
  }
  return nullptr;
}

int GetSwfVersion(const uint8_t* image, uint32_t imageSize) {
  // Byte 9 is read, so at least 10 bytes are needed. A colon at byte 8 followed by the digit 8
  // gives version 8; without that pair the version is taken as 6.
  if (imageSize >= 10 && image[8] == ':' && image[9] >= '0' && image[9] <= '9') return image[9] - '0';
  return 6;
}

}  // namespace VizoCharacterAnimation
