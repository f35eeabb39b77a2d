/*
 * Brings the player's value runtime up and down in two nested halves. Update start-up runs the
 * common half once the collector is ready, and update shut-down finishes by running the common
 * shut-down. A flag for each half turns the shut-down of a half that is not up into a no-op. The
 * end-of-frame step works on the same shared lists between the two.
 */
#include "ui/player/VizoStartup.h"

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoActionQueue.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterHelper.h"
#include "ui/player/VizoGC.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoStageInput.h"

namespace {

bool gCommonUp = false;
bool gUpdateUp = false;

}  // namespace

bool VizoCommonInitialize(const VizoInitParmsT& parameters) {
  if (gCommonUp) return true;
  VornStringC::sVizoCallbacks = &gVizoFuncs;
  // Set before the steps that can fail, so that VizoCommonShutdown still runs its teardown after a
  // start that stopped halfway.
  gCommonUp = true;
  if (!StringPool::Initialize(parameters.limits[VizoInitParmsT::kStringPoolBuckets])) return false;
  gpValuesToRelease = VizoValueVector::Create(parameters.limits[VizoInitParmsT::kValuesToReleaseCapacity]);
  return gpValuesToRelease != nullptr;
}

void VizoCommonShutdown() {
  if (!gCommonUp) return;
  VizoValueShutdownRemaining();
  StringPool::Teardown();
  if (gpValuesToRelease != nullptr) gpValuesToRelease->ReleaseValues();
  VizoValueVector::Destroy(gpValuesToRelease);
  // VizoString::Create tests this pointer before deferring a release, so it must not be left
  // pointing at the destroyed list.
  gpValuesToRelease = nullptr;
  VizoInteger::ClearPool();
  VizoFloat::ClearPool();
  StringPool::ClearTemporaryPool();
  gCommonUp = false;
}

bool VizoUpdateInitialize(const VizoInitParmsT* parameters) {
  // The settings are copied to a global, with defaults for null, and the steps below read that
  // copy rather than the caller's pointer.
  gVizoInitParms = parameters != nullptr ? *parameters : VizoInitParmsT();
  VizoFillFreeSizeSlot();
  VizoAnimationTarget::StageInputInitialize(gVizoInitParms);
  VizoGC::Initialize();
  gUpdateUp = true;
  if (!VizoCommonInitialize(gVizoInitParms)) return false;
  if (!VizoAnimationTarget::SetupStaticData(gVizoInitParms)) return false;
  // A capacity of 0 or less skips the vector and does not count as a failure.
  const int zombies = gVizoInitParms.limits[VizoInitParmsT::kZombieVectorCapacity];
  if (zombies > 0) {
    gpZombieVector = VizoValueVector::Create(zombies);
    if (gpZombieVector == nullptr) return false;
  }
  VizoCharacterHelper::Initialize();
  if (!VizoValueInitialize()) return false;
  return gVizoActionInterpreter.initialize(gVizoInitParms);
}

void VizoUpdateShutdown(int mode) {
  if (!gUpdateUp) return;
  // Everything that holds values outside the collected pool lets go first, so the
  // collector's final sweep leaves nothing pointing at freed records.
  gVizoActionInterpreter.shutdown();
  VizoAnimationTarget::Queue().ClearActions();
  VizoAnimationTarget::StageInputShutdown();
  for (int level = 0; level < 25; ++level) VizoSetAnimationAtLevel(level, nullptr);
  VizoAnimationTarget::CleanupStaticData();
  CleanAllNativeFunctions();
  VizoValueShutdown(mode);
  VizoUpdateZombieVector(true);
  VizoGC::CleanAll();
  if (gpValuesToRelease != nullptr) gpValuesToRelease->ReleaseValues();
  VizoCharacterHelper::Shutdown();
  VizoValueVector::Destroy(gpZombieVector);
  gpZombieVector = nullptr;
  gUpdateUp = false;
  // Strings destroyed above go back on the string pool's free list, so the common side, which
  // tears that pool down, has to come last.
  VizoCommonShutdown();
}

void VizoUpdateEndOfFrame() {
  if (gpValuesToRelease != nullptr) gpValuesToRelease->ReleaseValues();
  if (VizoZombieUpdatePending()) VizoUpdateZombieVector(false);
  if (gbGarbageCollectThisFrame) {
    VizoGC::CleanUnreachable();
    // A request covers one frame; the next collection needs the flag set again.
    gbGarbageCollectThisFrame = false;
  }
}
