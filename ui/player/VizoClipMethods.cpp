// The methods scripts call on clips: timeline control, child clips, depths,
// bounds and hit tests, dragging, loading and localToGlobal. Each is a shared
// native function object made on first lookup.
#include <cstring>
#include <strings.h>

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterHelper.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoMovieTimeline.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoTarget.h"
#include "ui/player/VizoTextField.h"

using namespace vizo_image;

namespace {

// Member numbers 100 to 127 map to indices 0 to 27, and kEntries must keep that order.
constexpr int kFirstMethod = 100, kMethodCount = 28;
// Function objects by the same index as kEntries; GetMethod fills a slot through VizoSharedMethod
// and CleanNativeFunctions hands it back.
VizoNativeFunction* gMethods[kMethodCount] = {};

VizoActionInterpreter& VM() { return gVizoActionInterpreter; }
// Argument i of the call in progress, or null when it was not passed.
VizoValue* Arg(int argc, int i) { return i < argc ? VM().stackPeek(i) : nullptr; }
// Yields null for a clip that is no longer defined as well as for other values, so a method called
// on a removed clip falls through to its early return.
VizoCIH* AsClip(VizoValue* v) {
  return (v != nullptr && v->GetKind() == VizoValue::kCIH && v->IsDefined()) ? static_cast<VizoCIH*>(v) : nullptr;
}
VizoValue* Undefined() { return gpUndefinedValue; }

// Jumps by label or by number. Scripts count frames from 1 and the timeline from 0, so
// gotoAndStop(5) jumps to 4. A string is looked up as a label, even "5". An unknown label or a
// number below 1 leaves a negative frame, and then neither the position nor the play state
// changes.
VizoValue* GotoAndX(VizoValue* self, int argc, bool play) {
  VizoCIH* c = AsClip(self);
  VizoValue* f = Arg(argc, 0);
  if (c == nullptr || f == nullptr || c->IsLevelInst() || c->GetInstance() == nullptr) return Undefined();
  int frame = -1;
  if (f->isString()) {
    VornStringC label;
    f->toString(label);
    frame = VizoMovie::labelToFrame(c->GetInstance()->GetTimeline(), label.c_str());
  } else {
    frame = f->toInteger() - 1;
  }
  if (frame < 0) return Undefined();
  c->jumpToFrame(frame);
  // Set after the jump, so the caller's choice stands over whatever the jump did to the play
  // state.
  c->SetIsPlaying(play);
  return Undefined();
}
VizoValue* sMethod_gotoAndPlay(VizoValue* self, int argc) { return GotoAndX(self, argc, true); }
VizoValue* sMethod_gotoAndStop(VizoValue* self, int argc) { return GotoAndX(self, argc, false); }
VizoValue* sMethod_play(VizoValue* self, int) {
  if (VizoCIH* c = AsClip(self); c != nullptr && c->IsSpriteBased()) c->SetIsPlaying(true);
  return Undefined();
}
VizoValue* sMethod_stop(VizoValue* self, int) {
  if (VizoCIH* c = AsClip(self); c != nullptr && c->IsSpriteBased()) c->SetIsPlaying(false);
  return Undefined();
}
// Moves relative to the current 0-based frame and then stops the clip, so nextFrame on a playing
// clip at frame 4 leaves it halted at 5.
VizoValue* Step(VizoValue* self, int by) {
  if (VizoCIH* c = AsClip(self); c != nullptr && c->IsSpriteBased()) {
    c->jumpToFrame(c->GetCurrentFrame() + by);
    c->SetIsPlaying(false);
  }
  return Undefined();
}
VizoValue* sMethod_nextFrame(VizoValue* self, int) { return Step(self, 1); }
VizoValue* sMethod_prevFrame(VizoValue* self, int) { return Step(self, -1); }

// Searches the movie's exports first, then its imports if asked, ignoring case in the names. Both
// give an index into the movie's character table, and an index outside the table counts as no
// match.
const Character* Lookup(const Root* movie, const char* name, bool imports) {
  if (movie == nullptr) return nullptr;
  const auto* table = At<be_u32>(movie->characters);
  const auto* exports = At<Export>(movie->exports);
  for (uint32_t k = 0; k < movie->exportCount; ++k) {
    const int32_t id = exports[k].id;
    // An export id may be negative; only its magnitude is the table index, so -7 and 7 reach the
    // same character.
    const int32_t real = id < 0 ? -id : id;
    const char* n = At<char>(exports[k].name);
    if (n != nullptr && strcasecmp(n, name) == 0 && static_cast<uint32_t>(real) < movie->characterCount)
      return At<Character>(table[real]);
  }
  if (!imports) return nullptr;
  const auto* list = At<Import>(movie->imports);
  for (uint32_t k = 0; k < movie->importCount; ++k) {
    const char* n = At<char>(list[k].name);
    const uint32_t id = list[k].id;
    // An import whose table slot is still 0 has no character behind it, so the search goes on
    // instead of returning it.
    if (n != nullptr && strcasecmp(n, name) == 0 && id < movie->characterCount && table[id] != 0u)
      return At<Character>(table[id]);
  }
  return nullptr;
}

// Climbs from the clip through its parents and returns the first match, so the nearest movie wins.
// Imports count only for the starting clip; ancestors are searched by exports alone. The step
// limit ends the walk even if the parent chain were to loop.
const Character* FindCharacterInLibrary(VizoCIH* clip, const char* name) {
  bool first = true;
  int n = 0;
  for (VizoCIH* c = clip; c != nullptr && n < 4096; c = c->GetParent(), ++n) {
    const VizoCharacterInst* inst = c->GetInstance();
    if (inst != nullptr) {
      if (const Character* found = Lookup(inst->GetMovie(), name, first)) return found;
    }
    first = false;
  }
  return nullptr;
}

// A script placement at a script depth; null when refused.
VizoCIH* InsertChild(VizoCIH* parent, VizoCIH* source, const Character* character, int scriptDepth,
                     const VornStringC& name, VizoValue* init, const Root* movie = nullptr) {
  int depth = 0;
  // Script depths are shifted by 16384 to internal ones: 0 becomes 16384, and 16384 itself is
  // refused because 32768 exceeds the 16-bit range.
  if (!VizoScriptDepth(scriptDepth, &depth)) return nullptr;
  VizoCIH* child = parent->InsertChild(source, character, depth, &name, init);
  if (child != nullptr && movie != nullptr && child->GetInstance() != nullptr) child->GetInstance()->SetMovie(movie);
  return child;
}

// Finds the character by its linkage name and places it as a child of this clip. Arguments are
// linkage, instance name, depth and an optional init object.
VizoValue* sMethod_attachMovie(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  // With at least three arguments present, the Arg calls below for 0 to 2 cannot return null and
  // are used unchecked; argument 3 may be null.
  if (c == nullptr || argc < 3) return Undefined();
  VornStringC linkage, name;
  Arg(argc, 0)->toString(linkage);
  Arg(argc, 1)->toString(name);
  const int depth = Arg(argc, 2)->toInteger();
  // For a clip marked as created by createEmptyMovieClip the library search starts at its parent,
  // which then counts as the first clip and has its imports searched too.
  const bool dynamic = c->GetInstance() != nullptr && c->GetInstance()->GetRenderData().IsCreatedDynamic();
  VizoCIH* from = dynamic && c->GetParent() != nullptr ? c->GetParent() : c;
  const Character* character = FindCharacterInLibrary(from, linkage.c_str());
  if (character == nullptr) return Undefined();
  VizoCIH* child = InsertChild(c, c, character, depth, name, Arg(argc, 3));
  if (child == nullptr) return Undefined();
  child->AddRef();
  VizoAnimationTarget::TickNewInsts();
  child->Release();
  return child->IsDefined() ? static_cast<VizoValue*>(child) : Undefined();
}

VizoValue* sMethod_duplicateMovieClip(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  if (c == nullptr || argc < 2) return Undefined();
  VornStringC name;
  Arg(argc, 0)->toString(name);
  int depth = 0;
  // _doCloneSprite takes an internal depth, unlike InsertChild above, so the script depth is
  // converted here and a depth that does not fit ends the call.
  if (!VizoScriptDepth(Arg(argc, 1)->toInteger(), &depth)) return Undefined();
  return _doCloneSprite(c, nullptr, c, name, depth, argc >= 3 ? Arg(argc, 2) : nullptr);
}

VizoValue* sMethod_createEmptyMovieClip(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  // The argument count must be exactly two. The instance is needed too, since its movie becomes
  // the owner of the new character.
  if (c == nullptr || argc != 2 || c->GetInstance() == nullptr || c->GetInstance()->GetCharacter() == nullptr)
    return Undefined();
  Sprite* empty = VizoCharacterHelper::GetVizoMovieCharacter();
  if (empty == nullptr) return Undefined();
  // Library lookups from the new clip search the movie of the clip that made it.
  VizoCharacterHelper::SetMovieOwner(empty, c->GetInstance()->GetMovie());
  VornStringC name;
  Arg(argc, 0)->toString(name);
  VizoCIH* child = InsertChild(c, nullptr, empty, Arg(argc, 1)->toInteger(), name, nullptr,
                               c->GetInstance()->GetMovie());
  if (child == nullptr) return Undefined();
  // attachMovie reads this mark on the new clip to decide where its library search begins.
  if (VizoCharacterInst* inst = child->GetInstance()) inst->GetRenderDataWritable().SetCreatedDynamic(true);
  return child;
}

// Requires all six arguments: name, depth, x, y, width and height. It returns undefined even on
// success, so scripts reach the new field by its name.
VizoValue* sMethod_createTextField(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  if (c == nullptr || argc != 6) return Undefined();
  VornStringC name;
  Arg(argc, 0)->toString(name);
  const int depth = Arg(argc, 1)->toInteger();
  const float x = Arg(argc, 2)->toFloat(), y = Arg(argc, 3)->toFloat();
  const float width = Arg(argc, 4)->toFloat(), height = Arg(argc, 5)->toFloat();
  Text* text = VizoCharacterHelper::GetVizoTextCharacter();
  if (text == nullptr || c->GetInstance() == nullptr) return Undefined();
  // As for empty clips: the field belongs to (and takes its font from) the
  // movie of the clip that made it, which outlives it.
  VizoCharacterHelper::SetMovieOwner(text, c->GetInstance()->GetMovie());
  VizoCIH* field = InsertChild(c, nullptr, text, depth, name, nullptr, c->GetInstance()->GetMovie());
  // Position and size are applied only once the placement has succeeded and really produced a
  // dynamic text instance.
  if (field != nullptr && field->IsDynamicTextInst()) field->InitScriptTextField(x, y, width, height);
  return Undefined();
}

VizoValue* sMethod_removeMovieClip(VizoValue* self, int) {
  VizoValue* object = nullptr;
  // Resolves self to the object it stands for before the clip test, as _doCloneSprite does with
  // its source.
  VM().valueToObject(self, nullptr, self, &object);
  VizoCIH* c = AsClip(object);
  if (c == nullptr || c->GetParent() == nullptr) return Undefined();
  if (VizoDisplayList* list = c->GetParent()->GetDisplayList()) list->removeClonedObject(c);
  return Undefined();
}

VizoValue* sMethod_getDepth(VizoValue* self, int) {
  VizoCIH* c = AsClip(self);
  // Reverses the shift made on placement: an internal depth of 16389 reads as 5, and one below
  // 16384 reads as negative.
  return c != nullptr ? static_cast<VizoValue*>(VizoInteger::Create(c->GetDepth() - kVizoScriptDepthBase)) : Undefined();
}

// Accepts a sibling clip, a sibling's name or a script depth. The first two can only swap; a depth
// can also move the clip into an empty place.
VizoValue* sMethod_swapDepths(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  if (c == nullptr || argc != 1 || c->GetParent() == nullptr) return Undefined();
  VizoDisplayList* list = c->GetParent()->GetDisplayList();
  if (list == nullptr) return Undefined();
  VizoValue* a = Arg(argc, 0);
  VizoCIH* other = nullptr;
  bool number = false;
  int depth = 0;
  if (AsClip(a) != nullptr) {
    other = AsClip(a);
  } else if (a->isString()) {
    VornStringC name;
    a->toString(name);
    VizoCIH* prev = nullptr;
    list->findInst(0x7FFFFFFF, name.c_str(), &prev, &other);
    // The clip found counts only if its name matches exactly, including case; otherwise the call
    // does nothing.
    if (other != nullptr && std::strcmp(other->GetName().c_str(), name.c_str()) != 0) other = nullptr;
  } else if (a->isInteger() || a->isFloat()) {
    // A depth that does not fit, or the one the clip already has, leaves the list untouched.
    if (!VizoScriptDepth(a->toInteger(), &depth) || depth == c->GetDepth()) return Undefined();
    number = true;
    other = list->At(depth);
  }
  // Both clips must share a parent, because the swap happens within that parent's display list.
  if (other != nullptr && other != c && other->IsDefined() && other->GetParent() == c->GetParent()) {
    list->swapDepths(c, other);
  } else if (other == nullptr && number) {
    list->ChangeDepth(depth, c);
  }
  return Undefined();
}

VizoValue* sMethod_getBounds(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  if (c == nullptr || argc >= 2 || (argc == 1 && !Arg(argc, 0)->IsDefined())) return Undefined();
  VizoCIH* space = argc == 1 ? AsClip(Arg(argc, 0)) : c;
  if (space == nullptr) return Undefined();
  VizoRect r;
  c->GetBoundingRect(&r);
  // Only the translation of the reference clip is taken off, not its scale or rotation: a left
  // edge at 50 with the reference at x 20 gives xMin 30. Without an argument the clip's own
  // translation is used.
  const float tx = space->GetProceduralProperty(VizoCIH::kX), ty = space->GetProceduralProperty(VizoCIH::kY);
  VizoObject* o = VizoObject::Create();
  if (o == nullptr) return Undefined();
  const struct {
    const char* name;
    float value;
  } members[] = {{"xMin", r.left - tx}, {"xMax", r.right - tx}, {"yMin", r.top - ty}, {"yMax", r.bottom - ty}};
  for (const auto& m : members) {
    const VornStringC n(m.name);
    o->GetHash().Set(&n, VizoFloat::Create(m.value));
  }
  return o;
}

// One argument tests two bounding boxes, two or more test a point. Scripts get 0 or 1 in every
// case, with 0 for an undefined clip or a lone argument that is no clip.
VizoValue* sMethod_hitTest(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  int hit = 0;
  if (c != nullptr && argc == 1) {
    if (VizoCIH* other = AsClip(Arg(argc, 0))) {
      VizoRect a, b;
      c->GetBoundingRect(&a);
      other->GetBoundingRect(&b);
      // Boxes that merely touch count as a hit, since the comparisons include the edges.
      hit = (b.left <= a.right && b.right >= a.left && b.bottom >= a.top && b.top <= a.bottom) ? 1 : 0;
    }
  } else if (c != nullptr && argc >= 2) {
    const float x = Arg(argc, 0)->toFloat(), y = Arg(argc, 1)->toFloat();
    const int shape = argc >= 3 ? Arg(argc, 2)->toInteger() : 0;
    if (shape != 0) {
      // A non-zero third argument asks the host for a test against the shape; without that hook
      // the answer is 0, not a fallback to the box.
      hit = gVizoFuncs.pShapeHitTest != nullptr ? (gVizoFuncs.pShapeHitTest(c, x, y) ? 1 : 0) : 0;
    } else {
      VizoRect r;
      c->GetBoundingRect(&r);
      hit = (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) ? 1 : 0;
    }
  }
  return VizoInteger::Create(hit);
}

VizoValue* sMethod_startDrag(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  if (c == nullptr) return Undefined();
  // The new clip is counted before the old one is released, so restarting a drag on the same clip
  // cannot drop its last reference.
  c->AddRef();
  if (gVizoDrag.clip != nullptr) gVizoDrag.clip->Release();
  gVizoDrag = VizoDragState{};
  gVizoDrag.clip = c;
  // Without the lock argument, or with 0, the grab point is kept: pointer at 120 and clip at 100
  // give an offset of 20. Otherwise the offset stays 0.
  if (argc == 0 || Arg(argc, 0)->toInteger() == 0) {
    gVizoDrag.offsetX = gVizoMouseX - c->GetProceduralProperty(VizoCIH::kX);
    gVizoDrag.offsetY = gVizoMouseY - c->GetProceduralProperty(VizoCIH::kY);
  }
  if (argc >= 2) {
    gVizoDrag.left = Arg(argc, 1)->toFloat();
    // Once one bound is given, the others start at 0 instead of the -9999 default, so a call with
    // only a left bound of 10 leaves top, right and bottom at 0.
    gVizoDrag.top = gVizoDrag.right = gVizoDrag.bottom = 0;
  }
  if (argc >= 3) gVizoDrag.top = Arg(argc, 2)->toFloat();
  if (argc >= 4) gVizoDrag.right = Arg(argc, 3)->toFloat();
  if (argc >= 5) gVizoDrag.bottom = Arg(argc, 4)->toFloat();
  return Undefined();
}

// Converts the point in place: the object passed in has its x and y overwritten, and nothing is
// returned.
VizoValue* sMethod_localToGlobal(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  VizoValue* p = Arg(argc, 0);
  if (c == nullptr || p == nullptr || !p->IsDefined() || !p->ContainsNativeHashVirtual()) return Undefined();
  VizoNativeHash* h = p->GetNativeHashVirtual();
  if (h == nullptr) return Undefined();
  const VornStringC xn("x"), yn("y");
  // A missing coordinate counts as 0.
  VizoValue* xv = h->Lookup(&xn);
  VizoValue* yv = h->Lookup(&yn);
  float x = xv != nullptr ? xv->toFloat() : 0.0f, y = yv != nullptr ? yv->toFloat() : 0.0f;
  int n = 0;
  for (const VizoCIH* k = c; k != nullptr && n < 4096; k = k->GetParent(), ++n) {
    if (k->GetInstance() == nullptr) continue;
    const VizoMatrix& m = k->GetInstance()->GetRenderData().matrix;
    // Applies each clip's matrix from the inside out. With a and d 2, b and c 0, tx 10 and ty 0,
    // the point 3,4 becomes 16,8. Both results are computed before x is overwritten, since the
    // second still needs the old x.
    const float nx = m.a * x + m.c * y + m.tx, ny = m.b * x + m.d * y + m.ty;
    x = nx;
    y = ny;
  }
  h->Set(&xn, VizoFloat::Create(x));
  h->Set(&yn, VizoFloat::Create(y));
  return Undefined();
}

// The linker is given the clip's path rather than the clip itself; without a current target
// nothing is loaded.
void LoadInto(VizoCIH* c, const VornStringC& movie) {
  VornStringC path;
  VizoActionInterpreter::getName(c, &path);
  if (VizoTarget* t = VizoTarget::GetTarget()) t->GetLinker().Load(movie, path);
}

VizoValue* sMethod_loadMovie(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  // Without an argument there is no URL to read.
  if (c == nullptr || argc < 1) return Undefined();
  VornStringC url;
  Arg(argc, 0)->toString(url);
  const unsigned n = url.GetLength();
  // A non-empty URL must end in .swf, in either case, or the call is ignored. The suffix is cut
  // off, so "intro.swf" loads "intro"; an empty URL passes on an empty name, as unloadMovie does.
  if (n != 0 && (n < 4 || strcasecmp(url.c_str() + n - 4, ".swf") != 0)) return Undefined();
  VornStringC name;
  if (n >= 4) name = url.Left(static_cast<int>(n - 4));
  LoadInto(c, name);
  return Undefined();
}

VizoValue* sMethod_unloadMovie(VizoValue* self, int) {
  if (VizoCIH* c = AsClip(self)) LoadInto(c, VornStringC());
  return Undefined();
}

VizoValue* sMethod_loadVariables(VizoValue* self, int argc) {
  if (argc < 1) return Undefined();
  VornStringC url;
  Arg(argc, 0)->toString(url);
  VM().loadVariables(self, nullptr, url.c_str());
  return Undefined();
}

// Asks the host by the file's name. The result is 0 for a clip that is no animation instance, or
// when the host supplies no such function.
VizoValue* Bytes(VizoValue* self, bool total) {
  VizoCIH* c = AsClip(self);
  float n = 0;
  if (c != nullptr && c->IsAnimationInst()) {
    const VizoFile* file = c->GetInstance()->GetFile();
    const char* name = file != nullptr ? file->mName.c_str() : "";
    auto f = total ? gVizoFuncs.pBytesTotal : gVizoFuncs.pBytesLoaded;
    if (f != nullptr) n = static_cast<float>(f(name, 0));
  }
  return VizoFloat::Create(n);
}
VizoValue* sMethod_getBytesLoaded(VizoValue* self, int) { return Bytes(self, false); }
VizoValue* sMethod_getBytesTotal(VizoValue* self, int) { return Bytes(self, true); }

VizoValue* sMethod_setMask(VizoValue* self, int argc) {
  VizoCIH* c = AsClip(self);
  // Null, undefined or a name leave the mask as it is.
  if (c != nullptr && argc == 1) {
    if (VizoCIH* mask = AsClip(Arg(argc, 0))) c->SetMask(mask);
  }
  return Undefined();
}

// By member number from 100; null: no method of that number here.
constexpr VizoNativeEntry kEntries[kMethodCount] = {
    sMethod_attachMovie, sMethod_duplicateMovieClip, nullptr, sMethod_gotoAndPlay, sMethod_gotoAndStop,
    sMethod_loadMovie, sMethod_loadVariables, sMethod_play, sMethod_prevFrame, sMethod_removeMovieClip,
    sMethod_stop, sMethod_getBytesLoaded, sMethod_getBytesTotal, sMethod_nextFrame, sMethod_createTextField,
    sMethod_getDepth, sMethod_createEmptyMovieClip, sMethod_getBounds, sMethod_hitTest, sMethod_removeMovieClip,
    sMethod_swapDepths, sMethod_unloadMovie, sMethod_setMask, VizoMethod_getNewTextFormat, VizoMethod_getTextFormat,
    VizoMethod_setTextFormat, sMethod_startDrag, sMethod_localToGlobal,
};

}  // namespace

// Numbers outside the range and empty entries give null: 102 has no method here, while 103 is
// gotoAndPlay. Both 109 and 119 reach removeMovieClip, each through its own slot.
VizoValue* VizoCIH::GetMethod(int number) {
  const int i = number - kFirstMethod;
  if (i < 0 || i >= kMethodCount || kEntries[i] == nullptr) return nullptr;
  return VizoSharedMethod(gMethods[i], kEntries[i]);
}

void VizoCIH::CleanNativeFunctions() {
  // The loop variable is a reference to the pointer, so the clean-up works on the table's slot
  // itself and not on a copy.
  for (VizoNativeFunction*& slot : gMethods) VizoCleanSharedMethod(slot);
}
