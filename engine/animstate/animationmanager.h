// A character type's animation assets: its loaded animation bank and its state
// graph, read from the database or from the type's CSV table.
#pragma once

#include <cstdint>

class AnimationStateGraph;
namespace VornGLAnim {
class FnAnimBank;
}

struct AnimationAssets {
  VornGLAnim::FnAnimBank* mBank = nullptr;
  AnimationStateGraph* mStateGraph = nullptr;
  int32_t mBankSlot = -1;  // -1 when the bank belongs to another record
};

class AnimationManager {
 public:
  // The bank name + "_anims.anm" must already be loaded (the caller loads the
  // archive that holds it). Null, with a line, when it is not, or when neither
  // the database nor a loaded name + ".csv" gives the graph.
  static AnimationAssets* LoadAnimationAssets(const char* name);
  // Shares the base's bank; the graph is the base's overlaid by name + ".csv".
  static AnimationAssets* LoadAnimationAssets(const AnimationAssets* base, const char* name);
  static void UnLoadAssets(AnimationAssets* assets);
};
