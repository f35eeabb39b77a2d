/*
 * Drives the player from the host's calls. VizoInitialize brings up the update side, an optional
 * default target and the clip stack; VizoShutdown takes them down, and until the next start the
 * other entry points are idle. VizoUpdate hands the elapsed time to the frame loop, which calls
 * RunFrame for the root movie, and the unused remainder stays in gCarried for the next update.
 * VizoRender draws the stage separately. Both hold a snapshot of the loader's files while they
 * work.
 */
#include "ui/player/VizoFrameCycle.h"

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoMath.h"
#include "ui/player/VizoPlayer.h"
#include "ui/player/VizoRenderContext.h"
#include "ui/player/VizoRenderTree.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoStartup.h"
#include "ui/player/VizoTarget.h"

namespace {

bool gInitialized = false;
bool gRenderUp = false;
VizoTarget* gpDefaultTarget = nullptr;
// The remainder belongs to the root movie instance it was carried for.
const VizoCharacterInst* gpCarriedFor = nullptr;
uint32_t gCarried = 0;
constexpr int kFileSnapshot = 96;

// Keeps every movie file alive while an update or render runs.
struct FileSnapshot {
  // The references drop when the caller returns, so a file that loses its last other reference
  // during an update outlives VizoUpdateEndOfFrame.
  VizoSharedPtr<VizoFile> files[kFileSnapshot];
  FileSnapshot() {
    if (VizoTarget* t = VizoTarget::GetTarget()) t->GetLoader().GetFileVector(files, kFileSnapshot);
  }
};

VizoCIH* RootMovie() {
  VizoCIH* root = _VizoGetAnimationAtLevel(0);
  return (root != nullptr && root->IsAnimationInst() && root->GetInstance()->GetMovie() != nullptr) ? root : nullptr;
}

void UpdateLinker() {
  if (VizoTarget* t = VizoTarget::GetTarget()) t->GetLinker().Update();
}

struct FrameContext {
  const VizoCharacterInst* root;
  float frameMs;
};

bool RunFrame(void* context) {
  auto* f = static_cast<FrameContext*>(context);
  gVizoActionInterpreter.StartFrame();
  VizoAnimationTarget::TickIntervalTimers(f->frameMs);
  VizoAnimationTarget::FrameStep();
  VizoAnimationTarget::ProcessInputs();
  UpdateLinker();
  // Looked up again, since the steps above can replace the root; the instance is compared by
  // address only.
  VizoCIH* root = RootMovie();
  // A script unloaded the root movie: the frame loop ends here.
  return root != nullptr && root->GetInstance() == f->root;
}

}  // namespace

bool VizoInitialize(const VizoInitParmsT* parameters, bool createTarget) {
  // A repeated call succeeds without reading its parameters or making a target.
  if (gInitialized) return true;
  if (!VizoUpdateInitialize(parameters)) {
    VizoUpdateShutdown(0);
    return false;
  }
  if (createTarget) {
    gpDefaultTarget = new VizoTarget(&gVizoInitParms);
    VizoTarget::SetTarget(gpDefaultTarget);
  }
  // A clip stack that fails to start does not fail initialisation; rendering then goes on without
  // its unit entry.
  gRenderUp = VizoMath::ClipStackInit(128);
  gpRenderingContext->Reset();
  gInitialized = true;
  return true;
}

bool VizoIsInitialized() { return gInitialized; }

void VizoGetAnimationSize(int* width, int* height) {
  if (!gInitialized) return;
  VizoCIH* first = nullptr;
  // The lowest filled level decides alone: with a non-movie on level 3 and a movie on level 5, the
  // size is 0 by 0.
  for (int level = 0; level < 25 && first == nullptr; ++level) first = _VizoGetAnimationAtLevel(level);
  const VizoCharacterInst* inst = first != nullptr ? first->GetInstance() : nullptr;
  const vizo_image::Root* movie = (inst != nullptr && first->IsAnimationInst()) ? inst->GetMovie() : nullptr;
  if (width != nullptr) *width = movie != nullptr ? static_cast<int>(movie->stageWidth) : 0;
  if (height != nullptr) *height = movie != nullptr ? static_cast<int>(movie->stageHeight) : 0;
}

void VizoShutdown(int mode) {
  if (!gInitialized) return;
  // Cleared first, so entry points called during the teardown do nothing.
  gInitialized = false;
  // The target's linker holds clips and its loader holds movie files: both go
  // while the values and the interpreter they need are still there.
  if (gpDefaultTarget != nullptr) {
    // A target set by someone else stays current; only the default one is detached before its
    // deletion.
    if (VizoTarget::GetTarget() == gpDefaultTarget) VizoTarget::SetTarget(nullptr);
    delete gpDefaultTarget;
    gpDefaultTarget = nullptr;
  }
  VizoUpdateShutdown(mode);
  VizoMath::ClipStackShutdown();
  gRenderUp = false;
  // Forgotten so that a later root instance at the same address cannot inherit the old remainder.
  gpCarriedFor = nullptr;
  gCarried = 0;
}

void VizoUpdate(uint32_t milliseconds, uint32_t) {
  if (!gInitialized) return;
  FileSnapshot snapshot;
  if (VizoCIH* root = RootMovie()) {
    // Keeps the handle valid until the Release below, even if a script unloads the movie during
    // the loop.
    root->AddRef();
    const VizoCharacterInst* inst = root->GetInstance();
    if (gpCarriedFor != inst) {
      gpCarriedFor = inst;
      gCarried = 0;
    }
    const uint32_t frameMs = inst->GetMovie()->msPerFrame;
    FrameContext f{inst, static_cast<float>(frameMs)};
    VizoFrameLoop(milliseconds, frameMs, &gCarried, RunFrame, &f);
    root->Release();
    VizoAnimationTarget::ClearBIL();
  } else {
    // With no root movie RunFrame is not called, so the linker gets its turn here and the tick
    // still advances by one.
    UpdateLinker();
    gnCurTick += 1;
    VizoAnimationTarget::ClearInputs();
  }
  VizoUpdateEndOfFrame();
}

void VizoRender(uint32_t levels) {
  if (!gInitialized) return;
  FileSnapshot snapshot;
  // Remembers whether the push succeeded, so that the pop below stays balanced.
  const bool pushed = gRenderUp && VizoMath::ClipStackPushUnit();
  gpRenderingContext->Reset();
  VizoRenderStage(*gpRenderingContext, levels);
  if (pushed) VizoMath::ClipStackPop();
}

void VizoAddToInputQueue(int type, int state, int controller) {
  if (!gInitialized) return;
  VizoAnimationTarget::AddInput(type, state, controller);
}

void VizoSetValidFocusButton() {
  if (!gInitialized) return;
  VizoAnimationTarget::SetValidFocusButton();
}

uint32_t VizoGetCarriedMilliseconds() { return gCarried; }
