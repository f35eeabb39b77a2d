// Skeleton files on arbitrary bytes, linked as the asset manager links them:
// every skeleton the file defines is checked by the library's constructor and
// then put through each per-frame operation over its still pose.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "animation/MemoryPoolManager.h"
#include "animation/Skeleton.h"
#include "graphics/runtime/transform.h"
#include "tests/support/fuzz_link.h"

namespace {

using namespace VornGLAnim;

bool SetUp() {
  fuzzlink::SetUpMemory();
  Initializer::InitInternal(0x10000, true);
  return true;
}

void Pose(Skeleton* s) {
  static float pose[256 * 12];
  static float mirrored[256 * 12];
  static VornGL::Transform out[256];
  BoneMask all(true);
  BoneMask some;
  for (int b = 0; b < 256; b += 3) some.SetBone(b, true);
  s->GetStillPose(pose, nullptr);
  s->PoseSQTToGlobal(pose, out, nullptr);
  s->PoseSQTToGlobal(pose, out, &some);
  s->PoseSQTToSkin(pose, out, &all);
  s->MirrorPose(pose, mirrored, true, nullptr);
  s->MirrorPose(pose, mirrored, false, &some);
  for (int b = 0; b < s->GetNumBones(); ++b) s->PoseBoneSQTToGlobal(b, pose, out[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  fuzzlink::LinkInput(data, size, [](VornGL::DynamicLoader& loader) {
    fuzzlink::EachObject(loader, VornGL::DynamicLoader::SkeletonType,
                         [](void* skeleton) { Pose(static_cast<Skeleton*>(skeleton)); });
  });
  return 0;
}
