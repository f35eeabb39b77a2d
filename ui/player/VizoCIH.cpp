/*
 * Implements the clip handle, a script object that keeps its place in the parent chain while the
 * character instance behind it is created, swapped or destroyed. Bounds, visibility and masking
 * combine the render data of the instances met on the way up that chain, and a handle may have no
 * instance at all. Remove takes the clip off the shared queues and then calls ClearCIH, which
 * unmasks it, runs its unload handlers and either keeps it as a zombie or drops its instance. A
 * handle holds a reference to its parent, and root movies sit in a static table of levels as
 * collector roots.
 */
#include "ui/player/VizoCIH.h"

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCharacter.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoGC.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoTarget.h"

using namespace vizo_image;

namespace {

constexpr int kLevelCount = 25;
// An occupied level owns one reference and one collector root count, both taken and given back in
// VizoSetAnimationAtLevel.
VizoCIH* gLevels[kLevelCount] = {};
// Guards every walk up the parent chain against a loop.
constexpr int kChainMax = 4096;

// The constructor uses the answer for both dirty-state flags, so these kinds start out dirty; a
// null character does not.
bool TicksByKind(const Character* c) {
  if (c == nullptr) return false;
  const uint32_t k = c->kind;
  return k == 4 || k == 5 || k == 8 || k == 9 || k == 16;
}

}  // namespace

VizoCIH* VizoCIH::Create(const Character* character, VizoCIH* parent) { return new VizoCIH(character, parent); }

VizoCIH* VizoCIH::Create(const char* name, VizoCIH* parent) {
  auto* h = new VizoCIH(nullptr, parent);
  if (h == nullptr) return nullptr;
  h->SetName(name);
  // With a parent, the instance the constructor made for the null character is dropped again, so a
  // named child starts without one. Without a parent it is kept.
  if (parent != nullptr) {
    VizoCharacterInst::Destroy(h->mpInst);
    h->mpInst = nullptr;
  }
  return h;
}

// The clip-handle form of the header: count 0, defined, no delayed deletion.
VizoCIH::VizoCIH(const Character* character, VizoCIH* parent)
    : VizoObject(kCIH, 8, CIHOnlyT{}), mpParent(parent) {
  // Balanced by the Release in DestroyGCPointers.
  if (mpParent != nullptr) mpParent->AddRef();
  mpInst = VizoCharacterInst::CreateCharacterInst(character);
  // A placed sprite inherits what scripts put on MovieClip.prototype.
  if (mpInst != nullptr && mpInst->GetKind() == VizoCharacterInst::kSprite && gpGlobalMovieclipPrototype != nullptr)
    mHash.Set__Proto__(gpGlobalMovieclipPrototype);
  SetDirtyState(TicksByKind(character), TicksByKind(character));
}

VizoCIH::VizoCIH(int kind, CIHOnlyT t) : VizoObject(kind, 8, t) {}

