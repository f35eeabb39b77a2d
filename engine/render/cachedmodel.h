// Model holders the game's drawable objects are built from: a static model
// with the fixed offset its asset declares, and a list of skinned parts drawn
// with one shared palette of bone matrices. Neither is an entity; owners call
// them from their own Draw.
#pragma once

#include <cstdint>

#include "foundation/math/mat4math.h"

namespace VornGL {
class Model;
}

namespace Ren {

class CachedModel {
 public:
  CachedModel();

  // Called by the owner once the model is set.
  void SetScaleMatrix();
  // The offset first (row vectors) when it is in use and asked for.
  void Draw(const hmMatrix4& world, bool useOffset);

  hmMatrix4 mOffsetMatrix;        // meaningful only while mOffsetSet
  VornGL::Model* mModel;          // the asset manager's
  bool mVisible;
  bool mOffsetSet;
};

struct CachedListConfig {
  VornGL::Model* mModel = nullptr;
};

class CachedAnimatedModel {
 public:
  CachedAnimatedModel() = default;
  ~CachedAnimatedModel();
  CachedAnimatedModel(const CachedAnimatedModel&) = delete;
  CachedAnimatedModel& operator=(const CachedAnimatedModel&) = delete;

  // A second call replaces the parts. The last argument is not read.
  void Initialize(int number, int partCount, unsigned int* unused);
  // An index past the part count is refused with a line.
  void SetModel(VornGL::Model* model, int index);
  // Kept, not copied: the owner points it at its animation state's matrices.
  void SetBoneMatrices(hmMatrix4* matrices) { mBoneMatrices = matrices; }
  void Draw(const hmMatrix4& world, int index);
  void DrawAll(const hmMatrix4& world);

  int GetNumber() const { return mNumber; }
  int GetPartCount() const { return mPartCount; }

 private:
  void FreeParts();

  CachedListConfig* mParts = nullptr;
  hmMatrix4* mBoneMatrices = nullptr;
  int32_t mNumber = 0;
  int32_t mPartCount = 0;
};

}  // namespace Ren
