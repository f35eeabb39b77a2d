/*
 * Ties a movie loader and a linker into one player target and tracks which target is current. The
 * constructor copies the start-up limits and wires the linker's callbacks; SetTarget then makes
 * the target and its loader current together, and load requests go to the linker of whichever
 * target is current, or nowhere without one.
 */
#include "ui/player/VizoTarget.h"

#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoHost.h"

VizoTarget* VizoTarget::spCurrent = nullptr;

VizoTarget::VizoTarget(const VizoInitParmsT* p) : mpLoader(new VizoLoader()), mpLinker(new VizoLinker(mpLoader)) {
  if (p != nullptr) {
    using L = VizoInitParmsT;
    mParams.intervalTimers = static_cast<uint32_t>(p->limits[L::kIntervalTimers]);
    mParams.inputQueue = static_cast<uint32_t>(p->limits[L::kInputQueueEntries]);
    mParams.listeners = static_cast<uint32_t>(p->limits[L::kListenerSetCapacity]);
    mParams.inputSet = static_cast<uint32_t>(p->limits[L::kInputSetCapacity]);
    mParams.buttonSet = static_cast<uint32_t>(p->limits[L::kButtonSetCapacity]);
    mParams.actionQueue = static_cast<uint32_t>(p->limits[L::kActionQueueEntries]);
  }
  mpLinker->mpAttach = VizoLinkMovieInto;
  mpLinker->mpUnload = VizoUnloadMovie;
  mpLinker->mpRunActions = [](void*) { VizoAnimationTarget::RunActions(); };
  mpLinker->mpContext = mpLinker;
}

VizoTarget::~VizoTarget() {
  // Both deletions run with this loader as the current one. The earlier loader is restored
  // afterwards, or null if it was the one just deleted, so no dangling pointer stays behind.
  VizoLoader* const current = VizoLoader::spCurrent;
  VizoLoader::spCurrent = mpLoader;
  delete mpLinker;
  delete mpLoader;
  VizoLoader::spCurrent = current != mpLoader ? current : nullptr;
  if (spCurrent == this) spCurrent = nullptr;
}

void VizoTarget::SetTarget(VizoTarget* target) {
  spCurrent = target;
  VizoLoader::spCurrent = target != nullptr ? target->mpLoader : nullptr;
}

void VizoLoadAnimation(const char* movie, const char* target) {
  VizoTarget* t = VizoTarget::GetTarget();
  if (t == nullptr) return;
  VornStringC name(movie != nullptr ? movie : "");
  name.EndWithRemoveIgnoreCase(".swf");
  t->GetLinker().Load(name, VornStringC(target != nullptr ? target : ""));
}
