// The blob shadows of the cars and of the pickups waiting on the track,
// gathered each frame and drawn as one list of quads with the race's blob
// texture: its left half for cars, its right half for pickups.
#pragma once

#include "foundation/math/mat4math.h"
#include "minigames/racing/rcrace.h"

namespace VornGL {
class DrawImmediate;
class TAR;
}  // namespace VornGL

struct RcShadow {
  hmVector3 mCorners[4];
  RcShadowType mType;
};

class RcShadowManager {
 public:
  static constexpr int kMaxShadows = 128;
  static constexpr int kVertexType = 0x2084;

  RcShadowManager() = default;
  ~RcShadowManager();
  RcShadowManager(const RcShadowManager&) = delete;
  RcShadowManager& operator=(const RcShadowManager&) = delete;

  void Initialize();
  void UnInitialize();
  // The race empties the list every frame before the cars and pickups add.
  void Clear() { mCount = 0; }
  // Corners in drawing order; beyond kMaxShadows a shadow is dropped.
  void AddShadow(const hmVector3& c0, const hmVector3& c1, const hmVector3& c2, const hmVector3& c3,
                 RcShadowType type);
  void Render();

  // The texture coordinates of a shadow's corner (0 to 3).
  static void GetTexCoord(RcShadowType type, int corner, float* u, float* v);

  int GetCount() const { return mCount; }
  const RcShadow& GetShadow(int i) const { return mShadows[i]; }
  bool IsInitialized() const { return mInitialized; }

 private:
  RcShadow mShadows[kMaxShadows];
  int mCount = 0;
  VornGL::DrawImmediate* mDrawer = nullptr;
  VornGL::TAR* mTexture = nullptr;
  bool mInitialized = false;
};
