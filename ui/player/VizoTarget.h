// A player target: the sizes of its stage runtime, its movie loader and its
// linker. The stage runtime joins them with the movie instances; until then a
// target carries loading and attachment on its own.
#pragma once

#include <cstdint>

#include "ui/player/VizoLinker.h"
#include "ui/player/VizoLoader.h"
#include "ui/player/VizoRenderTreeManager.h"

struct VizoInitParmsT;

struct VizoTargetInitParams {
  uint32_t intervalTimers = 64, inputQueue = 64, listeners = 64, inputSet = 512, buttonSet = 512, actionQueue = 256;
};

class VizoTarget {
 public:
  // The sizes from the start-up limits (the target's own defaults without them).
  explicit VizoTarget(const VizoInitParmsT* parameters);
  ~VizoTarget();
  VizoTarget(const VizoTarget&) = delete;
  VizoTarget& operator=(const VizoTarget&) = delete;

  const VizoTargetInitParams& GetParams() const { return mParams; }
  VizoLoader& GetLoader() { return *mpLoader; }
  VizoLinker& GetLinker() { return *mpLinker; }
  VizoBCRenderTreeManager& GetRenderTree() { return mRenderTree; }

  // The current simulation target; its loader becomes the loader files report to.
  static VizoTarget* GetTarget() { return spCurrent; }
  static void SetTarget(VizoTarget* target);

 private:
  VizoTargetInitParams mParams;
  // Outlives the linker and loader, whose clips tell it of their records going.
  VizoBCRenderTreeManager mRenderTree;
  // The linker goes before the loader, and files that die meanwhile leave this
  // loader's list, so both are torn down in that order by hand.
  VizoLoader* mpLoader;
  VizoLinker* mpLinker;
  static VizoTarget* spCurrent;
};

// Asks the current target for movie ("name.swf" or "name"; empty unloads) in the
// target path; the load completes over later updates.
void VizoLoadAnimation(const char* movie, const char* target);
