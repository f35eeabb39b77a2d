// The controllers' pointer: read back from the recogniser's newest record of
// the player's channel.
#include <cmath>

#include "engine/cameras/camera.h"
#include "graphics/runtime/viewport.h"
#include "input/controller.h"
#include "input/gestures/zembahistory.h"
#include "input/primarycontrolleroutput.h"

namespace {

using Vorn::Zemba::ZembaHistory;
using Vorn::Zemba::ZembaOutput;

// Gives null when there is no history, so callers test the result before reading it.
const ZembaOutput* Newest(int player) {
  ZembaHistory* h = ZembaHistory::Peek();
  return h != nullptr ? h->GetHistoryOutput(player, 0) : nullptr;
}

// No sensor pair, or one only extrapolated from the last frames.
bool PairSeen(const ZembaOutput& r) { return r.remote.correctedState > Vorn::Zemba::POINTER_EXTRAPOLATED; }

}  // namespace

Controller::Point Controller::GetDPDMousePointRotationallyCorrected() const {
  const ZembaOutput* r = Newest(mPlayer);
  // The pair (-1, -1) stands for no point, and GetWorldVectorFromDPDRotationallyCorrected tests
  // for exactly these values.
  if (r == nullptr || !PairSeen(*r)) return {-1.0f, -1.0f};
  return {r->remote.correctedPointer.x, r->remote.correctedPointer.y};
}

Controller::Point Controller::GetDPDMousePointInScreenCoordsRotationallyCorrected() const {
  const ZembaOutput* r = Newest(mPlayer);
  if (r == nullptr) return {-1.0f, -1.0f};
  // A record without a seen pair gives the offscreen position, while no record at all gives (-1,
  // -1).
  if (!PairSeen(*r)) return {CONTROLLER_OFFSCREEN_X, CONTROLLER_OFFSCREEN_Y};
  const Point p{r->remote.smoothedCorrectedPointer.x, r->remote.smoothedCorrectedPointer.y};
  return Vorn::Zemba::PrimaryControllerOutput::ConvertMousePointToScreenCoords(p, 854.0f, 480.0f, true, 0.15f,
                                                                             0.15f, 1.0f, 1.15f);
}

// The roll is returned whether or not the sensor pair was seen.
float Controller::GetMouseRotation() const {
  const ZembaOutput* r = Newest(mPlayer);
  return r != nullptr ? r->remote.pointerRoll : 0.0f;
}

// Casts the pointer onto a plane in front of the camera. The output is written only when the
// result is true.
bool Controller::GetWorldVectorFromDPDRotationallyCorrected(VornGL::ViewPort* viewport, Camera* camera, int,
                                                            hmVector3* out) const {
  if (out == nullptr || viewport == nullptr || camera == nullptr) return false;
  const Point p = GetDPDMousePointRotationallyCorrected();
  if (p.x == -1.0f && p.y == -1.0f) return false;
  // The pointer is stretched about the centre: x = 0.5 gives 1.15, a point 1.15 half widths to the
  // right.
  const float sx = 1.15f * 2.0f * p.x;
  const float sy = 1.1f * 2.0f * p.y;
  float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 0;
  viewport->GetShape(x, y, width, height, minDepth, maxDepth);
  const float w = width * 0.5f, h = height * 0.5f;
  float fov = 0, yScale = 0, nearZ = 0, farZ = 0;
  viewport->GetFrustum(fov, yScale, nearZ, farZ);
  // This is the distance at which half the field of view spans half the viewport's width, so
  // offsets can be in viewport units. The factor turns degrees into radians: a width of 640 and a
  // fov of 90 give 320 / tan(45°) = 320.
  const float d = w / std::tan(fov * 0.0174533f / 2.0f);
  const hmVector3& pos = camera->GetPos(false);
  hmVector3 forward(0.0f, 0.0f, 0.0f);  // a camera on its target looks nowhere
  Vorn::Math::NormalizeReturnMagnitude(camera->GetTarget(false) - pos, forward);
  const CameraBasis& basis = camera->GetBasis();
  *out = pos + forward * d + basis.mRight * (sx * w) + basis.mUp * (sy * h);
  return true;
}