VizoCIH::~VizoCIH() {
  VizoCharacterInst::Destroy(mpInst);
  if (mpRotation != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(mpRotation, sizeof(float));
}

void VizoCIH::SetInstanceKind(int kind) {
  SetCharacterInst(VizoCharacterInst::CreateOfKind(kind, nullptr), true);
}

void VizoCIH::SetCharacterInst(VizoCharacterInst* inst, bool keep) {
  // Null is replaced by the instance made for a null character, so callers can pass the result of
  // a failed creation.
  if (inst == nullptr) inst = VizoCharacterInst::CreateCharacterInst(nullptr);
  if (inst == mpInst) return;
  // Moves the render data over while the old instance still exists.
  if (keep && inst != nullptr && mpInst != nullptr) inst->MoveRenderDataFrom(*mpInst);
  // The timers of the movie going away would run its functions on the new one.
  if (IsAnimationInst()) VizoAnimationTarget::RemoveTimerFunctions(this);
  VizoCharacterInst* old = mpInst;
  // The new instance is in place before the old display list is cleared, so code reached from
  // there does not meet the dying one.
  mpInst = inst;
  if (old != nullptr) {
    if (VizoDisplayList* list = old->GetDisplayList()) list->clear(false);
    VizoCharacterInst::Destroy(old);
  }
  VizoRenderTreeItemMoved(this);
  if (gVizoDisplayHooks.moved != nullptr) gVizoDisplayHooks.moved(this);
}

VizoCIH* VizoCIH::InsertChild(VizoCIH* source, const Character* character, int depth, const VornStringC* name,
                              VizoValue* initObject) {
  VizoDisplayList* list = GetDisplayListState();
  if (list == nullptr || character == nullptr) return nullptr;
  // The source lends nothing but its clip actions; character, depth and name come from the
  // arguments.
  const ClipActionList* actions =
      (source != nullptr && source->GetInstance() != nullptr) ? source->GetInstance()->mpClipActions : nullptr;
  return list->placeObject(nullptr, depth, character, name != nullptr ? name->c_str() : "", this, true, -1, nullptr,
                           nullptr, actions, 0, nullptr, initObject);
}

VizoCIH* VizoCIH::GetFirstChild() const {
  VizoDisplayList* list = GetDisplayList();
  return list != nullptr ? list->GetFirst() : nullptr;
}

const VizoCXForm& VizoCIH::GetCXForm() const {
  // A reference is returned, so a clip without an instance needs a lasting unit transform to refer
  // to.
  static const VizoCXForm unit = VizoCXForm::Unit();
  return mpInst != nullptr ? mpInst->GetRenderData().cx : unit;
}

VizoCXForm& VizoCIH::GetWritableCXForm() {
  // Writes for a clip without an instance land here and are lost. The object is shared and reset
  // on each such call, so the reference should not be kept.
  static VizoCXForm scratch;
  if (mpInst == nullptr) {
    scratch = VizoCXForm::Unit();
    return scratch;
  }
  return mpInst->GetRenderDataWritable().cx;
}

int VizoCIH::GetParentCount() const {
  int n = 0;
  // A root clip gives 0, its child 1; the cap ends the walk if the chain loops.
  for (const VizoCIH* c = mpParent; c != nullptr && n < kChainMax; c = c->mpParent) ++n;
  return n;
}

int VizoCIH::GetDepthOfParentAt(int i) const {
  const int n = GetParentCount();
  if (i < 0 || i > n) return -1;
  const VizoCIH* c = this;
  // Index 0 is the root and n the clip itself. With two parents, i = 0 climbs two steps and i = 2
  // climbs none; an index outside 0 to n gives -1.
  for (int up = n - i; up > 0; --up) c = c->mpParent;
  return c->GetDepth();
}

bool VizoCIH::IsParent(const VizoCIH* other) const {
  int n = 0;
  // The walk starts at the parent, so in a chain without loops a clip does not count as its own
  // parent.
  for (const VizoCIH* c = mpParent; c != nullptr && n < kChainMax; c = c->mpParent, ++n) {
    if (c == other) return true;
  }
  return false;
}

bool VizoCIH::IsVisible() const {
  int n = 0;
  for (const VizoCIH* c = this; c != nullptr && n < kChainMax; c = c->mpParent, ++n) {
    // One hidden ancestor hides the clip; a handle without an instance does not.
    if (c->mpInst != nullptr && !c->mpInst->GetRenderData().IsVisible()) return false;
  }
  return true;
}

VizoCIH* VizoCIH::GetRootAnimation() {
  if (GetKind() == kCIHNone) return _VizoGetAnimationAtLevel(0);
  VizoCIH* c = this;
  for (int n = 0; c != nullptr && n < kChainMax; c = c->mpParent, ++n) {
    // Stops at the nearest movie or level, or at the top of the chain if it meets neither.
    if (c->IsAnimationInst() || c->IsLevelInst() || c->mpParent == nullptr) return c;
  }
  return this;
}

bool VizoCIH::CheckIfHigher(const VizoCIH* other) const {
  const int n = GetParentCount();
  if (other == this || other == nullptr || n == 0) return false;
  // Depths are compared from the root down and the first difference decides. With 0,5,2 against
  // 0,3,9 this clip is higher, since 5 beats 3 and the last pair is not reached. Past the end of a
  // shorter chain the other depth reads as -1, so a clip ranks above its own ancestor unless its
  // depth there is -1 or less.
  for (int i = 0; i <= n; ++i) {
    const int mine = GetDepthOfParentAt(i), theirs = other->GetDepthOfParentAt(i);
    if (theirs < mine) return true;
    if (mine < theirs) return false;
  }
  return false;
}

void VizoCIH::GetBoundingRect(const VizoMatrix& parentMatrix, VizoRect* rect) const {
  if (mpInst == nullptr || IsLevelInst()) return;
  // The clip's own matrix is applied here, so callers pass the parent's. The rectangle is grown,
  // not set, and must be initialised beforehand.
  const VizoMatrix m = VizoMatMul(parentMatrix, mpInst->GetRenderData().matrix);
  if (VizoDisplayList* list = mpInst->GetDisplayList()) {
    // The list covers the children, starting from the combined matrix.
    list->GetBoundingRect(m, rect);
    return;
  }
  const Character* c = mpInst->GetCharacter();
  if (c == nullptr) return;
  // A text field's box is its own, moved by layout and script.
  if (c->kind == kText) {
    if (const VizoCharacterTextInst* t = mpInst->GetTextInst()) {
      rect->Expand(m, t->mLeft, t->mTop, t->mRight, t->mBottom);
    } else {
      const Rect& r = static_cast<const Text*>(c)->bounds;
      rect->Expand(m, r.left, r.top, r.right, r.bottom);
    }
    return;
  }
  VizoCharacter::GetBoundingRect(c, m, rect);
}

void VizoCIH::GetBoundingRect(VizoRect* rect) const {
  *rect = VizoRect::Empty();
  // An identity parent leaves the clip's own matrix in effect, so the box is in the parent's
  // coordinates.
  GetBoundingRect(VizoIdentityMatrix(), rect);
  // A clip without extent reports zeros and not the inverted empty box.
  if (rect->IsEmpty()) *rect = VizoRect{0, 0, 0, 0};
}

void VizoCIH::GetGlobalBoundingRect(VizoRect* rect) const {
  VizoMatrix m = VizoIdentityMatrix();
  int n = 0;
  for (const VizoCIH* c = mpParent; c != nullptr && n < kChainMax; c = c->mpParent, ++n) {
    // Going up, each parent's matrix wraps what has been gathered so far. The clip's own is left
    // out, as GetBoundingRect adds it. An empty result stays empty here.
    if (c->mpInst != nullptr) m = VizoMatMul(c->mpInst->GetRenderData().matrix, m);
  }
  *rect = VizoRect::Empty();
  GetBoundingRect(m, rect);
}

namespace {

// Made per use: a kept string would hold a pool block past shut-down.
VornStringC MasterName() { return VornStringC("#!MASKMASTER!#"); }
// A pairing lives in the hashes of both clips: the masked one names its mask under MasterName, and
// the mask names the masked one under SlaveName. Both ends have to be set and unset together.
VornStringC SlaveName() { return VornStringC("#!MASKSLAVE!#"); }
VizoCIH* ClipMember(VizoNativeHash& h, const VornStringC& name) {
  VizoValue* v = h.Lookup(&name);
  // The hash can hold a value of another kind under the name, so the kind is checked before the
  // cast.
  return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr;
}
void Told(VizoCIH* c) {
  if (gVizoDisplayHooks.moved != nullptr) gVizoDisplayHooks.moved(c);
}
// The clip stops being a mask.
void EndMask(VizoCIH* c) {
  VizoCharacterInst* inst = c != nullptr ? c->GetInstance() : nullptr;
  if (inst == nullptr) return;
  inst->GetRenderDataWritable().SetIsMask(false, nullptr);
  Told(c);
}
// The clip stops being masked; its copy of the mask's record goes.
void EndMasked(VizoCIH* c) {
  VizoCharacterInst* inst = c != nullptr ? c->GetInstance() : nullptr;
  if (inst == nullptr) return;
  inst->GetRenderDataWritable().SetHasMask(false, nullptr);
  Told(c);
}

}  // namespace

VizoCIH* VizoCIH::GetMask() const {
  if (!HasMask()) return nullptr;
  return ClipMember(const_cast<VizoNativeHash&>(mHash), MasterName());
}

// Undoes the pairings this clip takes part in, as the masked one and as the mask.
void VizoCIH::Unmask() {
  // Without hash storage there can be no pairing entries.
  if (!mHash.HasStorage()) return;
  const VornStringC master = MasterName(), slave = SlaveName();
  // The partner's entry may be the last thing holding this clip, so it holds itself until the end.
  AddRef();
  if (VizoCIH* mask = GetMask()) {
    EndMask(mask);
    mask->mHash.Unset(&slave);
  }
  // Tested apart from the lookup above, since the mark can be set while the member is no longer a
  // clip.
  if (HasMask()) EndMasked(this);
  // Comes after the last use of the mask, which this entry may be keeping alive.
  mHash.Unset(&master);
  if (IsMask()) {
    if (VizoCIH* masked = ClipMember(mHash, SlaveName())) {
      EndMasked(masked);
      masked->mHash.Unset(&master);
    }
    EndMask(this);
    mHash.Unset(&slave);
  }
  Release();
}

void VizoCIH::SetMask(VizoCIH* mask) {
  if (mask == nullptr || !mask->isCIH() || mask == this || mpInst == nullptr || mask->mpInst == nullptr) return;
  const VornStringC master = MasterName(), slave = SlaveName();
  // Dropping the old entries below could release the mask, so it is held until it is paired again.
  mask->AddRef();
  // A clip has one mask and a mask serves one clip, so both old pairings are undone first. If A is
  // masked by M and B then takes M, A loses its mask and M names B.
  if (HasMask()) {
    if (VizoCIH* old = GetMask()) {
      EndMask(old);
      old->mHash.Unset(&slave);
    }
    mHash.Unset(&master);
  }
  if (mask->IsMask()) {
    if (VizoCIH* other = ClipMember(mask->mHash, SlaveName())) {
      EndMasked(other);
      other->mHash.Unset(&master);
    }
    EndMask(mask);
    mask->mHash.Unset(&slave);
  }
  VizoMatrix m = VizoIdentityMatrix();
  int n = 0;
  for (const VizoCIH* c = mpParent; c != nullptr && n < kChainMax; c = c->mpParent, ++n) {
    if (c->mpInst != nullptr) m = VizoMatMul(m, c->mpInst->GetRenderData().matrix);
  }
  VizoRenderData& maskData = mask->mpInst->GetRenderDataWritable();
  maskData.SetIsMask(true, &m);
  Told(mask);
  // Set after the old entries are gone, as the same names are used again.
  mask->mHash.Set(&slave, this);
  mHash.Set(&master, mask);
  // The masked record keeps a copy of the mask's own, so neither clip's
  // record is ever freed through the other.
  mpInst->GetRenderDataWritable().SetHasMask(true, maskData.Clone(maskData.GetTargetIndex(), true));
  Told(this);
  mask->Release();
}

void VizoCIH::Remove(bool keep) {
  // Pending loads, button focus and queued actions are cut off first, so they do not act on the
  // clip after it is cleared.
  if (VizoTarget* t = VizoTarget::GetTarget()) t->GetLinker().CancelLoad(this);
  if (VizoAnimationTarget::GetFocusButton() == this) VizoAnimationTarget::SetFocusButton(nullptr);
  VizoAnimationTarget::Queue().RemoveActionFor(this);
  VizoAnimationTarget::RemoveFromBIL(this);
  ClearCIH(keep);
  // Others still hold the handle, so it is marked undefined for them. This has to follow ClearCIH,
  // which does nothing on an undefined clip. A zombie stays defined.
  if (GetRefCount() >= 2 && !IsZombie()) setIsDefined(false);
}

namespace {

void TellReleased(VizoCIH* clip, int releasedNow) {
  // The host is told 1 when the movie goes now and 0 when it is kept as a zombie. Without an
  // instance or file the file name is empty.
  if (gVizoFuncs.pMovieInstanceReleased == nullptr) return;
  const VizoFile* file = clip->GetInstance() != nullptr ? clip->GetInstance()->GetFile() : nullptr;
  gVizoFuncs.pMovieInstanceReleased(releasedNow, 0, clip->GetName().c_str(), file != nullptr ? file->mName.c_str() : "");
}

}  // namespace

// A loaded movie whose functions live on becomes a zombie: emptied, listed, its
// instance and file kept. False when it is cleared like any other clip.
bool VizoCIH::BecomeZombie() {
  // A movie needs this treatment while something still counts it as a root; the movie at level 0
  // and a player shutting down are exempt.
  if (gVizoActionInterpreter.mbShuttingDown || mRootCount <= 0 || !IsAnimationInst() ||
      this == _VizoGetAnimationAtLevel(0))
    return false;
  // With no room in the list the movie is reported as released, and false lets ClearCIH destroy
  // its instance.
  if (gpZombieVector == nullptr || !gpZombieVector->HasRoom()) {
    SetLoadState(kLoadCleared);
    TellReleased(this, 1);
    return false;
  }
  if (VizoDisplayList* list = mpInst->GetDisplayList()) list->clear(false);
  // Functions only the release list still held let go of this movie now.
  if (gpValuesToRelease != nullptr && gpValuesToRelease->GetCount() > 0) gpValuesToRelease->ReleaseValues();
  // Releasing those values can drop the last root count or take the instance away, so both are
  // checked again.
  if (mRootCount <= 0 || mpInst == nullptr) return false;
  SetScriptControlled(false);
  SetHasClass(0);
  SetReleaseAtEnd();
  gpZombieVector->PushValue(this);
  // The list holds no reference: as a root the zombie outlives collections.
  incGCRoot();
  SetLoadState(kLoadZombie);
  if (VizoFile* file = mpInst->GetFile()) file->setState(VizoFile::kZombie);
  TellReleased(this, 0);
  // Runs last, when the clip is already listed and rooted.
  VizoPartialGarbageCollection();
  return true;
}

void VizoCIH::ClearCIH(bool keep) {
  // Zombies and clips already marked undefined are skipped, which makes repeated calls harmless.
  if (IsZombie() || !IsDefined() || GetKind() != kCIH) return;
  SetDirtyState(false, false);
  VizoAnimationTarget::RemoveFromStage(this);
  VizoAnimationTarget::ForgetNewInst(this);
  if (IsAnimationInst()) VizoAnimationTarget::RemoveTimerFunctions(this);
  // Must precede the clearing below, because the pairings are kept in the hash and the mask marks
  // in the instance.
  Unmask();
  if (mpInst != nullptr) {
    // The unload event: the clip actions are run at once, the member is called.
    if (IsSpriteInst() && HasEvent(kEvUnload)) {
      // An unload handler may drop the last outside reference to the clip.
      AddRef();
      queueClipEvents(kEvUnload, 0, false);
      VornStringC name("onUnload");
      VizoValue* f = findChild(&name);
      if (f != nullptr && f->GetKind() >= kScriptFunction1 && f->GetKind() <= kByteCodeBlock) {
        // The handler can overwrite onUnload while it runs, so the function is held for the call.
        f->AddRef();
        // Whatever the call leaves on the stack is popped back to this level.
        const int base = gVizoActionInterpreter.GetStackCount();
        gVizoActionInterpreter.callFunction(this, f, 0);
        while (gVizoActionInterpreter.GetStackCount() > base) gVizoActionInterpreter.stackPop();
        f->Release();
      }
      // Cleared after the handlers, which can still read the clip's variables.
      mHash.ClearData();
      Release();
    } else {
      mHash.ClearData();
    }
    // A zombie keeps its instance and file, so nothing below may run for it.
    if (BecomeZombie()) return;
    // The unload handlers may have emptied the clip already.
    if (VizoCharacterInst* old = mpInst) {
      // Detached first, so code reached while the old instance is taken down finds either its
      // replacement or none.
      mpInst = nullptr;
      if (keep) {
        // With keep, an instance of the same kind and character takes over the render data, while
        // the old display list goes.
        mpInst = VizoCharacterInst::CreateOfKind(old->GetKind(), old->GetCharacter());
        if (mpInst != nullptr) {
          mpInst->MoveRenderDataFrom(*old);
          // A kept movie instance still names the movie's root: its file must live as long.
          mpInst->SetFile(old->GetFile());
        }
      }
      if (VizoDisplayList* list = old->GetDisplayList()) list->clear(false);
      VizoCharacterInst::Destroy(old);
    }
  }
  SetScriptControlled(false);
  SetHasClass(0);
}

void VizoCIH::RegisterReferences() {
  VizoObject::RegisterReferences();
  // ReportReference works on the address of a value pointer and may change it, so a local of that
  // type is passed and read back. The kind is checked before the cast.
  VizoValue* parent = mpParent;
  ReportReference(this, &parent, "Parent", 1);
  mpParent = static_cast<VizoCIH*>(parent != nullptr && parent->isCIH(true) ? parent : nullptr);
  if (VizoDisplayList* list = GetDisplayList()) list->RegisterReferences(this);
}

void VizoCIH::DestroyGCPointers() {
  VizoCIH* parent = mpParent;
  // Both members are detached before anything is released, so code reached from the clean-up does
  // not see half-destroyed ones.
  mpParent = nullptr;
  VizoCharacterInst* inst = mpInst;
  mpInst = nullptr;
  if (inst != nullptr) {
    if (VizoDisplayList* list = inst->GetDisplayList()) list->clear(false);
    VizoCharacterInst::Destroy(inst);
  }
  // Gives back the reference taken in the constructor, after the instance is gone.
  if (parent != nullptr) parent->Release();
  VizoObject::DestroyGCPointers();
}

VizoCIHNone* VizoCIHNone::Create() { return new VizoCIHNone(); }

// Uses the constructor that creates no instance. The count is pinned and marked as uncounted, so
// ordinary releases do not free it.
VizoCIHNone::VizoCIHNone() : VizoCIH(kCIHNone, CIHOnlyT{}) {
  SetName("EmptyCIH");
  setRefCount(kMaxRefCount);
  MarkUncounted();
}

VizoCIH* _VizoGetAnimationAtLevel(int level) { return (level >= 0 && level < kLevelCount) ? gLevels[level] : nullptr; }

void VizoSetAnimationAtLevel(int level, VizoCIH* clip) {
  if (level < 0 || level >= kLevelCount) return;
  if (clip != nullptr) {
    // The new clip is taken before the old one is let go, so putting the same clip on its level
    // again does not free it.
    clip->AddRef();
    clip->incGCRoot();
  }
  VizoCIH* old = gLevels[level];
  gLevels[level] = clip;
  if (clip != nullptr) VizoRenderTreeItemInserted(clip);
  if (old != nullptr) {
    // The same clip has just been inserted above, so it must not be removed from the render tree
    // again.
    if (old != clip) VizoRenderTreeItemRemoved(old);
    // The level's children go with it, so nothing they hold outlives the level.
    if (VizoDisplayList* list = old->GetDisplayList()) list->clear(false);
    old->decGCRoot();
    old->Release();
  }
}
