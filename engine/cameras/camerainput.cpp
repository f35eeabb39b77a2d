/*
 * Forwards the cameras' queries to the one installed CameraWorld and answers them itself when none
 * is set.
 */
#include "engine/cameras/camerainput.h"

namespace {

const CameraWorld* sCameraWorld = nullptr;

}  // namespace

void CameraSetWorld(const CameraWorld* world) { sCameraWorld = world; }
const CameraWorld* CameraGetWorld() { return sCameraWorld; }

// Without a world this returns false and leaves out unwritten, so callers must test the result
// before reading it.
bool CameraGetPlayerCharacter(int player, CameraCharacterInfo* out) {
  return sCameraWorld != nullptr && sCameraWorld->GetPlayerCharacter(player, out);
}

void CameraCalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) {
  if (sCameraWorld != nullptr) {
    sCameraWorld->CalcRenderingPosUp(p, pos, up);
    return;
  }
  pos = p;
  up = hmVector3(0.0f, 1.0f, 0.0f);
}

bool CameraCastRay(const hmVector3& from, const hmVector3& to, unsigned filterInfo, float* fraction) {
  return sCameraWorld != nullptr && sCameraWorld->CastRay(from, to, filterInfo, fraction);
}
