/*
 * Creates, holds and tears down the state of one placed character, with the rectangle and matrix
 * arithmetic used for placement. CreateCharacterInst picks the kind from the record and
 * CreateOfKind attaches the parts that kind needs: a display list for containers, text state for
 * dynamic text. Those parts belong to the instance and go with it, and a failed allocation midway
 * undoes the whole instance and returns null.
 */
#include "ui/player/VizoCharacterInst.h"

#include <cfloat>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoCustomControl.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoMovieTimeline.h"

using namespace vizo_image;

VizoRect VizoRect::Empty() { return VizoRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}; }

// All four corners are mapped because a rotation can make any of them the extreme one. Scaling x
// by 2 and moving it by 10 turns (0, 0, 3, 4) into (10, 0, 16, 4).
void VizoRect::Expand(const VizoMatrix& m, float l, float t, float r, float b) {
  const float xs[4] = {l, r, l, r}, ys[4] = {t, t, b, b};
  for (int i = 0; i < 4; ++i) {
    const float x = m.a * xs[i] + m.c * ys[i] + m.tx;
    const float y = m.b * xs[i] + m.d * ys[i] + m.ty;
    // Two separate tests, not an else: on an empty rectangle the first corner has to set both left
    // and right.
    if (x < left) left = x;
    if (x > right) right = x;
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  }
}

// Order matters: with a scaling by 2 and b moving x by 5, tx is 2 * 5 = 10; swapped, it is 5.
VizoMatrix VizoMatMul(const VizoMatrix& a, const VizoMatrix& b) {
  VizoMatrix r;
  r.a = a.a * b.a + a.c * b.b;
  r.b = a.b * b.a + a.d * b.b;
  r.c = a.a * b.c + a.c * b.d;
  r.d = a.b * b.c + a.d * b.d;
  r.tx = a.a * b.tx + a.c * b.ty + a.tx;
  r.ty = a.b * b.tx + a.d * b.ty + a.ty;
  return r;
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor, which the null checks in CreateOfKind rely on.
void* VizoCharacterInst::operator new(std::size_t size) noexcept {
  return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(static_cast<uint32_t>(size)) : nullptr;
}

void VizoCharacterInst::operator delete(void* p, std::size_t size) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, static_cast<uint32_t>(size));
}

VizoCharacterInst::VizoCharacterInst(int kind, const Character* character) : mKind(kind), mpCharacter(character) {
  mRender.SetCharacter(character);
  if (character != nullptr)
    mpMovie = character->kind == kMovie ? static_cast<const Root*>(character) : At<Root>(character->owner);
}

VizoCharacterInst::~VizoCharacterInst() {
  delete mpList;
  delete mpText;
  if (mpCustom != nullptr && mpCustom->handle != nullptr && gVizoFuncs.pCustomControlDestroy != nullptr &&
      gVizoInitParms.flags[VizoInitParmsT::kCustomControls])
    gVizoFuncs.pCustomControlDestroy(mpCustom->handle);
  delete mpCustom;
  // The next instance of the movie runs its init actions again.
  if (mKind == kMovie) VizoMovie::ResetInitIndicators(GetMovie());
  VizoFile::Release(mpFile);
}

VizoCustomControl* VizoCharacterInst::GetCustomControl() {
  if (mpCustom == nullptr) mpCustom = new VizoCustomControl();
  return mpCustom;
}

void VizoCharacterInst::SetFile(VizoFile* file) {
  if (file != nullptr) ++file->mRefCount;
  // Released after the new count is taken, so setting the same file again cannot drop its last
  // reference in between.
  VizoFile::Release(mpFile);
  mpFile = file;
}

VizoCharacterInst* VizoCharacterInst::CreateOfKind(int kind, const Character* character) {
  auto* inst = new VizoCharacterInst(kind, character);
  if (inst == nullptr) return nullptr;
  if (kind == kButton || kind == kSprite || kind == kMovie || kind == kCustom || kind == kLevel) {
    inst->mpList = new VizoDisplayList();
    if (inst->mpList == nullptr) {
      delete inst;
      return nullptr;
    }
  }
  if (kind == kDynamicText) {
    // Any other record, or none, gives an empty field rather than being read as a Text.
    const bool text = character != nullptr && character->kind == vizo_image::kText;
    inst->mpText = new VizoCharacterTextInst(text ? static_cast<const Text*>(character) : nullptr);
    if (inst->mpText == nullptr) {
      delete inst;
      return nullptr;
    }
  }
  return inst;
}

// Kind hides constants of the same name in vizo_image here; kText alone comes from there, and its
// value is passed on as the instance kind.
VizoCharacterInst* VizoCharacterInst::CreateCharacterInst(const Character* character) {
  if (character == nullptr) return CreateOfKind(kLevel, nullptr);
  const uint32_t kind = character->kind;
  switch (kind) {
    case kShape: case kText: case kButton: case kSprite: case kMorph: case kMovie: case kStaticText: case kCustom:
      return CreateOfKind(static_cast<int>(kind), character);
    default: return nullptr;
  }
}

void VizoCharacterInst::Destroy(VizoCharacterInst* inst) { delete inst; }

const Timeline* VizoCharacterInst::GetTimeline() const {
  if (mpCharacter == nullptr) return nullptr;
  if (mpCharacter->kind == kMovie) return &static_cast<const Root*>(mpCharacter)->timeline;
  if (mpCharacter->kind == kSprite || mpCharacter->kind == kCustom)
    return &static_cast<const Sprite*>(mpCharacter)->timeline;
  return nullptr;
}

int VizoCharacterInst::GetFrameCount() const {
  const Timeline* t = GetTimeline();
  return t != nullptr ? static_cast<int>(static_cast<uint32_t>(t->frameCount)) : 0;
}
