#include "ui/player/VizoCIH.h"

#include "ui/player/VizoGlobals.h"

namespace {

constexpr int kLevelCount = 25;
VizoCIH* gLevels[kLevelCount] = {};

}  // namespace

VizoCIH* VizoCIH::Create(const char* name, VizoCIH* parent) { return new VizoCIH(name, parent); }

// The clip-handle form of the header: count 0, nothing listed, no delayed deletion.
VizoCIH::VizoCIH(const char* name, VizoCIH* parent)
    : VizoObject(kCIH, 8, CIHOnlyT{}), mName(name), mpParent(parent) {
  if (mpParent != nullptr) mpParent->AddRef();
}

VizoCIH::VizoCIH(int kind, CIHOnlyT t) : VizoObject(kind, 8, t) {}

VizoCIH* VizoCIH::GetRootAnimation() {
  VizoCIH* c = this;
  for (int guard = 0; c->mpParent != nullptr && guard < 4096; ++guard) c = c->mpParent;
  return c;
}

void VizoCIH::RegisterReferences() {
  VizoObject::RegisterReferences();
  VizoValue* parent = mpParent;
  ReportReference(this, &parent, "parent", 1);
  mpParent = static_cast<VizoCIH*>(parent != nullptr && parent->isCIH() ? parent : nullptr);
}

void VizoCIH::DestroyGCPointers() {
  VizoCIH* parent = mpParent;
  mpParent = nullptr;
  if (parent != nullptr) parent->Release();
  VizoObject::DestroyGCPointers();
}

VizoCIHNone* VizoCIHNone::Create() { return new VizoCIHNone(); }

VizoCIHNone::VizoCIHNone() : VizoCIH(kCIHNone, CIHOnlyT{}) {
  SetName("EmptyCIH");
  setRefCount(kMaxRefCount);
}

VizoCIH* _VizoGetAnimationAtLevel(int level) { return (level >= 0 && level < kLevelCount) ? gLevels[level] : nullptr; }

void VizoSetAnimationAtLevel(int level, VizoCIH* clip) {
  if (level < 0 || level >= kLevelCount) return;
  if (clip != nullptr) {
    clip->AddRef();
    clip->incGCRoot();
  }
  VizoCIH* old = gLevels[level];
  gLevels[level] = clip;
  if (old != nullptr) {
    old->decGCRoot();
    old->Release();
  }
}
